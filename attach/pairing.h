#pragma once

// Which invoice XML belongs to a printed PDF: the one whose invoice number,
// grand total and issue date the PDF's text holds, written before the PDF.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace attach
{

// How far after a printed PDF its XML may have been written (file times of
// two programs need not agree to the second). How long before does not
// matter: the text proves the match, and an invoice may be printed again by
// hand long after its XML was written.
inline constexpr qint64 PairingToleranceSeconds = 5;

// An invoice XML file as the pairing sees it (see facturx::InvoiceXml).
struct XmlCandidate {
    QString file;
    QString invoiceNumber;
    QString grandTotal; // as the file writes it ("3829.18"); empty when it has none
    QDate issueDate;    // invalid when the file has none
    QDateTime written;

    bool operator==(const XmlCandidate &) const = default;
};

// The forms in which an issue date counts as printed: the invoice template
// prints dd.MM.yyyy (under a German and an English locale alike); the others
// are its neighbours. Qt date formats.
inline constexpr const char *PrintedDateForms[] = {
    "dd.MM.yyyy", "d.M.yyyy", "MM/dd/yyyy", "M/d/yyyy", "dd/MM/yyyy", "yyyy-MM-dd",
};

// The text of a printout, prepared once for the questions asked of it. Runs
// of white space (blanks, line feeds, no-break and narrow no-break spaces)
// count as one blank.
class PrintedText
{
public:
    explicit PrintedText(const QString &text);

    // Whether number occurs as a word of its own (facturx::containsNumber).
    bool containsNumber(const QString &number) const;

    // Whether the amount, a decimal as an invoice XML writes it ("3829.18",
    // "-12.5", "100"), is printed as a whole token: its digits with at least
    // two decimals (more only where it has more), a decimal comma or point,
    // the integer part ungrouped or grouped by thousands with ".", ",", a
    // blank, a no-break or narrow no-break space, "'" or "’". Signs and
    // currency signs around it do not matter. Not inside a longer number: no
    // digit next to it, and none behind a ".", ",", "'" or "’" next to it.
    // false for an amount that is no decimal.
    bool containsAmount(const QString &amount) const;

    // Whether the date is printed in one of the PrintedDateForms as a whole
    // token: no digit next to it, and none behind a separator of its form
    // next to it. false for an invalid date.
    bool containsDate(const QDate &date) const;

private:
    bool containsToken(const QString &token, const QString &continuing) const;

    QString m_text;
};

// What a printout's text holds of an invoice XML whose invoice number is in
// it.
struct Evidence {
    XmlCandidate xml;
    bool grandTotal = false;
    bool issueDate = false;

    bool proves() const { return grandTotal && issueDate; }
};

// The invoice XML files one printout may belong to.
struct Pairing {
    // Those whose invoice number, grand total and issue date the text holds,
    // newest first; of files written at the same time the one with the
    // longer invoice number first.
    QList<XmlCandidate> proven;
    // Those whose invoice number the text holds but not both the grand
    // total and the issue date, in the same order.
    QList<Evidence> weaker;

    // Whether the proven files carry different invoice numbers: then the
    // printout cannot be told apart and belongs to none of them.
    bool isAmbiguous() const;
    // The newest proven file, unless there is none or the pairing is
    // ambiguous.
    std::optional<XmlCandidate> chosen() const;
};

// Pairs the text of a PDF written at pdfWritten with the XML files written
// no more than PairingToleranceSeconds after it; files written later are
// not considered at all.
Pairing pairPrintout(const QString &pdfText, const QDateTime &pdfWritten,
                     const QList<XmlCandidate> &xmlFiles);

// Why a weaker match proves nothing, for the log: 'the invoice number 5 is in
// its text but not the grand total 3829.18 and issue date 15.01.2025 of
// "/x/5.xml"'.
QString whyUnproven(const Evidence &evidence);

// Whether an invoice number can name the hybrid "<number>.pdf" in the
// einvoices folder: not empty (an empty number names no invoice to look for
// in a printout), and a file name by the one rule of
// platform::invoiceNumberFileNameRefusal.
bool isFileNameSafe(const QString &invoiceNumber);

} // namespace attach
