/*
 * Finds a PDF's PDF/A-3b content faults with qpdf. contentFaults first walks every dictionary once
 * through forEachDictionary, gathering JavaScript, forbidden actions, unembedded fonts, broken
 * DictionaryRules and DeviceCMYK uses into sets, so each kind of fault is reported once. It then
 * reads page, form and pattern content with a single ContentScan whose step budget is shared
 * across all streams. Finally it visits each page's annotations through forEachAnnotation.
 * compressionFaults and unprintedAnnotations are separate checks for faults that rewriting the
 * file can mend.
 */
#include "pdfacontent.h"

#include "contenttext.h"

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <optional>
#include <set>

namespace facturx
{

namespace
{

QString text(const std::string &s)
{
    return QString::fromStdString(s);
}

// A name without its slash ("Launch"); "(none)" for what is no name.
QString nameText(QPDFObjectHandle name)
{
    // qpdf's getName keeps the leading slash, and mid(1) drops it: "/Launch" becomes "Launch".
    return name.isName() ? text(name.getName()).mid(1) : QStringLiteral("(none)");
}

bool hasJavaScript(QPDFObjectHandle dictionary)
{
    // Every dictionary is tested, not only actions: a /JS entry, a /JavaScript name tree or an
    // action of type /JavaScript each count.
    return dictionary.hasKey("/JS") || dictionary.hasKey("/JavaScript") ||
           dictionary.getKey("/S").isNameAndEquals("/JavaScript");
}

// The actions PDF/A-3 forbids besides JavaScript, which has a fault of its
// own: they start programs, send or load data, or play media.
const char *const ForbiddenActions[] = {"/Launch",    "/SubmitForm", "/ImportData", "/ResetForm",
                                        "/Sound",     "/Movie",      "/Hide",       "/SetOCGState",
                                        "/Rendition", "/Trans",      "/GoTo3DView"};
// A named action other than these four page moves is a fault; for example, /N /Print gives "Named
// Print".
const char *const PermittedNamedActions[] = {"/NextPage", "/PrevPage", "/FirstPage", "/LastPage"};

// The forbidden action the dictionary is, if any ("Launch", "Named Print").
std::optional<QString> forbiddenAction(QPDFObjectHandle dictionary)
{
    QPDFObjectHandle type = dictionary.getKey("/S");
    for (const char *action : ForbiddenActions) {
        if (type.isNameAndEquals(action))
            return QString::fromLatin1(action + 1);
    }
    if (type.isNameAndEquals("/Named")) {
        QPDFObjectHandle name = dictionary.getKey("/N");
        for (const char *permitted : PermittedNamedActions) {
            if (name.isNameAndEquals(permitted))
                return std::nullopt;
        }
        // A named action with no /N name is reported as "Named (none)".
        return QStringLiteral("Named %1").arg(nameText(name));
    }
    return std::nullopt;
}

// Type 3 fonts draw their glyphs with procedures in the file, so they count as embedded. A Type 0
// font counts only when it has exactly one descendant dictionary and that descendant passes this
// test. Any other font needs a /FontDescriptor holding /FontFile, /FontFile2 or /FontFile3 as a
// stream.
bool isEmbedded(QPDFObjectHandle font)
{
    QPDFObjectHandle subtype = font.getKey("/Subtype");
    if (subtype.isNameAndEquals("/Type3"))
        return true;
    if (subtype.isNameAndEquals("/Type0")) {
        QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
        return descendants.isArray() && descendants.getArrayNItems() == 1 &&
               descendants.getArrayItem(0).isDictionary() &&
               isEmbedded(descendants.getArrayItem(0));
    }
    QPDFObjectHandle descriptor = font.getKey("/FontDescriptor");
    if (!descriptor.isDictionary())
        return false;
    for (const char *key : {"/FontFile", "/FontFile2", "/FontFile3"}) {
        if (descriptor.getKey(key).isStream())
            return true;
    }
    return false;
}

bool isFontDictionary(QPDFObjectHandle dictionary)
{
    // CIDFonts are left out here because isEmbedded reaches them through their Type 0 parent's
    // /DescendantFonts.
    return dictionary.getKey("/Type").isNameAndEquals("/Font") &&
           !dictionary.getKey("/Subtype").isNameAndEquals("/CIDFontType0") &&
           !dictionary.getKey("/Subtype").isNameAndEquals("/CIDFontType2");
}

// Filters and colour spaces may be a single name or an array. For example, /Filter [/ASCII85Decode
// /LZWDecode] matches "/LZWDecode", and so does [/Indexed /DeviceCMYK ...].
bool namesOrLists(QPDFObjectHandle value, const char *name)
{
    if (value.isNameAndEquals(name))
        return true;
    if (value.isArray()) {
        for (QPDFObjectHandle &item : value.aitems()) {
            if (item.isNameAndEquals(name))
                return true;
        }
    }
    return false;
}

// A use of a dictionary entry that PDF/A forbids, and what the fault says.
struct DictionaryRule {
    // Tests a single dictionary; the rule is recorded once, however many dictionaries break it.
    bool (*breaks)(QPDFObjectHandle dictionary);
    const char *fault;
};

// Faults are reported in this table's order. Only stream dictionaries carry /Length, so /Length
// together with /F marks a stream whose data lie in an outside file.
const DictionaryRule DictionaryRules[] = {
    {[](QPDFObjectHandle d) { return d.hasKey("/Length") && d.hasKey("/F"); },
     "It holds a stream whose data lie in an outside file, which PDF/A forbids."},
    {[](QPDFObjectHandle d) {
         return d.getKey("/Subtype").isNameAndEquals("/PS") ||
                d.getKey("/Subtype2").isNameAndEquals("/PS");
     },
     "It holds a PostScript XObject, which PDF/A forbids."},
    {[](QPDFObjectHandle d) {
         return d.getKey("/Subtype").isNameAndEquals("/Form") && d.hasKey("/Ref");
     },
     "It holds a reference XObject, which PDF/A forbids."},
    {[](QPDFObjectHandle d) { return d.hasKey("/OPI"); }, "It holds OPI, which PDF/A forbids."},
    {[](QPDFObjectHandle d) {
         return d.getKey("/Subtype").isNameAndEquals("/Image") && d.hasKey("/Alternates");
     },
     "It holds an image with alternates, which PDF/A forbids."},
    {[](QPDFObjectHandle d) {
         QPDFObjectHandle interpolate = d.getKey("/Interpolate");
         // Only a boolean true counts; /Interpolate false, or a value that is not a boolean,
         // passes.
         return interpolate.isBool() && interpolate.getBoolValue();
     },
     "It holds an interpolated image, which PDF/A forbids."},
    {[](QPDFObjectHandle d) {
         // /TR2 /Default is allowed, while any /TR entry or any other /TR2 value is a fault.
         return d.getKey("/Type").isNameAndEquals("/ExtGState") &&
                (d.hasKey("/TR") ||
                 (d.hasKey("/TR2") && !d.getKey("/TR2").isNameAndEquals("/Default")));
     },
     "It holds a transfer function, which PDF/A forbids."},
};

const char *const ForbiddenAnnotations[] = {"/3D", "/Sound", "/Screen", "/Movie"};

// Reads content for colour operators and the filters and colour spaces its
// inline images name, within MaxContentSteps in all.
class ContentScan : public QPDFObjectHandle::ParserCallbacks
{
public:
    void handleObject(QPDFObjectHandle object) override
    {
        // The step count is shared by every stream read. Once it passes MaxContentSteps,
        // terminateParsing stops the current stream, and m_spent makes read skip every later one.
        if (++m_steps > MaxContentSteps) {
            m_spent = true;
            terminateParsing();
            return;
        }
        if (object.isOperator()) {
            const std::string op = object.getOperatorValue();
            // k and K set CMYK fill and stroke colours.
            m_cmyk = m_cmyk || op == "k" || op == "K";
        } else if (object.isName()) {
            // /CMYK and /LZW are the short names inline images may use for DeviceCMYK and
            // LZWDecode.
            m_cmyk =
                m_cmyk || object.isNameAndEquals("/DeviceCMYK") || object.isNameAndEquals("/CMYK");
            m_lzw = m_lzw || object.isNameAndEquals("/LZWDecode") || object.isNameAndEquals("/LZW");
        }
    }
    void handleEOF() override {}

    void read(QPDFObjectHandle content)
    {
        if (m_spent)
            return;
        // Parsing failures are swallowed so that one broken stream does not stop the scan of the
        // others.
        try {
            QPDFObjectHandle::parseContentStream(content, this);
        } catch (const std::exception &) {
            // A content stream that does not parse is the structure check's
            // fault; what was read of it counts here.
        }
    }

    bool cmyk() const { return m_cmyk; }
    bool lzw() const { return m_lzw; }
    bool spent() const { return m_spent; }

private:
    qint64 m_steps = 0;
    bool m_cmyk = false;
    bool m_lzw = false;
    bool m_spent = false;
};

// Whether the output intent's profile (the first GTS_PDFA1 one) describes
// CMYK colours.
bool hasCmykOutputIntent(QPDF &pdf)
{
    // Only the first GTS_PDFA1 intent counts, and the loop returns at it even when its profile is
    // not CMYK. /N 4 means four components; an RGB profile with /N 3 gives false.
    QPDFObjectHandle intents = pdf.getRoot().getKey("/OutputIntents");
    if (!intents.isArray())
        return false;
    for (QPDFObjectHandle &intent : intents.aitems()) {
        if (intent.isDictionary() && intent.getKey("/S").isNameAndEquals("/GTS_PDFA1")) {
            QPDFObjectHandle profile = intent.getKey("/DestOutputProfile");
            return profile.isStream() && profile.getDict().getKey("/N").isInteger() &&
                   profile.getDict().getKey("/N").getIntValue() == 4;
        }
    }
    return false;
}

// Whether the dictionary names DeviceCMYK as its colour space, as an ICC
// profile's alternate, or among the colour spaces of its resources.
bool usesCmyk(QPDFObjectHandle dictionary)
{
    // /ColorSpace may be a resource dictionary of named spaces, each checked through namesOrLists,
    // or a colour space itself. /Alternate covers an ICC profile stream's alternate space.
    QPDFObjectHandle spaces = dictionary.getKey("/ColorSpace");
    if (spaces.isDictionary()) {
        for (auto &[key, space] : spaces.ditems()) {
            if (namesOrLists(space, "/DeviceCMYK"))
                return true;
        }
    }
    return namesOrLists(spaces, "/DeviceCMYK") ||
           dictionary.getKey("/Alternate").isNameAndEquals("/DeviceCMYK");
}

bool isContentStream(QPDFObjectHandle stream)
{
    // Form XObjects and pattern streams carry content of their own; page content is read
    // separately from /Contents.
    QPDFObjectHandle dictionary = stream.getDict();
    return dictionary.getKey("/Subtype").isNameAndEquals("/Form") ||
           dictionary.getKey("/PatternType").isInteger();
}

} // namespace

void forEachDictionary(QPDF &pdf, const std::function<void(QPDFObjectHandle)> &visit)
{
    // Only direct values are recursed into. Indirect ones are visited in their own turn from
    // getAllObjects, so each dictionary is visited once and reference cycles cannot loop.
    std::function<void(QPDFObjectHandle)> walk = [&](QPDFObjectHandle object) {
        // A stream is visited through its dictionary; its data are not read here.
        if (object.isStream())
            object = object.getDict();
        if (object.isDictionary()) {
            visit(object);
            for (auto &[key, value] : object.ditems()) {
                if (!value.isIndirect())
                    walk(value);
            }
        } else if (object.isArray()) {
            for (QPDFObjectHandle &item : object.aitems()) {
                if (!item.isIndirect())
                    walk(item);
            }
        }
    };
    walk(pdf.getTrailer());
    for (QPDFObjectHandle &object : pdf.getAllObjects())
        walk(object);
}

void forEachAnnotation(QPDF &pdf, const std::function<void(QPDFObjectHandle, int)> &visit)
{
    // The number advances for every page, including those without annotations, so it is the page's
    // position from 1.
    int number = 0;
    for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        ++number;
        QPDFObjectHandle annotations = page.getObjectHandle().getKey("/Annots");
        if (!annotations.isArray())
            continue;
        for (QPDFObjectHandle &annotation : annotations.aitems()) {
            if (annotation.isDictionary())
                visit(annotation, number);
        }
    }
}

QStringList contentFaults(QPDF &pdf)
{
    bool javaScript = false;
    std::set<QString> actions;
    std::set<QString> missing;
    // The set holds pointers into DictionaryRules, so each rule is recorded once and reported
    // later in table order.
    std::set<const DictionaryRule *> broken;
    bool cmyk = false;
    // Fonts reached both as indirect objects and through a /Font resource are checked only once,
    // by object id.
    std::set<QPDFObjGen> seen;
    auto checkFont = [&](QPDFObjectHandle font) {
        if (font.isIndirect() && !seen.insert(font.getObjGen()).second)
            return;
        if (!isEmbedded(font)) {
            QPDFObjectHandle name = font.getKey("/BaseFont");
            // Faults are keyed by font name, so two unembedded fonts sharing a /BaseFont give one
            // fault.
            missing.insert(name.isName() ? nameText(name) : QStringLiteral("without a name"));
        }
    };
    forEachDictionary(pdf, [&](QPDFObjectHandle dictionary) {
        javaScript = javaScript || hasJavaScript(dictionary);
        if (const std::optional<QString> action = forbiddenAction(dictionary))
            actions.insert(*action);
        if (isFontDictionary(dictionary))
            checkFont(dictionary);
        QPDFObjectHandle fonts = dictionary.getKey("/Font");
        if (fonts.isDictionary()) {
            for (auto &[key, font] : fonts.ditems()) {
                if (font.isDictionary())
                    checkFont(font);
            }
        }
        for (const DictionaryRule &rule : DictionaryRules) {
            if (rule.breaks(dictionary))
                broken.insert(&rule);
        }
        cmyk = cmyk || usesCmyk(dictionary);
    });

    QStringList faults;
    if (javaScript)
        faults.append(QStringLiteral("It holds JavaScript."));
    // std::set sorts the names, so a "Launch" fault comes before a "SubmitForm" one.
    for (const QString &action : actions)
        faults.append(QStringLiteral("It holds a %1 action, which PDF/A forbids.").arg(action));
    if (pdf.getRoot().hasKey("/AA"))
        faults.append(
            QStringLiteral("Its catalog has additional actions (/AA), which PDF/A forbids."));
    int number = 0;
    for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        ++number;
        if (page.getObjectHandle().hasKey("/AA"))
            faults.append(
                QStringLiteral("Its page %1 has additional actions (/AA), which PDF/A forbids.")
                    .arg(number));
    }
    for (const QString &font : missing)
        faults.append(QStringLiteral("The font %1 is not embedded.").arg(font));

    // One scan serves every stream, so MaxContentSteps bounds the whole document, not each stream.
    ContentScan scan;
    for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(pdf).getAllPages())
        scan.read(page.getObjectHandle().getKey("/Contents"));
    // Forms and patterns are read from getAllObjects, including ones that no page uses.
    for (QPDFObjectHandle &object : pdf.getAllObjects()) {
        if (object.isStream() && isContentStream(object))
            scan.read(object);
    }
    for (const DictionaryRule &rule : DictionaryRules) {
        if (broken.count(&rule))
            faults.append(QString::fromLatin1(rule.fault));
    }
    // This covers only names met inside content, that is inline images; LZW-filtered streams are
    // compressionFaults' concern.
    if (scan.lzw())
        faults.append(
            QStringLiteral("It holds an LZW-compressed inline image, which PDF/A forbids."));
    // CMYK found either in a dictionary or in content is a fault unless the first GTS_PDFA1
    // profile has four components.
    if ((cmyk || scan.cmyk()) && !hasCmykOutputIntent(pdf))
        faults.append(QStringLiteral(
            "It paints in DeviceCMYK colours, which its output intent does not describe."));
    if (scan.spent())
        faults.append(QStringLiteral("Its content holds more than %1 operators and operands: "
                                     "the rest was not read.")
                          .arg(MaxContentSteps));

    forEachAnnotation(pdf, [&](QPDFObjectHandle annotation, int page) {
        QPDFObjectHandle subtype = annotation.getKey("/Subtype");
        // Unlike the sets above, this adds one sentence per offending annotation.
        for (const char *forbidden : ForbiddenAnnotations) {
            if (subtype.isNameAndEquals(forbidden))
                faults.append(
                    QStringLiteral("Its page %1 holds a %2 annotation, which PDF/A forbids.")
                        .arg(page)
                        .arg(nameText(subtype)));
        }
        QPDFObjectHandle flags = annotation.getKey("/F");
        // ConcealingFlags is 291. For example, /F 6 (Hidden plus Print) gives 6 & 291 = 2, a
        // fault, while /F 4 gives 0 and passes.
        if (!subtype.isNameAndEquals("/Popup") && flags.isInteger() &&
            (flags.getIntValue() & ConcealingFlags))
            faults.append(QStringLiteral("The %1 annotation on page %2 is hidden, which PDF/A "
                                         "forbids.")
                              .arg(nameText(subtype))
                              .arg(page));
        if (subtype.isNameAndEquals("/Widget") && annotation.hasKey("/AA"))
            faults.append(QStringLiteral("The form field on page %1 has additional actions (/AA), "
                                         "which PDF/A forbids.")
                              .arg(page));
    });
    return faults;
}

QStringList compressionFaults(QPDF &pdf)
{
    // The loop stops at the first LZW stream, so one sentence is reported whatever the count.
    for (QPDFObjectHandle &object : pdf.getAllObjects()) {
        if (object.isStream() && namesOrLists(object.getDict().getKey("/Filter"), "/LZWDecode"))
            return {QStringLiteral("It holds an LZW-compressed stream, which PDF/A forbids.")};
    }
    return {};
}

QStringList unprintedAnnotations(QPDF &pdf)
{
    QStringList faults;
    forEachAnnotation(pdf, [&](QPDFObjectHandle annotation, int page) {
        QPDFObjectHandle subtype = annotation.getKey("/Subtype");
        QPDFObjectHandle flags = annotation.getKey("/F");
        // /F 4 passes, and a missing /F or /F 0 is a fault. /F 6 also passes here, though
        // contentFaults reports it as concealed. An annotation without a /Subtype is named
        // "(none)".
        if (!subtype.isNameAndEquals("/Popup") &&
            !(flags.isInteger() && (flags.getIntValue() & PrintFlag)))
            faults.append(QStringLiteral("The %1 annotation on page %2 is not marked for printing.")
                              .arg(nameText(subtype))
                              .arg(page));
    });
    return faults;
}

} // namespace facturx
