/*
 * Owns one office session for an invoice workbook. open starts a visible application, opens the
 * file and binds the invoice sheet. It then fills a blank invoice or customer number from the
 * clock and the random source, binds the positions sheet and scans it. An office error before the
 * scan ends the opening as a reported failure, while a scan error is only reported and the
 * workbook still counts as open. Both release paths share one ordered teardown and differ only in
 * what they do when a call throws.
 */
#include "invoicesession.h"

#include <einvoice/cellmap.h>
#include <excel/opening.h>

#include <QLocale>

namespace session
{

namespace
{

// 1000 to 9999, one draw.
QString fourDigitNumber(platform::RandomGenerator &random)
{
    // draw(9000) gives 0..8999, so a draw of 3711 becomes 4711, a draw of 0 becomes 1000 and 8999
    // becomes 9999.
    return QString::number(1000 + random.draw(9000));
}

} // namespace

InvoiceSession::InvoiceSession(excel::Automation &automation, platform::Clock &clock,
                               platform::RandomGenerator &random)
    : m_automation(automation), m_clock(clock), m_random(random)
{
}

InvoiceSession::Opening InvoiceSession::open(const QString &path)
{
    Opening opening;
    try {
        FExcelApp = m_automation.createApplication();
        FExcelApp->setVisible(true);
        FWorkbook = FExcelApp->workbooksOpen(path);
        FWorksheet = FWorkbook->worksheets(einvoice::InvoiceSheetName);
        // Stamping comes before the positions sheet is bound, and the invoice number goes first,
        // so its draw is taken before the customer number's.
        stampIfBlank(einvoice::addressOf(einvoice::InvoiceCell::InvoiceNumber),
                     &InvoiceSession::NewInvoiceNumber);
        stampIfBlank(einvoice::addressOf(einvoice::InvoiceCell::CustomerNumber),
                     &InvoiceSession::NewCustomerNumber);
        FPositionsSheet = FWorkbook->worksheets(positions::SheetName);
        // The counters are reset before each scan, so a second opening does not start from the
        // previous workbook's sum row.
        FNextPasteRow = positions::FirstSumRow;
        FPositions = positions::FirstPositions;
        // A scan failure comes back as a value, not an exception, so it cannot skip setting opened
        // below.
        opening.scanError = InitPositionLines();
    } catch (const excel::Error &e) {
        opening.error = e.message();
        // Returning here keeps whatever references were set so far and leaves WorkbookOpened
        // untouched.
        return opening;
    }
    opening.opened = true;
    WorkbookOpened = true;
    return opening;
}

void InvoiceSession::stampIfBlank(const QString &address, QString (InvoiceSession::*newNumber)())
{
    // The blank test uses the default locale, which callers and tests set.
    if (excel::isBlankCell(*FWorksheet, address, QLocale()))
        FWorksheet->range(address)->setValue((this->*newNumber)());
}

QString InvoiceSession::NewInvoiceNumber()
{
    return m_clock.now().toString(QStringLiteral("yyyy-MM")) + QLatin1Char('-') +
           fourDigitNumber(m_random);
}

QString InvoiceSession::NewCustomerNumber()
{
    return fourDigitNumber(m_random);
}

std::optional<QString> InvoiceSession::InitPositionLines()
{
    if (!FWorkbook)
        return std::nullopt;
    try {
        positions::scanSumRow(*FWorkbook, QLocale(), FNextPasteRow, FPositions);
    } catch (const excel::Error &e) {
        return e.message();
    }
    return std::nullopt;
}

void InvoiceSession::releaseInOrder(std::shared_ptr<excel::Worksheet> &firstSheet,
                                    std::shared_ptr<excel::Worksheet> &secondSheet)
{
    // Sheets are let go before the workbook closes; a throwing close skips the quit and leaves
    // FWorkbook and FExcelApp set.
    firstSheet.reset();
    secondSheet.reset();
    if (FWorkbook) {
        FWorkbook->close(false);
        FWorkbook.reset();
    }
    if (FExcelApp) {
        FExcelApp->quit();
        FExcelApp.reset();
    }
}

void InvoiceSession::release()
{
    try {
        releaseInOrder(FWorksheet, FPositionsSheet);
    } catch (...) {
        // Whichever step threw, every reference is emptied here, so isOpen is false afterwards.
        FWorksheet.reset();
        FPositionsSheet.reset();
        FWorkbook.reset();
        FExcelApp.reset();
    }
}

void InvoiceSession::releaseOnDestroy()
{
    try {
        releaseInOrder(FPositionsSheet, FWorksheet);
    } catch (...) {
    }
    WorkbookOpened = false;
}

} // namespace session
