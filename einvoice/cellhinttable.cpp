// cellhinttable FILE: writes the cell map (cellmap.h) as the table of cell
// hints that the validator compiles in, so that it names the cell to fix
// without linking the writer, the spreadsheet or the positions sheet. Run at
// build time whenever the map changes. Exits with 1 when the map holds text
// that cannot stand in a C++ string literal as it is, when a position cell's
// row does not grow by BlockRows a block, or when the file cannot be
// written.

#include "cellmap.h"

#include <QFile>
#include <QTextStream>

#include <cstdio>

namespace
{

bool plain(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E || c == u'"' || c == u'\\')
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    using namespace einvoice;
    if (argc != 2) {
        std::fprintf(stderr, "usage: cellhinttable FILE\n");
        return 1;
    }
    QString table;
    QTextStream out(&table);
    bool sound = true;
    const auto literal = [&](const QString &text) {
        sound = sound && plain(text);
        return u'"' + text + u'"';
    };
    out << "// Made from einvoice/cellmap.h by cellhinttable at build time.\n\n"
        << "constexpr const char *InvoiceSheet = " << literal(InvoiceSheetName) << ";\n"
        << "constexpr const char *PositionsSheet = " << literal(positions::SheetName) << ";\n"
        << "constexpr const char *LineItemPath = " << literal(QLatin1String(LineItemElement))
        << ";\n"
        << "constexpr qint64 BlockRows = " << positions::BlockRows << ";\n\n"
        << "const InvoiceSheetHint InvoiceSheetHints[] = {\n";
    for (const InvoiceCellEntry &entry : InvoiceSheetCells) {
        for (const char *element : entry.elements) {
            if (element)
                out << "    {" << literal(QLatin1String(element)) << ", "
                    << literal(QLatin1String(entry.address)) << "},\n";
        }
    }
    out << "};\n\nconst LineItemHint LineItemHints[] = {\n";
    for (const PositionCell *cell : PositionCells::All) {
        // A block's rows are BlockRows apart: row = BlockRows * block + offset,
        // the row the writer reads the cell from (rowOf).
        const qint64 offset = rowOf(*cell, 1) - positions::BlockRows;
        for (const qint64 block : {2, 3, 1000})
            sound = sound && rowOf(*cell, block) == positions::BlockRows * block + offset;
        for (const char *element : cell->elements) {
            if (element)
                out << "    {" << literal(QLatin1String(element)) << ", '" << cell->column << "', "
                    << offset << "},\n";
        }
    }
    out << "};\n";
    out.flush();
    if (!sound) {
        std::fprintf(stderr, "cellhinttable: the cell map does not fit the table\n");
        return 1;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(table.toUtf8()) != table.toUtf8().size() || !file.flush()) {
        std::fprintf(stderr, "cellhinttable: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
