// The cell to fix that a finding names: the validator's table, made from the
// writer's cell map at build time, gives what the map says for every
// element, and positions in the path pick the block of a line item.

#include <einvoice/cellmap.h>
#include <positions/positions.h>
#include <validator/cellhints.h>

#include <QStringList>

#include <gtest/gtest.h>

namespace
{

const QString Root = QStringLiteral("/rsm:CrossIndustryInvoice/");

// The finding's sheet and cells ("Invoice!J9, J10"), empty for none.
QString hintOf(const QString &path)
{
    QList<validator::Finding> findings{
        {QStringLiteral("BR-X"), validator::Severity::Fatal, path, QString(), {}, {}}};
    validator::addCellHints(findings);
    const validator::Finding &finding = findings.first();
    return finding.cells.isEmpty() ? QString() : finding.sheet + u'!' + finding.cells;
}

TEST(CellHints, nameTheCellsOfAPathAsTheWorkbookHoldsThem)
{
    const struct {
        const char *path;
        const char *hint;
    } cases[] = {
        {"/rsm:CrossIndustryInvoice/rsm:ExchangedDocument/ram:ID", "Invoice!E21"},
        {"/rsm:CrossIndustryInvoice/rsm:SupplyChainTradeTransaction/"
         "ram:ApplicableHeaderTradeAgreement/ram:SellerTradeParty/ram:Name",
         "Invoice!J9, J10"},
        // Positions of elements outside a line item do not matter.
        {"/rsm:CrossIndustryInvoice/rsm:SupplyChainTradeTransaction/"
         "ram:ApplicableHeaderTradeSettlement/ram:ApplicableTradeTax[2]/ram:CalculatedAmount",
         "Invoice!L38"},
        // The n-th line item is block n of the positions sheet.
        {"/rsm:CrossIndustryInvoice/rsm:SupplyChainTradeTransaction/"
         "ram:IncludedSupplyChainTradeLineItem/ram:AssociatedDocumentLineDocument/ram:LineID",
         "MoreInvoicePositions!A5"},
        {"/rsm:CrossIndustryInvoice/rsm:SupplyChainTradeTransaction/"
         "ram:IncludedSupplyChainTradeLineItem[3]/ram:AssociatedDocumentLineDocument/"
         "ram:IncludedNote/ram:Content",
         "MoreInvoicePositions!E18"},
        {"/rsm:CrossIndustryInvoice/rsm:SupplyChainTradeTransaction/"
         "ram:IncludedSupplyChainTradeLineItem[2]/ram:SpecifiedLineTradeAgreement/"
         "ram:NetPriceProductTradePrice/ram:ChargeAmount",
         "MoreInvoicePositions!J11"},
        // Elements no cell fills, and paths outside the document.
        {"/rsm:CrossIndustryInvoice/rsm:ExchangedDocument/ram:IncludedNote[2]/ram:Content", ""},
        {"/rsm:CrossIndustryInvoice/rsm:SupplyChainTradeTransaction/"
         "ram:IncludedSupplyChainTradeLineItem[2]/ram:SpecifiedTradeProduct/ram:GlobalID",
         ""},
        {"/", ""},
        {"rsm:ExchangedDocument/ram:ID", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(hintOf(QString::fromUtf8(c.path)), QString::fromUtf8(c.hint));
    }
}

TEST(CellHints, agreeWithTheWritersCellMapForEveryElement)
{
    for (const einvoice::InvoiceCellEntry &entry : einvoice::InvoiceSheetCells) {
        for (const char *element : entry.elements) {
            if (!element)
                continue;
            SCOPED_TRACE(element);
            QStringList cells;
            for (const einvoice::InvoiceCellEntry &other : einvoice::InvoiceSheetCells) {
                for (const char *mapped : other.elements) {
                    if (mapped && QLatin1String(mapped) == QLatin1String(element))
                        cells.append(QLatin1String(other.address));
                }
            }
            EXPECT_EQ(hintOf(Root + QLatin1String(element)),
                      einvoice::InvoiceSheetName + u'!' + cells.join(QStringLiteral(", ")));
        }
    }
    for (const qint64 block : {1, 7, 250}) {
        for (const einvoice::PositionCell *cell : einvoice::PositionCells::All) {
            for (const char *element : cell->elements) {
                if (!element)
                    continue;
                SCOPED_TRACE(element);
                EXPECT_EQ(hintOf(Root + QLatin1String(einvoice::LineItemElement) +
                                 QStringLiteral("[%1]/").arg(block) + QLatin1String(element)),
                          positions::SheetName + u'!' + einvoice::addressOf(*cell, block));
            }
        }
    }
}

} // namespace
