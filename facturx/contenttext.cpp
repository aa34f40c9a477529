/*
 * Extracts plain text from a PDF's pages by running their content streams. pageTexts walks the
 * pages; each PageReader feeds operators from OperatorParser into run, which tracks graphics and
 * text state, decodes shown strings through Font and inserts spaces and line breaks from where
 * glyphs land. Font reads simple encodings, composite CMaps and ToUnicode maps through
 * CharacterMap. One Budget shared by every page and font caps the steps and bytes parsed, and
 * fonts that are indirect objects are built once for the PDF. Damaged data ends reading at the
 * fault, keeping what was read, and only bad_alloc propagates; containsNumber then looks for a
 * number as a whole word in the text.
 */
#include "contenttext.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace facturx
{

namespace
{

// The replacement character, given for codes whose text cannot be found.
constexpr char16_t Unknown = 0xFFFD;
// Form XObjects nested deeper than this are not run.
constexpr int MaxFormDepth = 12;
// Graphics states saved with q beyond this are counted, not kept.
constexpr std::size_t MaxSavedStates = 1024;
// Operands kept before an operator: content has at most six, a character
// map a hundred entries of up to three between its begin and end (ten times
// that is kept for maps that write more).
constexpr std::size_t MaxContentOperands = 64;
constexpr std::size_t MaxMapOperands = 3000;
// Code space ranges of one character map taken; real ones have a few.
constexpr std::size_t MaxCodeSpaceRanges = 64;

// What the reading of one PDF may still do (MaxContentBytes,
// MaxContentSteps).
class Budget
{
public:
    // The counts keep growing past the limit, so once either limit is passed every later take and
    // takeBytes fails and spent stays true.
    bool take(qint64 steps) { return (m_steps += steps) <= MaxContentSteps && !spent(); }
    bool takeBytes(qint64 bytes) { return (m_bytes += bytes) <= MaxContentBytes && !spent(); }
    bool spent() const { return m_steps > MaxContentSteps || m_bytes > MaxContentBytes; }

private:
    qint64 m_steps = 0;
    qint64 m_bytes = 0;
};

// The big-endian value of a character code of one to four bytes.
std::optional<quint32> codeOf(const std::string &bytes)
{
    // Only one to four bytes make a code; an empty or longer string gives nullopt, and the entry
    // that needed it is dropped. "\x01\x02" gives 0x0102.
    if (bytes.empty() || bytes.size() > 4)
        return std::nullopt;
    quint32 code = 0;
    for (unsigned char byte : bytes)
        code = (code << 8) | byte;
    return code;
}

QString utf16BigEndian(const std::string &bytes)
{
    QString text;
    // Bytes are paired big-endian; an odd last byte is dropped, and surrogate pairs pass through
    // as two units.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text.append(QChar(char16_t((uchar(bytes[i]) << 8) | uchar(bytes[i + 1]))));
    return text;
}

// Glyph names of Latin text beyond single letters and "uniXXXX" (the
// Adobe Glyph List's names for them).
const std::pair<const char *, char16_t> GlyphNames[] = {
    {"space", u' '},
    {"exclam", u'!'},
    {"quotedbl", u'"'},
    {"numbersign", u'#'},
    {"dollar", u'$'},
    {"percent", u'%'},
    {"ampersand", u'&'},
    {"quotesingle", u'\''},
    {"parenleft", u'('},
    {"parenright", u')'},
    {"asterisk", u'*'},
    {"plus", u'+'},
    {"comma", u','},
    {"hyphen", u'-'},
    {"period", u'.'},
    {"slash", u'/'},
    {"zero", u'0'},
    {"one", u'1'},
    {"two", u'2'},
    {"three", u'3'},
    {"four", u'4'},
    {"five", u'5'},
    {"six", u'6'},
    {"seven", u'7'},
    {"eight", u'8'},
    {"nine", u'9'},
    {"colon", u':'},
    {"semicolon", u';'},
    {"less", u'<'},
    {"equal", u'='},
    {"greater", u'>'},
    {"question", u'?'},
    {"at", u'@'},
    {"bracketleft", u'['},
    {"backslash", u'\\'},
    {"bracketright", u']'},
    {"asciicircum", u'^'},
    {"underscore", u'_'},
    {"grave", u'`'},
    {"braceleft", u'{'},
    {"bar", u'|'},
    {"braceright", u'}'},
    {"asciitilde", u'~'},
    {"nbspace", u'\u00A0'},
    {"nonbreakingspace", u'\u00A0'},
    {"exclamdown", u'\u00A1'},
    {"cent", u'\u00A2'},
    {"sterling", u'\u00A3'},
    {"currency", u'\u00A4'},
    {"yen", u'\u00A5'},
    {"brokenbar", u'\u00A6'},
    {"section", u'\u00A7'},
    {"copyright", u'\u00A9'},
    {"ordfeminine", u'\u00AA'},
    {"guillemotleft", u'\u00AB'},
    {"logicalnot", u'\u00AC'},
    {"sfthyphen", u'\u00AD'},
    {"registered", u'\u00AE'},
    {"degree", u'\u00B0'},
    {"plusminus", u'\u00B1'},
    {"twosuperior", u'\u00B2'},
    {"threesuperior", u'\u00B3'},
    {"mu", u'\u00B5'},
    {"paragraph", u'\u00B6'},
    {"periodcentered", u'\u00B7'},
    {"onesuperior", u'\u00B9'},
    {"ordmasculine", u'\u00BA'},
    {"guillemotright", u'\u00BB'},
    {"onequarter", u'\u00BC'},
    {"onehalf", u'\u00BD'},
    {"threequarters", u'\u00BE'},
    {"questiondown", u'\u00BF'},
    {"AE", u'\u00C6'},
    {"Eth", u'\u00D0'},
    {"multiply", u'\u00D7'},
    {"Oslash", u'\u00D8'},
    {"Thorn", u'\u00DE'},
    {"germandbls", u'\u00DF'},
    {"ae", u'\u00E6'},
    {"eth", u'\u00F0'},
    {"divide", u'\u00F7'},
    {"oslash", u'\u00F8'},
    {"thorn", u'\u00FE'},
    {"dotlessi", u'\u0131'},
    {"Lslash", u'\u0141'},
    {"lslash", u'\u0142'},
    {"OE", u'\u0152'},
    {"oe", u'\u0153'},
    {"florin", u'\u0192'},
    {"endash", u'\u2013'},
    {"emdash", u'\u2014'},
    {"quoteleft", u'\u2018'},
    {"quoteright", u'\u2019'},
    {"quotesinglbase", u'\u201A'},
    {"quotedblleft", u'\u201C'},
    {"quotedblright", u'\u201D'},
    {"quotedblbase", u'\u201E'},
    {"dagger", u'\u2020'},
    {"daggerdbl", u'\u2021'},
    {"bullet", u'\u2022'},
    {"ellipsis", u'\u2026'},
    {"perthousand", u'\u2030'},
    {"guilsinglleft", u'\u2039'},
    {"guilsinglright", u'\u203A'},
    {"Euro", u'\u20AC'},
    {"trademark", u'\u2122'},
    {"minus", u'\u2212'},
    {"fi", u'\uFB01'},
    {"fl", u'\uFB02'},
};

// A letter's accent as its glyph name ends ("adieresis") and the combining
// mark it stands for.
const std::pair<const char *, char16_t> Accents[] = {
    {"acute", u'\u0301'},        {"grave", u'\u0300'},    {"circumflex", u'\u0302'},
    {"tilde", u'\u0303'},        {"macron", u'\u0304'},   {"breve", u'\u0306'},
    {"dotaccent", u'\u0307'},    {"dieresis", u'\u0308'}, {"ring", u'\u030A'},
    {"hungarumlaut", u'\u030B'}, {"caron", u'\u030C'},    {"cedilla", u'\u0327'},
    {"ogonek", u'\u0328'},
};

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// "uni0041" (one or more groups of four hex digits) or "u1F600" (four to
// six), as text; empty when the name is neither.
QString hexGlyphName(const std::string &name)
{
    // Accepts upper- and lower-case hex digits; any other character makes the whole name unknown.
    const auto hexValue = [](const std::string &digits) -> std::optional<char32_t> {
        char32_t value = 0;
        for (char c : digits) {
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                     : -1;
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + char32_t(digit);
        }
        return value;
    };
    QString text;
    // Each group of four hex digits becomes one UTF-16 unit: "uni00410042" gives "AB", and one bad
    // group empties the whole result.
    if (name.size() > 3 && name.compare(0, 3, "uni") == 0 && (name.size() - 3) % 4 == 0) {
        for (std::size_t at = 3; at < name.size(); at += 4) {
            const std::optional<char32_t> unit = hexValue(name.substr(at, 4));
            if (!unit)
                return QString();
            text.append(QChar(char16_t(*unit)));
        }
    } else if (name.size() >= 5 && name.size() <= 7 && name[0] == 'u') {
        const std::optional<char32_t> code = hexValue(name.substr(1));
        if (!code || *code > 0x10FFFF)
            return QString();
        text = QString::fromUcs4(&*code, 1);
    }
    return text;
}

// The text a glyph name stands for; empty when it is none of those known.
QString glyphText(std::string name)
{
    // The part from the first dot on is dropped, so "one.oldstyle" reads as "one".
    name = name.substr(0, name.find('.')); // "a.sc", "one.oldstyle"
    // Splits at the first underscore and recurses on the rest: "f_f_i" gives "f" + "f" + "i".
    if (const std::size_t join = name.find('_'); join != std::string::npos) // ligatures
        return glyphText(name.substr(0, join)) + glyphText(name.substr(join + 1));
    // A single ASCII letter is its own text.
    if (name.size() == 1 && isAsciiLetter(name[0]))
        return QString(QLatin1Char(name[0]));
    for (const auto &[glyph, unicode] : GlyphNames) {
        if (name == glyph)
            return QString(QChar(unicode));
    }
    // A letter followed by an accent name is composed: "adieresis" gives 'a' plus the combining
    // diaeresis, normalised to one character.
    if (name.size() > 1 && isAsciiLetter(name[0])) {
        for (const auto &[accent, mark] : Accents) {
            if (name.compare(1, std::string::npos, accent) == 0)
                return (QLatin1Char(name[0]) + QChar(mark))
                    .normalized(QString::NormalizationForm_C);
        }
    }
    // A name matching none of these and not in hex form gives empty text, which callers treat as
    // unknown.
    return hexGlyphName(name);
}

// Windows code page 1252 from 0x80 to 0x9F, as WinAnsiEncoding has it.
const char16_t WinAnsiHigh[32] = {
    0x20AC, Unknown, 0x201A,  0x0192, 0x201E,  0x2026,  0x2020, 0x2021,  0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152,  Unknown, 0x017D, Unknown, Unknown, 0x2018, 0x2019,  0x201C, 0x201D, 0x2022,
    0x2013, 0x2014,  0x02DC,  0x2122, 0x0161,  0x203A,  0x0153, Unknown, 0x017E, 0x0178};

enum class BaseEncoding { Standard, WinAnsi, MacRoman };

// A code of a simple font under a base encoding. Only the ASCII part and
// WinAnsi's upper half are known; the rest of the other upper halves reads
// as U+FFFD.
char16_t baseCharacter(BaseEncoding encoding, int code)
{
    // Printable ASCII reads as itself, except that StandardEncoding's 0x27 and 0x60 are
    // typographic quotes; control codes and 0x7F give U+FFFD.
    if (code >= 0x20 && code < 0x7F) {
        if (encoding == BaseEncoding::Standard && code == 0x27)
            return u'\u2019';
        if (encoding == BaseEncoding::Standard && code == 0x60)
            return u'\u2018';
        return char16_t(code);
    }
    if (encoding == BaseEncoding::WinAnsi && code >= 0x80 && code < 0xA0)
        return WinAnsiHigh[code - 0x80];
    // From 0xA0 WinAnsi matches Latin-1, so the code is the code point.
    if (encoding == BaseEncoding::WinAnsi && code >= 0xA0)
        return char16_t(code);
    return Unknown;
}

std::optional<BaseEncoding> baseEncodingNamed(QPDFObjectHandle name)
{
    if (name.isNameAndEquals("/WinAnsiEncoding"))
        return BaseEncoding::WinAnsi;
    if (name.isNameAndEquals("/MacRomanEncoding"))
        return BaseEncoding::MacRoman;
    if (name.isNameAndEquals("/StandardEncoding"))
        return BaseEncoding::Standard;
    // Any other or missing name gives nullopt, and the caller picks the default.
    return std::nullopt;
}

double numberOr(QPDFObjectHandle value, double otherwise)
{
    double number = otherwise;
    // Non-numbers and infinite or NaN values give the fallback.
    return value.getValueAsNumber(number) && std::isfinite(number) ? number : otherwise;
}

// Calls handle for every operator of a content stream or character map with
// the operands before it; counts what it parses against the budget and
// stops when that is spent. A fault in the data ends the parse there.
class OperatorParser : public QPDFObjectHandle::ParserCallbacks
{
public:
    using Handler =
        std::function<void(const std::string &op, std::vector<QPDFObjectHandle> &operands)>;

    OperatorParser(Budget &budget, std::size_t maxOperands, Handler handle)
        : m_budget(budget), m_maxOperands(maxOperands), m_handle(std::move(handle))
    {
    }

    void parse(QPDFObjectHandle content)
    {
        // Once the budget is spent nothing more is parsed, including later forms and pages.
        if (m_budget.spent())
            return;
        try {
            QPDFObjectHandle::parseContentStream(content, this);
        } catch (const std::bad_alloc &) {
            // Only running out of memory escapes; any other exception just ends this parse.
            throw;
        } catch (const std::exception &) {
            // What was read before the fault stays.
        }
        // Operands left over from a broken run are discarded so that they cannot attach to an
        // operator in the next parse with this parser.
        m_operands.clear();
    }

    void contentSize(size_t size) override
    {
        // Stream bytes count against the shared byte budget, and passing it stops the parse.
        if (!m_budget.takeBytes(qint64(size)))
            terminateParsing();
    }
    void handleObject(QPDFObjectHandle object) override
    {
        // Every object, operand or operator, costs one step.
        if (!m_budget.take(1))
            terminateParsing();
        if (!object.isOperator()) {
            // More than an operator takes: the run is damaged, the operator
            // after it gets what came after the last maxOperands.
            if (m_operands.size() == m_maxOperands)
                m_operands.clear();
            // With a cap of 64 the 65th operand clears the list, so the operator sees one operand,
            // and handlers that check their operand count ignore it.
            m_operands.push_back(object);
            return;
        }
        // The handler may parse further content with this parser (a form
        // XObject); the operands are this operator's alone.
        std::vector<QPDFObjectHandle> operands = std::move(m_operands);
        m_operands.clear();
        m_handle(object.getOperatorValue(), operands);
    }
    void handleEOF() override {}

private:
    Budget &m_budget;
    std::size_t m_maxOperands;
    Handler m_handle;
    std::vector<QPDFObjectHandle> m_operands;
};

// Ranges of character codes, each to a value: a character map's code space
// (bytes per code), cidrange (the first CID), bfrange (the first text).
template <typename Value> struct CodeRange {
    // low and high are both inclusive.
    quint32 low;
    quint32 high;
    // The length of the low code as written, which codespace matching uses.
    int bytes;
    Value value;
};

// The range of the highest start at or below code, if code falls in it; the
// ranges sorted by their start (a map's ranges do not overlap).
template <typename Value>
const CodeRange<Value> *rangeOf(const std::vector<CodeRange<Value>> &ranges, quint32 code)
{
    // upper_bound finds the first range starting above code, so only the one before it can hold
    // code: with ranges 0x20–0x7E and 0x100–0x1FF, 0x150 finds the second, while 0x90 fails the
    // high check.
    auto after = std::upper_bound(ranges.begin(), ranges.end(), code,
                                  [](quint32 c, const CodeRange<Value> &r) { return c < r.low; });
    if (after == ranges.begin())
        return nullptr;
    const CodeRange<Value> &range = *(after - 1);
    return code <= range.high ? &range : nullptr;
}

// What a character map (CMap) says: the code space, codes to CIDs
// (an embedded encoding) and codes to text (a ToUnicode map).
struct CharacterMap {
    std::vector<CodeRange<int>> codeSpace; // value unused
    // Both sorted by their start.
    std::vector<CodeRange<quint32>> cidRanges;
    std::vector<CodeRange<QString>> textRanges;
    // Single codes, from bfchar and from bfrange arrays; text() looks here before the ranges.
    std::map<quint32, QString> texts;

    static CharacterMap read(QPDFObjectHandle stream, Budget &budget);

    std::optional<QString> text(quint32 code) const
    {
        if (const auto found = texts.find(code); found != texts.end())
            return found->second;
        const CodeRange<QString> *range = rangeOf(textRanges, code);
        // A range whose value is empty gives no text, so the font's own encoding is used instead.
        if (!range || range->value.isEmpty())
            return std::nullopt;
        QString text = range->value;
        // A bfrange adds the code's offset to the last UTF-16 unit: a range from 0x10 with "A"
        // gives "C" for 0x12. A unit past U+FFFF becomes U+FFFD.
        const quint32 last = text.back().unicode() + (code - range->low);
        text.back() = last <= 0xFFFF ? QChar(char16_t(last)) : QChar(Unknown);
        return text;
    }
};

CharacterMap CharacterMap::read(QPDFObjectHandle stream, Budget &budget)
{
    CharacterMap map;
    // Walks the operands in groups of size: the first is the low code, the second the high code
    // when size is 3, and the last the target; for pairs the high code equals the low one. Groups
    // not starting with a string, with an unreadable code or with low above high are skipped.
    const auto pairs = [](std::vector<QPDFObjectHandle> &operands, std::size_t size,
                          const auto &take) {
        for (std::size_t at = 0; at + size <= operands.size(); at += size) {
            if (!operands[at].isString())
                continue;
            const std::string low = operands[at].getStringValue();
            const std::string high =
                size == 3 && operands[at + 1].isString() ? operands[at + 1].getStringValue() : low;
            const std::optional<quint32> lowCode = codeOf(low);
            const std::optional<quint32> highCode = codeOf(high);
            if (lowCode && highCode && *lowCode <= *highCode)
                take(*lowCode, *highCode, int(low.size()), operands[at + size - 1]);
        }
    };
    OperatorParser parser(
        budget, MaxMapOperands,
        [&](const std::string &op, std::vector<QPDFObjectHandle> &operands) {
            if (op == "endcodespacerange") {
                for (std::size_t at = 0; at + 2 <= operands.size(); at += 2) {
                    if (!operands[at].isString() || !operands[at + 1].isString())
                        continue;
                    const std::string low = operands[at].getStringValue();
                    const std::optional<quint32> lowCode = codeOf(low);
                    const std::optional<quint32> highCode =
                        codeOf(operands[at + 1].getStringValue());
                    // Kept in the order written and only up to MaxCodeSpaceRanges of them;
                    // Font::codeBytes tries them in that order.
                    if (lowCode && highCode && map.codeSpace.size() < MaxCodeSpaceRanges)
                        map.codeSpace.push_back({*lowCode, *highCode, int(low.size()), 0});
                }
            } else if (op == "endcidrange" || op == "endcidchar") {
                pairs(
                    operands, op == "endcidrange" ? 3 : 2,
                    [&](quint32 low, quint32 high, int bytes, QPDFObjectHandle cid) {
                        // Non-integer and negative CIDs are dropped.
                        if (cid.isInteger() && cid.getIntValue() >= 0)
                            map.cidRanges.push_back({low, high, bytes, quint32(cid.getIntValue())});
                    });
            } else if (op == "endbfchar") {
                pairs(operands, 2, [&](quint32 code, quint32, int, QPDFObjectHandle text) {
                    // String targets are UTF-16BE; name targets lose their leading slash before
                    // the glyph lookup.
                    if (text.isString())
                        map.texts[code] = utf16BigEndian(text.getStringValue());
                    else if (text.isName())
                        map.texts[code] = glyphText(text.getName().substr(1));
                });
            } else if (op == "endbfrange") {
                pairs(operands, 3,
                      [&](quint32 low, quint32 high, int bytes, QPDFObjectHandle text) {
                          if (text.isString()) {
                              map.textRanges.push_back(
                                  {low, high, bytes, utf16BigEndian(text.getStringValue())});
                          } else if (text.isArray()) {
                              // An array target gives one text per code from low upward, stopping
                              // at high, at the array's end or when the budget is spent.
                              quint32 code = low;
                              for (QPDFObjectHandle &item : text.aitems()) {
                                  if (code > high || !budget.take(1))
                                      break;
                                  if (item.isString())
                                      map.texts[code] = utf16BigEndian(item.getStringValue());
                                  ++code;
                              }
                          }
                      });
            }
        });
    parser.parse(stream);
    const auto byStart = [](const auto &a, const auto &b) { return a.low < b.low; };
    // rangeOf needs both lists sorted by their start.
    std::sort(map.cidRanges.begin(), map.cidRanges.end(), byStart);
    std::sort(map.textRanges.begin(), map.textRanges.end(), byStart);
    return map;
}

// What the reading needs of a font: its codes, their text and their widths.
class Font
{
public:
    Font(QPDFObjectHandle font, Budget &budget);

    // The codes of a shown string, each with its byte count.
    std::vector<std::pair<quint32, int>> codes(const std::string &bytes) const;
    QString text(quint32 code) const;
    // The glyph's advance in text space units for a font size of 1.
    double width(quint32 code) const;

private:
    void readSimple(QPDFObjectHandle font);
    void readComposite(QPDFObjectHandle font, Budget &budget);
    int codeBytes(const std::string &bytes, std::size_t at) const;

    // The CID of a composite font's code.
    quint32 cidOf(quint32 code) const;

    bool m_composite = false;
    // A composite font of the Adobe-Identity collection, whose CIDs name no
    // character of their own.
    bool m_identityCollection = false;
    // Left empty for a simple font, so cidOf returns each code unchanged.
    CharacterMap m_encoding; // a composite font's code space and CIDs
    std::optional<CharacterMap> m_toUnicode;
    // A QString per code because a Differences glyph name can stand for several characters, as a
    // ligature does.
    QString m_characters[256];          // a simple font's encoding
    std::map<quint32, double> m_widths; // by code (simple) or CID (composite)
    double m_defaultWidth = 0;
    // Glyph space is in thousandths of text space except for Type3 fonts, which set their own
    // FontMatrix.
    double m_scale = 0.001; // glyph space to text space
};

Font::Font(QPDFObjectHandle font, Budget &budget)
{
    if (font.getKey("/Subtype").isNameAndEquals("/Type0"))
        readComposite(font, budget);
    else
        readSimple(font);
    QPDFObjectHandle toUnicode = font.getKey("/ToUnicode");
    // A ToUnicode map is read for simple and composite fonts alike, and Font::text asks it first.
    if (toUnicode.isStream())
        m_toUnicode = CharacterMap::read(toUnicode, budget);
}

void Font::readSimple(QPDFObjectHandle font)
{
    QPDFObjectHandle encoding = font.getKey("/Encoding");
    // The encoding may be a name itself or a dictionary naming a base encoding; missing or unknown
    // names give StandardEncoding.
    const BaseEncoding base = baseEncodingNamed(encoding).value_or(
        baseEncodingNamed(encoding.isDictionary() ? encoding.getKey("/BaseEncoding")
                                                  : QPDFObjectHandle::newNull())
            .value_or(BaseEncoding::Standard));
    for (int code = 0; code < 256; ++code)
        m_characters[code] = QChar(baseCharacter(base, code));
    QPDFObjectHandle differences =
        encoding.isDictionary() ? encoding.getKey("/Differences") : QPDFObjectHandle::newNull();
    if (differences.isArray()) {
        // An integer sets the next code, and each name assigns to it and advances: [32 /space
        // /exclam 65 /A] sets 32, 33 and 65. Codes outside 0 to 255 are skipped but still advance;
        // unknown names give U+FFFD.
        long long code = 0;
        for (QPDFObjectHandle &item : differences.aitems()) {
            if (item.isInteger()) {
                code = item.getIntValue();
            } else if (item.isName()) {
                if (code >= 0 && code < 256) {
                    const QString text = glyphText(item.getName().substr(1));
                    m_characters[code] = text.isEmpty() ? QString(QChar(Unknown)) : text;
                }
                ++code;
            }
        }
    }

    QPDFObjectHandle descriptor = font.getKey("/FontDescriptor");
    // MissingWidth is the width of codes the Widths array does not cover.
    m_defaultWidth =
        descriptor.isDictionary() ? numberOr(descriptor.getKey("/MissingWidth"), 0) : 0;
    QPDFObjectHandle widths = font.getKey("/Widths");
    if (!widths.isArray()) {
        // A standard font named without its widths: an average glyph.
        m_defaultWidth = 500;
    } else {
        // Widths[i] belongs to code FirstChar + i, with FirstChar taken as 0 when missing.
        long long code =
            font.getKey("/FirstChar").isInteger() ? font.getKey("/FirstChar").getIntValue() : 0;
        for (QPDFObjectHandle &width : widths.aitems()) {
            if (code >= 0 && code < 256)
                m_widths[quint32(code)] = numberOr(width, m_defaultWidth);
            ++code;
        }
    }
    QPDFObjectHandle matrix = font.getKey("/FontMatrix");
    // For Type3 only the matrix's first entry is used, as the horizontal scale.
    if (font.getKey("/Subtype").isNameAndEquals("/Type3") && matrix.isArray() &&
        matrix.getArrayNItems() == 6)
        m_scale = numberOr(matrix.getArrayItem(0), m_scale);
}

void Font::readComposite(QPDFObjectHandle font, Budget &budget)
{
    m_composite = true;
    QPDFObjectHandle encoding = font.getKey("/Encoding");
    // An embedded CMap stream supplies the code space and CIDs; a named encoding leaves both
    // empty.
    if (encoding.isStream())
        m_encoding = CharacterMap::read(encoding, budget);
    // Identity-H and -V, and every other named encoding, taken as two
    // bytes a code, each its own CID.
    if (m_encoding.codeSpace.empty())
        m_encoding.codeSpace.push_back({0, 0xFFFF, 2, 0});

    QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
    QPDFObjectHandle cidFont = descendants.isArray() && descendants.getArrayNItems() > 0
                                   ? descendants.getArrayItem(0)
                                   : QPDFObjectHandle::newNull();
    if (!cidFont.isDictionary())
        return;
    QPDFObjectHandle collection = cidFont.getKey("/CIDSystemInfo");
    // Only an Ordering of "Identity" lets Font::text read CIDs as code points.
    m_identityCollection = collection.isDictionary() && collection.getKey("/Ordering").isString() &&
                           collection.getKey("/Ordering").getUTF8Value() == "Identity";
    // DW is 1000 when missing, a full em in glyph space.
    m_defaultWidth = numberOr(cidFont.getKey("/DW"), 1000);
    QPDFObjectHandle widths = cidFont.getKey("/W");
    if (!widths.isArray())
        return;
    // c [w1 w2 ...] or cFirst cLast w
    std::vector<QPDFObjectHandle> items = widths.getArrayAsVector();
    // Each width costs a budget step, and an entry fitting neither form ends the reading: [1 [500
    // 600] 10 20 250] gives CID 1 width 500, CID 2 width 600 and CIDs 10 to 20 width 250.
    for (std::size_t at = 0; at + 1 < items.size() && budget.take(1);) {
        if (!items[at].isInteger())
            break;
        long long cid = items[at].getIntValue();
        if (items[at + 1].isArray()) {
            for (QPDFObjectHandle &width : items[at + 1].aitems()) {
                // Negative CIDs are skipped but still advance.
                if (cid >= 0 && budget.take(1))
                    m_widths[quint32(cid)] = numberOr(width, m_defaultWidth);
                ++cid;
            }
            at += 2;
        } else if (at + 2 < items.size() && items[at + 1].isInteger()) {
            const long long last = items[at + 1].getIntValue();
            const double width = numberOr(items[at + 2], m_defaultWidth);
            for (; cid >= 0 && cid <= last && budget.take(1); ++cid)
                m_widths[quint32(cid)] = width;
            at += 3;
        } else {
            break;
        }
    }
}

// How many bytes the code at position at takes: the length of the first
// code space range it falls in, else the shortest range's length.
int Font::codeBytes(const std::string &bytes, std::size_t at) const
{
    // Starts at 4, the longest code, and shrinks to the shortest range's length.
    int shortest = 4;
    for (const CodeRange<int> &range : m_encoding.codeSpace) {
        shortest = std::min(shortest, range.bytes);
        if (at + std::size_t(range.bytes) > bytes.size())
            continue;
        bool inside = true;
        // Matching is byte by byte against the range's bytes at each position: with ranges
        // <00>–<80> and <8140>–<9FFC>, byte 0x41 takes one byte, while 0x81 0x40 fails the first
        // range and takes two.
        for (int i = 0; i < range.bytes; ++i) {
            const int shift = 8 * (range.bytes - 1 - i);
            const quint32 byte = uchar(bytes[at + std::size_t(i)]);
            inside = inside && byte >= ((range.low >> shift) & 0xFF) &&
                     byte <= ((range.high >> shift) & 0xFF);
        }
        if (inside)
            return range.bytes;
    }
    // A code in no range takes the shortest length, cut to what remains and at least one byte, so
    // the scan always moves on.
    return std::max(1, std::min<int>(shortest, int(bytes.size() - at)));
}

std::vector<std::pair<quint32, int>> Font::codes(const std::string &bytes) const
{
    std::vector<std::pair<quint32, int>> result;
    for (std::size_t at = 0; at < bytes.size();) {
        // A simple font takes one byte per code.
        const int length = m_composite ? codeBytes(bytes, at) : 1;
        // The length is 1 to 4 and fits in what remains of bytes, so codeOf gives a value.
        result.push_back({*codeOf(bytes.substr(at, std::size_t(length))), length});
        at += std::size_t(length);
    }
    return result;
}

QString Font::text(quint32 code) const
{
    // Text comes from ToUnicode first, then from a simple font's encoding, then from the CID of an
    // Identity collection, and otherwise is U+FFFD.
    if (m_toUnicode) {
        if (const std::optional<QString> text = m_toUnicode->text(code))
            return *text;
    }
    if (!m_composite && code < 256)
        return m_characters[code];
    // Without a map an Adobe-Identity CID is read as the code point it
    // equals, as readers do: Ghostscript writes the subset fonts of a
    // simple font so, the CIDs the codes of its encoding.
    const quint32 cid = cidOf(code);
    // Control codes, surrogates and U+FFFE/U+FFFF are left out.
    const bool printable = (cid >= 0x20 && cid < 0x7F) || (cid >= 0xA0 && cid < 0xD800) ||
                           (cid >= 0xE000 && cid < 0xFFFE);
    if (m_identityCollection && printable)
        return QString(QChar(char16_t(cid)));
    return QString(QChar(Unknown));
}

quint32 Font::cidOf(quint32 code) const
{
    // A cidrange maps by offset from its first CID; a code in no range is its own CID, so a simple
    // font's widths are looked up by code.
    if (const CodeRange<quint32> *range = rangeOf(m_encoding.cidRanges, code))
        return range->value + (code - range->low);
    return code;
}

double Font::width(quint32 code) const
{
    const auto found = m_widths.find(cidOf(code));
    // Glyph-space width times the scale: 500 with 0.001 gives 0.5, so at size 10 the glyph
    // advances 5 units.
    return (found != m_widths.end() ? found->second : m_defaultWidth) * m_scale;
}

// A PDF transformation [a b c d e f], applied to row vectors [x y 1].
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    static Matrix of(std::vector<QPDFObjectHandle> operands)
    {
        if (operands.size() != 6)
            return {};
        double v[6];
        for (int i = 0; i < 6; ++i)
            v[i] = numberOr(operands[std::size_t(i)], i == 0 || i == 3 ? 1 : 0);
        return {v[0], v[1], v[2], v[3], v[4], v[5]};
    }
    static Matrix translation(double x, double y) { return {1, 0, 0, 1, x, y}; }

    // This transformation, then then.
    Matrix operator*(const Matrix &then) const
    {
        // In row-vector order a point times (A * B) equals (the point times A) times B, so the
        // left operand is applied first.
        return {a * then.a + b * then.c,          a * then.b + b * then.d,
                c * then.a + d * then.c,          c * then.b + d * then.d,
                e * then.a + f * then.c + then.e, e * then.b + f * then.d + then.f};
    }
};

struct TextState {
    double charSpacing = 0;
    double wordSpacing = 0;
    // 1 stands for 100 %, as Tz divides its operand by 100.
    double horizontalScale = 1;
    double leading = 0;
    double fontSize = 0;
    // A vertical offset in glyph space, added by glyphSpace.
    double rise = 0;
    std::shared_ptr<const Font> font;
};

struct GraphicsState {
    Matrix ctm;
    TextState text;
};

// Where the last character drawn ended, in device space.
struct Pen {
    double x = 0;
    double y = 0;
    // Unit vector along the last glyph's baseline in device space.
    double directionX = 1;
    double directionY = 0;
    // Length of the glyph's vertical axis in device space, the font size as drawn; the gap
    // thresholds in place scale with it.
    double size = 0;
};

// Reads the text of one page into its text.
class PageReader
{
public:
    // One reader per page; the fonts map is shared by all pages, so a font that is an indirect
    // object is built once per PDF.
    PageReader(Budget &budget, std::map<QPDFObjGen, std::shared_ptr<const Font>> &fonts)
        : m_budget(budget), m_fonts(fonts),
          m_parser(budget, MaxContentOperands,
                   [this](const std::string &op, std::vector<QPDFObjectHandle> &operands) {
                       run(op, operands);
                   })
    {
    }

    QString read(QPDFPageObjectHelper &page)
    {
        // getAttribute looks on the page and then up the page tree, so inherited resources are
        // found.
        m_resources = page.getAttribute("/Resources", false);
        try {
            QPDFObjectHandle contents = page.getObjectHandle().getKey("/Contents");
            if (contents.isStream() || contents.isArray())
                m_parser.parse(contents);
        } catch (const std::bad_alloc &) {
            throw;
        } catch (const std::exception &) {
            // The page's contents are damaged: what was read stays.
        }
        return m_text;
    }

private:
    void run(const std::string &op, std::vector<QPDFObjectHandle> &operands);
    void show(const std::string &bytes);
    void adjust(double amount);
    void moveLine(double x, double y);
    void selectFont(QPDFObjectHandle name);
    void drawForm(QPDFObjectHandle name);
    void place(double x, double y);
    // The text space of the next glyph in device space.
    Matrix glyphSpace() const;

    double number(std::vector<QPDFObjectHandle> &operands, std::size_t at) const
    {
        return at < operands.size() ? numberOr(operands[at], 0) : 0;
    }

    Budget &m_budget;
    std::map<QPDFObjGen, std::shared_ptr<const Font>> &m_fonts;
    OperatorParser m_parser;
    QPDFObjectHandle m_resources;
    std::vector<GraphicsState> m_saved;
    std::size_t m_unsaved = 0; // q beyond MaxSavedStates
    GraphicsState m_state;
    Matrix m_textMatrix;
    Matrix m_lineMatrix;
    // Forms being run now, by object id, so that a form drawing itself is not entered again.
    std::set<QPDFObjGen> m_formsOpen;
    // Unset until the page's first glyph, so nothing is inserted before the first text.
    std::optional<Pen> m_pen;
    QString m_text;
};

void PageReader::run(const std::string &op, std::vector<QPDFObjectHandle> &operands)
{
    TextState &text = m_state.text;
    if (op == "q") {
        // Past MaxSavedStates only a count is kept, and the matching Q lowers the count instead of
        // restoring an older state.
        if (m_saved.size() < MaxSavedStates)
            m_saved.push_back(m_state);
        else
            ++m_unsaved;
    } else if (op == "Q") {
        if (m_unsaved > 0) {
            --m_unsaved;
        } else if (!m_saved.empty()) {
            m_state = m_saved.back();
            m_saved.pop_back();
        }
    } else if (op == "cm") {
        // The new matrix is applied before the current CTM.
        m_state.ctm = Matrix::of(operands) * m_state.ctm;
    } else if (op == "BT") {
        // BT starts both text matrices afresh; ET has no case here and leaves them as they are.
        m_textMatrix = m_lineMatrix = Matrix();
    } else if (op == "Tc") {
        text.charSpacing = number(operands, 0);
    } else if (op == "Tw") {
        text.wordSpacing = number(operands, 0);
    } else if (op == "Tz") {
        // Tz gives a percentage, so 100 makes the scale 1.
        text.horizontalScale = number(operands, 0) / 100;
    } else if (op == "TL") {
        text.leading = number(operands, 0);
    } else if (op == "Ts") {
        text.rise = number(operands, 0);
    } else if (op == "Tf" && operands.size() == 2) {
        selectFont(operands[0]);
        text.fontSize = number(operands, 1);
    } else if (op == "Td") {
        moveLine(number(operands, 0), number(operands, 1));
    } else if (op == "TD") {
        // TD also sets the leading to the negated y offset, so a following T* moves by the same
        // amount.
        text.leading = -number(operands, 1);
        moveLine(number(operands, 0), number(operands, 1));
    } else if (op == "Tm") {
        // Tm replaces both matrices rather than moving relative to them.
        m_textMatrix = m_lineMatrix = Matrix::of(operands);
    } else if (op == "T*") {
        moveLine(0, -text.leading);
    } else if (op == "Tj" && operands.size() == 1 && operands[0].isString()) {
        show(operands[0].getStringValue());
    } else if (op == "'" && operands.size() == 1 && operands[0].isString()) {
        moveLine(0, -text.leading);
        show(operands[0].getStringValue());
    } else if (op == "\"" && operands.size() == 3 && operands[2].isString()) {
        text.wordSpacing = number(operands, 0);
        text.charSpacing = number(operands, 1);
        moveLine(0, -text.leading);
        show(operands[2].getStringValue());
    } else if (op == "TJ" && operands.size() == 1 && operands[0].isArray()) {
        // Strings are shown and numbers shift the next glyph, in the array's order.
        for (QPDFObjectHandle &item : operands[0].aitems()) {
            if (item.isString())
                show(item.getStringValue());
            else if (item.isNumber())
                adjust(numberOr(item, 0));
        }
    } else if (op == "Do" && operands.size() == 1) {
        drawForm(operands[0]);
    }
}

void PageReader::moveLine(double x, double y)
{
    // The offset is in the line matrix's space, and the text matrix restarts from the new line
    // start.
    m_lineMatrix = Matrix::translation(x, y) * m_lineMatrix;
    m_textMatrix = m_lineMatrix;
}

void PageReader::selectFont(QPDFObjectHandle name)
{
    // Reset first: when the lookup fails, strings shown afterwards are dropped until another Tf
    // finds a font.
    m_state.text.font.reset();
    QPDFObjectHandle fonts =
        m_resources.isDictionary() ? m_resources.getKey("/Font") : QPDFObjectHandle::newNull();
    if (!name.isName() || !fonts.isDictionary())
        return;
    QPDFObjectHandle font = fonts.getKey(name.getName());
    if (!font.isDictionary())
        return;
    // A font written directly in the resources has no object id to cache under and is built anew
    // each time.
    if (!font.isIndirect()) {
        m_state.text.font = std::make_shared<const Font>(font, m_budget);
        return;
    }
    std::shared_ptr<const Font> &known = m_fonts[font.getObjGen()];
    if (!known)
        known = std::make_shared<const Font>(font, m_budget);
    m_state.text.font = known;
}

void PageReader::adjust(double amount)
{
    const TextState &text = m_state.text;
    // TJ numbers are thousandths of text space and are subtracted: -250 at size 10 and scale 1
    // moves the next glyph 2.5 units forward.
    m_textMatrix = Matrix::translation(-amount / 1000 * text.fontSize * text.horizontalScale, 0) *
                   m_textMatrix;
}

void PageReader::show(const std::string &bytes)
{
    const TextState &text = m_state.text;
    if (!text.font)
        return;
    for (const auto &[code, length] : text.font->codes(bytes)) {
        // Each glyph costs a step; a spent budget ends the string there.
        if (!m_budget.take(1))
            return;
        const Matrix glyph = glyphSpace();
        // The gap check runs at the new glyph's origin before its text is added, so a space or
        // line break goes ahead of it.
        place(glyph.e, glyph.f);
        m_text += text.font->text(code);

        // Word spacing applies only to a one-byte code 32; a two-byte code 32 in a composite font
        // gets none.
        const double spacing =
            text.charSpacing + (length == 1 && code == 32 ? text.wordSpacing : 0);
        // The advance is (width × size + spacing) × horizontal scale along the text matrix's x
        // axis.
        m_textMatrix =
            Matrix::translation(
                (text.font->width(code) * text.fontSize + spacing) * text.horizontalScale, 0) *
            m_textMatrix;
        const Matrix after = glyphSpace();
        const double length2 = std::hypot(glyph.a, glyph.b);
        // The pen keeps the device-space point where the glyph ended, its baseline direction and
        // its drawn size.
        m_pen = Pen{after.e, after.f, length2 > 0 ? glyph.a / length2 : 1,
                    length2 > 0 ? glyph.b / length2 : 0, std::hypot(glyph.c, glyph.d)};
    }
}

Matrix PageReader::glyphSpace() const
{
    const TextState &text = m_state.text;
    // Size and horizontal scale with the rise, then the text matrix, then the CTM; e and f are the
    // glyph's origin on the page.
    return Matrix{text.fontSize * text.horizontalScale, 0, 0, text.fontSize, 0, text.rise} *
           m_textMatrix * m_state.ctm;
}

void PageReader::place(double x, double y)
{
    // Nothing is inserted before the first glyph, or while no text has been written yet.
    if (!m_pen || m_text.isEmpty())
        return;
    const double dx = x - m_pen->x;
    const double dy = y - m_pen->y;
    // along is the distance in the baseline's direction, across the signed distance off it, taken
    // as a 2-D cross product.
    const double along = dx * m_pen->directionX + dy * m_pen->directionY;
    const double across = m_pen->directionX * dy - m_pen->directionY * dx;
    const QChar last = m_text.back();
    // More than half the font size off the line starts a new line, only once. At size 10 a drop of
    // 12 gives a line break, a forward gap of 2 (over 1) or a jump back past 2 gives a space, and
    // kerning under 1 adds nothing.
    if (std::abs(across) > 0.5 * m_pen->size) {
        if (last != u'\n')
            m_text += u'\n';
    } else if ((along > 0.1 * m_pen->size || along < -0.2 * m_pen->size) && !last.isSpace()) {
        m_text += u' ';
    }
}

void PageReader::drawForm(QPDFObjectHandle name)
{
    QPDFObjectHandle forms =
        m_resources.isDictionary() ? m_resources.getKey("/XObject") : QPDFObjectHandle::newNull();
    if (!name.isName() || !forms.isDictionary())
        return;
    QPDFObjectHandle form = forms.getKey(name.getName());
    // Only Form XObjects are run, at most MaxFormDepth deep and none that is already open.
    if (!form.isStream() || !form.getDict().getKey("/Subtype").isNameAndEquals("/Form") ||
        m_formsOpen.size() >= MaxFormDepth || !m_formsOpen.insert(form.getObjGen()).second)
        return;
    // The form runs on a graphics state stack of its own.
    const QPDFObjectHandle resources = m_resources;
    // Resources, state and the q/Q stack are put aside so that a Q inside the form cannot pop the
    // page's states, and changes made inside it do not outlast Do.
    const GraphicsState state = m_state;
    std::vector<GraphicsState> saved;
    std::swap(saved, m_saved);
    const std::size_t unsaved = std::exchange(m_unsaved, 0);
    QPDFObjectHandle dictionary = form.getDict();
    if (dictionary.getKey("/Resources").isDictionary())
        m_resources = dictionary.getKey("/Resources");
    QPDFObjectHandle matrix = dictionary.getKey("/Matrix");
    if (matrix.isArray())
        m_state.ctm = Matrix::of(matrix.getArrayAsVector()) * m_state.ctm;
    // The same parser and budget run the form, and run reaches drawForm again for nested forms.
    m_parser.parse(form);
    // Removed after the run, so the same form may be drawn again later on the page.
    m_formsOpen.erase(form.getObjGen());
    m_resources = resources;
    m_state = state;
    m_saved = std::move(saved);
    m_unsaved = unsaved;
}

} // namespace

QStringList pageTexts(QPDF &pdf)
{
    // One budget and one font cache serve the whole PDF.
    Budget budget;
    std::map<QPDFObjGen, std::shared_ptr<const Font>> fonts;
    QStringList pages;
    try {
        for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(pdf).getAllPages()) {
            // Once the budget is spent the remaining pages are left out, so the list can be
            // shorter than the page count.
            if (budget.spent())
                break;
            pages.append(PageReader(budget, fonts).read(page));
        }
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const std::exception &) {
        // A damaged page tree: the pages read so far.
    }
    return pages;
}

bool containsNumber(const QString &input, const QString &number)
{
    // simplified collapses runs of whitespace in both texts, so a line break in the page text
    // matches a space in the number.
    const QString text = input.simplified();
    const QString wanted = number.simplified();
    if (wanted.isEmpty())
        return false;
    // Boundaries are checked only at ends that are letters or digits: "4711" matches in "RE-4711,"
    // but not in "47112", and "-5" needs no boundary before its hyphen.
    const bool wordStart = wanted.front().isLetterOrNumber();
    const bool wordEnd = wanted.back().isLetterOrNumber();
    // Each occurrence is tried in turn, so a match inside a longer number does not hide a later
    // one that stands alone.
    for (qsizetype at = text.indexOf(wanted); at >= 0; at = text.indexOf(wanted, at + 1)) {
        const qsizetype after = at + wanted.size();
        const bool startOk = !wordStart || at == 0 || !text.at(at - 1).isLetterOrNumber();
        const bool endOk = !wordEnd || after == text.size() || !text.at(after).isLetterOrNumber();
        if (startOk && endOk)
            return true;
    }
    return false;
}

} // namespace facturx
