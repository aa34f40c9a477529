#pragma once

// The tool's one window: four command buttons in a group box, a status
// line, a link label to the maker's documentation, the template file dialog,
// the timers and the proportional layout. The invoice workbook it works on
// is its session's (session::InvoiceSession); the window guards the buttons,
// forwards them, shows the messages and keeps its placement.

#include "formresizer.h"
#include <platform/clock.h>
#include <platform/registry.h>
#include <platform/userinterface.h>

#include <excel/automation.h>
#include <output/hybridnotice.h>
#include <output/outputservices.h>
#include <positions/clipboard.h>
#include <session/invoicesession.h>

#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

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

    // The invoice workbook the window works on.
    session::InvoiceSession &Session() { return m_session; }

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

    // The user's language ("de" or "en"), set in FormCreate and released
    // in FormDestroy.
    QString LanguageCode;

    void LogStatus(const QString &text);

    void SaveWindowPlacement();
    void LoadWindowPlacement();

    // Opens the workbook in the session; says on the status line why it
    // could not, and shows why the positions sheet could not be scanned.
    bool OpenInvoiceWorkbook(const QString &path);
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
    void showMessage(platform::MessageKind kind, const QString &text);
    // The guard of the buttons that work on the workbook: true while an
    // invoice workbook is open, else it says "Please open excel invoice
    // first!".
    bool invoiceWorkbookOpen();
    // What the output flows work with.
    output::OutputServices outputServices();
    void showScanError(const std::optional<QString> &error);

    FormServices m_services;
    session::InvoiceSession m_session;
    bool m_destroyed = false;
    // The hybrid invoice TimerHybrid looks for.
    output::HybridWait m_hybridWait;
};

// Module state beside the window.
extern TForm1 *Form1;

} // namespace app
