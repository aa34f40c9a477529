/*
 * Parses and writes registry export text for one root key while keeping the original text of every
 * entry that is left unchanged. parse decodes the bytes, checks the header, then reads sections
 * and values line by line into m_sections. For each entry it records the offset and length of its
 * lines in m_source. toUtf8 copies those spans verbatim and formats only the entries whose
 * sourceLength is zero, which is what setValue sets when it changes a value. Key paths exclude the
 * root name and compare without regard to case; createKey, spelling and insertionIndex reuse the
 * existing spelling and keep each subkey after its ancestors.
 */
#include "regfile.h"

#include <QHash>
#include <QStringDecoder>

namespace platform
{

namespace
{

// parse requires this as the first line, compared after trimming, and toUtf8 always writes it.
const QString kHeader = QStringLiteral("Windows Registry Editor Version 5.00");

// Registry types as the "hex(n):" notation numbers them.
enum HexType : int { RegSz = 1, RegExpandSz = 2, RegBinary = 3, RegDword = 4 };

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A value name within a section as a hash key: the name compares without
// regard to case, as sameName does, and views the characters of a string
// that outlives the key.
struct FoldedName {
    // The index into m_sections, so that equal names in different sections never collide.
    int section;
    QStringView name;

    friend bool operator==(FoldedName a, FoldedName b)
    {
        return a.section == b.section && a.name.compare(b.name, Qt::CaseInsensitive) == 0;
    }
    // The hash must agree with operator==, so names equal without regard to case must hash alike;
    // each code point is therefore case-folded before it is mixed in.
    friend size_t qHash(FoldedName key, size_t seed)
    {
        // The case-folded code points, as the comparison folds them.
        size_t hash = qHash(key.section, seed);
        for (qsizetype i = 0; i < key.name.size(); ++i) {
            char32_t c = key.name[i].unicode();
            // A surrogate pair is joined into one code point, so that characters outside the BMP
            // fold as a whole.
            if (QChar::isHighSurrogate(c) && i + 1 < key.name.size() &&
                key.name[i + 1].isLowSurrogate())
                c = QChar::surrogateToUcs4(char16_t(c), key.name[++i].unicode());
            // Each folded code point is mixed into the running hash with shifts, so the order of
            // characters changes the result.
            hash ^= QChar::toCaseFolded(c) + 0x9e3779b9 + (hash << 6) + (hash >> 2);
        }
        return hash;
    }
};

// True when path is ancestor itself or lies below it.
bool isWithin(const QStringList &path, const QStringList &ancestor)
{
    // A shorter path cannot lie below the ancestor, and an empty ancestor matches every path.
    if (path.size() < ancestor.size())
        return false;
    for (qsizetype i = 0; i < ancestor.size(); ++i) {
        if (!sameName(path[i], ancestor[i]))
            return false;
    }
    return true;
}

bool samePath(const QStringList &a, const QStringList &b)
{
    // Equal length plus a case-insensitive match of every part means the same key.
    return a.size() == b.size() && isWithin(a, b);
}

bool isHexDigits(QStringView text)
{
    // Empty text is refused, so "dword:" or "hex():" with no digits fails.
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    }
    return true;
}

QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    for (QChar c : text) {
        // Only backslash and quote are escaped, the two escapes readQuoted accepts; line breaks
        // are left to valueLines, which switches to hex.
        if (c == u'\\' || c == u'"')
            out += u'\\';
        out += c;
    }
    return out;
}

// Reads the quoted text that starts at text[*pos]; leaves *pos behind the
// closing quote. Only \\ and \" are escapes.
bool readQuoted(QStringView text, qsizetype *pos, QString *out, QString *why)
{
    // Starts just behind the opening quote; plain marks the start of a run without escapes, so
    // such a run is appended as one slice.
    qsizetype i = *pos + 1;
    qsizetype plain = i; // where the run of characters without escapes began
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == u'"') {
            out->append(text.sliced(plain, i - plain));
            *pos = i + 1;
            return true;
        }
        if (c == u'\\') {
            // A backslash as the last character leaves the loop and is reported as a missing
            // closing quote.
            if (i + 1 >= text.size())
                break;
            const QChar next = text[i + 1];
            if (next != u'\\' && next != u'"') {
                *why = QStringLiteral("unknown escape \\%1 in a quoted text").arg(next);
                return false;
            }
            // For the text "a\"b" this appends "a", then the quote, and resumes at "b", giving a"b
            // with *pos behind the final quote.
            out->append(text.sliced(plain, i - plain));
            *out += next;
            i += 2;
            plain = i;
            continue;
        }
        ++i;
    }
    *why = QStringLiteral("a quoted text lacks its closing quote");
    return false;
}

QByteArray utf16Bytes(const QString &text)
{
    QByteArray bytes;
    // Two bytes for each UTF-16 unit, plus the two-byte terminator.
    bytes.reserve((text.size() + 1) * 2);
    for (QChar c : text) {
        // The low byte comes first (little-endian), so 'A' (0x0041) becomes the bytes 41,00.
        bytes += char(c.unicode() & 0xff);
        bytes += char(c.unicode() >> 8);
    }
    bytes += '\0';
    bytes += '\0';
    return bytes;
}

// The text of REG_SZ / REG_EXPAND_SZ data: UTF-16LE up to the first NUL.
QString textOfUtf16(const QByteArray &bytes)
{
    QString text;
    // A trailing odd byte is ignored; parseData refuses odd sizes before it calls this.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = char16_t(uchar(bytes[i]) | (uchar(bytes[i + 1]) << 8));
        if (unit == 0)
            break;
        text += QChar(unit);
    }
    return text;
}

// Decodes the data part of a value line (everything after the '=').
// *value stays empty for a type the registry does not read.
bool parseData(QStringView data, std::optional<RegistryValue> *value, QString *why)
{
    if (data.startsWith(u'"')) {
        qsizetype pos = 0;
        QString text;
        if (!readQuoted(data, &pos, &text, why))
            return false;
        // Only whitespace may follow the closing quote.
        if (!data.mid(pos).trimmed().isEmpty()) {
            *why = QStringLiteral("text follows the closing quote");
            return false;
        }
        *value = RegistryValue{RegistryValue::Type::String, text, 0};
        return true;
    }
    if (data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
        // The prefix matches without regard to case, so "DWORD:" is accepted as well.
        const QStringView digits = data.mid(6).trimmed();
        // At most 8 hex digits fit in 32 bits, so toUInt cannot overflow; "dword:ffffffff" is
        // stored as the qint32 -1.
        if (digits.size() > 8 || !isHexDigits(digits)) {
            *why = QStringLiteral("\"%1\" is not a dword of up to 8 hex digits").arg(data);
            return false;
        }
        *value = RegistryValue{RegistryValue::Type::DWord, {}, qint32(digits.toUInt(nullptr, 16))};
        return true;
    }
    if (data.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
        QStringView rest = data.mid(3);
        // Plain "hex:" without a type in parentheses means binary.
        int type = RegBinary;
        if (rest.startsWith(u'(')) {
            const qsizetype close = rest.indexOf(u')');
            // When ')' is missing, close is -1 and typeDigits is empty, so the isHexDigits test
            // refuses it; "hex()" also gives empty digits.
            const QStringView typeDigits = close > 0 ? rest.mid(1, close - 1) : QStringView();
            if (!isHexDigits(typeDigits) || typeDigits.size() > 8) {
                *why = QStringLiteral("\"%1\" has no valid hex(type)").arg(data.left(20));
                return false;
            }
            type = int(typeDigits.toUInt(nullptr, 16));
            rest = rest.mid(close + 1);
        }
        if (!rest.startsWith(u':')) {
            *why = QStringLiteral("a hex value lacks its ':'");
            return false;
        }
        QByteArray bytes;
        const QStringView list = rest.mid(1).trimmed();
        // An empty list means zero bytes, so "hex(1):" is the empty string.
        if (!list.isEmpty()) {
            for (const QStringView item : list.split(u',')) {
                const QStringView digits = item.trimmed();
                // Each item is one or two hex digits, such as "0a" or "a".
                if (digits.size() > 2 || !isHexDigits(digits)) {
                    *why = QStringLiteral("\"%1\" is not a hex byte").arg(digits);
                    return false;
                }
                bytes += char(digits.toUInt(nullptr, 16));
            }
        }
        switch (type) {
        case RegSz:
        case RegExpandSz:
            // Text must consist of whole UTF-16 units.
            if (bytes.size() % 2 != 0) {
                *why = QStringLiteral("a text value has an odd number of bytes");
                return false;
            }
            *value = RegistryValue{type == RegSz ? RegistryValue::Type::String
                                                 : RegistryValue::Type::ExpandString,
                                   textOfUtf16(bytes), 0};
            return true;
        case RegDword:
            if (bytes.size() != 4) {
                *why = QStringLiteral("a hex(4) value does not have 4 bytes");
                return false;
            }
            *value = RegistryValue{RegistryValue::Type::DWord,
                                   {},
                                   qint32(quint32(uchar(bytes[0])) | quint32(uchar(bytes[1])) << 8 |
                                          quint32(uchar(bytes[2])) << 16 |
                                          quint32(uchar(bytes[3])) << 24)};
            return true;
        // Any other type, such as binary, parses successfully with no value. The entry still keeps
        // its source span, so toUtf8 writes its original lines unchanged.
        default:
            value->reset();
            return true;
        }
    }
    // "-" is the delete form of a value, which this file format refuses.
    if (data.trimmed() == u"-")
        *why = QStringLiteral("deleting a value is not allowed in a registry file");
    else
        *why = QStringLiteral("\"%1\" is not a value of a known type").arg(data.left(40));
    return false;
}

// The lines of hex data as the registry editor wraps them: at most 80
// characters, continued with ",\" and two spaces of indent.
QStringList hexLines(const QString &prefix, const QByteArray &bytes)
{
    QStringList lines;
    QString line = prefix;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Each byte becomes two lowercase hex digits.
        line += QStringLiteral("%1").arg(uint(uchar(bytes[i])), 2, 16, QLatin1Char('0'));
        if (i + 1 < bytes.size()) {
            line += u',';
            // Before this byte the line was under 77 characters, so the wrapped line with its
            // backslash is at most 80. The exception is the first line, when the prefix alone is
            // already long.
            if (line.size() >= 77) {
                lines << line + u'\\';
                // Continuation lines start with two spaces, which parse trims away.
                line = QStringLiteral("  ");
            }
        }
    }
    // The last line has no backslash; with zero bytes it is the prefix alone, such as "x"=hex(2):.
    lines << line;
    return lines;
}

QStringList valueLines(const QString &name, const RegistryValue &value)
{
    // The empty name is the default value, written as "@=".
    const QString prefix =
        name.isEmpty() ? QStringLiteral("@=") : u'"' + escaped(name) + QStringLiteral("\"=");
    switch (value.type) {
    case RegistryValue::Type::String:
        // A line break cannot stand in a quoted text; the hex form keeps it.
        if (value.text.contains(u'\n') || value.text.contains(u'\r') ||
            value.text.contains(QChar(0)))
            return hexLines(prefix + QStringLiteral("hex(1):"), utf16Bytes(value.text));
        return {prefix + u'"' + escaped(value.text) + u'"'};
    case RegistryValue::Type::ExpandString:
        // An expand string is always written as hex(2), because quoted text parses back only as a
        // plain string.
        return hexLines(prefix + QStringLiteral("hex(2):"), utf16Bytes(value.text));
    case RegistryValue::Type::DWord:
        // Eight zero-padded hex digits of the unsigned bit pattern, so -1 gives dword:ffffffff.
        return {prefix +
                QStringLiteral("dword:%1").arg(quint32(value.number), 8, 16, QLatin1Char('0'))};
    }
    // Reached only for a type value outside the enumerators.
    return {};
}

bool decodeText(const QByteArray &bytes, QString *text, QString *why)
{
    // Without a BOM the text is read as UTF-8; a UTF-8 BOM is dropped, and a UTF-16LE BOM switches
    // the encoding.
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    QByteArray body = bytes;
    if (bytes.startsWith("\xff\xfe")) {
        encoding = QStringConverter::Utf16LE;
        body = bytes.mid(2);
        if (body.size() % 2 != 0) {
            *why = QStringLiteral("the UTF-16 text has an odd number of bytes");
            return false;
        }
    } else if (bytes.startsWith("\xfe\xff")) {
        *why = QStringLiteral("UTF-16 big-endian text is not supported");
        return false;
    } else if (bytes.startsWith("\xef\xbb\xbf")) {
        body = bytes.mid(3);
    }
    // The BOM is already cut off; with this flag, a further leading U+FEFF stays in the text
    // instead of being skipped, and the header check then fails.
    QStringDecoder decoder(encoding, QStringConverter::Flag::ConvertInitialBom);
    *text = decoder(body);
    if (decoder.hasError()) {
        *why = encoding == QStringConverter::Utf8 ? QStringLiteral("the text is not valid UTF-8")
                                                  : QStringLiteral("the text is not valid UTF-16");
        return false;
    }
    return true;
}

} // namespace

QString rootKeyName(RootKey root)
{
    return root == RootKey::LocalMachine ? QStringLiteral("HKEY_LOCAL_MACHINE")
                                         : QStringLiteral("HKEY_CURRENT_USER");
}

RegFile::RegFile(RootKey root) : m_root(root) {}

// Returns nullopt with *error set at the first problem; errors after the header name the 1-based
// line number.
std::optional<RegFile> RegFile::parse(const QByteArray &bytes, RootKey root, QString *error)
{
    RegFile file(root);
    QString why;
    // m_source holds the whole decoded text. Entries refer to it by offsets, so it must stay
    // unchanged as long as the file lives.
    if (!decodeText(bytes, &file.m_source, &why)) {
        *error = why;
        return std::nullopt;
    }
    // The lines, read one after the other as views of the text, without
    // their line ends; lineFrom is where the current one starts.
    const QStringView source(file.m_source);
    qsizetype next = 0;
    qsizetype lineFrom = 0;
    qsizetype lineNumber = 0;
    const auto nextLine = [&](QStringView *line) {
        // next passes the size only after the last line, so a text ending in "\n" yields one final
        // empty line: "a\n" gives "a", then "".
        if (next > source.size())
            return false;
        lineFrom = next;
        qsizetype end = source.indexOf(u'\n', next);
        if (end < 0)
            end = source.size();
        next = end + 1;
        ++lineNumber;
        *line = source.sliced(lineFrom, end - lineFrom);
        // Lines ending in CRLF lose their CR here.
        if (line->endsWith(u'\r'))
            line->chop(1);
        return true;
    };
    const auto fail = [error](qsizetype number, const QString &reason) {
        *error = QStringLiteral("line %1: %2").arg(number).arg(reason);
        return std::nullopt;
    };

    QStringView line;
    // An empty file also fails here, because its only line is empty.
    if (!nextLine(&line) || line.trimmed() != kHeader) {
        *error = QStringLiteral("the first line is not \"%1\"").arg(kHeader);
        return std::nullopt;
    }

    const QString rootName = rootKeyName(root);
    int current = -1; // index of the section the lines belong to
    // Where each key's section and each section's values are, by their
    // names' case-folded forms, so that reading is linear in the file.
    QHash<QString, int> sectionOfKey;
    QHash<FoldedName, qsizetype> entryOfValue;
    // One slot per line is an upper bound on the number of values.
    entryOfValue.reserve(source.count(u'\n'));
    while (nextLine(&line)) {
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (trimmed.startsWith(u';')) {
            // Comments before the first key go into the preamble; later ones become entries, so
            // toUtf8 writes them back in place within their section.
            if (current < 0) {
                file.m_preamble << line.toString();
                continue;
            }
            RegEntry comment;
            comment.isComment = true;
            comment.sourceFrom = lineFrom;
            comment.sourceLength = line.size();
            file.m_sections[current].entries << std::move(comment);
            continue;
        }
        if (trimmed.startsWith(u'[')) {
            if (!trimmed.endsWith(u']'))
                return fail(lineNumber, QStringLiteral("a key line lacks its closing ']'"));
            // The text between the brackets, such as HKEY_LOCAL_MACHINE\SOFTWARE\X, which becomes
            // the parts SOFTWARE and X once the root is removed.
            const QStringView inner = trimmed.sliced(1, trimmed.size() - 2);
            if (inner.startsWith(u'-'))
                return fail(lineNumber,
                            QStringLiteral("deleting a key is not allowed in a registry file"));
            QStringList parts;
            for (const QStringView part : inner.split(u'\\'))
                parts << part.toString();
            // split always yields at least one part, and the root name matches without regard to
            // case.
            if (!sameName(parts.first(), rootName))
                return fail(
                    lineNumber,
                    QStringLiteral("the key [%1] does not belong to %2").arg(inner, rootName));
            parts.removeFirst();
            // Catches doubled or trailing backslashes; a key line holding just the root gives an
            // empty path, which is the root's own section.
            if (parts.contains(QString()))
                return fail(lineNumber,
                            QStringLiteral("the key [%1] has an empty part").arg(inner));
            // A key line repeated later in the file, even in other case, continues the earlier
            // section with its first spelling, so the values of both merge.
            const QString folded = parts.join(u'\\').toCaseFolded();
            current = sectionOfKey.value(folded, -1);
            if (current < 0) {
                file.m_sections << RegKeySection{parts, {}};
                current = int(file.m_sections.size() - 1);
                sectionOfKey.insert(folded, current);
            }
            continue;
        }
        if (trimmed.startsWith(u'"') || trimmed.startsWith(u'@')) {
            const qsizetype first = lineNumber;
            if (current < 0)
                return fail(first, QStringLiteral("a value stands before the first key"));
            RegEntry entry;
            entry.sourceFrom = lineFrom;
            qsizetype pos = 0;
            if (trimmed.startsWith(u'@')) {
                // The default value keeps an empty name, and the data starts behind the '@'.
                pos = 1;
            } else if (!readQuoted(trimmed, &pos, &entry.name, &why)) {
                return fail(first, why);
            } else if (entry.name.isEmpty()) {
                return fail(first, QStringLiteral("a value has an empty name"));
            }
            while (pos < trimmed.size() && trimmed[pos].isSpace())
                ++pos;
            if (pos >= trimmed.size() || trimmed[pos] != u'=')
                return fail(first, QStringLiteral("a value name is not followed by '='"));
            QStringView data = trimmed.sliced(pos + 1).trimmed();
            QString continued; // the data of a value continued on further lines
            // Only hex data may continue; a quoted text ending in a backslash is not treated as
            // continued.
            if (data.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
                while (data.endsWith(u'\\')) {
                    if (continued.isNull())
                        continued = data.toString();
                    // The backslash is dropped and the next line is appended trimmed, so
                    // "hex:01,\" followed by "  02" gives "hex:01,02".
                    continued.chop(1);
                    if (!nextLine(&line))
                        return fail(first, QStringLiteral("a continued value ends the file"));
                    continued += line.trimmed();
                    data = continued;
                }
            }
            // The span runs from the first line's start to the end of the last line read, without
            // its line end; CRs of inner lines stay in it, and toUtf8 removes them.
            entry.sourceLength = lineFrom + line.size() - entry.sourceFrom;
            if (!parseData(data, &entry.value, &why))
                return fail(first, why);
            QList<RegEntry> &entries = file.m_sections[current].entries;
            const qsizetype same = entryOfValue.value(FoldedName{current, entry.name}, -1);
            if (same < 0) {
                // The key views the name's characters, which stay where they
                // are while the entry lives in the list.
                entries << std::move(entry);
                entryOfValue.insert(FoldedName{current, entries.last().name}, entries.size() - 1);
            } else {
                // A later line for the same name wins, as an import would do.
                entries[same].value = entry.value;
                entries[same].sourceFrom = entry.sourceFrom;
                entries[same].sourceLength = entry.sourceLength;
            }
            continue;
        }
        return fail(
            lineNumber,
            QStringLiteral("\"%1\" is neither a key, a value nor a comment").arg(trimmed.left(40)));
    }
    return file;
}

QByteArray RegFile::toUtf8() const
{
    // The output is always UTF-8 without a BOM, whatever encoding was read.
    QString text = kHeader + QStringLiteral("\n\n");
    for (const QString &line : m_preamble)
        text += line + u'\n';
    if (!m_preamble.isEmpty())
        text += u'\n';
    const QString rootName = rootKeyName(m_root);
    for (const RegKeySection &section : m_sections) {
        // Every section gets its key line, even one without entries; the root's own section is
        // written as the bare root name.
        text += u'[' + rootName;
        for (const QString &part : section.path)
            text += u'\\' + part;
        text += QStringLiteral("]\n");
        for (const RegEntry &entry : section.entries) {
            // Untouched entries, comments included, are copied verbatim with their continuation
            // lines; changed or new ones are formatted fresh.
            if (entry.sourceLength > 0) {
                for (QStringView line : QStringView(m_source)
                                            .sliced(entry.sourceFrom, entry.sourceLength)
                                            .split(u'\n')) {
                    if (line.endsWith(u'\r'))
                        line.chop(1);
                    text += line;
                    text += u'\n';
                }
            } else if (entry.value) {
                for (const QString &line : valueLines(entry.name, *entry.value))
                    text += line + u'\n';
            }
        }
        text += u'\n';
    }
    return text.toUtf8();
}

int RegFile::sectionIndex(const QStringList &path) const
{
    for (qsizetype i = 0; i < m_sections.size(); ++i) {
        // The exact path, compared without regard to case.
        if (samePath(m_sections[i].path, path))
            return int(i);
    }
    return -1;
}

bool RegFile::keyExists(const QStringList &path) const
{
    // The empty path is the root, which always exists.
    if (path.isEmpty())
        return true;
    // A key exists when some section lies at or below it, so a lone section for A\B makes A exist
    // without a section of its own.
    return std::any_of(m_sections.begin(), m_sections.end(),
                       [&](const RegKeySection &s) { return isWithin(s.path, path); });
}

// Where a new section for path goes: before the first section below it, else
// behind the last section within its nearest ancestor that has any, else at
// the end. The root's own section goes first.
int RegFile::insertionIndex(const QStringList &path) const
{
    if (path.isEmpty())
        return 0;
    for (qsizetype i = 0; i < m_sections.size(); ++i) {
        if (isWithin(m_sections[i].path, path))
            return int(i);
    }
    // With sections A, A\B and C, inserting A\D finds no section below it; for the ancestor A the
    // search from the end stops at A\B, giving index 2, between A\B and C.
    for (qsizetype length = path.size() - 1; length >= 1; --length) {
        const QStringList ancestor = path.mid(0, length);
        for (qsizetype i = m_sections.size() - 1; i >= 0; --i) {
            if (isWithin(m_sections[i].path, ancestor))
                return int(i + 1);
        }
    }
    return int(m_sections.size());
}

bool RegFile::createKey(const QStringList &path)
{
    // Creates every missing ancestor from the top, each with the spelling the existing sections
    // use, so no "Software" appears beside "SOFTWARE".
    const QStringList spelled = spelling(path);
    bool added = false;
    // For the empty path the loop runs once with length 0 and adds the root's own section; other
    // paths start at length 1 and never add it.
    for (qsizetype length = path.isEmpty() ? 0 : 1; length <= path.size(); ++length) {
        const QStringList prefix = spelled.mid(0, length);
        if (sectionIndex(prefix) >= 0)
            continue;
        // Each prefix is inserted before the next one is handled, so the next insertionIndex
        // already sees its parent.
        m_sections.insert(insertionIndex(prefix), RegKeySection{prefix, {}});
        added = true;
    }
    // False when every prefix already had a section.
    return added;
}

QStringList RegFile::spelling(const QStringList &path) const
{
    QStringList spelled = path;
    // At each depth, the first section under the prefix spelled so far supplies part i. With a
    // section SOFTWARE\Pravex, the path software\pravex\New becomes SOFTWARE\Pravex\New.
    for (qsizetype i = 0; i < spelled.size(); ++i) {
        const QStringList prefix = spelled.mid(0, i + 1);
        for (const RegKeySection &section : m_sections) {
            if (isWithin(section.path, prefix)) {
                spelled[i] = section.path[i];
                break;
            }
        }
    }
    return spelled;
}

const RegEntry *RegFile::findValue(const QStringList &key, const QString &name) const
{
    // The pointer points into m_sections and stays valid only until sections or entries change.
    const int index = sectionIndex(key);
    if (index < 0)
        return nullptr;
    for (const RegEntry &entry : m_sections[index].entries) {
        if (!entry.isComment && sameName(entry.name, name))
            return &entry;
    }
    return nullptr;
}

void RegFile::setValue(const QStringList &key, const QString &name, const RegistryValue &value)
{
    // When the key exists only through deeper sections, its own section is inserted with the
    // existing spelling; otherwise createKey adds the missing ancestors too.
    if (sectionIndex(key) < 0) {
        if (keyExists(key))
            m_sections.insert(insertionIndex(key), RegKeySection{spelling(key), {}});
        else
            createKey(key);
    }
    // Looked up again, because the insertion may have shifted the indices.
    QList<RegEntry> &entries = m_sections[sectionIndex(key)].entries;
    for (RegEntry &entry : entries) {
        if (!entry.isComment && sameName(entry.name, name)) {
            entry.value = value;
            // A sourceLength of 0 makes toUtf8 format the new value instead of copying the old
            // lines; the name keeps its old spelling.
            entry.sourceLength = 0;
            return;
        }
    }
    RegEntry entry;
    entry.name = name;
    entry.value = value;
    // A new value goes at the end of its section with the caller's spelling of the name.
    entries << entry;
}

} // namespace platform
