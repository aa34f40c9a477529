#include "formfixture.h"

#include <platform/installation.h>

#include <QDir>

namespace
{

using excel::Variant;

class OpeningATemplate : public FormFixture
{
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        installDir = dir.filePath(QStringLiteral("install"));
        QDir().mkpath(installDir + QStringLiteral("/Templates"));
        templatePath = installDir + QStringLiteral("/Templates/Rechnung.xlsx");
    }

    void registerPath(const QString &path)
    {
        platform::Registry registry(files);
        ASSERT_TRUE(registry.openKey(platform::RootKey::LocalMachine, platform::InstallKey, true));
        registry.writeString(platform::InstallPathValue, path);
    }

    // A template as the installed one: both sheets, E24 and the sum row.
    std::shared_ptr<testsupport::FakeWorkbook> addTemplate(const QString &path)
    {
        auto workbook = automation.addWorkbook(path);
        auto invoice = workbook->addSheet(QStringLiteral("Invoice"));
        invoice->setCell(QStringLiteral("E24"), Variant::text(QStringLiteral("k.A.")));
        auto positions = workbook->addSheet(QStringLiteral("MoreInvoicePositions"));
        positions->setCell(QStringLiteral("A1"), Variant::text(QStringLiteral("Pos.")));
        positions->setCell(QStringLiteral("J8"), Variant::text(QStringLiteral("Summe:")));
        return workbook;
    }

    void click(app::TForm1 &window) { window.ButtonOpenExcel->click(); }

    QString installDir;
    QString templatePath;
};

TEST_F(OpeningATemplate, bindsTheWorkbookAndStampsNewNumbers)
{
    registerPath(installDir);
    auto workbook = addTemplate(templatePath);
    dialogs.chosenTemplate = templatePath;
    random.draws = {3711, 2807};
    app::TForm1 &window = start();

    click(window);

    EXPECT_EQ(dialogs.dialogFolders, QStringList({installDir + QStringLiteral("/Templates")}));
    auto invoice = workbook->sheet(QStringLiteral("Invoice"));
    EXPECT_EQ(invoice->cell(QStringLiteral("E21")).value,
              Variant::text(QStringLiteral("2026-02-4711")));
    EXPECT_EQ(invoice->cell(QStringLiteral("E23")).value, Variant::real(3807));
    EXPECT_EQ(random.ranges, QList<int>({9000, 9000}));
    ASSERT_EQ(automation.applications().size(), 1u);
    EXPECT_TRUE(automation.applications()[0]->isVisible());
    EXPECT_EQ(window.Session().FExcelApp, automation.applications()[0]);
    EXPECT_EQ(window.Session().FWorkbook, workbook);
    EXPECT_EQ(window.Session().FWorksheet, invoice);
    EXPECT_EQ(window.Session().FPositionsSheet,
              workbook->sheet(QStringLiteral("MoreInvoicePositions")));
    EXPECT_EQ(window.Session().FNextPasteRow, 8);
    EXPECT_EQ(window.Session().FPositions, 1);
    EXPECT_TRUE(form->Session().WorkbookOpened);
    EXPECT_EQ(window.lblLog->text(), QStringLiteral("Excel successfully opened."));
    EXPECT_TRUE(window.TimerExcelCheck->isActive());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(OpeningATemplate, stampsOnlyBlankCellsWithOneDrawEach)
{
    struct Case {
        const char *name;
        Variant e21;
        Variant e23;
        Variant expectedE21;
        int draws;
    };
    const Variant fresh21 = Variant::text(QStringLiteral("2026-02-1000"));
    const Case cases[] = {
        {"both empty", Variant(), Variant(), fresh21, 2},
        {"blanks only", Variant::text(QStringLiteral(" \t ")), Variant(), fresh21, 2},
        {"null", Variant::null(), Variant(), fresh21, 2},
        {"a number already", Variant::text(QStringLiteral("2024-11-1234")), Variant(),
         Variant::text(QStringLiteral("2024-11-1234")), 1},
        {"the number 0", Variant::real(0), Variant(), Variant::real(0), 1},
        {"both filled", Variant::text(QStringLiteral("R-1")), Variant::real(42),
         Variant::text(QStringLiteral("R-1")), 0},
    };
    registerPath(installDir);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = installDir + QStringLiteral("/Templates/") + QLatin1String(c.name) +
                             QStringLiteral(".xlsx");
        auto workbook = addTemplate(path);
        auto invoice = workbook->sheet(QStringLiteral("Invoice"));
        invoice->setCell(QStringLiteral("E21"), c.e21);
        invoice->setCell(QStringLiteral("E23"), c.e23);
        random.ranges.clear();

        app::TForm1 &window = start();
        EXPECT_TRUE(window.OpenInvoiceWorkbook(path));
        EXPECT_EQ(invoice->cell(QStringLiteral("E21")).value, c.expectedE21);
        EXPECT_EQ(random.ranges.size(), c.draws);
    }
}

TEST_F(OpeningATemplate, stopsWithoutAnInstallPath)
{
    app::TForm1 &window = start();
    click(window);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].kind, platform::MessageKind::Error);
    EXPECT_EQ(dialogs.shown[0].text,
              QStringLiteral("Quillmark path not found. Please reinstall the software!"));
    EXPECT_TRUE(dialogs.dialogFolders.isEmpty());
    EXPECT_FALSE(window.TimerExcelCheck->isActive());
}

TEST_F(OpeningATemplate, anInstallPathOfAnotherTypeIsReportedAndTheToolGoesOn)
{
    {
        platform::Registry registry(files);
        ASSERT_TRUE(registry.openKey(platform::RootKey::LocalMachine, platform::InstallKey, true));
        registry.writeInteger(platform::InstallPathValue, 1);
    }
    app::TForm1 &window = start();
    click(window);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].kind, platform::MessageKind::Error);
    EXPECT_TRUE(dialogs.shown[0].text.contains(QStringLiteral("Path")));
    EXPECT_FALSE(window.TimerExcelCheck->isActive());
}

TEST_F(OpeningATemplate, aMissingTemplateFolderIsAStatusOnly)
{
    registerPath(dir.filePath(QStringLiteral("nowhere")));
    app::TForm1 &window = start();
    click(window);
    EXPECT_EQ(window.lblLog->text(), QStringLiteral("Error while opening Excel."));
    EXPECT_TRUE(dialogs.dialogFolders.isEmpty());
    EXPECT_FALSE(window.TimerExcelCheck->isActive());
}

TEST_F(OpeningATemplate, theInstallPathIsUsedAsItStands)
{
    registerPath(installDir + QLatin1Char('/'));
    app::TForm1 &window = start();
    click(window);
    EXPECT_EQ(dialogs.dialogFolders, QStringList({installDir + QStringLiteral("//Templates")}));
}

TEST_F(OpeningATemplate, aCancelledDialogStillArmsTheCheckTimer)
{
    registerPath(installDir);
    app::TForm1 &window = start();
    click(window);
    EXPECT_EQ(automation.createApplicationCount(), 0);
    EXPECT_TRUE(window.lblLog->text().isEmpty());
    EXPECT_TRUE(window.TimerExcelCheck->isActive());
}

TEST_F(OpeningATemplate, aWorkbookWithoutTheInvoiceSheetStaysOpenButUnbound)
{
    registerPath(installDir);
    auto workbook = automation.addWorkbook(templatePath);
    workbook->addSheet(QStringLiteral("Tabelle1"));
    dialogs.chosenTemplate = templatePath;
    app::TForm1 &window = start();

    click(window);

    EXPECT_EQ(window.lblLog->text(), QStringLiteral("Error while opening Excel."));
    EXPECT_TRUE(window.Session().FExcelApp);
    EXPECT_EQ(window.Session().FWorkbook, workbook);
    EXPECT_FALSE(window.Session().FWorksheet);
    EXPECT_FALSE(window.Session().FPositionsSheet);
    EXPECT_FALSE(workbook->isClosed());
    EXPECT_FALSE(form->Session().WorkbookOpened);
    EXPECT_TRUE(window.TimerExcelCheck->isActive());
}

TEST_F(OpeningATemplate, aFailingStartShowsTheReasonOnlyBriefly)
{
    registerPath(installDir);
    dialogs.chosenTemplate = templatePath;
    automation.failOn(QStringLiteral("Automation.createApplication"),
                      QStringLiteral("LibreOffice is not installed"));
    app::TForm1 &window = start();

    EXPECT_FALSE(window.OpenInvoiceWorkbook(templatePath));
    EXPECT_EQ(window.lblLog->text(),
              QStringLiteral("Error while opening Excel: LibreOffice is not installed"));
    click(window);
    EXPECT_EQ(window.lblLog->text(), QStringLiteral("Error while opening Excel."));
}

TEST_F(OpeningATemplate, aFailedScanIsReportedAndTheOpenStillCounts)
{
    registerPath(installDir);
    auto workbook = addTemplate(templatePath);
    workbook->sheet(QStringLiteral("MoreInvoicePositions"))
        ->setCell(QStringLiteral("J3"), Variant::error(7));
    dialogs.chosenTemplate = templatePath;
    app::TForm1 &window = start();

    click(window);

    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].text.startsWith(QStringLiteral("Error initializing lines: ")));
    EXPECT_TRUE(form->Session().WorkbookOpened);
    EXPECT_EQ(window.lblLog->text(), QStringLiteral("Excel successfully opened."));
}

TEST_F(OpeningATemplate, aSecondOpenReplacesTheReferencesAndLeavesTheFirstWorkbookOpen)
{
    registerPath(installDir);
    auto first = addTemplate(templatePath);
    const QString secondPath = installDir + QStringLiteral("/Templates/Zweite.xlsx");
    auto second = addTemplate(secondPath);
    second->sheet(QStringLiteral("MoreInvoicePositions"))
        ->setCell(QStringLiteral("J20"), Variant::text(QStringLiteral("Summe:")));
    second->sheet(QStringLiteral("MoreInvoicePositions"))->setCell(QStringLiteral("J8"), Variant());
    app::TForm1 &window = start();

    dialogs.chosenTemplate = templatePath;
    click(window);
    dialogs.chosenTemplate = secondPath;
    click(window);

    EXPECT_EQ(automation.createApplicationCount(), 2);
    EXPECT_EQ(window.Session().FWorkbook, second);
    EXPECT_EQ(window.Session().FNextPasteRow, 20);
    EXPECT_EQ(window.Session().FPositions, 3);
    EXPECT_FALSE(first->isClosed());
    EXPECT_FALSE(automation.applications()[0]->hasQuit());
}

} // namespace
