// The validator's verdict held to the official rule sets' verdict, rule id for
// rule id, on sound invoices and single-fault variants of them
// (validator/tests/differential/: the variants made by tools/variants.py, the
// official verdicts recorded in expected.tsv by tools/officialverdicts.py).

#include "documents.h"
#include "officialrules.h"

#include <tests/support/testfiles.h>
#include <validator/validation.h>

#include <QCryptographicHash>
#include <QDir>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace
{

using namespace validatortest;

// Set when the test is built. Both expected.tsv and every document are read relative to this
// folder.
const QString SourceDir = QStringLiteral(DIFFERENTIAL_SOURCE_DIR);
const QString VerdictsFile = QStringLiteral("validator/tests/differential/expected.tsv");
// The folders whose documents expected.tsv holds, from the repository's root.
const QStringList DocumentFolders = {QStringLiteral("einvoice/tests/data"),
                                     QStringLiteral("validator/tests/differential/base"),
                                     QStringLiteral("validator/tests/differential/variants")};
// expected.tsv's header must be exactly these names in this order. From the fifth column on, they
// come in pairs, fatal then warning, one pair for each official set.
const QStringList Columns = {QStringLiteral("file"),
                             QStringLiteral("sha256"),
                             QStringLiteral("xsd"),
                             QStringLiteral("names_xrechnung"),
                             QStringLiteral("en16931_fatal"),
                             QStringLiteral("en16931_warning"),
                             QStringLiteral("xrechnung_fatal"),
                             QStringLiteral("xrechnung_warning")};

// The official verdict on one document: one line of expected.tsv.
struct OfficialVerdict {
    // From the repository's root.
    QString file;
    // Lower-case hex, as QCryptographicHash's toHex() gives it, because the two are compared byte
    // for byte.
    QByteArray sha256;
    // The schema's verdict: "valid", "invalid" or "malformed".
    QString schema;
    // Whether the document's guideline identifier names XRechnung.
    bool namesXRechnung = false;
    // The ids each set reports with each flag.
    QSet<QString> en16931Fatal;
    QSet<QString> en16931Warning;
    QSet<QString> xrechnungFatal;
    QSet<QString> xrechnungWarning;
    // Whether the set failed on the document (a dynamic error), so that it
    // has no ids: a receiver rejects such a document.
    bool en16931Failed = false;
    bool xrechnungFailed = false;
};

struct VerdictsFileContent {
    QList<OfficialVerdict> verdicts;
    // The lines that are not as officialverdicts.py writes them.
    QStringList faults;
};

// Both "-" and "error" give an empty set, so a failed set is told apart only by its flag.
// Otherwise "BR-CO-14,BR-CO-15" gives {BR-CO-14, BR-CO-15}, and a repeated id counts once.
QSet<QString> idList(const QString &field)
{
    if (field == u"-" || field == u"error")
        return {};
    const QStringList ids = field.split(u',');
    return QSet<QString>(ids.begin(), ids.end());
}

// expected.tsv as read once; the test cases are made from it before any test
// runs, so its faults are reported by a test of their own.
const VerdictsFileContent &verdictsFile()
{
    // A function-local static, so the file is read on the first call only, and every test shares
    // that result. If the file cannot be opened, there is one fault and no verdicts, so no
    // parameterised cases are made.
    static const VerdictsFileContent content = [] {
        VerdictsFileContent read;
        QFile file(SourceDir + u'/' + VerdictsFile);
        if (!file.open(QIODevice::ReadOnly)) {
            read.faults.append(QStringLiteral("cannot be read"));
            return read;
        }
        bool header = false;
        const QString text = QString::fromUtf8(file.readAll());
        // Lines starting with '#' and empty lines are skipped. The first line left is taken as the
        // header.
        for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts)) {
            if (line.startsWith(u'#'))
                continue;
            const QStringList fields = line.split(u'\t');
            if (!header) {
                header = true;
                // A wrong header is recorded, but the data lines are still read.
                if (fields != Columns)
                    read.faults.append(QStringLiteral("header: ") + line);
                continue;
            }
            // Either "-" alone, or ids made of ASCII letters, digits and hyphens joined by commas
            // with no spaces.
            static const QRegularExpression idsField(
                QStringLiteral("^(-|[A-Za-z0-9-]+(,[A-Za-z0-9-]+)*)$"));
            static const QStringList schemaVerdicts = {
                QStringLiteral("valid"), QStringLiteral("invalid"), QStringLiteral("malformed")};
            // A line must have exactly eight fields, a known schema verdict, and "yes" or "no" for
            // the XRechnung column.
            bool sound = fields.size() == Columns.size() && schemaVerdicts.contains(fields.at(2)) &&
                         (fields.at(3) == u"yes" || fields.at(3) == u"no");
            // Each set's two columns: both "error", or both lists of ids.
            for (qsizetype i = 4; sound && i < fields.size(); i += 2) {
                // i runs over 4 and 6. "error" must sit in both columns of its pair: "error"
                // followed by "-" is a fault.
                sound = fields.at(i) == u"error" ? fields.at(i + 1) == u"error"
                                                 : idsField.match(fields.at(i)).hasMatch() &&
                                                       idsField.match(fields.at(i + 1)).hasMatch();
            }
            if (!sound) {
                read.faults.append(line);
                continue;
            }
            // The values follow OfficialVerdict's field order. Each failed flag comes from the
            // set's fatal column alone, since the check above already made its warning column
            // match.
            read.verdicts.append({fields.at(0), fields.at(1).toLatin1(), fields.at(2),
                                  fields.at(3) == u"yes", idList(fields.at(4)),
                                  idList(fields.at(5)), idList(fields.at(6)), idList(fields.at(7)),
                                  fields.at(4) == u"error", fields.at(6) == u"error"});
        }
        // A file of only comments or empty lines has no header, and that is a fault too.
        if (!header)
            read.faults.append(QStringLiteral("no header line"));
        return read;
    }();
    return content;
}

QStringList sorted(const QSet<QString> &ids)
{
    QStringList list(ids.begin(), ids.end());
    // Sorted, so that messages list ids in a stable order.
    list.sort();
    return list;
}

// Ties expected.tsv to the documents on disk. There must be no badly formed lines, one verdict for
// each *.xml in the three folders and none for anything else, and each document's SHA-256 must
// match the one recorded.
TEST(DifferentialData, holdsACurrentOfficialVerdictOnEveryDocument)
{
    const VerdictsFileContent &content = verdictsFile();
    EXPECT_EQ(content.faults, QStringList()) << "lines of " << VerdictsFile.toStdString()
                                             << " that are not as officialverdicts.py writes them";
    QStringList documents;
    for (const QString &folder : DocumentFolders) {
        const QDir dir(SourceDir + u'/' + folder);
        // Only regular *.xml files directly in each folder count, not those in subfolders.
        const QStringList names = dir.entryList({QStringLiteral("*.xml")}, QDir::Files);
        // An empty folder most likely means a wrong path, which would otherwise let the comparison
        // below pass.
        EXPECT_FALSE(names.isEmpty()) << "no documents in " << folder.toStdString();
        for (const QString &name : names)
            documents.append(folder + u'/' + name);
    }
    documents.sort();
    QStringList recorded;
    for (const OfficialVerdict &verdict : content.verdicts) {
        recorded.append(verdict.file);
        const QByteArray bytes = testsupport::readBytes(SourceDir + u'/' + verdict.file);
        EXPECT_EQ(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(),
                  verdict.sha256)
            << verdict.file.toStdString()
            << " changed since its verdict: run validator/tools/officialverdicts.py";
    }
    recorded.sort();
    // Both lists are sorted, so any difference shows up here, including a document recorded twice.
    EXPECT_EQ(recorded, documents) << "the documents and those with a recorded verdict differ: "
                                      "run validator/tools/officialverdicts.py";
}

// Every id in a verdict must carry, in officialRules(), the same flag for that set as the column
// it was recorded in. An unknown id finds an empty map, so its flag reads as empty and the check
// fails.
TEST(DifferentialData, namesEachRuleWithTheFlagItsSetGivesIt)
{
    QMap<QString, QMap<QString, QString>> flags;
    for (const OfficialRule &rule : officialRules())
        flags.insert(rule.id, rule.flags);
    const QString en = QStringLiteral("en16931");
    const QString xr = QStringLiteral("xrechnung");
    for (const OfficialVerdict &verdict : verdictsFile().verdicts) {
        SCOPED_TRACE(verdict.file.toStdString());
        const struct {
            const QSet<QString> &ids;
            const QString &set;
            const char *flag;
        } lists[] = {{verdict.en16931Fatal, en, "fatal"},
                     {verdict.en16931Warning, en, "warning"},
                     {verdict.xrechnungFatal, xr, "fatal"},
                     {verdict.xrechnungWarning, xr, "warning"}};
        for (const auto &list : lists) {
            for (const QString &id : list.ids)
                EXPECT_EQ(flags.value(id).value(list.set), QLatin1String(list.flag))
                    << id.toStdString();
        }
    }
}

struct DifferentialCase {
    OfficialVerdict verdict;
    // Whether the validator is asked for the XRechnung rules (--xrechnung).
    bool askXRechnung = false;
};

// For gtest's messages: the file and whether XRechnung was asked for.
void PrintTo(const DifferentialCase &c, std::ostream *os)
{
    *os << c.verdict.file.toStdString() << (c.askXRechnung ? " with --xrechnung" : "");
}

// Each recorded document is run twice: once as the document says, and once with XRechnung forced.
std::vector<DifferentialCase> differentialCases()
{
    std::vector<DifferentialCase> cases;
    for (const OfficialVerdict &verdict : verdictsFile().verdicts) {
        cases.push_back({verdict, false});
        cases.push_back({verdict, true});
    }
    return cases;
}

// "xrechnung_de_DE_missing_BT_1_withXRechnungAsked" for
// ".../variants/xrechnung_de_DE.missing-BT-1.xml" asked for XRechnung.
std::string caseName(const testing::TestParamInfo<DifferentialCase> &info)
{
    // completeBaseName drops only the final ".xml". Any character that is not an ASCII letter or
    // digit becomes '_', because gtest accepts only such names.
    QString name = QFileInfo(info.param.verdict.file).completeBaseName();
    for (QChar &c : name) {
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80))
            c = u'_';
    }
    // The suffix keeps the two cases of one document apart.
    name += info.param.askXRechnung ? QStringLiteral("_withXRechnungAsked")
                                    : QStringLiteral("_asTheDocumentSays");
    return name.toStdString();
}

// Collects the rule ids of the findings with the given severity. A rule found more than once
// counts once, just as in the official lists.
QSet<QString> ruleIds(const validator::Validation &validation, validator::Severity severity)
{
    QSet<QString> ids;
    for (const validator::Finding &finding : validation.findings) {
        if (finding.severity == severity)
            ids.insert(finding.rule);
    }
    return ids;
}

// "  fatal   missing: BR-CO-14, BR-CO-15; extra: -" or empty when both agree.
std::string difference(const char *severity, const QSet<QString> &official,
                       const QSet<QString> &ours)
{
    // For official {BR-CO-14, BR-CO-15} and ours {}, this gives "  fatal missing: BR-CO-14,
    // BR-CO-15; extra: -" and a newline.
    if (official == ours)
        return {};
    const auto listed = [](const QSet<QString> &ids) {
        return ids.isEmpty() ? std::string("-")
                             : sorted(ids).join(QStringLiteral(", ")).toStdString();
    };
    return std::string("  ") + severity + " missing: " + listed(official - ours) +
           "; extra: " + listed(ours - official) + "\n";
}

class OfficialVerdicts : public testing::TestWithParam<DifferentialCase>
{
};

TEST_P(OfficialVerdicts, areTheValidatorsFatalAndWarningFindings)
{
    const OfficialVerdict &official = GetParam().verdict;
    const QByteArray document = testsupport::readBytes(SourceDir + u'/' + official.file);
    ASSERT_FALSE(document.isEmpty());
    validator::ValidationOptions options;
    options.xrechnung = GetParam().askXRechnung;
    const validator::Validation result = validator::validateDocument(document, options);
    // XRechnung applies when it is asked for or when the document's guideline names it. The
    // validator must report the same.
    const bool xrechnung = GetParam().askXRechnung || official.namesXRechnung;
    EXPECT_EQ(result.xrechnung, xrechnung);
    const QSet<QString> fatal = ruleIds(result, validator::Severity::Fatal);
    // Any schema verdict other than "valid" is compared only by the presence of CII-D16B among the
    // fatal findings.
    if (official.schema != u"valid") {
        // The business rules assume a sound structure: only its faults are compared.
        EXPECT_TRUE(fatal.contains(QStringLiteral("CII-D16B")))
            << "the official schema check refuses " << official.file.toStdString()
            << ", the validator finds:\n"
            << describe(result);
        return;
    }
    // A failed XRechnung set matters only when XRechnung applies. A failed EN 16931 set always
    // matters.
    if (official.en16931Failed || (xrechnung && official.xrechnungFailed)) {
        // No ids to compare: the official rule sets fail on the document.
        EXPECT_FALSE(fatal.isEmpty())
            << "an official rule set fails on " << official.file.toStdString()
            << ", which a receiver rejects, and the validator finds nothing fatal:\n"
            << describe(result);
        return;
    }
    // The expected ids are EN 16931's ids plus, when XRechnung applies, XRechnung's ids. Fatal and
    // warning sets are each compared both ways.
    QSet<QString> expectedFatal = official.en16931Fatal;
    QSet<QString> expectedWarning = official.en16931Warning;
    if (xrechnung) {
        expectedFatal += official.xrechnungFatal;
        expectedWarning += official.xrechnungWarning;
    }
    const std::string differences =
        difference("fatal", expectedFatal, fatal) +
        difference("warning", expectedWarning, ruleIds(result, validator::Severity::Warning));
    EXPECT_TRUE(differences.empty())
        << "the official verdict on " << official.file.toStdString()
        << (xrechnung ? " with" : " without") << " the XRechnung rules, against ours:\n"
        << differences << "the validator finds:\n"
        << describe(result);
}

// Two cases per recorded document, named by caseName. With no verdicts read, no cases exist, and
// the data test reports why.
INSTANTIATE_TEST_SUITE_P(Differential, OfficialVerdicts, testing::ValuesIn(differentialCases()),
                         caseName);

} // namespace
