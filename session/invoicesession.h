#pragma once

// The invoice workbook the tool works on, from the click that opens a
// template until the spreadsheet is seen closed or the tool ends: the
// window, both output flows, "New position" and the liveness tick all work
// on one session.

#include <excel/automation.h>
#include <platform/clock.h>
#include <positions/positions.h>

#include <QString>

#include <memory>
#include <optional>

namespace session
{

class InvoiceSession
{
public:
    InvoiceSession(excel::Automation &automation, platform::Clock &clock,
                   platform::RandomGenerator &random);
    InvoiceSession(const InvoiceSession &) = delete;
    InvoiceSession &operator=(const InvoiceSession &) = delete;

    // References to the spreadsheet application; empty means not open. An
    // output flow that waits for the user finds them emptied when the
    // liveness tick has let the spreadsheet go meanwhile.
    std::shared_ptr<excel::Application> FExcelApp;
    std::shared_ptr<excel::Workbook> FWorkbook;
    std::shared_ptr<excel::Worksheet> FWorksheet;
    std::shared_ptr<excel::Worksheet> FPositionsSheet;
    // The positions sheet's sum row and number of position blocks.
    qint32 FNextPasteRow = positions::FirstSumRow;
    qint32 FPositions = positions::FirstPositions;
    // Whether an invoice workbook was opened and has not been seen closed
    // since.
    bool WorkbookOpened = false;

    struct Opening {
        bool opened = false;
        // Why the office could not open the workbook (excel::Error's
        // message); empty when it did.
        QString error;
        // Why the positions sheet could not be scanned; the workbook still
        // counts as open then.
        std::optional<QString> scanError;
    };
    // Starts the application (visible), opens the workbook, binds the
    // "Invoice" sheet, stamps a new invoice number into E21 and a new
    // customer number into E23 where they are blank (one draw each, only for
    // a blank cell), binds the positions sheet and scans it for the sum row.
    // On success WorkbookOpened is set. A failure of the office leaves the
    // references it had filled by then.
    Opening open(const QString &path);
    // Finds the sum row and the number of position blocks; nullopt, or why
    // the scan failed (the counters are then as far as it got). Nothing
    // happens without a workbook.
    std::optional<QString> InitPositionLines();
    // "<year>-<month>-<1000..9999>" by the clock, and "<1000..9999>".
    QString NewInvoiceNumber();
    QString NewCustomerNumber();

    // Whether the invoice sheet is held, which the buttons that work on the
    // workbook ask first.
    bool isOpen() const { return FWorksheet != nullptr; }

    // Releases the sheets, closes the workbook without saving, quits the
    // application. The first failure skips the remaining calls (a workbook
    // that cannot be closed is never followed by a quit); all four
    // references are empty afterwards and nothing is thrown.
    void release();
    // The release when the tool ends: positions sheet before invoice sheet.
    // A failure ends the sequence and is swallowed; the references still
    // held stay. WorkbookOpened is false afterwards.
    void releaseOnDestroy();

private:
    // Releases the two sheets in the order given, closes the workbook
    // without saving and quits the application; the first failure is
    // thrown.
    void releaseInOrder(std::shared_ptr<excel::Worksheet> &firstSheet,
                        std::shared_ptr<excel::Worksheet> &secondSheet);
    void stampIfBlank(const QString &address, QString (InvoiceSession::*newNumber)());

    excel::Automation &m_automation;
    platform::Clock &m_clock;
    platform::RandomGenerator &m_random;
};

} // namespace session
