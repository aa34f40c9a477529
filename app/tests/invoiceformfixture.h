#pragma once

#include "formfixture.h"

#include <tests/support/smallinvoice.h>

// A main window bound to a small invoice of the in-memory spreadsheet (one
// position block), with an install folder and its e-invoice folder
// registered, for the output flows.
class InvoiceFormFixture : public FormFixture
{
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        installDir = install();
    }

    app::TForm1 &startWithInvoice(const QString &invoiceNumber, const QString &leitwegId)
    {
        workbook = testsupport::addSmallInvoice(automation, QStringLiteral("/Rechnung.xlsx"),
                                                invoiceNumber, leitwegId);
        app::TForm1 &window = startWith(QStringLiteral("/Rechnung.xlsx"));
        app = std::dynamic_pointer_cast<testsupport::FakeApplication>(window.Session().FExcelApp);
        return window;
    }

    QString installDir;
    std::shared_ptr<testsupport::FakeWorkbook> workbook;
    std::shared_ptr<testsupport::FakeApplication> app;
};
