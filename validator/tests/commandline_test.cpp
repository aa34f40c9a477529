// The two command lines, their output, exit codes and the report beside the
// file.

#include "documents.h"
#include "officialrules.h"
#include "testinvoice.h"

#include <facturx/inputfiles.h>
#include <validator/commandline.h>
#include <validator/report.h>
#include <validator/validation.h>

#include <tests/support/filefaults.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{

using namespace validatortest;
using validator::Invocation;

// The bytes as a new file of that name in the folder.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    // The name is joined to the folder's path, so a name such as "elsewhere/victim.txt" puts the
    // file in that subfolder. The full path is returned so that a test can pass it on as an
    // argument.
    const QString path = dir.filePath(name);
    testsupport::writeBytes(path, bytes);
    return path;
}

// Holds what one call of validator::run left behind. exitCode stays -1 when the arguments did not
// parse and run was never called.
struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
    QStringList shown; // files the window was asked to show
};

// Goes the same way a real command line does: it parses the arguments, then runs with both streams
// written into strings. The window callback only records each file's name. A parse failure is
// recorded as a failed expectation, and an Outcome with exit code -1 and empty texts is returned.
// The C locale is the default, so messages come out in the untranslated form that most tests
// compare against.
Outcome runWith(const QStringList &arguments, const QLocale &locale = QLocale::c())
{
    Outcome result;
    QString error;
    const std::optional<Invocation> invocation = validator::parseArguments(arguments, &error);
    EXPECT_TRUE(invocation) << error.toStdString();
    // Dereferencing the empty optional below would be undefined, so a failed parse ends here.
    if (!invocation)
        return result;
    QTextStream out(&result.out);
    QTextStream err(&result.err);
    // The show callback ignores both result pointers and keeps only the file's name, in call
    // order.
    validator::RunServices services{
        out, err, locale,
        [&](const QString &file, const validator::Validation *, const validator::NotValidated *) {
            result.shown.append(file);
        },
        inProcessHybridCheck()};
    result.exitCode = validator::run(*invocation, services);
    // QTextStream buffers what it is given. Flushing moves that text into result.out and
    // result.err before result is returned.
    out.flush();
    err.flush();
    return result;
}

// Empties the invoice number of the default test invoice, which fails BR-02 and, per the comment
// below, PEPPOL-EN16931-R008. The replace works on the text before encoding. If the element text
// ever changes in buildInvoice, the invoice stays valid and the tests that expect it to be invalid
// fail.
QByteArray brokenInvoice()
{
    return buildInvoice(TestInvoice{})
        .replace(QStringLiteral("<ram:ID>R-2025-100</ram:ID>"), QStringLiteral("<ram:ID/>"))
        .toUtf8();
}

// Each row is one command line: whether parseArguments accepts it and, if so, the fields it must
// fill. The maker's rows show that -mode and -infile may come in either order and that a value
// wrapped in double quotes loses its quotes. The refused rows are: no arguments, an unknown
// --format value, an unknown option, -mode without -infile, -infile without a value, and -infile
// with two files.
TEST(CommandLine, readsBothFormsAndTheMakersQuotedValues)
{
    const struct {
        QStringList arguments;
        bool ok;
        // Only for a row that parses:
        Invocation::Form form = {};
        QStringList files = {};
        QString mode = {};
        bool xrechnung = false;
        bool json = false;
    } cases[] = {
        {{QStringLiteral("a.xml"), QStringLiteral("b.xml")},
         true,
         Invocation::Form::Files,
         {QStringLiteral("a.xml"), QStringLiteral("b.xml")},
         {},
         false,
         false},
        {{QStringLiteral("--xrechnung"), QStringLiteral("--format"), QStringLiteral("json"),
          QStringLiteral("a.xml")},
         true,
         Invocation::Form::Files,
         {QStringLiteral("a.xml")},
         {},
         true,
         true},
        {{QStringLiteral("-mode"), QStringLiteral("hidden"), QStringLiteral("-infile"),
          QStringLiteral("/q/e inv.xml")},
         true,
         Invocation::Form::Maker,
         {QStringLiteral("/q/e inv.xml")},
         QStringLiteral("hidden"),
         false,
         false},
        {{QStringLiteral("-mode"), QStringLiteral("\"hidden\""), QStringLiteral("-infile"),
          QStringLiteral("\"/q/e inv.xml\"")},
         true,
         Invocation::Form::Maker,
         {QStringLiteral("/q/e inv.xml")},
         QStringLiteral("hidden"),
         false,
         false},
        {{QStringLiteral("-infile"), QStringLiteral("x.xml"), QStringLiteral("-mode"),
          QStringLiteral("show")},
         true,
         Invocation::Form::Maker,
         {QStringLiteral("x.xml")},
         QStringLiteral("show"),
         false,
         false},
        {{}, false, {}, {}, {}, false, false},
        {{QStringLiteral("--format"), QStringLiteral("xml"), QStringLiteral("a.xml")},
         false,
         {},
         {},
         {},
         false,
         false},
        {{QStringLiteral("--colour"), QStringLiteral("a.xml")}, false, {}, {}, {}, false, false},
        {{QStringLiteral("-mode"), QStringLiteral("hidden")}, false, {}, {}, {}, false, false},
        {{QStringLiteral("-mode"), QStringLiteral("hidden"), QStringLiteral("-infile")},
         false,
         {},
         {},
         {},
         false,
         false},
        {{QStringLiteral("-infile"), QStringLiteral("a.xml"), QStringLiteral("b.xml")},
         false,
         {},
         {},
         {},
         false,
         false},
    };
    // SCOPED_TRACE puts the row's arguments on each failure message, so the failing row can be
    // found.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        QString error;
        const std::optional<Invocation> invocation = validator::parseArguments(c.arguments, &error);
        // ASSERT rather than EXPECT, because a row expected to parse dereferences the optional
        // below.
        ASSERT_EQ(invocation.has_value(), c.ok);
        if (!c.ok) {
            // A refused command line must always say why.
            EXPECT_FALSE(error.isEmpty());
            continue;
        }
        EXPECT_EQ(invocation->form, c.form);
        EXPECT_EQ(invocation->files, c.files);
        EXPECT_EQ(invocation->mode, c.mode);
        EXPECT_EQ(invocation->xrechnung, c.xrechnung);
        EXPECT_EQ(invocation->json, c.json);
    }
}

// The exit code sums up every file given. One valid file gives ExitValid. A valid and an invalid
// file give ExitInvalid, with a line for each file and a closing count. Any unreadable file gives
// ExitFailed, even when the other files were judged.
TEST(CommandLine, exitsWithTheVerdictOfAllFiles)
{
    QTemporaryDir dir;
    const QString good =
        writeFile(dir, QStringLiteral("good.xml"), exampleDocument("xrechnung_de_DE.xml"));
    const QString bad = writeFile(dir, QStringLiteral("bad.xml"), brokenInvoice());
    // Never written, so reading it fails.
    const QString missing = dir.filePath(QStringLiteral("missing.xml"));

    Outcome run = runWith({good});
    EXPECT_EQ(run.exitCode, validator::ExitValid);
    // A file's own line comes last, after its findings, so the line for a valid file ends the
    // output.
    EXPECT_TRUE(run.out.endsWith(good + QStringLiteral(": valid, 0 fatal, 0 warnings\n")))
        << run.out.toStdString();

    run = runWith({good, bad});
    EXPECT_EQ(run.exitCode, validator::ExitInvalid);
    EXPECT_TRUE(run.out.contains(QStringLiteral("fatal BR-02 ")));
    // BR-02 and, as the invoice number's element is empty, PEPPOL-EN16931-R008.
    EXPECT_TRUE(run.out.contains(bad + QStringLiteral(": invalid, 2 fatal")));
    // Unreadable files are counted too, here as 0, so the count names every file that was given.
    EXPECT_TRUE(run.out.endsWith(QStringLiteral("2 files: 1 valid, 1 invalid, 0 unreadable\n")));

    run = runWith({bad, missing, good});
    // The unreadable file outranks the invalid one, whatever their order on the command line.
    EXPECT_EQ(run.exitCode, validator::ExitFailed);
    EXPECT_TRUE(run.err.contains(missing));

    // The example ZUGFeRD has no Leitweg-ID: XRechnung only on request.
    const QString zugferd =
        writeFile(dir, QStringLiteral("z.xml"), exampleDocument("zugferd_de_DE.xml"));
    // Without --xrechnung, this document is judged only by the rules it asks for, and it passes.
    EXPECT_EQ(runWith({zugferd}).exitCode, validator::ExitValid);
    run = runWith({QStringLiteral("--xrechnung"), zugferd});
    EXPECT_EQ(run.exitCode, validator::ExitInvalid);
    EXPECT_TRUE(run.out.contains(QStringLiteral("fatal BR-DE-15 ")));
    // The finding's line gives its place as "Invoice!E24". The maker's-form test checks the same
    // place in the report.
    EXPECT_TRUE(run.out.contains(QStringLiteral("(Invoice!E24)")));
}

// --rules takes no files and is refused alongside one. Alone, it prints one line per rule: the id,
// a tab and "checked". Rules that no official set holds get a third field, "our own", and come
// after all official ones.
TEST(CommandLine, listsEveryOfficialRuleOnceAsCheckedThenOurOwn)
{
    QString error;
    EXPECT_FALSE(
        validator::parseArguments({QStringLiteral("--rules"), QStringLiteral("a.xml")}, &error));
    const Outcome outcome = runWith({QStringLiteral("--rules")});
    EXPECT_EQ(outcome.exitCode, validator::ExitValid);
    EXPECT_EQ(outcome.err, QString());

    QSet<QString> listed;
    QStringList official;
    QStringList own;
    // Empty lines are skipped, so the trailing newline adds no line.
    for (const QString &line : outcome.out.split(u'\n', Qt::SkipEmptyParts)) {
        SCOPED_TRACE(line.toStdString());
        const QStringList fields = line.split(u'\t');
        EXPECT_EQ(fields.value(1), u"checked");
        // A rule printed twice would be caught here, whichever group it is in.
        EXPECT_FALSE(listed.contains(fields.value(0))) << "listed twice";
        listed.insert(fields.value(0));
        if (fields.size() == 3 && fields.at(2) == u"our own") {
            own.append(fields.at(0));
        } else {
            EXPECT_EQ(fields.size(), 2);
            // Once any own rule has been seen, a later official line fails this check.
            EXPECT_TRUE(own.isEmpty()) << "an official rule after our own";
            official.append(fields.value(0));
        }
    }
    QSet<QString> expected;
    for (const OfficialRule &rule : officialRules())
        expected.insert(rule.id);
    const QSet<QString> listedOfficial(official.begin(), official.end());
    // Both differences are taken, so a rule that is left out and a rule wrongly called official
    // are each reported by name. Sorting gives a stable message.
    QStringList missing = (expected - listedOfficial).values();
    QStringList unknown = (listedOfficial - expected).values();
    missing.sort();
    unknown.sort();
    EXPECT_EQ(missing, QStringList()) << "official rules not listed";
    EXPECT_EQ(unknown, QStringList()) << "listed as official, but no official set holds them";
    // Sorted, so the comparison does not depend on the order in which the own rules are printed.
    own.sort();
    // The schema's and the hybrid's findings, and the rules of EN 16931 and
    // Peppol that the official CII sets leave out.
    EXPECT_EQ(own,
              QStringList({QStringLiteral("BR-66"), QStringLiteral("BR-67"),
                           QStringLiteral("BR-CO-25"), QStringLiteral("CII-D16B"),
                           QStringLiteral("FACTUR-X"), QStringLiteral("PEPPOL-EN16931-F001")}));
}

// With --format json, the output is one JSON object per file. It holds the file's name, valid,
// xrechnung and an array of findings, each with rule and severity. The broken default invoice is
// reported with xrechnung true even though --xrechnung is not given.
TEST(CommandLine, writesJsonThatProgramsRead)
{
    QTemporaryDir dir;
    const QString bad = writeFile(dir, QStringLiteral("bad.xml"), brokenInvoice());
    const Outcome run = runWith({QStringLiteral("--format"), QStringLiteral("json"), bad});
    EXPECT_EQ(run.exitCode, validator::ExitInvalid);
    QJsonParseError error;
    const QJsonObject report = QJsonDocument::fromJson(run.out.toUtf8(), &error).object();
    // Stops here when the output is not JSON, since the fields below would then read as empty.
    ASSERT_EQ(error.error, QJsonParseError::NoError) << run.out.toStdString();
    EXPECT_EQ(report.value(QStringLiteral("file")).toString(), bad);
    EXPECT_FALSE(report.value(QStringLiteral("valid")).toBool());
    EXPECT_TRUE(report.value(QStringLiteral("xrechnung")).toBool());
    // BR-02 is expected first in the findings array, ahead of the Peppol rule that the same empty
    // element breaks.
    const QJsonObject finding = report.value(QStringLiteral("findings")).toArray().at(0).toObject();
    EXPECT_EQ(finding.value(QStringLiteral("rule")).toString(), QStringLiteral("BR-02"));
    EXPECT_EQ(finding.value(QStringLiteral("severity")).toString(), QStringLiteral("fatal"));
}

// A FIFO hung the validator and /dev/zero ran it out of memory; a 4 GiB file
// was read to a length cut at 32 bits and called valid. None is read now.
TEST(CommandLine, refusesWhatIsNoRegularFileOrTooLargeWithoutReadingIt)
{
    // Every case must be refused from what the file system says about the file, with one line on
    // the error stream and nothing on the output.
    QTemporaryDir dir;
    // Sparse: the size without the disk space.
    const auto sparse = [&](const char *name, const QByteArray &head, qint64 size) {
        const QString path = writeFile(dir, QLatin1String(name), head);
        EXPECT_TRUE(QFile::resize(path, size));
        return path;
    };
    const struct {
        const char *name;
        QString file;
        const char *reason;
    } cases[] = {
        {"a folder", dir.path(), "Is a directory"},
        {"a device without end", QStringLiteral("/dev/zero"), "It is not a regular file."},
        {"a 4 GiB file", sparse("huge.xml", "<a>", qint64(4) << 30), "It is larger than 32 MiB."},
        {"a 4 GiB PDF", sparse("huge.pdf", "%PDF-1.7\n", qint64(4) << 30),
         "It is larger than 256 MiB."},
        {"an XML file one byte over its bound", sparse("large.xml", "<a>", cii::MaxXmlBytes + 1),
         "It is larger than 32 MiB."},
        {"a PDF one byte over its bound", sparse("large.pdf", "%PDF-1.7\n", cii::MaxPdfBytes + 1),
         "It is larger than 256 MiB."},
    };
    // Each refusal gives ExitFailed and empty output. The error stream holds exactly one line: the
    // path, "cannot be read: " and the reason.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome run = runWith({c.file});
        EXPECT_EQ(run.exitCode, validator::ExitFailed);
        EXPECT_EQ(run.out, QString());
        EXPECT_EQ(run.err,
                  c.file + QStringLiteral(": cannot be read: ") + QLatin1String(c.reason) + u'\n');
    }
}

// A name with a line break could print a "valid" line of its own.
TEST(CommandLine, printsControlCharactersAsEscapesSoNoNameForgesALine)
{
    QTemporaryDir dir;
    const QString forged = QStringLiteral("x.xml: valid, 0 fatal, 0 warnings");
    // The name holds a line break, ESC, a tab and a backslash. In print, these become \n, \x1B
    // with upper-case hex, \t and a doubled backslash. The forged verdict thus stays inside the
    // name's own line.
    const QString name = QStringLiteral("bad\n") + forged + QStringLiteral("\n\x1b[1A\ttab\\.xml");
    const QString escaped =
        QStringLiteral("bad\\n") + forged + QStringLiteral("\\n\\x1B[1A\\ttab\\\\.xml");
    // A C1 control (CSI) is a character XML allows; it reaches a message.
    QByteArray invoice = brokenInvoice();
    // The bytes C2 9B are U+009B in UTF-8. The amount is no longer a decimal number, so the only
    // fatal finding becomes the schema's CII-D16B rather than BR-02.
    invoice.replace("<ram:GrandTotalAmount>172.55", "<ram:GrandTotalAmount>172.55\xc2\x9b");
    const QString file = writeFile(dir, name, invoice);
    const QString missing = dir.filePath(name + QStringLiteral(".missing"));

    // A readable but invalid file and a missing one. Output has the finding, the file's line and
    // the count; the error stream has the missing file.
    const Outcome text = runWith({file, missing});
    EXPECT_EQ(text.exitCode, validator::ExitFailed);
    const QStringList lines = text.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << text.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("fatal CII-D16B ")));
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("\"172.55\\x9B\" is not a decimal number.")))
        << lines[0].toStdString();
    EXPECT_EQ(lines[1],
              dir.path() + u'/' + escaped + QStringLiteral(": invalid, 1 fatal, 0 warnings"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("2 files: ")));
    EXPECT_EQ(text.err,
              dir.path() + u'/' + escaped +
                  QStringLiteral(".missing: cannot be read: No such file or directory\n"));
    // Checks that no raw control below 0x20 except the newline gets out. U+009B lies above 0x20,
    // so its escaping is checked by the endsWith above instead.
    for (const QChar c : text.out + text.err)
        EXPECT_TRUE(c == u'\n' || c.unicode() >= 0x20) << int(c.unicode());

    // JSON escapes them its own way, and a program reads the name back.
    const Outcome json = runWith({QStringLiteral("--format"), QStringLiteral("json"), file});
    // One newline in all: the line break in the name is escaped inside the JSON string. Reading
    // the JSON back must give the name exactly.
    EXPECT_EQ(json.out.count(u'\n'), 1) << json.out.toStdString();
    const QJsonObject report = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_EQ(report.value(QStringLiteral("file")).toString(), file);
    EXPECT_FALSE(report.value(QStringLiteral("valid")).toBool());
}

// The maker's form writes an HTML report beside the file, in the locale it is given. The name's
// "&" must appear HTML-escaped. The English cell's straight quotes appear as &quot;, while German
// uses typographic quotes. Both runs write the same report's name, so the second one overwrites
// the first.
TEST(MakersForm, writesTheReportBesideTheFileInTheUsersLanguage)
{
    QTemporaryDir dir;
    const QString file = writeFile(dir, QStringLiteral("factur-x_Rg-1 & 2.xml"),
                                   exampleDocument("zugferd_de_DE.xml"));
    const struct {
        QLocale locale;
        const char *heading;
        const char *cell;
    } cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), "Prüfbericht E-Rechnung",
         "E24 auf Blatt „Invoice“"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "E-invoice validation report",
         "E24 on sheet &quot;Invoice&quot;"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.heading);
        const Outcome run = runWith(
            {QStringLiteral("-mode"), QStringLiteral("hidden"), QStringLiteral("-infile"), file},
            c.locale);
        // The maker's form always applies XRechnung: the ZUGFeRD lacks BT-10.
        EXPECT_EQ(run.exitCode, validator::ExitInvalid);
        // A hidden run never asks the window to show anything, even for an invalid file.
        EXPECT_TRUE(run.shown.isEmpty());
        const QString html = QString::fromUtf8(readBytes(validator::reportFileName(file)));
        EXPECT_TRUE(html.contains(QString::fromUtf8(c.heading)));
        EXPECT_TRUE(html.contains(QStringLiteral("BR-DE-15")));
        EXPECT_TRUE(html.contains(QString::fromUtf8(c.cell))) << html.toStdString();
        EXPECT_TRUE(html.contains(QStringLiteral("factur-x_Rg-1 &amp; 2.xml")));
    }
    // The report's name is the file's full name with ".report.html" appended.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("factur-x_Rg-1 & 2.xml.report.html"))));
}

// With -mode show, the window is asked only for a file that is invalid or unreadable. A valid file
// just gets its report. An unreadable file gets no report.
TEST(MakersForm, aVisibleRunShowsOnlyFatalFindingsAndUnreadableFiles)
{
    QTemporaryDir dir;
    const QString good =
        writeFile(dir, QStringLiteral("good.xml"), exampleDocument("xrechnung_de_DE.xml"));
    const QString bad = writeFile(dir, QStringLiteral("bad.xml"), brokenInvoice());
    const QString missing = dir.filePath(QStringLiteral("missing.xml"));
    const auto visible = [](const QString &file) {
        return runWith(
            {QStringLiteral("-mode"), QStringLiteral("show"), QStringLiteral("-infile"), file});
    };
    Outcome run = visible(good);
    EXPECT_EQ(run.exitCode, validator::ExitValid);
    EXPECT_TRUE(run.shown.isEmpty());
    EXPECT_TRUE(QFile::exists(validator::reportFileName(good)));

    run = visible(bad);
    EXPECT_EQ(run.exitCode, validator::ExitInvalid);
    EXPECT_EQ(run.shown, QStringList({bad}));

    run = visible(missing);
    EXPECT_EQ(run.exitCode, validator::ExitFailed);
    EXPECT_EQ(run.shown, QStringList({missing}));
    // Nothing was read, so no report is written for the missing file.
    EXPECT_FALSE(QFile::exists(validator::reportFileName(missing)));
}

// The report used to be left out with exit 0, so that a caller took a
// missing report for a valid invoice.
TEST(MakersForm, aReportThatCannotBeWrittenEndsWithTwoAndTheReason)
{
    // Each case spoils the report's place in its own way. The returned pointer keeps the spoiling
    // in force: an empty pointer for the folder, which stays anyway, and a FileSizeLimit for the
    // size bound, which holds only while the pointer lives.
    const struct {
        const char *name;
        // Makes the report's place unwritable; returns what keeps it so.
        std::function<std::shared_ptr<void>(const QString &report)> spoil;
        const char *reason;
    } cases[] = {
        {"a folder of the report's name",
         [](const QString &report) {
             EXPECT_TRUE(QDir().mkpath(report));
             return std::shared_ptr<void>();
         },
         "Is a directory"},
        {"a disk that takes no more than 100 bytes",
         [](const QString &) { return std::make_shared<testsupport::FileSizeLimit>(100); },
         "too large"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString good =
            writeFile(dir, QStringLiteral("good.xml"), exampleDocument("xrechnung_de_DE.xml"));
        Outcome run;
        {
            // The braces end spoilt's life right after the run, so the size limit never reaches
            // the checks or the next case.
            const std::shared_ptr<void> spoilt = c.spoil(validator::reportFileName(good));
            run = runWith({QStringLiteral("-mode"), QStringLiteral("hidden"),
                           QStringLiteral("-infile"), good});
        }
        EXPECT_EQ(run.exitCode, validator::ExitFailed);
        EXPECT_TRUE(run.err.startsWith(validator::reportFileName(good) +
                                       QStringLiteral(": cannot be written: ")))
            << run.err.toStdString();
        // Case-insensitive, so the reason text can match however the system words it.
        EXPECT_TRUE(run.err.contains(QLatin1String(c.reason), Qt::CaseInsensitive))
            << run.err.toStdString();
        // The verdict itself is still said.
        EXPECT_TRUE(run.out.contains(good + QStringLiteral(": valid, 0 fatal, ")))
            << run.out.toStdString();
        // No regular file stays at the report's name: the folder is still a folder, and no cut-off
        // report is left after the size limit.
        EXPECT_FALSE(QFileInfo(validator::reportFileName(good)).isFile());
    }
}

TEST(MakersForm, aLinkAtTheReportsNameIsReplacedNeverWrittenThrough)
{
    QTemporaryDir dir;
    const QString good =
        writeFile(dir, QStringLiteral("good.xml"), exampleDocument("xrechnung_de_DE.xml"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("elsewhere")));
    const QString victim = writeFile(dir, QStringLiteral("elsewhere/victim.txt"), "keep me");
    const QString report = validator::reportFileName(good);
    // QFile::link makes report a link to victim, so writing through the link would overwrite
    // victim's bytes.
    ASSERT_TRUE(QFile::link(victim, report));

    const Outcome run = runWith(
        {QStringLiteral("-mode"), QStringLiteral("hidden"), QStringLiteral("-infile"), good});
    // The link does not count as a failure: the run still ends valid.
    EXPECT_EQ(run.exitCode, validator::ExitValid) << run.err.toStdString();
    EXPECT_EQ(readBytes(victim), QByteArray("keep me"));
    EXPECT_FALSE(QFileInfo(report).isSymLink());
    // The link itself is gone, replaced by a regular file that holds the HTML report.
    EXPECT_TRUE(readBytes(report).startsWith("<!DOCTYPE html>"));
}

} // namespace
