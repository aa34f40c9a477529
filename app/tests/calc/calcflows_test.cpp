// The window's flows driving a real LibreOffice Calc: opening the installed
// templates, the positions scan, new position blocks, the XRechnung flow from
// the click to the written file, printing to the PDF printer of a private
// CUPS scheduler and the ZUGFeRD flow up to the hybrid invoice the attach
// tool makes of it, noticing that the user closed Calc's window, and a Calc
// that stops answering.

#include <app/tform1.h>

#include <einvoice/tests/schemacheck.h>

#include <attach/tests/attachfixtures.h>

#include <app/qtclipboard.h>
#include <excel/calc/calcautomation.h>
#include <excel/opening.h>
#include <output/pdfprinter.h>
#include <platform/installation.h>
#include <platform/settings.h>
#include <tests/support/cupsscheduler.h>
#include <tests/support/fixedclock.h>
#include <tests/support/pdftext.h>
#include <tests/support/processes.h>
#include <tests/support/recordingdesktop.h>
#include <tests/support/standinvalidator.h>
#include <tests/support/testfiles.h>
#include <tests/support/x11windows.h>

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

// The invoice number the example template carries in E21; the e-invoice files written for the
// example are named after it.
const QString ExampleNumber = QStringLiteral("2025-01-4711");
// Texts of the example's three position blocks, each of which must reappear in a printout of both
// sheets.
const QStringList ExamplePositions = {QStringLiteral("Spannpratze M12, gehärtet"),
                                      QStringLiteral("Bohrvorrichtung BV-100"),
                                      QStringLiteral("Montage und Einrichtung vor Ort")};
// The scheduler's default printer besides the PDF printer, which is the
// office's printer until the tool chooses another.
const QString OfficeQueue = QStringLiteral("OFFICE");
// The name the office reports for the OFFICE queue: its description, "auf" and the queue name. The
// expected PDF printer name in the error further down takes the same form.
const QString OfficePrinter = QStringLiteral("Office Printer auf OFFICE");

// The desktop's clipboard, noting who held the X clipboard before and after
// each emptying.
class ObservedClipboard : public app::QtClipboard
{
public:
    // One entry per empty call, taken just before and just after it. 0 stands for no owner, which
    // is what the clipboard case expects afterwards.
    QList<unsigned long> ownersBefore;
    QList<unsigned long> ownersAfter;

    void empty() override
    {
        ownersBefore << testsupport::clipboardOwner();
        QtClipboard::empty();
        ownersAfter << testsupport::clipboardOwner();
    }
};

// Records what the window hands to the desktop, but really starts programs.
class StartingDesktop : public testsupport::RecordingDesktop
{
public:
    bool startProgram(const QString &program, const QStringList &arguments) override
    {
        RecordingDesktop::startProgram(program, arguments);
        return QProcess::startDetached(program, arguments);
    }
};

// An unreadable or missing file reads as empty, so comparing two missing files succeeds; cases
// that need the file to exist check that separately.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The office process that runs with a profile under the folder; 0 if none.
pid_t officeUsing(const QString &profileRoot)
{
    // Walks the numeric entries of /proc and returns the first process whose command line names
    // soffice and holds the profile folder as an encoded file URL.
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        // A process that ended after the listing reads as empty and does not match.
        const QByteArray commandLine = contentOf(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (commandLine.contains("soffice") &&
            commandLine.contains(QUrl::fromLocalFile(profileRoot).toEncoded()))
            return pid;
    }
    return 0;
}

// An installed tool in a temporary folder: templates, e-invoice folder, the
// machine-wide registry, a stand-in validator that writes down its arguments,
// and a window over a real Calc.
class CalcFlows : public testing::Test
{
protected:
    // The offices of all cases print through one scheduler; each office reads
    // its queues when it starts.
    static void SetUpTestSuite()
    {
        // The scheduler starts once for all cases. Each step runs only if the previous one
        // returned no failure text, and SetUp then fails every case with that text.
        scheduler = new testsupport::CupsScheduler;
        schedulerFailure = scheduler->start();
        if (schedulerFailure.isEmpty())
            schedulerFailure =
                scheduler->addPdfQueue(OfficeQueue, QStringLiteral("Office Printer"));
        // OFFICE becomes the default queue before any office starts, so each office begins with
        // OfficePrinter as its active printer; the print cases expect to get that printer back.
        if (schedulerFailure.isEmpty())
            schedulerFailure = scheduler->setDefaultQueue(OfficeQueue);
    }

    static void TearDownTestSuite()
    {
        // Runs after the last case, when each case's TearDown has already released its office.
        delete scheduler;
        scheduler = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(schedulerFailure.isEmpty()) << schedulerFailure.toStdString();
        // Drops the PDFs of earlier cases, so PDF counts and printedText see only this case's
        // output.
        scheduler->clearOutput();
        ASSERT_TRUE(dir.isValid());
        installDir = dir.filePath(QStringLiteral("install"));
        QDir().mkpath(installDir + QStringLiteral("/Templates"));
        // Each case works on fresh copies of both templates in its own install folder, so edits
        // and saved variants never reach the source folder.
        for (const char *name : {"Rechnung.xlsx", "Beispielrechnung.xlsx"}) {
            ASSERT_TRUE(
                QFile::copy(QStringLiteral(TEMPLATE_DIR "/") + QLatin1String(name),
                            installDir + QStringLiteral("/Templates/") + QLatin1String(name)));
        }
        // A machine-wide and a user registry file inside the case's folder; the registrations
        // below are given these.
        files = {dir.filePath(QStringLiteral("etc/machine.reg")),
                 dir.filePath(QStringLiteral("user.reg"))};
        platform::registerInstallation(files, installDir);

        validatorLog = dir.filePath(QStringLiteral("validator.log"));
        testsupport::installStandInValidator(
            files, dir.filePath(QStringLiteral("validator")),
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                validatorLog.toUtf8() + ".tmp\"\nmv \"" + validatorLog.toUtf8() + ".tmp\" \"" +
                validatorLog.toUtf8() + "\"\n");

        // Cases run under a German locale, the one the expected de_DE files and the blank-cell
        // check with QLocale() rely on. TearDown returns to the C locale so no later case inherits
        // it.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    void TearDown() override
    {
        // The window holds a reference to the automation, so it is released first.
        form.reset();
        automation.reset();
        QLocale::setDefault(QLocale::c());
    }

    // Each call makes a new automation whose offices keep their profiles under the case's folder.
    // callTimeoutMs is read here, so a case must change it before calling start; visible false
    // gives a headless office.
    app::TForm1 &start(bool visible = false)
    {
        excel::calc::CalcOptions options;
        options.profileRoot = dir.filePath(QStringLiteral("profiles"));
        options.headless = !visible;
        options.callTimeoutMs = callTimeoutMs;
        automation = excel::calc::createCalcAutomation(options);
        form = std::make_unique<app::TForm1>(
            app::FormServices{*automation, files, dialogs, desktop, clock, random, clipboard});
        // A headless Calc shows no window, so its liveness check would let
        // go of the workbook at the first tick.
        if (!visible)
            form->TimerExcelState->stop();
        return *form;
    }

    // Sets the path the template choice is to return, then clicks the open button, so the window's
    // whole open flow runs.
    app::TForm1 &openTemplate(const char *name, bool visible = false)
    {
        app::TForm1 &window = start(visible);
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
        // The first office's process number is read from profiles/1.pid. A missing file or a
        // non-number gives 0, which the callers assert against.
        QFile file(dir.filePath(QStringLiteral("profiles/1.pid")));
        return file.open(QIODevice::ReadOnly) ? pid_t(file.readAll().trimmed().toInt()) : 0;
    }

    // Registers the attach tool as the install step does, quillmark-attach
    // standing in the install folder's bin.
    void registerAttachTool()
    {
        // A link to the built attach program under install/bin, registered as the install step
        // does it. Cases that skip this see the tool as not installed.
        const QString programDir = installDir + QStringLiteral("/bin");
        ASSERT_TRUE(QDir().mkpath(programDir));
        ASSERT_TRUE(QFile::link(QStringLiteral(ATTACH_PROGRAM),
                                programDir + QStringLiteral("/quillmark-attach")));
        platform::registerAttachTool(files, programDir);
    }

    // The one PDF the scheduler made since the case began, its text.
    QString printedText()
    {
        // Waits for one PDF and treats any other count as a failure, printing the scheduler's log.
        // With none it returns an empty text, so the caller's text checks fail too.
        const QStringList pdfs = scheduler->waitForPdfs(1);
        EXPECT_EQ(pdfs.size(), 1) << scheduler->log().toStdString();
        return pdfs.isEmpty() ? QString() : testsupport::pdfText(pdfs.first());
    }

    static testsupport::CupsScheduler *scheduler;
    static QString schedulerFailure;

    QTemporaryDir dir;
    QString installDir;
    QString validatorLog;
    platform::RegistryFiles files;
    testsupport::RecordingDialogs dialogs;
    StartingDesktop desktop;
    testsupport::FixedClock clock;
    testsupport::ScriptedRandom random;
    ObservedClipboard clipboard;
    int callTimeoutMs = excel::calc::CalcOptions().callTimeoutMs;
    std::unique_ptr<excel::Automation> automation;
    std::unique_ptr<app::TForm1> form;
};

testsupport::CupsScheduler *CalcFlows::scheduler = nullptr;
QString CalcFlows::schedulerFailure;

TEST_F(CalcFlows, theEmptyTemplateGetsNewNumbersAndBothSheetsAreBound)
{
    // Draws are handed out in order: the first fills the blank invoice number and the second the
    // customer number, giving the E21 and E23 texts checked below.
    random.draws = {3711, 2807};
    app::TForm1 &window = openTemplate("Rechnung.xlsx");

    EXPECT_EQ(window.lblLog->text(), QStringLiteral("Excel successfully opened."));
    EXPECT_TRUE(form->Session().WorkbookOpened);
    ASSERT_TRUE(window.Session().FWorksheet && window.Session().FPositionsSheet);
    EXPECT_EQ(cellText(QStringLiteral("E21")), QStringLiteral("2026-02-4711"));
    EXPECT_EQ(cellText(QStringLiteral("E23")), QStringLiteral("3807"));
    // The template's placeholder Leitweg-ID stays as it is; the XRechnung flow refuses it further
    // down.
    EXPECT_EQ(cellText(QStringLiteral("E24")), QStringLiteral("k.A."));
    // The template has one block with its sum label in J8, and the next block is pasted at the
    // label's row.
    EXPECT_EQ(window.Session().FNextPasteRow, 8);
    EXPECT_EQ(window.Session().FPositions, 1);
    EXPECT_TRUE(window.TimerExcelCheck->isActive());
}

TEST_F(CalcFlows, theExampleKeepsItsNumbersAndHasThreeBlocks)
{
    app::TForm1 &window = openTemplate("Beispielrechnung.xlsx");

    // No draw was asked for, since both numbers are already filled in the example.
    EXPECT_TRUE(random.ranges.isEmpty());
    EXPECT_EQ(cellText(QStringLiteral("E21")), ExampleNumber);
    EXPECT_EQ(cellText(QStringLiteral("E23")), QStringLiteral("4711"));
    // Three blocks of six rows put the label at 8 + 2 × 6 = 20.
    EXPECT_EQ(window.Session().FNextPasteRow, 20);
    EXPECT_EQ(window.Session().FPositions, 3);
}

TEST_F(CalcFlows, aFilledInvoiceNumberKeepsItsValueAndOnlyTheCustomerNumberIsDrawn)
{
    const QString variant = templatePath("Nummeriert.xlsx");
    {
        // A separate headless office with its own profile makes the variant with E21 filled. The
        // block ends that office before the window starts its own.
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
    random.draws = {2807};
    app::TForm1 &window = openTemplate("Nummeriert.xlsx");

    EXPECT_EQ(window.lblLog->text(), QStringLiteral("Excel successfully opened."));
    EXPECT_EQ(cellText(QStringLiteral("E21")), QStringLiteral("2024-11-1234"));
    EXPECT_EQ(cellText(QStringLiteral("E23")), QStringLiteral("3807"));
    // Only the customer number was drawn, with a single range request.
    EXPECT_EQ(random.ranges, QList<int>({9000}));
}

TEST_F(CalcFlows, blankCellsAreThoseCalcHandsOutEmptyOrBlank)
{
    app::TForm1 &window = openTemplate("Rechnung.xlsx");
    ASSERT_TRUE(window.Session().FWorksheet);
    struct Case {
        const char *typed;
        bool blank;
    };
    // Empty and all-space texts count as blank; "0" and any other visible text do not.
    const Case cases[] = {
        {"", true}, {"   ", true}, {"2024-11-1234", false}, {"0", false}, {"x", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        window.Session()
            .FWorksheet->range(QStringLiteral("E21"))
            ->setValue(QString::fromUtf8(c.typed));
        EXPECT_EQ(
            excel::isBlankCell(*window.Session().FWorksheet, QStringLiteral("E21"), QLocale()),
            c.blank);
    }
}

TEST_F(CalcFlows, theScanFindsTheLabelOnARealSheet)
{
    app::TForm1 &window = openTemplate("Rechnung.xlsx");
    ASSERT_TRUE(window.Session().FPositionsSheet);
    auto setLabel = [&](int row, const char *text) {
        window.Session().FPositionsSheet->cells(row, 10)->setValue(QString::fromUtf8(text));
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
    // Each case first resets the counters to 8 and 1, so a case whose scan accepts no label shows
    // those values. Afterwards its labels are cleared and J8 is restored. For example, a lone
    // padded label at row 14 gives next row 14 and two blocks, while capitals leave the reset
    // values.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto &[row, text] : c.labels)
            setLabel(row, text);
        window.Session().FNextPasteRow = 8;
        window.Session().FPositions = 1;
        window.InitPositionLines();
        EXPECT_EQ(window.Session().FNextPasteRow, c.next);
        EXPECT_EQ(window.Session().FPositions, c.positions);
        for (const auto &[row, text] : c.labels)
            setLabel(row, "");
        setLabel(8, "Summe:");
    }
    // The scan shows no message in any case.
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(CalcFlows, aWorkbookWithoutTheInvoiceSheetStaysOpenUnbound)
{
    // A workbook of one sheet, "Tabelle", made from a text table.
    const QString table = dir.filePath(QStringLiteral("Tabelle.csv"));
    // The conversion runs under a profile of its own, so it cannot clash with the office the
    // window starts later. It is given up to two minutes.
    QFile csv(table);
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("a,b\n1,2\n");
    csv.close();
    QProcess convert;
    convert.start(QStringLiteral(LIBREOFFICE_PROGRAM),
                  {QStringLiteral("--headless"), QStringLiteral("--norestore"),
                   QStringLiteral("-env:UserInstallation=") +
                       QUrl::fromLocalFile(dir.filePath(QStringLiteral("convert"))).toString(),
                   QStringLiteral("--convert-to"), QStringLiteral("xlsx"),
                   QStringLiteral("--outdir"), dir.path(), table});
    ASSERT_TRUE(convert.waitForFinished(120000));
    const QString other = dir.filePath(QStringLiteral("Tabelle.xlsx"));
    ASSERT_TRUE(QFile::exists(other));
    app::TForm1 &window = start();
    dialogs.chosenTemplate = other;
    window.ButtonOpenExcel->click();

    // The open fails yet keeps the application and workbook bound. Only the sheet reference stays
    // empty, and the workbook does not count as opened.
    EXPECT_EQ(window.lblLog->text(), QStringLiteral("Error while opening Excel."));
    EXPECT_TRUE(window.Session().FExcelApp);
    EXPECT_TRUE(window.Session().FWorkbook);
    EXPECT_FALSE(window.Session().FWorksheet);
    EXPECT_FALSE(form->Session().WorkbookOpened);
}

TEST_F(CalcFlows, printXRechnungWritesValidatesAndOpensTheExampleInvoice)
{
    app::TForm1 &window = openTemplate("Beispielrechnung.xlsx");
    window.ButtonXRechnung->click();

    // XRechnung files get the factur-x_Rg- prefix; the ZUGFeRD files further down are named by the
    // number alone.
    const QString file =
        installDir + QStringLiteral("/einvoices/factur-x_Rg-") + ExampleNumber + ".xml";
    EXPECT_EQ(contentOf(file), contentOf(QStringLiteral(EXPECTED_DIR "/xrechnung_de_DE.xml")));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("XRechnung successfully created: ") + file);
    EXPECT_EQ(desktop.openedFiles, QStringList({file}));
    // The logged command line quotes the program, each switch value and the file.
    const QString commandLine = QStringLiteral("\"") + desktop.started.value(0).program +
                                QStringLiteral("\" -mode \"hidden\" -infile \"") + file +
                                QLatin1Char('"');
    EXPECT_EQ(window.lblLog->text(), QStringLiteral("Calling Validator: ") + commandLine);

    for (int i = 0; i < 100 && !QFile::exists(validatorLog); ++i)
        QTest::qWait(50);
    EXPECT_EQ(contentOf(validatorLog), "-mode\nhidden\n-infile\n" + file.toUtf8() + "\n");

    // Asked again, the answer No leaves the file alone and calls nothing.
    QFile::remove(validatorLog);
    // Truncating to 10 bytes makes any rewrite show in the size check below.
    QFile::resize(file, 10);
    dialogs.shown.clear();
    dialogs.answers = {platform::MessageAnswer::No};
    window.ButtonXRechnung->click();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].text.startsWith(
        QStringLiteral("There is already an e-invoice under this invoice number!")));
    EXPECT_EQ(QFileInfo(file).size(), 10);
    // Still only the one start from the first click.
    EXPECT_EQ(desktop.started.size(), 1);
}

TEST_F(CalcFlows, printXRechnungRunsTheInstalledValidatorAndItsReportLandsBesideTheFile)
{
    // Installed as the install step does it: the program in the install
    // folder's bin, registered through its maker's name.
    const QString programDir = installDir + QStringLiteral("/bin");
    ASSERT_TRUE(QDir().mkpath(programDir));
    ASSERT_TRUE(QFile::link(QStringLiteral(VALIDATOR_PROGRAM),
                            programDir + QStringLiteral("/quillmark-validate")));
    platform::registerValidator(files, programDir);

    app::TForm1 &window = openTemplate("Beispielrechnung.xlsx");
    window.ButtonXRechnung->click();

    const QString file =
        installDir + QStringLiteral("/einvoices/factur-x_Rg-") + ExampleNumber + ".xml";
    const QString report = file + QStringLiteral(".report.html");
    EXPECT_EQ(desktop.started.value(0).program,
              programDir + QStringLiteral("/PravexPdfValidator.exe"));
    // The report is awaited up to 400 × 50 ms = 20 s, since the validator runs detached.
    for (int i = 0; i < 400 && !QFile::exists(report); ++i)
        QTest::qWait(50);
    const QString html = QString::fromUtf8(contentOf(report));
    EXPECT_TRUE(html.contains(QStringLiteral("factur-x_Rg-") + ExampleNumber + ".xml"));
    EXPECT_TRUE(html.contains(QStringLiteral("XRechnung 3.0")));
    EXPECT_TRUE(html.contains(QStringLiteral("class=\"valid\""))) << html.toStdString();
}

TEST_F(CalcFlows, printXRechnungStopsWithTheMessageOfTheFirstMissingPiece)
{
    app::TForm1 &window = openTemplate("Rechnung.xlsx");
    ASSERT_TRUE(window.Session().FWorksheet);
    auto type = [&](const char *address, const char *text) {
        window.Session()
            .FWorksheet->range(QLatin1String(address))
            ->setValue(QString::fromUtf8(text));
    };
    // Returns the texts of the last count messages, oldest first.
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
    // With a real Leitweg-ID the next check is the invoice number, and spaces count as missing.
    type("E24", "04011000-1234512345-06");
    type("E21", "  ");
    window.ButtonXRechnung->click();
    EXPECT_EQ(lastMessages(1),
              QStringList({QStringLiteral("No invoice number found in E21. Abort now!")}));

    type("E21", "R-1");
    QFile::remove(dir.filePath(QStringLiteral("validator/PravexPdfValidator.exe")));
    window.ButtonXRechnung->click();
    EXPECT_EQ(lastMessages(2),
              QStringList({QStringLiteral("Pravex E-Invoice Validator not installed. Download "
                                          "page opens."),
                           QStringLiteral("XRechnung successfully created: ") + file}));
    EXPECT_EQ(desktop.openedUrls.size(), 1);

    // Without the e-invoice folder the write fails, and the error message names the file it tried.
    QDir(installDir + QStringLiteral("/einvoices")).removeRecursively();
    window.ButtonXRechnung->click();
    EXPECT_TRUE(
        lastMessages(1).value(0).startsWith(QStringLiteral("Error in XRechnung_Erzeugen: ")));
    EXPECT_TRUE(lastMessages(1).value(0).contains(file));
}

TEST_F(CalcFlows, threeNewPositionsFilledInGiveFourLineItemsThatAddUp)
{
    app::TForm1 &window = openTemplate("Rechnung.xlsx");
    // Each click adds a six-row block, so the next row goes 8 → 14 → 20 → 26 with four blocks in
    // all, and the sheet ends protected.
    for (int click = 0; click < 3; ++click)
        window.btnNewPositions->click();
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(window.Session().FNextPasteRow, 26);
    EXPECT_EQ(window.Session().FPositions, 4);
    ASSERT_TRUE(window.Session().FPositionsSheet->protectContents());

    // Typed into the protected sheet, as the user fills each block.
    const struct {
        // Two names hold & and <, which the written XML must escape for the schema check below to
        // pass.
        const char *quantity, *number, *name, *price, *note;
    } items[] = {
        {"2", "SP-10", "Spannpratze", "12.5", "verzinkt"},
        {"1", "NB-2", "Nutenstein & Bolzen", "99.9", "M12"},
        {"3", "WS-7", "Winkel <90>", "4.2", "Stahl"},
        {"10", "U-1", "Unterlegscheibe", "0.35", ""},
    };
    for (int n = 1; n <= 4; ++n) {
        // Block n has its item row at 6n − 1, giving rows 5, 11, 17 and 23, with the note in the
        // row below.
        const int row = 6 * n - 1;
        auto type = [&](const char *column, int r, const char *text) {
            window.Session()
                .FPositionsSheet->range(QLatin1String(column) + QString::number(r))
                ->setValue(QString::fromUtf8(text));
        };
        type("B", row, items[n - 1].quantity);
        type("D", row, items[n - 1].number);
        type("E", row, items[n - 1].name);
        type("J", row, items[n - 1].price);
        type("E", row + 1, items[n - 1].note);
    }
    window.Session()
        .FWorksheet->range(QStringLiteral("E24"))
        ->setValue(QStringLiteral("04011000-1234512345-06"));
    window.ButtonXRechnung->click();

    const QString file = installDir + QStringLiteral("/einvoices/factur-x_Rg-") +
                         cellText(QStringLiteral("E21")) + QStringLiteral(".xml");
    const QString document = QString::fromUtf8(contentOf(file));
    ASSERT_FALSE(document.isEmpty()) << dialogs.shown.value(0).text.toStdString();
    // An empty text means the document passed the schema.
    EXPECT_EQ(einvoicetest::schemaErrors(document), QString());

    // The match is non-greedy and dot-all, so each line item is captured on its own across line
    // breaks.
    static const QRegularExpression item(
        QStringLiteral("<ram:IncludedSupplyChainTradeLineItem>(.*?)"
                       "</ram:IncludedSupplyChainTradeLineItem>"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression lineId(QStringLiteral("<ram:LineID>(.*)</ram:LineID>"));
    static const QRegularExpression lineTotal(
        QStringLiteral("<ram:LineTotalAmount>(.*)</ram:LineTotalAmount>"));
    QStringList lineIds;
    qint64 lineCents = 0;
    for (auto match = item.globalMatch(document); match.hasNext();) {
        const QString lineItem = match.next().captured(1);
        lineIds << lineId.match(lineItem).captured(1);
        // Amounts are summed in rounded cents, so values like 0.35 add up exactly.
        lineCents += qRound64(lineTotal.match(lineItem).captured(1).toDouble() * 100);
    }
    EXPECT_EQ(lineIds, QStringList({"1", "2", "3", "4"}));
    // 2 × 12.50 = 25.00, 1 × 99.90, 3 × 4.20 = 12.60 and 10 × 0.35 = 3.50 make 141.00 in all.
    EXPECT_EQ(lineCents, 2500 + 9990 + 1260 + 350);
    // The header summation's LineTotalAmount must equal the sum of the lines.
    static const QRegularExpression documentTotal(
        QStringLiteral("<ram:SpecifiedTradeSettlementHeaderMonetarySummation>\\s*"
                       "<ram:LineTotalAmount>(.*)</ram:LineTotalAmount>"));
    const QRegularExpressionMatch total = documentTotal.match(document);
    ASSERT_TRUE(total.hasMatch());
    EXPECT_EQ(qRound64(total.captured(1).toDouble() * 100), lineCents);
}

TEST_F(CalcFlows, aNewPositionThatCalcRefusesOrThatFindsCalcGoneSaysWhy)
{
    app::TForm1 &window = openTemplate("Rechnung.xlsx");
    auto lastMessage = [&] { return dialogs.shown.value(dialogs.shown.size() - 1); };

    // Protected by the user with a password of their own.
    window.Session().FPositionsSheet->protect(QStringLiteral("geheim"));
    // With a password the window does not know, the copy fails with the office's own message shown
    // as an error, and the counters stay at 8 and 1.
    window.btnNewPositions->click();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(lastMessage().kind, platform::MessageKind::Error);
    EXPECT_EQ(lastMessage().text,
              QStringLiteral("Error copying: The password for sheet 'MoreInvoicePositions' is "
                             "not correct."));
    EXPECT_EQ(window.Session().FNextPasteRow, 8);
    EXPECT_EQ(window.Session().FPositions, 1);
    window.Session().FPositionsSheet->unprotect(QStringLiteral("geheim"));

    // Unprotected again, the copy works: the next row moves to 14 and no message is added.
    window.btnNewPositions->click();
    EXPECT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(window.Session().FNextPasteRow, 14);

    // Calc ends between two clicks.
    const pid_t office = officeUsing(dir.filePath(QStringLiteral("profiles")));
    ASSERT_GT(office, 0);
    ASSERT_EQ(::kill(office, SIGKILL), 0);
    window.btnNewPositions->click();
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(lastMessage().kind, platform::MessageKind::Error);
    EXPECT_TRUE(lastMessage().text.startsWith(
        QStringLiteral("Error copying: LibreOffice has stopped unexpectedly")))
        << lastMessage().text.toStdString();
    // A failed copy leaves both counters where the last good copy put them.
    EXPECT_EQ(window.Session().FNextPasteRow, 14);
    EXPECT_EQ(window.Session().FPositions, 2);
}

TEST_F(CalcFlows, newPositionsInAVisibleCalcLeaveTheDesktopClipboardEmpty)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    // A visible office is used because only then does its copy go through the desktop clipboard.
    app::TForm1 &window = openTemplate("Rechnung.xlsx", true);
    window.btnNewPositions->click();
    window.btnNewPositions->click();

    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(window.Session().FPositions, 3);
    // Calc's own copy of the sum row's format takes the clipboard; on a busy
    // machine Calc may claim it only after the emptying of the same click
    // has looked, so the test asks for one click that found it taken.
    ASSERT_EQ(clipboard.ownersBefore.size(), 2);
    EXPECT_TRUE(clipboard.ownersBefore[0] != 0 || clipboard.ownersBefore[1] != 0);
    // After each emptying no program holds the X clipboard.
    EXPECT_EQ(clipboard.ownersAfter, QList<unsigned long>({0, 0}));
}

TEST_F(CalcFlows, bothSheetsOfTheExamplePrintAsOnePdfAndTheFormerPrinterComesBack)
{
    app::TForm1 &window = openTemplate("Beispielrechnung.xlsx");
    ASSERT_TRUE(window.Session().FExcelApp && window.Session().FWorkbook);
    // The scheduler's default queue is the active printer before printing and must be again
    // afterwards.
    EXPECT_EQ(window.Session().FExcelApp->activePrinter(), OfficePrinter);

    EXPECT_TRUE(output::PrintToPdfPrinter(window.Session().FExcelApp.get(),
                                          window.Session().FWorkbook.get(), dialogs));

    EXPECT_EQ(window.Session().FExcelApp->activePrinter(), OfficePrinter);
    const QStringList pdfs = scheduler->waitForPdfs(1);
    ASSERT_EQ(pdfs.size(), 1) << scheduler->log().toStdString();
    // One PDF for the whole workbook, named after it, with two pages for its two sheets.
    EXPECT_TRUE(QFileInfo(pdfs[0]).fileName().startsWith(QStringLiteral("Beispielrechnung")))
        << pdfs[0].toStdString();
    EXPECT_EQ(testsupport::pdfPageCount(pdfs[0]), 2);
    const QString text = testsupport::pdfText(pdfs[0]);
    EXPECT_TRUE(text.contains(ExampleNumber)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Positionsaufstellung")));
    for (const QString &position : ExamplePositions)
        EXPECT_TRUE(text.contains(position)) << position.toStdString();
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(CalcFlows, aPdfPrinterThatIsNotThereOrIsAnotherPrintsNothing)
{
    app::TForm1 &window = openTemplate("Beispielrechnung.xlsx");
    ASSERT_TRUE(window.Session().FExcelApp && window.Session().FWorkbook);
    const QString pdfQueue = testsupport::CupsScheduler::PdfQueue;
    // Returns true only when printing throws an excel::Error that names the expected PDF printer;
    // returning normally gives false.
    auto printFails = [&] {
        try {
            output::PrintToPdfPrinter(window.Session().FExcelApp.get(),
                                      window.Session().FWorkbook.get(), dialogs);
        } catch (const excel::Error &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("Pravex Printer auf PRVX")))
                << e.message().toStdString();
            return true;
        }
        return false;
    };

    // The queue has another description.
    ASSERT_TRUE(scheduler->addPdfQueue(pdfQueue, QStringLiteral("Anderer Drucker")).isEmpty());
    EXPECT_TRUE(printFails());
    // After each failed attempt the former printer is back.
    EXPECT_EQ(window.Session().FExcelApp->activePrinter(), OfficePrinter);
    // No queue of that name (the office still lists the one it saw at its start).
    ASSERT_TRUE(scheduler->removeQueue(pdfQueue).isEmpty());
    EXPECT_TRUE(printFails());
    EXPECT_EQ(window.Session().FExcelApp->activePrinter(), OfficePrinter);

    // The queue is restored for later cases, and nothing may have been printed meanwhile.
    ASSERT_TRUE(scheduler->addPdfQueue(pdfQueue, testsupport::CupsScheduler::PdfQueueDescription)
                    .isEmpty());
    EXPECT_TRUE(scheduler->waitUntilIdle());
    EXPECT_TRUE(scheduler->pdfFiles().isEmpty());
}

TEST_F(CalcFlows, everyOfTwelvePositionBlocksPrints)
{
    app::TForm1 &window = openTemplate("Beispielrechnung.xlsx");
    ASSERT_TRUE(window.Session().FPositionsSheet);
    excel::Worksheet &sheet = *window.Session().FPositionsSheet;
    // Blocks 4 to 12 as the positions button lays them out, block n in rows
    // 6n-4 to 6n+1, the sum row below the last one.
    QStringList names = ExamplePositions;
    for (int n = 4; n <= 12; ++n) {
        // Block n = 4 starts at row 20, where the example's label was. Block n = 12 ends at 6 × 12
        // + 1 = 73, so the sum label goes to J74.
        const int top = 6 * n - 4;
        // Copies the first block, rows 2 to 7, with everything, then gives the copy its own number
        // and name.
        sheet.range(QStringLiteral("A2:L7"))->copy();
        sheet.cells(top, 1)->pasteSpecial(excel::xlPasteAll);
        sheet.cells(top + 3, 1)->setValue(QString::number(n));
        names.append(QStringLiteral("Zusatzposition %1").arg(n));
        sheet.cells(top + 3, 5)->setValue(names.last());
    }
    // Ends the copy mode that the pastes left on.
    window.Session().FExcelApp->setCutCopyMode(false);
    sheet.cells(74, 10)->setValue(QStringLiteral("Summe: "));
    // The count is set by hand, because the blocks were added directly rather than through the
    // button.
    window.Session().FPositions = 12;

    ASSERT_TRUE(output::PrintToPdfPrinter(window.Session().FExcelApp.get(),
                                          window.Session().FWorkbook.get(), dialogs));

    const QString text = printedText();
    for (const QString &name : names)
        EXPECT_TRUE(text.contains(name)) << name.toStdString();
}

TEST_F(CalcFlows, printZugferdWritesTheExampleAndPrintsIt)
{
    registerAttachTool();
    app::TForm1 &window = openTemplate("Beispielrechnung.xlsx");
    window.ButtonZUGFeRD->click();

    // ZUGFeRD files are named by the invoice number alone.
    const QString file = installDir + QStringLiteral("/einvoices/") + ExampleNumber + ".xml";
    EXPECT_EQ(contentOf(file), contentOf(QStringLiteral(EXPECTED_DIR "/zugferd_de_DE.xml")));
    const QString text = printedText();
    EXPECT_TRUE(text.contains(ExampleNumber));
    QStringList texts;
    for (const auto &message : dialogs.shown)
        texts.append(message.text);
    EXPECT_EQ(texts, QStringList({QStringLiteral("ZUGFeRD printing completed (file: ") + file +
                                  QLatin1Char(')')}));
    EXPECT_EQ(window.Session().FExcelApp->activePrinter(), OfficePrinter);
    // With the attach tool installed, nothing is downloaded and no program is started.
    EXPECT_TRUE(desktop.openedUrls.isEmpty());
    EXPECT_TRUE(desktop.started.isEmpty());

    // Asked again, the answer No writes and prints nothing.
    scheduler->clearOutput();
    QFile::resize(file, 10);
    dialogs.shown.clear();
    dialogs.answers = {platform::MessageAnswer::No};
    window.ButtonZUGFeRD->click();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].text.startsWith(
        QStringLiteral("There is already an e-invoice under this invoice number!")));
    // The No answer leaves the file untouched.
    EXPECT_EQ(QFileInfo(file).size(), 10);

    // An empty invoice number gives ".xml".
    dialogs.shown.clear();
    window.Session().FWorksheet->range(QStringLiteral("E21"))->setValue(QString());
    window.ButtonZUGFeRD->click();
    const QString unnamed = installDir + QStringLiteral("/einvoices/.xml");
    EXPECT_TRUE(contentOf(unnamed).startsWith("<?xml"));
    EXPECT_EQ(dialogs.shown.value(0).text,
              QStringLiteral("ZUGFeRD printing completed (file: ") + unnamed + QLatin1Char(')'));
    // clearOutput before the No click dropped the first print, and the No click printed nothing,
    // so only this click's print remains.
    EXPECT_EQ(scheduler->waitForPdfs(1).size(), 1) << "only the print after the answer Yes";
}

TEST_F(CalcFlows, printZugferdEndsAsAHybridInvoiceBesideItsXml)
{
    registerAttachTool();
    // The attach tool's watch mode, as run.sh starts it, on the printer's
    // folder; its lock and log in a data folder of the case.
    QProcess watching;
    // XDG_DATA_HOME points into the case's folder, where the tool's lock and log land and where
    // the failure text below reads attach.log.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    watching.setProcessEnvironment(environment);
    watching.start(QStringLiteral(ATTACH_PROGRAM),
                   {QStringLiteral("--watch"), QStringLiteral("--pdf-folder"),
                    scheduler->outputFolder(), QStringLiteral("--einvoices"),
                    installDir + QStringLiteral("/einvoices")});
    // The print starts only after the tool has written its first output, within 10 s.
    ASSERT_TRUE(watching.waitForReadyRead(10000)) << watching.readAllStandardError().toStdString();

    app::TForm1 &window = openTemplate("Beispielrechnung.xlsx");
    window.ButtonZUGFeRD->click();
    QElapsedTimer sincePrint;
    sincePrint.start();
    const QString xml = installDir + QStringLiteral("/einvoices/") + ExampleNumber + ".xml";
    const QString hybrid = installDir + QStringLiteral("/einvoices/") + ExampleNumber + ".pdf";
    // Polls for the hybrid for up to 60 s; the time taken is checked against 20 s below.
    while (!QFileInfo::exists(hybrid) && sincePrint.elapsed() < 60000)
        QTest::qWait(200);
    const qint64 waited = sincePrint.elapsed();
    // The window looks for the hybrid now and then and names it once it is there.
    const QString ready = QStringLiteral("ZUGFeRD printed, hybrid invoice ready: ") + hybrid;
    // Gives the window up to 5 s more to notice the hybrid and name it.
    while (window.lblLog->text() != ready && sincePrint.elapsed() < waited + 5000)
        QTest::qWait(100);
    // The watcher is stopped before the assertions, so a failing assertion cannot leave it
    // running.
    watching.kill();
    watching.waitForFinished();

    ASSERT_TRUE(QFileInfo::exists(hybrid))
        << contentOf(dir.filePath(QStringLiteral("data/PravexWorks/Quillmark/attach.log")))
               .toStdString()
        << scheduler->log().toStdString();
    EXPECT_LT(waited, 20000) << "the hybrid comes within seconds of the print";
    EXPECT_EQ(dialogs.shown.value(0).text,
              QStringLiteral("ZUGFeRD printing completed (file: ") + xml + QLatin1Char(')'));
    EXPECT_EQ(window.lblLog->text(), ready);

    // The attach tool's check compares the embedded XML with the one beside it.
    QProcess check;
    // Check mode must exit with 0 and print one verdict line naming the invoice number.
    check.start(QStringLiteral(ATTACH_PROGRAM),
                {QStringLiteral("--check"), hybrid, QStringLiteral("--xml"), xml});
    ASSERT_TRUE(check.waitForFinished(60000));
    EXPECT_EQ(check.exitCode(), 0);
    EXPECT_EQ(check.readAllStandardOutput(), hybrid.toUtf8() +
                                                 ": a sound hybrid invoice (invoice number " +
                                                 ExampleNumber.toUtf8() + ")\n");
    QProcess attachment;
    // qpdf extracts the embedded factur-x.xml, which must match the XML file beside the hybrid
    // byte for byte.
    attachment.start(QStringLiteral("qpdf"),
                     {QStringLiteral("--show-attachment=factur-x.xml"), hybrid});
    ASSERT_TRUE(attachment.waitForFinished(60000));
    EXPECT_EQ(attachment.readAllStandardOutput(), contentOf(xml));
    EXPECT_EQ(contentOf(xml), contentOf(QStringLiteral(EXPECTED_DIR "/zugferd_de_DE.xml")));

    // The printout needed no conversion: the hybrid looks as printed, "€" and all.
    const QStringList printed = scheduler->pdfFiles();
    ASSERT_EQ(printed.size(), 1);
    // The log line and the euro sign show that the printed pages were kept as they were.
    EXPECT_TRUE(contentOf(dir.filePath(QStringLiteral("data/PravexWorks/Quillmark/attach.log")))
                    .contains("its pages kept as printed"));
    EXPECT_TRUE(attachtest::appearanceOf(printed.first()).text.contains("\u20AC"));
    attachtest::expectAppearsAsPrinted(hybrid, printed.first());
}

TEST_F(CalcFlows, printZugferdWithoutTheAttachToolOnlyPointsToItsDownload)
{
    app::TForm1 &window = openTemplate("Beispielrechnung.xlsx");
    window.ButtonZUGFeRD->click();
    // One message about the missing tool, its download page opened, no e-invoice written and
    // nothing printed.
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].text.startsWith(
        QStringLiteral("The necessary software \"Pravex STITCHWELL\" isn't installed")));
    EXPECT_EQ(desktop.openedUrls, QStringList({platform::settings::AttachToolDownloadPage}));
    EXPECT_TRUE(QDir(installDir + QStringLiteral("/einvoices")).isEmpty());
    EXPECT_TRUE(scheduler->waitUntilIdle());
    EXPECT_TRUE(scheduler->pdfFiles().isEmpty());
}

TEST_F(CalcFlows, closingTheCalcWindowReleasesTheWorkbook)
{
    // Closing Calc's window needs a visible office on an X display; without DISPLAY the case is
    // skipped.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    app::TForm1 &window = openTemplate("Beispielrechnung.xlsx", true);
    ASSERT_TRUE(form->Session().WorkbookOpened);
    window.show();

    // Calc's window shows: the tool comes to the front once and stops looking.
    for (int i = 0; i < 200 && window.TimerExcelCheck->isActive(); ++i)
        QTest::qWait(50);
    // Up to 200 × 50 ms = 10 s for the check timer to stop once Calc's window has shown.
    EXPECT_FALSE(window.TimerExcelCheck->isActive());

    // The same workbook a second time is in use by the first Calc: an error
    // at once instead of Calc's question, and the references stay bound.
    const auto boundWorkbook = window.Session().FWorkbook;
    // The workbook is already open in this office, so the second open reports an error at once and
    // leaves the bound workbook pointer unchanged.
    window.ButtonOpenExcel->click();
    EXPECT_EQ(window.lblLog->text(), QStringLiteral("Error while opening Excel."));
    EXPECT_EQ(window.Session().FWorkbook, boundWorkbook);
    EXPECT_TRUE(form->Session().WorkbookOpened);

    // While it shows, closing the tool asks first.
    dialogs.answers = {platform::MessageAnswer::No};
    // The answer No keeps the tool open: close returns false after exactly one question.
    EXPECT_FALSE(window.close());
    ASSERT_EQ(dialogs.shown.size(), 1);

    // The user closes Calc's window; within one tick everything is let go.
    ASSERT_GT(testsupport::closeWindowsTitled(QStringLiteral("- LibreOffice Calc")), 0);
    // Up to 100 × 50 ms = 5 s for the liveness tick to notice; then all four references must be
    // empty.
    for (int i = 0; i < 100 && form->Session().WorkbookOpened; ++i)
        QTest::qWait(50);
    EXPECT_FALSE(form->Session().WorkbookOpened);
    EXPECT_FALSE(window.Session().FExcelApp || window.Session().FWorkbook ||
                 window.Session().FWorksheet || window.Session().FPositionsSheet);
    EXPECT_EQ(window.lblLog->text(),
              QStringLiteral("Excel was closed. Connections were cleaned up."));

    // Now closing asks nothing.
    dialogs.shown.clear();
    // With no workbook open, the window closes without a question.
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(CalcFlows, aStoppedCalcNeitherFreezesTheWindowNorCostsTheUsersWork)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    // Set before start, which reads it into the options.
    callTimeoutMs = 8000; // long enough for opening the template on a busy machine
    app::TForm1 &window = openTemplate("Beispielrechnung.xlsx", true);
    ASSERT_TRUE(window.Session().WorkbookOpened);
    window.show();
    for (int i = 0; i < 200 && window.TimerExcelCheck->isActive(); ++i)
        QTest::qWait(50);
    // The user's edit, not saved.
    window.Session().FWorksheet->range(QStringLiteral("P60"))->setValue(QStringLiteral("by hand"));
    // The first office's process is stopped with SIGSTOP below and resumed with SIGCONT after the
    // loop; the edit in P60 above is never saved.
    const pid_t pid = officePid();
    ASSERT_GT(pid, 0);
    const QString closed = QStringLiteral("Excel was closed.");
    const QString noAnswer =
        QStringLiteral("Error in XRechnung_Erzeugen: LibreOffice does not answer");

    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    QElapsedTimer stopped;
    stopped.start();
    qint64 longestWait = 0;
    int printClicks = 0;
    // Runs at least 10 s and until two print clicks are done. Each step waits briefly, clicks the
    // link label and moves the window. The longest step must stay under 1 s, so the window keeps
    // answering while Calc does not.
    while (stopped.elapsed() < 10000 || printClicks < 2) {
        // The liveness ticks run meanwhile; the link label and moving the
        // window are answered at once.
        QElapsedTimer step;
        step.start();
        QTest::qWait(50);
        const qsizetype pages = desktop.openedUrls.size();
        QTest::mouseClick(window.Label1, Qt::LeftButton);
        EXPECT_EQ(desktop.openedUrls.size(), pages + 1);
        const QPoint moved = window.pos() + QPoint(1, 1);
        window.move(moved);
        EXPECT_EQ(window.pos(), moved);
        longestWait = qMax(longestWait, step.elapsed());
        // The liveness ticks must not take the stopped office for a closed one.
        EXPECT_TRUE(window.Session().WorkbookOpened);
        EXPECT_FALSE(window.lblLog->text().startsWith(closed)) << "after " << stopped.elapsed();

        // A click on the button waits at most the call timeout, and says why
        // it stopped; once that is known, a click says so at once.
        if (stopped.elapsed() > 3000 * (printClicks + 1) && printClicks < 2) {
            // The clicks come after 3 s and 6 s. The first may wait the call timeout plus 3 s,
            // while the second must answer within 1.5 s.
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
    EXPECT_LT(longestWait, 1000);
    // 'T' is the stopped state the case left the process in; the window neither killed nor resumed
    // it.
    EXPECT_EQ(testsupport::processState(pid), 'T') << "left running, stopped as it was";

    // Calc goes on: it still holds the edit, and printing works.
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    QString edit;
    // Calls may still fail just after SIGCONT; each failure waits 100 ms, for up to 100 tries.
    for (int i = 0; i < 100 && edit.isEmpty(); ++i) {
        try {
            edit = cellText(QStringLiteral("P60"));
        } catch (const std::exception &) {
            QTest::qWait(100);
        }
    }
    // The unsaved edit survived, so the office kept running across the stop.
    EXPECT_EQ(edit, QStringLiteral("by hand"));
    dialogs.shown.clear();
    window.ButtonXRechnung->click();
    const QString file =
        installDir + QStringLiteral("/einvoices/factur-x_Rg-") + ExampleNumber + ".xml";
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("XRechnung successfully created: ") + file);
    EXPECT_EQ(contentOf(file), contentOf(QStringLiteral(EXPECTED_DIR "/xrechnung_de_DE.xml")));
    QTest::qWait(2500); // a tick with Calc answering again
    EXPECT_TRUE(window.Session().WorkbookOpened);
    EXPECT_FALSE(window.lblLog->text().startsWith(closed));
    // The office's process must still report a state after the tick.
    EXPECT_NE(testsupport::processState(pid), 0);
}

} // namespace
