// The window's flows driving a real LibreOffice Calc: opening the installed
// templates, the positions scan, the XRechnung flow from the click to the
// written file, noticing that the user closed Calc's window, and a Calc that
// stops answering.

#include "tform1.h"

#include <calcautomation.h>
#include <fixedclock.h>
#include <installation.h>
#include <opening.h>
#include <processes.h>
#include <recordingdesktop.h>
#include <x11windows.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <csignal>

namespace
{

using excel::Variant;

// The invoice number already stored in the example template; it names the e-invoice file the
// example produces.
const QString ExampleNumber = QStringLiteral("2025-01-4711");

// Records what the window hands to the desktop, but really starts programs.
class StartingDesktop : public testsupport::RecordingDesktop
{
public:
    // Records first, so the test sees the window's request even when the detached start fails;
    // returns whether the program started.
    bool startProgram(const QString &program, const QStringList &arguments) override
    {
        RecordingDesktop::startProgram(program, arguments);
        return QProcess::startDetached(program, arguments);
    }
};

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file reads as an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An installed tool in a temporary folder: templates, e-invoice folder, the
// machine-wide registry, a stand-in validator that writes down its arguments,
// and a window over a real Calc.
class CalcFlows : public testing::Test
{
protected:
    // Each test gets its own temporary install folder, template copies, registry files and Calc
    // profile root, so tests share nothing on disk.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        installDir = dir.filePath(QStringLiteral("install"));
        QDir().mkpath(installDir + QStringLiteral("/Templates"));
        for (const char *name : {"Rechnung.xlsx", "Beispielrechnung.xlsx"}) {
            ASSERT_TRUE(
                QFile::copy(QStringLiteral(TEMPLATE_DIR "/") + QLatin1String(name),
                            installDir + QStringLiteral("/Templates/") + QLatin1String(name)));
        }
        files = {dir.filePath(QStringLiteral("etc/machine.reg")),
                 dir.filePath(QStringLiteral("user.reg"))};
        shell::registerInstallation(files, installDir);

        const QString validatorDir = dir.filePath(QStringLiteral("validator"));
        QDir().mkpath(validatorDir);
        validatorLog = dir.filePath(QStringLiteral("validator.log"));
        QFile script(validatorDir + QStringLiteral("/PravexPdfValidator.exe"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script prints each argument on its own line into a temporary file and then renames
        // it, so the log appears whole and the waiting loop never reads half of it.
        script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                     validatorLog.toUtf8() + ".tmp\"\nmv \"" + validatorLog.toUtf8() + ".tmp\" \"" +
                     validatorLog.toUtf8() + "\"\n");
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        script.close();
        shell::Registry registry(files);
        // Stores the validator's folder in the machine-wide registry files under the value named
        // after the program.
        ASSERT_TRUE(registry.openKey(shell::RootKey::LocalMachine,
                                     QStringLiteral("SOFTWARE\\WOW6432Node\\Pravex\\Validator"),
                                     true));
        registry.writeString(QStringLiteral("PravexPdfValidator.exe"), validatorDir);

        // WorkbookOpened is a namespace-scope flag that outlives each window, so every test starts
        // and ends with it false.
        shell::WorkbookOpened = false;
        // German locale, matching the de_DE expected XRechnung file; the session's blank checks
        // also follow the default locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    void TearDown() override
    {
        // The window goes first because it holds a reference to the automation.
        form.reset();
        automation.reset();
        shell::WorkbookOpened = false;
        QLocale::setDefault(QLocale::c());
    }

    shell::TForm1 &start(bool visible = false)
    {
        excel::calc::CalcOptions options;
        options.profileRoot = dir.filePath(QStringLiteral("profiles"));
        // Calc shows a window only for tests that need a display; otherwise it runs headless.
        options.headless = !visible;
        // Taken from the fixture so a test can lengthen it before calling start.
        options.callTimeoutMs = callTimeoutMs;
        automation = excel::calc::createCalcAutomation(options);
        form = std::make_unique<shell::TForm1>(
            shell::FormServices{*automation, files, dialogs, desktop, clock, random});
        // A headless Calc shows no window, so its liveness check would let
        // go of the workbook at the first tick.
        if (!visible)
            form->TimerExcelState->stop();
        return *form;
    }

    shell::TForm1 &openTemplate(const char *name, bool visible = false)
    {
        shell::TForm1 &window = start(visible);
        // The recording dialogs hand this path back when the window asks for a template.
        dialogs.chosenTemplate = templatePath(name);
        window.ButtonOpenExcel->click();
        return window;
    }

    QString templatePath(const char *name) const
    {
        return installDir + QStringLiteral("/Templates/") + QLatin1String(name);
    }

    QString cellText(const QString &address) { return form->GetCellText(address); }

    // The process of the first office the window started.
    pid_t officePid() const
    {
        // The first office started writes its process id to 1.pid under the profile root; a
        // missing file gives 0, which callers reject.
        QFile file(dir.filePath(QStringLiteral("profiles/1.pid")));
        return file.open(QIODevice::ReadOnly) ? pid_t(file.readAll().trimmed().toInt()) : 0;
    }

    QTemporaryDir dir;
    QString installDir;
    QString validatorLog;
    shell::RegistryFiles files;
    testsupport::RecordingDialogs dialogs;
    StartingDesktop desktop;
    testsupport::FixedClock clock;
    testsupport::ScriptedRandom random;
    // Starts at the automation's own default timeout.
    int callTimeoutMs = excel::calc::CalcOptions().callTimeoutMs;
    std::unique_ptr<excel::Automation> automation;
    std::unique_ptr<shell::TForm1> form;
};

TEST_F(CalcFlows, theEmptyTemplateGetsNewNumbersAndBothSheetsAreBound)
{
    // Draws 3711 and 2807 become 4711 in E21 and 3807 in E23.
    random.draws = {3711, 2807};
    shell::TForm1 &window = openTemplate("Rechnung.xlsx");

    EXPECT_EQ(window.lblLog->text(), QStringLiteral("Excel successfully opened."));
    EXPECT_TRUE(shell::WorkbookOpened);
    ASSERT_TRUE(window.FWorksheet && window.FPositionsSheet);
    EXPECT_EQ(cellText(QStringLiteral("E21")), QStringLiteral("2026-02-4711"));
    EXPECT_EQ(cellText(QStringLiteral("E23")), QStringLiteral("3807"));
    // E24 keeps the template's placeholder, which the XRechnung check later refuses.
    EXPECT_EQ(cellText(QStringLiteral("E24")), QStringLiteral("k.A."));
    EXPECT_EQ(window.FNextPasteRow, 8);
    EXPECT_EQ(window.FPositions, 1);
    // Only the state timer was stopped; the check timer that opening starts still runs.
    EXPECT_TRUE(window.TimerExcelCheck->isActive());
}

TEST_F(CalcFlows, theExampleKeepsItsNumbersAndHasThreeBlocks)
{
    shell::TForm1 &window = openTemplate("Beispielrechnung.xlsx");

    // Both numbers are already filled in the example, so nothing is drawn; its label in row 20
    // gives three blocks.
    EXPECT_TRUE(random.ranges.isEmpty());
    EXPECT_EQ(cellText(QStringLiteral("E21")), ExampleNumber);
    EXPECT_EQ(cellText(QStringLiteral("E23")), QStringLiteral("4711"));
    EXPECT_EQ(window.FNextPasteRow, 20);
    EXPECT_EQ(window.FPositions, 3);
}

TEST_F(CalcFlows, aFilledInvoiceNumberKeepsItsValueAndOnlyTheCustomerNumberIsDrawn)
{
    const QString variant = templatePath("Nummeriert.xlsx");
    {
        // A separate Calc with its own profile writes the variant, and leaving the block ends it
        // before the window's Calc starts.
        excel::calc::CalcOptions options;
        options.profileRoot = dir.filePath(QStringLiteral("maker"));
        options.headless = true;
        auto maker = excel::calc::createCalcAutomation(options);
        auto app = maker->createApplication();
        auto workbook = app->workbooksOpen(templatePath("Rechnung.xlsx"));
        workbook->worksheets(QStringLiteral("Invoice"))
            ->range(QStringLiteral("E21"))
            ->setValue(QStringLiteral("2024-11-1234"));
        workbook->saveCopyAs(variant);
    }
    // Only the blank customer number draws: 2807 gives 3807, with a single range of 9000.
    random.draws = {2807};
    shell::TForm1 &window = openTemplate("Nummeriert.xlsx");

    EXPECT_EQ(window.lblLog->text(), QStringLiteral("Excel successfully opened."));
    EXPECT_EQ(cellText(QStringLiteral("E21")), QStringLiteral("2024-11-1234"));
    EXPECT_EQ(cellText(QStringLiteral("E23")), QStringLiteral("3807"));
    EXPECT_EQ(random.ranges, QList<int>({9000}));
}

TEST_F(CalcFlows, blankCellsAreThoseCalcHandsOutEmptyOrBlank)
{
    shell::TForm1 &window = openTemplate("Rechnung.xlsx");
    ASSERT_TRUE(window.FWorksheet);
    struct Case {
        const char *typed;
        bool blank;
    };
    // Empty and space-only text count as blank; the text 0 and any other text do not.
    const Case cases[] = {
        {"", true}, {"   ", true}, {"2024-11-1234", false}, {"0", false}, {"x", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        window.FWorksheet->range(QStringLiteral("E21"))->setValue(QString::fromUtf8(c.typed));
        EXPECT_EQ(excel::isBlankCell(*window.FWorksheet, QStringLiteral("E21"), QLocale()),
                  c.blank);
    }
}

TEST_F(CalcFlows, theScanFindsTheLabelOnARealSheet)
{
    shell::TForm1 &window = openTemplate("Rechnung.xlsx");
    ASSERT_TRUE(window.FPositionsSheet);
    auto setLabel = [&](int row, const char *text) {
        window.FPositionsSheet->cells(row, 10)->setValue(QString::fromUtf8(text));
    };
    struct Case {
        const char *name;
        std::vector<std::pair<int, const char *>> labels;
        qint32 next;
        qint32 positions;
    };
    // Each case starts from the template: the label in J8 only.
    const Case cases[] = {
        {"template", {}, 8, 1},
        {"no label", {{8, ""}}, 8, 1},
        {"padded", {{8, ""}, {14, "  Summe: "}}, 14, 2},
        {"capitals", {{8, ""}, {14, "SUMME:"}}, 8, 1},
        {"two labels", {{14, "Summe:"}, {20, "Summe:"}}, 8, 1},
        {"row 5", {{8, ""}, {5, "Summe:"}}, 5, 1},
        {"row 10", {{8, ""}, {10, "Summe:"}}, 10, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto &[row, text] : c.labels)
            setLabel(row, text);
        // Reset so each case scans from the template's values rather than the previous case's
        // result.
        window.FNextPasteRow = 8;
        window.FPositions = 1;
        window.InitPositionLines();
        EXPECT_EQ(window.FNextPasteRow, c.next);
        EXPECT_EQ(window.FPositions, c.positions);
        for (const auto &[row, text] : c.labels)
            setLabel(row, "");
        setLabel(8, "Summe:");
    }
    // No case shows a dialog, so the scan reports nothing to the user here.
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(CalcFlows, aWorkbookWithoutTheInvoiceSheetStaysOpenUnbound)
{
    // A workbook of one sheet, "Tabelle", made from a text table.
    const QString table = dir.filePath(QStringLiteral("Tabelle.csv"));
    QFile csv(table);
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("a,b\n1,2\n");
    csv.close();
    QProcess convert;
    // A headless conversion in its own user profile turns the CSV into a one-sheet xlsx, given up
    // to two minutes.
    convert.start(QStringLiteral(LIBREOFFICE_PROGRAM),
                  {QStringLiteral("--headless"), QStringLiteral("--norestore"),
                   QStringLiteral("-env:UserInstallation=") +
                       QUrl::fromLocalFile(dir.filePath(QStringLiteral("convert"))).toString(),
                   QStringLiteral("--convert-to"), QStringLiteral("xlsx"),
                   QStringLiteral("--outdir"), dir.path(), table});
    ASSERT_TRUE(convert.waitForFinished(120000));
    const QString other = dir.filePath(QStringLiteral("Tabelle.xlsx"));
    ASSERT_TRUE(QFile::exists(other));
    shell::TForm1 &window = start();
    dialogs.chosenTemplate = other;
    window.ButtonOpenExcel->click();

    // The missing Invoice sheet fails the opening after the application and workbook were bound;
    // both stay held and WorkbookOpened stays false.
    EXPECT_EQ(window.lblLog->text(), QStringLiteral("Error while opening Excel."));
    EXPECT_TRUE(window.FExcelApp);
    EXPECT_TRUE(window.FWorkbook);
    EXPECT_FALSE(window.FWorksheet);
    EXPECT_FALSE(shell::WorkbookOpened);
}

TEST_F(CalcFlows, printXRechnungWritesValidatesAndOpensTheExampleInvoice)
{
    shell::TForm1 &window = openTemplate("Beispielrechnung.xlsx");
    window.ButtonXRechnung->click();

    // The file is named after the invoice number, inside the install's einvoices folder.
    const QString file =
        installDir + QStringLiteral("/einvoices/factur-x_Rg-") + ExampleNumber + ".xml";
    EXPECT_EQ(contentOf(file), contentOf(QStringLiteral(EXPECTED_DIR "/xrechnung_de_DE.xml")));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("XRechnung successfully created: ") + file);
    EXPECT_EQ(desktop.openedFiles, QStringList({file}));
    // The logged command line quotes the program and the file, and asks for hidden mode.
    const QString commandLine = QStringLiteral("\"") + desktop.started.value(0).program +
                                QStringLiteral("\" -mode \"hidden\" -infile \"") + file +
                                QLatin1Char('"');
    EXPECT_EQ(window.lblLog->text(), QStringLiteral("Calling Validator: ") + commandLine);

    // Waits up to five seconds, in 50 ms steps, for the detached script to write its log.
    for (int i = 0; i < 100 && !QFile::exists(validatorLog); ++i)
        QTest::qWait(50);
    EXPECT_EQ(contentOf(validatorLog), "-mode\nhidden\n-infile\n" + file.toUtf8() + "\n");

    // Asked again, the answer No leaves the file alone and calls nothing.
    QFile::remove(validatorLog);
    // Shrinking the file to 10 bytes shows later whether anything rewrote it.
    QFile::resize(file, 10);
    dialogs.shown.clear();
    dialogs.answers = {shell::MessageAnswer::No};
    window.ButtonXRechnung->click();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].text.startsWith(
        QStringLiteral("There is already an e-invoice under this invoice number!")));
    EXPECT_EQ(QFileInfo(file).size(), 10);
    // Still the single start from the first click: answering No starts no validator.
    EXPECT_EQ(desktop.started.size(), 1);
}

TEST_F(CalcFlows, printXRechnungStopsWithTheMessageOfTheFirstMissingPiece)
{
    shell::TForm1 &window = openTemplate("Rechnung.xlsx");
    ASSERT_TRUE(window.FWorksheet);
    auto type = [&](const char *address, const char *text) {
        window.FWorksheet->range(QLatin1String(address))->setValue(QString::fromUtf8(text));
    };
    auto lastMessages = [&](qsizetype count) {
        QStringList texts;
        for (qsizetype i = dialogs.shown.size() - count; i < dialogs.shown.size(); ++i)
            texts.append(dialogs.shown.value(i).text);
        return texts;
    };
    const QString file = installDir + QStringLiteral("/einvoices/factur-x_Rg-R-1.xml");

    // The template's placeholder Leitweg-ID.
    window.ButtonXRechnung->click();
    EXPECT_EQ(lastMessages(1), QStringList({QStringLiteral(
                                   "A \"Leitweg ID\" (Routing ID) must be present in cell E24. "
                                   "Abort now!")}));
    type("E24", "04011000-1234512345-06");
    // Text of only spaces counts as no invoice number.
    type("E21", "  ");
    window.ButtonXRechnung->click();
    EXPECT_EQ(lastMessages(1),
              QStringList({QStringLiteral("No invoice number found in E21. Abort now!")}));

    type("E21", "R-1");
    // Without the validator the file is still written: the not-installed message comes first, then
    // success, and the download page opens once.
    QFile::remove(dir.filePath(QStringLiteral("validator/PravexPdfValidator.exe")));
    window.ButtonXRechnung->click();
    EXPECT_EQ(lastMessages(2),
              QStringList({QStringLiteral("Pravex E-Invoice Validator not installed. Download "
                                          "page opens."),
                           QStringLiteral("XRechnung successfully created: ") + file}));
    EXPECT_EQ(desktop.openedUrls.size(), 1);

    // With the output folder gone, writing fails and the error message names the file.
    QDir(installDir + QStringLiteral("/einvoices")).removeRecursively();
    window.ButtonXRechnung->click();
    EXPECT_TRUE(
        lastMessages(1).value(0).startsWith(QStringLiteral("Error in XRechnung_Erzeugen: ")));
    EXPECT_TRUE(lastMessages(1).value(0).contains(file));
}

TEST_F(CalcFlows, closingTheCalcWindowReleasesTheWorkbook)
{
    // The liveness check needs Calc's window, so this test runs only with an X display.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    shell::TForm1 &window = openTemplate("Beispielrechnung.xlsx", true);
    ASSERT_TRUE(shell::WorkbookOpened);
    window.show();

    // Calc's window shows: the tool comes to the front once and stops looking.
    for (int i = 0; i < 200 && window.TimerExcelCheck->isActive(); ++i)
        QTest::qWait(50);
    EXPECT_FALSE(window.TimerExcelCheck->isActive());

    // The same workbook a second time is in use by the first Calc: an error
    // at once instead of Calc's question, and the references stay bound.
    const auto boundWorkbook = window.FWorkbook;
    // Calc already holds the file, so the second opening fails at once and the bound references
    // are kept.
    window.ButtonOpenExcel->click();
    EXPECT_EQ(window.lblLog->text(), QStringLiteral("Error while opening Excel."));
    EXPECT_EQ(window.FWorkbook, boundWorkbook);
    EXPECT_TRUE(shell::WorkbookOpened);

    // While it shows, closing the tool asks first.
    dialogs.answers = {shell::MessageAnswer::No};
    // Answering No to the question keeps the window open, so close returns false.
    EXPECT_FALSE(window.close());
    ASSERT_EQ(dialogs.shown.size(), 1);

    // The user closes Calc's window; within one tick everything is let go.
    ASSERT_GT(testsupport::closeWindowsTitled(QStringLiteral("- LibreOffice Calc")), 0);
    for (int i = 0; i < 100 && shell::WorkbookOpened; ++i)
        QTest::qWait(50);
    EXPECT_FALSE(shell::WorkbookOpened);
    EXPECT_FALSE(window.FExcelApp || window.FWorkbook || window.FWorksheet ||
                 window.FPositionsSheet);
    EXPECT_EQ(window.lblLog->text(),
              QStringLiteral("Excel was closed. Connections were cleaned up."));

    // Now closing asks nothing.
    dialogs.shown.clear();
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(CalcFlows, aStoppedCalcNeitherFreezesTheWindowNorCostsTheUsersWork)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    // Set before start, so the automation is created with it.
    callTimeoutMs = 8000; // long enough for opening the template on a busy machine
    shell::TForm1 &window = openTemplate("Beispielrechnung.xlsx", true);
    ASSERT_TRUE(shell::WorkbookOpened);
    window.show();
    for (int i = 0; i < 200 && window.TimerExcelCheck->isActive(); ++i)
        QTest::qWait(50);
    // The user's edit, not saved.
    window.FWorksheet->range(QStringLiteral("P60"))->setValue(QStringLiteral("by hand"));
    const pid_t pid = officePid();
    ASSERT_GT(pid, 0);
    const QString closed = QStringLiteral("Excel was closed.");
    const QString noAnswer =
        QStringLiteral("Error in XRechnung_Erzeugen: LibreOffice does not answer");

    // SIGSTOP freezes Calc without ending it, so calls to it time out instead of failing.
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    QElapsedTimer stopped;
    stopped.start();
    qint64 longestWait = 0;
    int printClicks = 0;
    // Runs for at least ten seconds and until two print clicks were made.
    while (stopped.elapsed() < 10000 || printClicks < 2) {
        // The liveness ticks run meanwhile; the link label and moving the
        // window are answered at once.
        QElapsedTimer step;
        step.start();
        QTest::qWait(50);
        const qsizetype pages = desktop.openedUrls.size();
        // The link label must open a page and the move must take effect within each step, which
        // shows the event loop is not blocked by waiting on Calc.
        QTest::mouseClick(window.Label1, Qt::LeftButton);
        EXPECT_EQ(desktop.openedUrls.size(), pages + 1);
        const QPoint moved = window.pos() + QPoint(1, 1);
        window.move(moved);
        EXPECT_EQ(window.pos(), moved);
        longestWait = qMax(longestWait, step.elapsed());
        EXPECT_TRUE(shell::WorkbookOpened);
        EXPECT_FALSE(window.lblLog->text().startsWith(closed)) << "after " << stopped.elapsed();

        // A click on the button waits at most the call timeout, and says why
        // it stopped; once that is known, a click says so at once.
        if (stopped.elapsed() > 3000 * (printClicks + 1) && printClicks < 2) {
            dialogs.shown.clear();
            QElapsedTimer click;
            click.start();
            window.ButtonXRechnung->click();
            EXPECT_LT(click.elapsed(), printClicks == 0 ? callTimeoutMs + 3000 : 1500);
            ASSERT_EQ(dialogs.shown.size(), 1);
            EXPECT_TRUE(dialogs.shown[0].text.startsWith(noAnswer))
                << dialogs.shown[0].text.toStdString();
            ++printClicks;
        }
    }
    // No step took a second or more, liveness ticks included.
    EXPECT_LT(longestWait, 1000);
    // T is the stopped state: the tool neither ended Calc nor let it continue.
    EXPECT_EQ(testsupport::processState(pid), 'T') << "left running, stopped as it was";

    // Calc goes on: it still holds the edit, and printing works.
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    QString edit;
    // Calc needs a moment after SIGCONT, so reads that throw are retried every 100 ms, for up to
    // ten seconds.
    for (int i = 0; i < 100 && edit.isEmpty(); ++i) {
        try {
            edit = cellText(QStringLiteral("P60"));
        } catch (const std::exception &) {
            QTest::qWait(100);
        }
    }
    EXPECT_EQ(edit, QStringLiteral("by hand"));
    dialogs.shown.clear();
    window.ButtonXRechnung->click();
    const QString file =
        installDir + QStringLiteral("/einvoices/factur-x_Rg-") + ExampleNumber + ".xml";
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("XRechnung successfully created: ") + file);
    EXPECT_EQ(contentOf(file), contentOf(QStringLiteral(EXPECTED_DIR "/xrechnung_de_DE.xml")));
    // Waits past a liveness tick to check that a Calc that answers again keeps the workbook bound.
    QTest::qWait(2500); // a tick with Calc answering again
    EXPECT_TRUE(shell::WorkbookOpened);
    EXPECT_FALSE(window.lblLog->text().startsWith(closed));
    EXPECT_NE(testsupport::processState(pid), 0);
}

} // namespace
