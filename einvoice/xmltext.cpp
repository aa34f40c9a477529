/*
 * Escapes text for use as XML element content and reads a dd.mm.yyyy date out of text. Both public
 * escape functions share one pass, escape, which walks the UTF-16 code units once. It copies valid
 * surrogate pairs, drops characters XML 1.0 forbids and replaces markup characters. It also lets
 * the five predefined references already present through unchanged, which is why a second pass
 * adds nothing. IsXmlEscaped uses the same reference table. ExtractDate reorders the first match
 * of a precompiled pattern.
 */
#include "xmltext.h"

#include <QRegularExpression>
#include <QStringView>

namespace einvoice
{

namespace
{

// The matching is exact and case-sensitive, so "&AMP;" and numeric references such as "&#38;" are
// not recognised, here or in IsXmlEscaped.
const QStringView EntityReferences[] = {u"&amp;", u"&lt;", u"&gt;", u"&quot;", u"&apos;"};

// The length of the entity reference that begins at position at, 0 when
// none does.
qsizetype referenceAt(QStringView text, qsizetype at)
{
    for (QStringView reference : EntityReferences) {
        if (text.mid(at).startsWith(reference))
            return reference.size();
    }
    return 0;
}

// Whether XML 1.0 allows the character (a code unit outside the surrogate
// range) in a document.
bool isAllowedBmpCharacter(char16_t c)
{
    // Below 0x20 only tab, line feed and carriage return pass.
    if (c < 0x20)
        return c == u'\t' || c == u'\n' || c == u'\r';
    // Surrogates never reach this test; the caller handles them first.
    return c != 0xFFFE && c != 0xFFFF;
}

enum class Quotes { Escape, Keep };

QString escape(const QString &input, Quotes quotes)
{
    const QStringView text(input);
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A high surrogate directly followed by a low one is copied as a pair, and ++i skips the
        // low half.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.append(c);
            out.append(text.at(++i));
            continue;
        }
        // A lone surrogate or a forbidden character is dropped without replacement, so the output
        // can be shorter than the input.
        if (c.isSurrogate() || !isAllowedBmpCharacter(c.unicode()))
            continue;
        switch (c.unicode()) {
        case u'&':
            // Example: in "a &lt; b & c" the first "&" starts "&lt;", which is copied whole; the
            // second starts no reference and becomes "&amp;".
            if (const qsizetype length = referenceAt(text, i); length > 0) {
                out.append(text.mid(i, length));
                // Minus one because the loop's ++i then steps past the reference's last character.
                i += length - 1;
            } else {
                out.append(u"&amp;");
            }
            break;
        case u'<':
            out.append(u"&lt;");
            break;
        case u'>':
            out.append(u"&gt;");
            break;
        case u'"':
            out.append(quotes == Quotes::Escape ? QStringView(u"&quot;") : QStringView(u"\""));
            break;
        case u'\'':
            out.append(quotes == Quotes::Escape ? QStringView(u"&apos;") : QStringView(u"'"));
            break;
        default:
            out.append(c);
        }
    }
    return out;
}

} // namespace

bool IsXmlEscaped(const QString &text)
{
    for (QStringView reference : EntityReferences) {
        if (text.contains(reference))
            return true;
    }
    return false;
}

QString XmlEscape(const QString &text)
{
    return escape(text, Quotes::Escape);
}

QString escapeMarkup(const QString &text)
{
    return escape(text, Quotes::Keep);
}

QString ExtractDate(const QString &text)
{
    // Static, so it compiles once. The \b anchors reject "105.03.2025", because no boundary lies
    // between "1" and "0".
    static const QRegularExpression datePattern(
        QStringLiteral("\\b(\\d{2})\\.(\\d{2})\\.(\\d{4})\\b"));
    const QRegularExpressionMatch match = datePattern.match(text);
    if (!match.hasMatch())
        return QStringLiteral("No date found");
    // The captures are day, month and year, so "05.03.2025" gives "20250305".
    return match.captured(3) + match.captured(2) + match.captured(1);
}

} // namespace einvoice
