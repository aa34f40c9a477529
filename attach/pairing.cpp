/*
 * Decides which invoice XML files a printout's text belongs to. PrintedText simplifies the text
 * once. pairPrintout keeps the XML files written no more than PairingToleranceSeconds after the
 * PDF whose invoice number the text holds, and asks the same text for each file's grand total and
 * issue date. It then sorts them newest first and splits them into proven and weaker.
 * Pairing::chosen yields a file only when every proven file carries the same invoice number.
 * Amounts and dates are matched by generating each form they may be printed in and searching for
 * it as a whole token.
 */
#include "pairing.h"

#include <facturx/contenttext.h>
#include <platform/installation.h>

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace attach
{

namespace
{

// The separators that may join digits within one printed amount.
const QString AmountSeparators = QStringLiteral(".,'\u2019");

// The thousands separators after white space has become one blank.
const QString GroupSeparators = QStringLiteral(".,' \u2019");

// Inserts the separator every three digits counting from the right, never in front. "1234567" gets
// one at 4, then at 1, giving "1,234,567". "123456" gives "123,456" because the loop stops at 0.
QString grouped(const QString &digits, QChar separator)
{
    QString result = digits;
    for (qsizetype at = result.size() - 3; at > 0; at -= 3)
        result.insert(at, separator);
    return result;
}

// The ways a decimal can be printed: ungrouped and grouped, with a decimal
// comma or point. Empty when the amount is no decimal.
QSet<QString> printedAmounts(const QString &amount)
{
    // A sign may be present but is not captured, so no generated form carries it.
    static const QRegularExpression decimal(QStringLiteral(R"(^[+-]?(\d*)(?:\.(\d*))?$)"));
    const QRegularExpressionMatch m = decimal.match(amount.trimmed());
    // Rejects text that is no decimal, and also "", "." or "-", where both parts are empty.
    if (!m.hasMatch() || (m.capturedLength(1) == 0 && m.capturedLength(2) == 0))
        return {};
    QString whole = m.captured(1);
    // Leading zeros go but one digit stays: "0012" becomes "12" and "000" becomes "0". An empty
    // whole part, as in ".5", becomes "0" below.
    while (whole.size() > 1 && whole.front() == u'0')
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    QString fraction = m.captured(2);
    // Trailing zeros beyond two decimals are dropped and short fractions are padded to two. "500"
    // becomes "50", "5" becomes "50", "" becomes "00", and "234" stays as it is.
    while (fraction.size() > 2 && fraction.back() == u'0')
        fraction.chop(1);
    fraction = fraction.leftJustified(2, u'0');

    QSet<QString> forms;
    // For "3829.18" this yields "3829,18" and "3829.18". It also yields every grouping whose
    // separator differs from the decimal mark, such as "3.829,18", "3 829,18" and "3,829.18".
    for (const QChar point : {QChar(u','), QChar(u'.')}) {
        forms.insert(whole + point + fraction);
        for (const QChar group : GroupSeparators) {
            if (group != point)
                forms.insert(grouped(whole, group) + point + fraction);
        }
    }
    return forms;
}

// The separator of a date form: ".", "/" or "-".
QString separatorOf(const QString &form)
{
    // Takes the first non-letter character of a Qt format: "." for "dd.MM.yyyy" and "-" for
    // "yyyy-MM-dd". Empty when the format has none.
    const auto separator =
        std::find_if(form.begin(), form.end(), [](QChar c) { return !c.isLetter(); });
    return separator == form.end() ? QString() : QString(*separator);
}

// Texts for whyUnproven's log line; a missing date or amount is named rather than left blank.
QString shownDate(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy"))
                          : QStringLiteral("(none in the file)");
}

QString shownAmount(const QString &amount)
{
    return amount.isEmpty() ? QStringLiteral("(none in the file)") : amount;
}

} // namespace

// simplified() trims the text and turns every run of white space into one blank, which is why a
// blank is among GroupSeparators.
PrintedText::PrintedText(const QString &text) : m_text(text.simplified()) {}

bool PrintedText::containsNumber(const QString &number) const
{
    return facturx::containsNumber(m_text, number);
}

bool PrintedText::containsAmount(const QString &amount) const
{
    const QSet<QString> forms = printedAmounts(amount);
    // AmountSeparators lets a "." or "," followed by a digit extend a number. So "829,18" is not
    // found inside "3.829,18".
    return std::any_of(forms.begin(), forms.end(),
                       [&](const QString &form) { return containsToken(form, AmountSeparators); });
}

bool PrintedText::containsDate(const QDate &date) const
{
    if (!date.isValid())
        return false;
    return std::any_of(std::begin(PrintedDateForms), std::end(PrintedDateForms),
                       [&](const char *form) {
                           const QString format = QLatin1String(form);
                           // Each form brings its own separator as the continuing character. For
                           // example, 15.01.2025 is not found in "15.01.2025.3", because a "."
                           // followed by a digit comes after it.
                           return containsToken(date.toString(format), separatorOf(format));
                       });
}

// Whether token occurs with no digit next to it and no digit behind one of
// the continuing characters next to it.
bool PrintedText::containsToken(const QString &token, const QString &continuing) const
{
    const auto digitAt = [&](qsizetype i) {
        return i >= 0 && i < m_text.size() && m_text.at(i).isDigit();
    };
    const auto continuesAt = [&](qsizetype i, qsizetype beyond) {
        return digitAt(i) || (i >= 0 && i < m_text.size() && continuing.contains(m_text.at(i)) &&
                              digitAt(beyond));
    };
    // Each occurrence is tried, overlapping ones included. The first may sit inside a longer
    // number while a later one stands alone.
    for (qsizetype at = m_text.indexOf(token); at >= 0; at = m_text.indexOf(token, at + 1)) {
        const qsizetype after = at + token.size();
        // continuesAt(i, beyond) is true for a digit at i. It is also true for a continuing
        // character at i with a digit at beyond, one step further out on the same side.
        if (!continuesAt(at - 1, at - 2) && !continuesAt(after, after + 1))
            return true;
    }
    return false;
}

bool Pairing::isAmbiguous() const
{
    // False for an empty list; otherwise true as soon as one file's number differs from the first
    // file's.
    return std::any_of(proven.begin(), proven.end(), [&](const XmlCandidate &xml) {
        return xml.invoiceNumber != proven.first().invoiceNumber;
    });
}

std::optional<XmlCandidate> Pairing::chosen() const
{
    if (proven.isEmpty() || isAmbiguous())
        return std::nullopt;
    return proven.first();
}

Pairing pairPrintout(const QString &pdfText, const QDateTime &pdfWritten,
                     const QList<XmlCandidate> &xmlFiles)
{
    const PrintedText text(pdfText);
    QList<Evidence> found;
    for (const XmlCandidate &xml : xmlFiles) {
        // secsTo is negative for an XML older than the PDF, so older files always pass this test.
        // Dropped are only files written more than five seconds after the PDF and files whose
        // number the text lacks.
        if (pdfWritten.secsTo(xml.written) > PairingToleranceSeconds ||
            !text.containsNumber(xml.invoiceNumber))
            continue;
        found.append({xml, text.containsAmount(xml.grandTotal), text.containsDate(xml.issueDate)});
    }
    // Newest first; at equal times, the longer invoice number comes first. stable_sort keeps the
    // input order for ties beyond that.
    std::stable_sort(found.begin(), found.end(), [](const Evidence &a, const Evidence &b) {
        if (a.xml.written != b.xml.written)
            return a.xml.written > b.xml.written;
        return a.xml.invoiceNumber.size() > b.xml.invoiceNumber.size();
    });
    Pairing pairing;
    // Both lists keep the sorted order, so proven.first() is the newest proven file.
    for (const Evidence &evidence : found) {
        if (evidence.proves())
            pairing.proven.append(evidence.xml);
        else
            pairing.weaker.append(evidence);
    }
    return pairing;
}

QString whyUnproven(const Evidence &evidence)
{
    QString missing;
    // Meant for Pairing::weaker entries, where at least one flag is false. The last branch is the
    // case where only the issue date is missing.
    if (!evidence.grandTotal && !evidence.issueDate)
        missing = QStringLiteral("the grand total %1 and issue date %2")
                      .arg(shownAmount(evidence.xml.grandTotal), shownDate(evidence.xml.issueDate));
    else if (!evidence.grandTotal)
        missing = QStringLiteral("the grand total %1").arg(shownAmount(evidence.xml.grandTotal));
    else
        missing = QStringLiteral("the issue date %1").arg(shownDate(evidence.xml.issueDate));
    return QStringLiteral("the invoice number %1 is in its text but not %2 of \"%3\"")
        .arg(evidence.xml.invoiceNumber, missing, evidence.xml.file);
}

bool isFileNameSafe(const QString &invoiceNumber)
{
    // An empty number is refused here before the platform rule is asked.
    return !invoiceNumber.isEmpty() &&
           platform::invoiceNumberFileNameRefusal(invoiceNumber).isEmpty();
}

} // namespace attach
