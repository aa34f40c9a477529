/*
 * Builds a workbook with the invoice sheet and the positions sheet on the fake spreadsheet
 * automation. It fills that workbook cell by cell, either with a consistent sample invoice or with
 * hostile text, so tests can run the ZUGFeRD and XRechnung writers on it. Cells are addressed
 * through the einvoice cell map, so the fixture writes exactly where the writers read. The block
 * counter grows with each added position and reaches the writers through source(), which also
 * routes their report callback into reports. Free helpers split finished documents at CR LF and
 * check their line ends.
 */
#include "invoicefixture.h"

#include <positions/positions.h>

namespace einvoicetest
{

using einvoice::InvoiceCell;
using excel::Variant;

// Relies on the member order in the class: automation is constructed before workbook uses it, and
// workbook before both sheets are added to it.
InvoiceFixture::InvoiceFixture()
    : workbook(automation.addWorkbook(QStringLiteral("/templates/Rechnung.xlsx"))),
      invoice(workbook->addSheet(einvoice::InvoiceSheetName)),
      positions(workbook->addSheet(positions::SheetName))
{
}

void InvoiceFixture::set(InvoiceCell cell, const Variant &value)
{
    // addressOf maps the logical cell to the sheet address the writers read, so no test hard-codes
    // an address.
    invoice->setCell(einvoice::addressOf(cell), value);
}

void InvoiceFixture::setText(InvoiceCell cell, const QString &text)
{
    set(cell, Variant::text(text));
}

void InvoiceFixture::setPosition(const einvoice::PositionCell &cell, qint32 block,
                                 const Variant &value)
{
    // A position cell's address depends on its block as well as its column; blocks are numbered
    // from 1.
    positions->setCell(einvoice::addressOf(cell, block), value);
}

void InvoiceFixture::addPosition(const Position &position)
{
    namespace cells = einvoice::PositionCells;
    // Incremented first, so the first call fills block 1 and blocks always equals the number of
    // the last block written.
    ++blocks;
    setPosition(cells::LineNumber, blocks, position.lineNumber);
    setPosition(cells::Quantity, blocks, position.quantity);
    setPosition(cells::SellerItemNumber, blocks, position.itemNumber);
    setPosition(cells::ItemName, blocks, position.name);
    setPosition(cells::ItemDescription, blocks, position.description);
    setPosition(cells::UnitPrice, blocks, position.price);
    setPosition(cells::LineTotal, blocks, position.lineTotal);
    setPosition(cells::VatRate, blocks, position.rate);
}

void InvoiceFixture::fillCompleteInvoice()
{
    using enum InvoiceCell;
    // 15 and 13 January 2025.
    set(InvoiceDate, Variant::date(45672));
    set(DeliveryDate, Variant::date(45670));

    setText(SellerName, qs("Muster Software"));
    setText(SellerContactPerson, qs("Erika Mustermann"));
    setText(SellerStreet, qs("Hauptstraße 1"));
    setText(SellerPostcode, qs("50667"));
    setText(SellerCity, qs("Köln"));
    setText(SellerPhone, qs("Tel. 0221 98765-0"));
    setText(SellerEmail, qs("rechnung@muster-software.de"));
    // Shapes are floating text on the sheet rather than cells, so they go through addShape instead
    // of set.
    invoice->addShape(qs("Muster Software · Hauptstraße 1 · 50667 Köln"));
    invoice->addShape(qs("USt-IdNr.: DE123456789"));

    setText(BuyerName, qs("Müller & Söhne GmbH"));
    setText(BuyerContactPerson, qs("Hans Müller"));
    setText(BuyerStreet, qs("Industrieweg 7"));
    setText(BuyerPostcode, qs("80331"));
    setText(BuyerCity, qs("München"));
    setText(BuyerEmail, qs("einkauf@mueller-soehne.de"));
    setText(BuyerVatId, qs("DE987654321"));

    setText(InvoiceNumber, qs("2025-0042"));
    setText(CurrencyCode, qs("EUR"));
    setText(CustomerNumber, qs("K-10815"));
    setText(LeitwegId, qs("04011000-12345-67"));

    setText(HeaderTextFirstLine, qs("Sehr geehrte Damen und Herren,"));
    setText(HeaderTextSecondLine, qs("wir berechnen Ihnen wie folgt:"));
    setText(FurtherHeaderLine, qs("Ihre Bestellung vom 10.01.2025"));

    // The template's sums: L36 the positions' sum, L38 the VAT at C38 on
    // L37, L40 their sum; kept as the doubles the spreadsheet computes.
    const double net = 286.5 + 123.455;
    // Worked: net is 409.955, so vat is 77.89145 and the total with VAT 487.84645; the amounts
    // stay unrounded, as the spreadsheet holds them.
    const double vat = net * 19 / 100;
    set(NetTotal, Variant::real(net));
    set(TotalWithoutVat, Variant::real(net));
    set(VatRate, Variant::real(19));
    set(VatAmount, Variant::real(vat));
    set(TotalWithVat, Variant::real(net + vat));
    setText(DueDate, qs("Zahlbar ohne Abzug bis 14.02.2025"));

    setText(FooterText, qs("Vielen Dank für Ihren Auftrag."));
    setText(FooterLine1, qs("Bankverbindung:"));
    setText(IbanLine, qs("IBAN:"));
    setText(Iban, qs("DE89 3704 0044 0532 0130 00"));
    setText(BicLine, qs("BIC:"));
    setText(Bic, qs("COBA DEFF XXX"));
    setText(FooterLine2, qs("Commerzbank Köln"));
    setText(AccountNameLine, qs("Kontoinhaber:"));
    setText(AccountName, qs("Muster Software GmbH"));
    setText(FooterLine3, qs("Geschäftsführerin: Erika Mustermann"));
    setText(FooterLine4, qs("Amtsgericht Köln HRB 12345"));
    // The leading and trailing spaces are kept in the cell as written.
    setText(FooterLine5, qs("  Steuernummer 215/5555/1234  "));
    setText(LastFooterLine, qs("Es gelten unsere AGB."));

    // The unit price is a currency value; by the scale the line item tests show (12345 reads as
    // 1.2345) this is 95.5, and 3 times 95.5 gives the line total 286.5.
    addPosition({Variant::real(1), Variant::real(3), Variant::text(qs("BER-01")),
                 Variant::text(qs("Beratung & Konzeption")),
                 Variant::text(qs("Workshop vor Ort\nmit Protokoll")), Variant::currency(955000),
                 Variant::real(286.5), Variant::real(19)});
    // Price and line total carry a half cent that the writers must round; in a line total 123.455
    // becomes 123.46.
    addPosition({Variant::real(2), Variant::real(1), Variant::text(qs("LIZ-PRO")),
                 Variant::text(qs("Lizenz <Pro>")), Variant::text(qs("Laufzeit 12 Monate")),
                 Variant::real(123.455), Variant::real(123.455), Variant::real(19)});
}

QString awkwardText()
{
    // Mixes bare special characters with reference-like forms: a lower-case &amp; that a reader
    // resolves, plus an unterminated, a numeric and an upper-case form that are not kept
    // references. It adds C0 control characters XML forbids, CR LF, a valid surrogate pair, the
    // noncharacter U+FFFE and a lone high surrogate.
    return qs("Müller & Söhne <GmbH> \"Q\" 'A' &amp; < &lt &#13; &AMP; ]]> ") + QChar(0x01) +
           QChar(0x08) + QChar(0x0B) + QChar(0x0C) + QChar(0x1F) + qs(" Zeile\nZeile\r\nß € ") +
           QChar(0xD83D) + QChar(0xDE00) + QChar(0xFFFE) + QChar(0xD800) + qs(" Ende");
}

QString awkwardTextReadBack()
{
    // awkwardText as an XML reader sees it: the forbidden controls, the noncharacter and the lone
    // surrogate are gone, which leaves two spaces before "Zeile". The CR LF is read as a single
    // LF, &amp; comes back as a bare &, and the other reference-like forms stay literal.
    return qs("Müller & Söhne <GmbH> \"Q\" 'A' & < &lt &#13; &AMP; ]]>  Zeile\nZeile\nß € ") +
           QChar(0xD83D) + QChar(0xDE00) + qs(" Ende");
}

void InvoiceFixture::fillAwkwardInvoice(qint32 blockCount)
{
    // Covers every entry of the cell map, amount and date cells included, so the numeric readers
    // meet text too.
    for (const einvoice::InvoiceCellEntry &entry : einvoice::InvoiceSheetCells)
        setText(entry.cell, awkwardText());
    invoice->addShape(awkwardText());
    // One Variant is reused for all eight cells of each block.
    const Variant text = Variant::text(awkwardText());
    for (qint32 i = 0; i < blockCount; ++i)
        addPosition({text, text, text, text, text, text, text, text});
}

einvoice::InvoiceWorkbook InvoiceFixture::source() const
{
    // A snapshot: the raw pointers stay owned by the fixture, which must outlive the result.
    // blocks is read at call time, so positions added later need a new call.
    return {workbook.get(), invoice.get(), positions.get(), blocks};
}

QString InvoiceFixture::zugferd(const QLocale &locale)
{
    // The lambda captures this, so the writer's messages land in reports and the fixture must live
    // until the call returns.
    return einvoice::BuildZugferdXml(source(), locale,
                                     [this](const QString &text) { reports << text; });
}

QString InvoiceFixture::xrechnung(const QLocale &locale)
{
    return einvoice::BuildXRechnungXml(source(), locale,
                                       [this](const QString &text) { reports << text; });
}

QStringList splitLines(const QString &document)
{
    // Example: "a\r\nb\r\n" splits into "a", "b" and a final empty piece that is dropped; an empty
    // document gives one empty piece and so an empty list.
    QStringList lines = document.split(QStringLiteral("\r\n"));
    // split never returns an empty list; a non-empty last piece is text after the last CR LF and
    // is kept.
    if (lines.isEmpty() || !lines.last().isEmpty())
        return lines; // no final line end: the last piece shows it
    lines.removeLast();
    return lines;
}

bool hasOnlyCrLfLineEnds(const QString &document)
{
    // An empty document, or one whose last line lacks CR LF, fails here.
    if (!document.endsWith(QStringLiteral("\r\n")))
        return false;
    for (qsizetype i = 0; i < document.size(); ++i) {
        const QChar c = document.at(i);
        // Every CR must be followed by LF; a CR as the last character cannot be.
        if (c == QLatin1Char('\r') &&
            (i + 1 == document.size() || document.at(i + 1) != QLatin1Char('\n')))
            return false;
        // Every LF needs a CR right before it; an LF at index 0 cannot have one.
        if (c == QLatin1Char('\n') && (i == 0 || document.at(i - 1) != QLatin1Char('\r')))
            return false;
    }
    return true;
}

} // namespace einvoicetest
