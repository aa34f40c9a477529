#pragma once

// Making text fit for the content of an XML element, and reading a date out
// of a text. None of these can fail.

#include <QString>

namespace einvoice
{

// True when the text holds one of the five entity references "&amp;",
// "&lt;", "&gt;", "&quot;", "&apos;" anywhere, written in lower case.
// Upper-case forms and numeric character references do not count.
bool IsXmlEscaped(const QString &text);

// The text made safe as element content:
// - the five entity references already in it stay as they are;
// - every other "&" becomes "&amp;", and "<", ">", the double quotation
//   mark and "'" become "&lt;", "&gt;", "&quot;" and "&apos;";
// - characters XML 1.0 forbids are left out: control characters other than
//   tab, line feed and carriage return, unpaired surrogates, U+FFFE, U+FFFF.
// Applying it to its own result changes nothing.
QString XmlEscape(const QString &text);

// As XmlEscape, but the quotation marks stay as they are.
QString escapeMarkup(const QString &text);

// The first date written dd.mm.yyyy in the text, with no ASCII letter, digit
// or underscore directly before or after it, as the eight digits yyyymmdd;
// "No date found" when there is none. The digits are not checked against
// the calendar: 31.02.2025 gives 20250231.
QString ExtractDate(const QString &text);

} // namespace einvoice
