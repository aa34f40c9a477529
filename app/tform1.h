#pragma once

// The tool's one window: four command buttons in a group box, a status
// line, a link label to the maker's documentation, the template file dialog,
// two timers and the proportional layout. It owns the references to the
// spreadsheet application for the life of the process and the counters of
// the positions sheet.

#include "formresizer.h"
#include <platform/clock.h>
#include <platform/registry.h>
#include <platform/userinterface.h>

#include <excel/automation.h>
#include <output/hybridnotice.h>
#include <output/outputservices.h>
#include <positions/clipboard.h>

#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace app
{

// Everything the window works with from outside, handed in at construction.
struct FormServices {
    excel::Automation &automation;
    platform::RegistryFiles registry;
    platform::Dialogs &dialogs;
    platform::Desktop &desktop;
    platform::Clock &clock;
    platform::RandomGenerator &random;
    positions::Clipboard &clipboard;
};

class TForm1 : public QWidget
{
    Q_OBJECT

public:
    explicit TForm1(FormServices services);
    ~TForm1() override;

    // References to the spreadsheet application; empty means not open.
    std::shared_ptr<excel::Application> FExcelApp;
    std::shared_ptr<excel::Workbook> FWorkbook;
    std::shared_ptr<excel::Worksheet> FWorksheet;
    std::shared_ptr<excel::Worksheet> FPositionsSheet;
    // The positions sheet's sum row and number of position blocks.
    qint32 FNextPasteRow = 0;
    qint32 FPositions = 0;

    QGroupBox *GroupBox1;
    QPushButton *ButtonOpenExcel;
    QPushButton *btnNewPositions;
    QPushButton *ButtonZUGFeRD;
    QPushButton *ButtonXRechnung;
    QLabel *lblLog;
    QLabel *Label1;
    QFileDialog *OpenDialog1;
    QTimer *TimerExcelCheck;
    QTimer *TimerExcelState;
    // Looks for the hybrid invoice after "Print ZUGFeRD" until it comes or
    // output::HybridWaitSeconds have passed on the clock.
    QTimer *TimerHybrid;
    TFormResizer FormResizer1;

    // The user's language ("de" or "en"), set in FormCreate; whether an
    // invoice workbook was opened and has not been seen closed since. Both
    // are released in FormDestroy.
    QString LanguageCode;
    bool WorkbookOpened = false;

    void LogStatus(const QString &text);

    void SaveWindowPlacement();
    void LoadWindowPlacement();

    bool OpenInvoiceWorkbook(const QString &path);
    QString NewInvoiceNumber();
    QString NewCustomerNumber();
    void InitPositionLines();

    QString GetCellText(const QString &address);
    void ZUGFeRD_Drucken();
    void XRechnung_Erzeugen();

    bool IsExcelWindowOpen();
    void BringToFrontAndFocus();
    void CleanupExcel();

    void FormCreate();
    void FormShow();
    void FormResize();
    // Sets canClose to false when the user chooses to keep the window.
    void FormClose(bool &canClose);
    void FormDestroy();
    void Label1Click();
    void Label1MouseEnter();
    void Label1MouseLeave();
    void ButtonOpenExcelClick();
    void btnNewPositionsClick();
    void ButtonZUGFeRDClick();
    void ButtonXRechnungClick();
    void ExcelCheckTimer();
    void TimerExcelStateTimer();
    // Puts the hybrid's state on the status line once it is ready or
    // missing, and stops TimerHybrid then.
    void TimerHybridTimer();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createComponents();
    // Runs a click handler; an error no handler caught is shown in an error
    // box with its message, and the tool goes on.
    void runHandler(void (TForm1::*handler)());
    void stampIfBlank(const QString &address, QString (TForm1::*newNumber)());
    void showMessage(platform::MessageKind kind, const QString &text);
    // The guard of the buttons that work on the workbook: true while an
    // invoice workbook is open, else it says "Please open excel invoice
    // first!".
    bool invoiceWorkbookOpen();
    // What the output flows work on and with.
    output::OpenInvoice openInvoice();
    output::OutputServices outputServices();

    FormServices m_services;
    bool m_destroyed = false;
    // The hybrid invoice TimerHybrid looks for.
    output::HybridWait m_hybridWait;
};

// Module state beside the window.
extern TForm1 *Form1;

} // namespace app
