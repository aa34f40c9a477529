#pragma once

#include "formfixture.h"

#include <platform/installation.h>
#include <tests/support/smallinvoice.h>

#include <QDir>

// A main window bound to a small invoice of the in-memory spreadsheet (one
// position block), with an install folder and its e-invoice folder
// registered, for the output flows.
class InvoiceFormFixture : public FormFixture
{
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        installDir = dir.filePath(QStringLiteral("install"));
        QDir().mkpath(installDir + QStringLiteral("/einvoices"));
        setString(platform::InstallKey, platform::InstallPathValue, installDir);
    }

    // A text value in the machine-wide registry.
    void setString(const QString &key, const QString &name, const QString &text)
    {
        platform::Registry registry(files);
        ASSERT_TRUE(registry.openKey(platform::RootKey::LocalMachine, key, true));
        registry.writeString(name, text);
    }

    app::TForm1 &startWithInvoice(const QString &invoiceNumber, const QString &leitwegId)
    {
        workbook = testsupport::addSmallInvoice(automation, QStringLiteral("/Rechnung.xlsx"),
                                                invoiceNumber, leitwegId);
        invoice = workbook->sheet(QStringLiteral("Invoice"));
        app::TForm1 &window = startWith(QStringLiteral("/Rechnung.xlsx"));
        app = std::dynamic_pointer_cast<testsupport::FakeApplication>(window.Session().FExcelApp);
        return window;
    }

    QStringList shownTexts() const
    {
        QStringList texts;
        for (const auto &message : dialogs.shown)
            texts.append(message.text);
        return texts;
    }

    QString installDir;
    std::shared_ptr<testsupport::FakeWorkbook> workbook;
    std::shared_ptr<testsupport::FakeWorksheet> invoice;
    std::shared_ptr<testsupport::FakeApplication> app;
};
