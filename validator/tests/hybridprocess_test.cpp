// The hybrid check in a process of its own: what the helper hands back, the
// helper itself against the check it runs, helpers that fail, and the
// program without its helper.

#include "documents.h"
#include <attach/tests/attachfixtures.h>

#include <attach/hybrid.h>
#include <validator/ciixml.h>
#include <validator/hybridprocess.h>

#include <tests/support/standinvalidator.h>
#include <tests/support/testfiles.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

using namespace validatortest;

TEST(HandOver, carriesTheFaultsAndTheXmlExactly)
{
    // The faults include a non-ASCII letter, and the XML holds a NUL and a 0xff byte. Its length
    // of 9 is given explicitly so the NUL does not end the data. The round trip must keep every
    // byte.
    const validator::HybridResult result{
        {QStringLiteral("It holds JavaScript."), QStringLiteral("The font Äpfel is not embedded.")},
        QByteArray("<a>\0\xff</a>", 9)};
    const std::optional<validator::HybridResult> back =
        validator::takeOver(validator::handOver(result));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->faults, result.faults);
    EXPECT_EQ(back->xml, result.xml);
}

TEST(HandOver, takesNothingElse)
{
    // A sound hand-over is taken first, so the refusals below cannot come from takeOver refusing
    // everything.
    const QByteArray sound = validator::handOver({{QStringLiteral("fault")}, "<a/>"});
    ASSERT_TRUE(validator::takeOver(sound));
    // Each case breaks one part of the form a hand-over must have: a JSON object with a faults
    // array of texts and a base64 xml text, nothing after it, and a size within MaxHandOverBytes.
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"nothing", QByteArray()},
        {"no JSON", "nonsense\n"},
        {"cut short", sound.left(sound.size() - 2)},
        {"more behind it", sound + "x"},
        {"an array", "[]"},
        {"no faults", R"({"xml": ""})"},
        {"a fault that is no text", R"({"faults": [1], "xml": ""})"},
        {"no XML", R"({"faults": []})"},
        {"XML that is no base64", R"({"faults": [], "xml": "<a/>"})"},
        {"beyond the bound",
         R"({"faults": [], "xml": ")" + QByteArray(validator::MaxHandOverBytes, 'A') + "\"}"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(validator::takeOver(c.bytes));
    }
}

// A hybrid made by the attach tool, and a PDF that is none.
QList<std::pair<const char *, QByteArray>> pdfs()
{
    // dir is removed when pdfs returns, so the files are read back into bytes before that.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("printed.pdf"));
    const QString xml = dir.filePath(QStringLiteral("invoice.xml"));
    const QString hybrid = dir.filePath(QStringLiteral("hybrid.pdf"));
    testsupport::writeBytes(pdf, attachtest::printedInvoice(QStringLiteral("2025-01-4711")));
    testsupport::writeBytes(xml, exampleDocument("zugferd_de_DE.xml"));
    attach::makeHybrid(pdf, xml, hybrid, QDateTime::currentDateTimeUtc());
    // A hybrid carrying the example XML, the printed PDF alone, and bytes that only begin like a
    // PDF.
    return {{"a sound hybrid", readBytes(hybrid)},
            {"a printed invoice without XML", readBytes(pdf)},
            {"a damaged PDF", "%PDF-1.7\nnot really\n"}};
}

TEST(HybridCheckProgram, handsBackWhatTheCheckFinds)
{
    // HYBRIDCHECK_PROGRAM is the path of the helper, given as a macro. For each PDF the helper's
    // faults and XML must equal those of the in-process check on the same bytes and file name.
    const validator::HybridCheck program =
        validator::hybridCheckProgram(QStringLiteral(HYBRIDCHECK_PROGRAM));
    const validator::HybridCheck inProcess = inProcessHybridCheck();
    for (const auto &[name, pdf] : pdfs()) {
        SCOPED_TRACE(name);
        const validator::HybridResult expected = inProcess(pdf, QStringLiteral("x.pdf"));
        const validator::HybridResult result = program(pdf, QStringLiteral("x.pdf"));
        EXPECT_EQ(result.faults, expected.faults);
        EXPECT_EQ(result.xml, expected.xml);
    }
}

TEST(HybridCheckProgram, aHelperThatFailsMakesThePdfCannotBeChecked)
{
    QTemporaryDir dir;
    const struct {
        const char *name;
        const char *script; // nullptr: no program at all
        const char *reason; // a part of the error
    } cases[] = {
        {"no helper", nullptr, "cannot be started"},
        {"a helper that fails with its reason", "#!/bin/sh\necho 'qpdf gave up' >&2\nexit 3\n",
         "The hybrid check failed: qpdf gave up"},
        {"a helper that is killed", "#!/bin/sh\nkill -9 $$\n", "The hybrid check failed"},
        {"a helper that hands back nonsense", "#!/bin/sh\ncat >/dev/null\necho nonsense\n",
         "hands back no result"},
        {"a helper that hands back without end", "#!/bin/sh\ncat >/dev/null\nexec cat /dev/zero\n",
         "hands back more than"},
    };
    // The killed helper ends by signal without a reason. The endless one writes from /dev/zero
    // without stopping, so the caller must cut it off at its bound.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own path, made from its name with spaces turned to dashes. The
        // no-helper case writes nothing there, so the start itself fails.
        const QString program = dir.filePath(QString::fromUtf8(c.name).replace(u' ', u'-'));
        if (c.script)
            testsupport::writeProgram(program, c.script);
        try {
            // Only a CheckError whose message contains the case's reason passes. The PDF is just a
            // header, since none of these helpers reads what it is given.
            validator::hybridCheckProgram(program)("%PDF-1.7\n", QStringLiteral("x.pdf"));
            ADD_FAILURE() << "the check ran";
        } catch (const validator::CheckError &error) {
            EXPECT_TRUE(error.message().contains(QLatin1String(c.reason)))
                << error.message().toStdString();
        }
    }
}

TEST(HybridCheckProgram, theValidatorWithoutItsHelperCannotCheckAPdfButAnXmlFile)
{
    QTemporaryDir dir;
    // The copy sits in a directory without the helper, unlike the built program at the end of the
    // test, which finds the helper beside it.
    const QString alone = dir.filePath(QStringLiteral("quillmark-validate"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VALIDATOR_PROGRAM), alone));
    const QString pdf = dir.filePath(QStringLiteral("hybrid.pdf"));
    const QString xml = dir.filePath(QStringLiteral("invoice.xml"));
    // The first of pdfs() is the sound hybrid.
    testsupport::writeBytes(pdf, pdfs().first().second);
    testsupport::writeBytes(xml, exampleDocument("xrechnung_de_DE.xml"));

    attachtest::ToolRun run = attachtest::runTool(alone, {pdf});
    // Exit code 2 marks a file that could not be checked. The same lone copy still validates the
    // XML file with code 0, since only PDFs need the helper.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.errors.contains("hybrid.pdf: cannot be checked: The hybrid check cannot be "
                                    "started"))
        << run.errors.toStdString();
    run = attachtest::runTool(alone, {xml});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();

    // Beside it, the helper checks the same file.
    run = attachtest::runTool(QStringLiteral(VALIDATOR_PROGRAM), {pdf});
    // The program at its built place, with the helper beside it, checks the same PDF and finds it
    // valid.
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString() << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("hybrid.pdf: valid")) << run.output.toStdString();
}

} // namespace
