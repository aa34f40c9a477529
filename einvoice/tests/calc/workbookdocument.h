#pragma once

// The e-invoice documents of installed workbooks, read through a real
// LibreOffice, for the tests that need this tool's own documents.

#include <excel/automation.h>

#include <QLocale>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace einvoicetest
{

// A headless LibreOffice with a profile of its own in a temporary folder,
// ended with the object.
class HeadlessOffice
{
public:
    HeadlessOffice();
    std::shared_ptr<excel::Workbook> open(const QString &path);

private:
    QTemporaryDir m_profiles;
    std::unique_ptr<excel::Automation> m_automation;
    std::shared_ptr<excel::Application> m_app;
};

// The workbook's document as the output flows build it, with the position
// blocks the sum row scan finds. A failure the writer reports fails the
// test.
QString workbookDocument(excel::Workbook &workbook, bool xrechnung, const QLocale &locale);

} // namespace einvoicetest
