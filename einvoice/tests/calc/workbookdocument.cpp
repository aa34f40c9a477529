/*
 * Opens workbooks in a headless LibreOffice and builds their documents as the output flows do.
 * HeadlessOffice sets up the automation with a profile folder of its own and creates one
 * application. workbookDocument first finds the blocks by the sum row scan, then calls the ZUGFeRD
 * or XRechnung builder.
 */
#include "workbookdocument.h"

#include <einvoice/ciidocument.h>
#include <excel/calc/calcautomation.h>
#include <positions/positions.h>

#include <gtest/gtest.h>

namespace einvoicetest
{

HeadlessOffice::HeadlessOffice()
{
    excel::calc::CalcOptions options;
    // The profile lives in the temporary folder, which m_profiles keeps for as long as the object
    // lives.
    options.profileRoot = m_profiles.path();
    options.headless = true;
    m_automation = excel::calc::createCalcAutomation(options);
    m_app = m_automation->createApplication();
}

std::shared_ptr<excel::Workbook> HeadlessOffice::open(const QString &path)
{
    return m_app->workbooksOpen(path);
}

QString workbookDocument(excel::Workbook &workbook, bool xrechnung, const QLocale &locale)
{
    const auto invoice = workbook.worksheets(QStringLiteral("Invoice"));
    const auto positionsSheet = workbook.worksheets(positions::SheetName);
    // Start values handed to scanSumRow; blocks, as it stands afterwards, tells the builder how
    // many position blocks to read.
    qint32 nextPasteRow = 8;
    qint32 blocks = 1;
    positions::scanSumRow(workbook, locale, nextPasteRow, blocks);
    const einvoice::InvoiceWorkbook source{&workbook, invoice.get(), positionsSheet.get(), blocks};
    // Each reported failure becomes a non-fatal test failure, so the document is still returned
    // and compared.
    const auto fail = [](const QString &text) { ADD_FAILURE() << text.toStdString(); };
    return xrechnung ? einvoice::BuildXRechnungXml(source, locale, fail)
                     : einvoice::BuildZugferdXml(source, locale, fail);
}

} // namespace einvoicetest
