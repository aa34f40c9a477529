#pragma once

#include <app/tform1.h>

#include <tests/support/countingclipboard.h>
#include <tests/support/toolfixture.h>

#include <memory>

// A main window over in-memory doubles and registry files in a temporary
// folder. Each test may make several windows in turn, as starts of the tool.
class FormFixture : public testsupport::ToolFixture
{
protected:
    void TearDown() override
    {
        form.reset();
        ToolFixture::TearDown();
    }

    app::TForm1 &start()
    {
        form = std::make_unique<app::TForm1>(
            app::FormServices{automation, files, dialogs, desktop, clock, random, clipboard});
        return *form;
    }

    // A started window bound to a workbook file of the fake, as opening it
    // leaves the window: application, workbook and both sheets.
    app::TForm1 &startWith(const QString &workbookPath)
    {
        app::TForm1 &window = start();
        window.Session().FExcelApp = automation.addApplication();
        window.Session().FWorkbook = window.Session().FExcelApp->workbooksOpen(workbookPath);
        window.Session().FWorksheet =
            window.Session().FWorkbook->worksheets(QStringLiteral("Invoice"));
        window.Session().FPositionsSheet =
            window.Session().FWorkbook->worksheets(QStringLiteral("MoreInvoicePositions"));
        return window;
    }

    testsupport::CountingClipboard clipboard;
    std::unique_ptr<app::TForm1> form;
};
