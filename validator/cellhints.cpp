#include "cellhints.h"

#include <cellmap.h>
#include <positions.h>

#include <QRegularExpression>
#include <QStringList>

namespace validator
{

namespace
{

const QString Root = QStringLiteral("/rsm:CrossIndustryInvoice/");

void addHint(Finding &finding)
{
    if (!finding.path.startsWith(Root))
        return;
    static const QRegularExpression lineItem(
        QStringLiteral("^%1(\\[(\\d+)\\])?/(.*)$")
            .arg(QRegularExpression::escape(QLatin1String(einvoice::LineItemElement))));
    static const QRegularExpression position(QStringLiteral("\\[\\d+\\]"));
    const QString relative = finding.path.mid(Root.size());

    const QRegularExpressionMatch line = lineItem.match(relative);
    if (line.hasMatch()) {
        const qint64 block = line.captured(2).isEmpty() ? 1 : line.captured(2).toLongLong();
        const QString inLine = line.captured(3).remove(position);
        QStringList cells;
        for (const einvoice::PositionCell *cell : einvoice::PositionCells::All) {
            for (const char *element : cell->elements) {
                if (element && inLine == QLatin1String(element))
                    cells.append(einvoice::addressOf(*cell, block));
            }
        }
        if (!cells.isEmpty()) {
            finding.sheet = positions::SheetName;
            finding.cells = cells.join(QStringLiteral(", "));
        }
        return;
    }

    const QString element = QString(relative).remove(position);
    QStringList cells;
    for (const einvoice::InvoiceCellEntry &entry : einvoice::InvoiceSheetCells) {
        for (const char *mapped : entry.elements) {
            if (mapped && element == QLatin1String(mapped))
                cells.append(QLatin1String(entry.address));
        }
    }
    if (!cells.isEmpty()) {
        finding.sheet = einvoice::InvoiceSheetName;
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
