#pragma once

// An invoice workbook on the in-memory spreadsheet, as the template lays it
// out, for the tests of the e-invoice document.

#include <einvoice/cellmap.h>
#include <einvoice/ciidocument.h>

#include <tests/support/fakeexcel.h>

#include <QLocale>
#include <QString>
#include <QStringList>

#include <memory>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace einvoicetest
{

inline const QLocale German(QLocale::German, QLocale::Germany);
inline const QLocale UsEnglish(QLocale::English, QLocale::UnitedStates);

inline QString qs(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The cells of one position block.
struct Position {
    excel::Variant lineNumber;
    excel::Variant quantity;
    excel::Variant itemNumber;
    excel::Variant name;
    excel::Variant description;
    excel::Variant price;
    excel::Variant lineTotal;
    excel::Variant rate;
};

class InvoiceFixture
{
public:
    // A workbook with an empty "Invoice" sheet and an empty positions sheet
    // of no blocks.
    InvoiceFixture();

    void set(einvoice::InvoiceCell cell, const excel::Variant &value);
    void setText(einvoice::InvoiceCell cell, const QString &text);
    void setPosition(const einvoice::PositionCell &cell, qint32 block, const excel::Variant &value);
    // Fills the block's cells and makes it the last block.
    void addPosition(const Position &position);

    // A complete invoice of two positions: every cell of the cell map holds
    // a value of its kind, the seller's VAT identifier stands in a shape.
    void fillCompleteInvoice();
    // Every text cell of both sheets, and the shapes, hold characters XML
    // must not see bare; amounts and dates hold text too.
    void fillAwkwardInvoice(qint32 blocks);

    einvoice::InvoiceWorkbook source() const;
    QString zugferd(const QLocale &locale);
    QString xrechnung(const QLocale &locale);

    testsupport::FakeAutomation automation;
    std::shared_ptr<testsupport::FakeWorkbook> workbook;
    std::shared_ptr<testsupport::FakeWorksheet> invoice;
    std::shared_ptr<testsupport::FakeWorksheet> positions;
    qint32 blocks = 0;
    // What the writers reported through their callback.
    QStringList reports;
};

// The text cut at each CR LF; the text must end with one. A bare CR or LF
// stays inside its line.
QStringList splitLines(const QString &document);

// Whether every line of the text ends with CR LF and no LF stands without
// the CR before it.
bool hasOnlyCrLfLineEnds(const QString &document);

// A text holding every character XML must not see bare, references beside
// bare special characters, forbidden characters and line breaks.
QString awkwardText();
// What an XML reader gets back from awkwardText written into a document.
QString awkwardTextReadBack();

} // namespace einvoicetest
