/*
 * Checks the open-template button from the window's side. The button reads the install path from
 * LocalMachine under InstallKey, offers the file dialog in its Templates folder, opens the chosen
 * file and reports the result in lblLog or a dialog, and arms TimerExcelCheck. SetUp creates an
 * install folder with a Templates subfolder in the fixture's directory. registerPath puts the path
 * into the fake registry and addTemplate puts a matching invoice template into the fake
 * automation.
 */
#include "formfixture.h"

#include <tests/support/invoicetemplate.h>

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

    // Opens the key with creation allowed and stores the path as a string value, the type the
    // button accepts.
    void registerPath(const QString &path)
    {
        platform::Registry registry(files);
        ASSERT_TRUE(registry.openKey(platform::RootKey::LocalMachine, platform::InstallKey, true));
        registry.writeString(platform::InstallPathValue, path);
    }

    std::shared_ptr<testsupport::FakeWorkbook> addTemplate(const QString &path)
    {
        return testsupport::addInvoiceTemplate(automation, path);
    }

    void click(app::TForm1 &window) { window.ButtonOpenExcel->click(); }

    QString installDir;
    QString templatePath;
};

// What the session does on opening (binding, stamping, scanning) is held by
// its own tests; the window shows the outcome and arms its check.
TEST_F(OpeningATemplate, opensTheChosenTemplateAndSaysSo)
{
    registerPath(installDir);
    auto workbook = addTemplate(templatePath);
    dialogs.chosenTemplate = templatePath;
    app::TForm1 &window = start();

    click(window);

    EXPECT_EQ(dialogs.dialogFolders, QStringList({installDir + QStringLiteral("/Templates")}));
    EXPECT_EQ(window.Session().FWorkbook, workbook);
    EXPECT_TRUE(window.Session().isOpen());
    EXPECT_TRUE(window.Session().WorkbookOpened);
    EXPECT_EQ(window.lblLog->text(), QStringLiteral("Excel successfully opened."));
    EXPECT_TRUE(window.TimerExcelCheck->isActive());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// Nothing is registered, so the button stops with an error before any dialog and leaves the check
// timer off.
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

// An integer where the path string is expected gives an error naming the path; only the word Path
// is checked.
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

// A registered folder without Templates gives only the generic status, no dialog and no timer.
TEST_F(OpeningATemplate, aMissingTemplateFolderIsAStatusOnly)
{
    registerPath(dir.filePath(QStringLiteral("nowhere")));
    app::TForm1 &window = start();
    click(window);
    EXPECT_EQ(window.lblLog->text(), QStringLiteral("Error while opening Excel."));
    EXPECT_TRUE(dialogs.dialogFolders.isEmpty());
    EXPECT_FALSE(window.TimerExcelCheck->isActive());
}

// A trailing slash is kept as it stands, so the folder becomes a double-slashed Templates path.
TEST_F(OpeningATemplate, theInstallPathIsUsedAsItStands)
{
    registerPath(installDir + QLatin1Char('/'));
    app::TForm1 &window = start();
    click(window);
    EXPECT_EQ(dialogs.dialogFolders, QStringList({installDir + QStringLiteral("//Templates")}));
}

// No chosenTemplate is set, so the dialog returns nothing: no application is created and no status
// is shown, yet the timer is armed.
TEST_F(OpeningATemplate, aCancelledDialogStillArmsTheCheckTimer)
{
    registerPath(installDir);
    app::TForm1 &window = start();
    click(window);
    EXPECT_EQ(automation.createApplicationCount(), 0);
    EXPECT_TRUE(window.lblLog->text().isEmpty());
    EXPECT_TRUE(window.TimerExcelCheck->isActive());
}

// The workbook opens but lacks the Invoice sheet, so the session stays closed while the timer is
// still armed.
TEST_F(OpeningATemplate, aWorkbookWithoutTheInvoiceSheetIsAnErrorStatusAndStillChecked)
{
    registerPath(installDir);
    automation.addWorkbook(templatePath)->addSheet(QStringLiteral("Tabelle1"));
    dialogs.chosenTemplate = templatePath;
    app::TForm1 &window = start();

    click(window);

    EXPECT_EQ(window.lblLog->text(), QStringLiteral("Error while opening Excel."));
    EXPECT_FALSE(window.Session().isOpen());
    EXPECT_FALSE(window.Session().WorkbookOpened);
    EXPECT_TRUE(window.TimerExcelCheck->isActive());
}

// Calling OpenInvoiceWorkbook directly shows the failure's reason; through the button the status
// ends as the generic text without it.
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

// An error value in J3 of the positions sheet makes the line scan fail; its message is shown once,
// but the open still counts.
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
    EXPECT_TRUE(window.Session().WorkbookOpened);
    EXPECT_EQ(window.lblLog->text(), QStringLiteral("Excel successfully opened."));
}

} // namespace
