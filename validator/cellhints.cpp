#include "cellhints.h"

#include <QRegularExpression>
#include <QStringList>

namespace validator
{

namespace
{

// An element of the document and the "Invoice" sheet's cell that fills it.
struct InvoiceSheetHint {
    const char *element; // from the root element
    const char *cell;
};

// An element of a line item and the cell of its position block that fills
// it: the column and the row BlockRows * block + rowOffset.
struct LineItemHint {
    const char *element; // from the line item
    char column;
    qint64 rowOffset;
};

// InvoiceSheet, PositionsSheet, LineItemPath, BlockRows and the hints, made
// from einvoice/cellmap.h at build time.
#include "cellhinttable.inc"

const QString Root = QStringLiteral("/rsm:CrossIndustryInvoice/");

void addHint(Finding &finding)
{
    if (!finding.path.startsWith(Root))
        return;
    static const QRegularExpression lineItem(
        QStringLiteral("^%1(\\[(\\d+)\\])?/(.*)$")
            .arg(QRegularExpression::escape(QLatin1String(LineItemPath))));
    static const QRegularExpression position(QStringLiteral("\\[\\d+\\]"));
    const QString relative = finding.path.mid(Root.size());

    const QRegularExpressionMatch line = lineItem.match(relative);
    if (line.hasMatch()) {
        const qint64 block = line.captured(2).isEmpty() ? 1 : line.captured(2).toLongLong();
        const QString inLine = line.captured(3).remove(position);
        QStringList cells;
        for (const LineItemHint &hint : LineItemHints) {
            if (inLine == QLatin1String(hint.element))
                cells.append(QLatin1Char(hint.column) +
                             QString::number(BlockRows * block + hint.rowOffset));
        }
        if (!cells.isEmpty()) {
            finding.sheet = QLatin1String(PositionsSheet);
            finding.cells = cells.join(QStringLiteral(", "));
        }
        return;
    }

    const QString element = QString(relative).remove(position);
    QStringList cells;
    for (const InvoiceSheetHint &hint : InvoiceSheetHints) {
        if (element == QLatin1String(hint.element))
            cells.append(QLatin1String(hint.cell));
    }
    if (!cells.isEmpty()) {
        finding.sheet = QLatin1String(InvoiceSheet);
        finding.cells = cells.join(QStringLiteral(", "));
    }
}

} // namespace

void addCellHints(QList<Finding> &findings)
{
    for (Finding &finding : findings)
        addHint(finding);
}

} // namespace validator
