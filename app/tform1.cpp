/*
 * Builds the main window and ties it to an invoice session that holds the spreadsheet application,
 * workbook and worksheet. Button clicks go through runHandler, which turns an escaping
 * std::exception into an error box. The two output buttons first pass invoiceWorkbookOpen, then
 * hand the session to the XRechnung or ZUGFeRD flow along with callbacks for the status line and
 * the hybrid wait. Three timers poll: TimerExcelCheck brings the window forward once an opened
 * spreadsheet shows, TimerExcelState releases the session when the spreadsheet window disappears,
 * and TimerHybrid ends the wait for the hybrid PDF. The window placement is loaded from the
 * registry at creation and saved when the form is destroyed.
 */
#include "tform1.h"

#include <platform/installation.h>
#include <platform/language.h>
#include <platform/paths.h>
#include <platform/placement.h>
#include <platform/settings.h>

#include <base/error.h>
#include <einvoice/cellmap.h>
#include <einvoice/cellreading.h>
#include <excel/cellvalue.h>
#include <excel/liveness.h>
#include <output/xrechnungflow.h>
#include <output/zugferdflow.h>
#include <positions/positionblock.h>
#include <positions/positions.h>

#include <QCloseEvent>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>

namespace app
{

TForm1 *Form1 = nullptr;

namespace
{

// Asked on close only while a workbook is open and its window still exists.
const QString CloseQuestion =
    QStringLiteral("Are you sure you want to close the application?\n\r"
                   "Have you already saved your currently opened invoice? So are you sure you "
                   "want to close it?");

QFont tahoma(int pointSize)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(pointSize);
    return font;
}

} // namespace

// The widgets are built before FormCreate, so LoadWindowPlacement starts from the designed 366×338
// size and keeps it when no placement is stored.
TForm1::TForm1(FormServices services)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      FormResizer1(this), m_services(services),
      m_session(services.automation, services.clock, services.random)
{
    createComponents();
    FormCreate();
}

// FormDestroy guards itself, so this call does nothing if FormDestroy already ran.
TForm1::~TForm1()
{
    FormDestroy();
}

void TForm1::createComponents()
{
    setWindowTitle(platform::settings::WindowCaption);
    setFont(tahoma(8));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    resize(366, 338);

    GroupBox1 = new QGroupBox(QStringLiteral("Control Panel..."), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(27, 42, 315, 249);

    // Each button is a child of GroupBox1, so its geometry is relative to the group box.
    auto button = [this](const char *name, const QString &caption, QRect geometry) {
        auto *b = new QPushButton(caption, GroupBox1);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(geometry);
        return b;
    };
    ButtonOpenExcel = button("ButtonOpenExcel", QStringLiteral("Open Excel Invoice Template"),
                             QRect(22, 25, 281, 41));
    btnNewPositions =
        button("btnNewPositions", QStringLiteral("New position under Map \"MoreInvoicePositions\""),
               QRect(22, 78, 281, 44));
    ButtonZUGFeRD =
        button("ButtonZUGFeRD", QStringLiteral("Print ZUGFeRD"), QRect(22, 136, 281, 41));
    ButtonXRechnung =
        button("ButtonXRechnung", QStringLiteral("Print XRechnung"), QRect(22, 190, 281, 41));
    // Clicks reach the handlers through runHandler, so a std::exception becomes an error box
    // instead of propagating out of the slot.
    connect(ButtonOpenExcel, &QPushButton::clicked, this,
            [this] { runHandler(&TForm1::ButtonOpenExcelClick); });
    connect(btnNewPositions, &QPushButton::clicked, this,
            [this] { runHandler(&TForm1::btnNewPositionsClick); });
    connect(ButtonZUGFeRD, &QPushButton::clicked, this,
            [this] { runHandler(&TForm1::ButtonZUGFeRDClick); });
    connect(ButtonXRechnung, &QPushButton::clicked, this,
            [this] { runHandler(&TForm1::ButtonXRechnungClick); });
    setTabOrder(ButtonOpenExcel, btnNewPositions);
    setTabOrder(btnNewPositions, ButtonZUGFeRD);
    setTabOrder(ButtonZUGFeRD, ButtonXRechnung);

    lblLog = new QLabel(this);
    lblLog->setObjectName(QStringLiteral("lblLog"));
    lblLog->setFont(tahoma(8));
    // Starts with width 0; LogStatus resizes the label to fit each text it sets.
    lblLog->setGeometry(8, 297, 0, 14);

    Label1 = new QLabel(platform::settings::LinkLabelText, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(tahoma(8));
    Label1->setGeometry(8, 317, 262, 13);
    QPalette linkPalette = Label1->palette();
    linkPalette.setColor(QPalette::Link, Qt::blue);
    Label1->setPalette(linkPalette);
    Label1->setForegroundRole(QPalette::Link);
    // The label behaves as a link through eventFilter: hovering changes the cursor and a mouse
    // release opens the documentation page.
    Label1->installEventFilter(this);

    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setWindowTitle(QStringLiteral("Open Excel Invoice Template"));
    OpenDialog1->setNameFilter(QStringLiteral("Excel Invoice Document (*.xlsx)"));
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setOption(QFileDialog::ReadOnly, false);
    OpenDialog1->setSizeGripEnabled(true);

    // Polls every 500 ms once the open click starts it, and stops itself when the spreadsheet
    // window shows.
    TimerExcelCheck = new QTimer(this);
    TimerExcelCheck->setInterval(500);
    connect(TimerExcelCheck, &QTimer::timeout, this, &TForm1::ExcelCheckTimer);

    // Runs every 2 s from construction on, but only acts while a workbook is marked open.
    TimerExcelState = new QTimer(this);
    TimerExcelState->setInterval(2000);
    connect(TimerExcelState, &QTimer::timeout, this, &TForm1::TimerExcelStateTimer);
    TimerExcelState->start();

    // Started by the hybrid callback in outputServices and stopped by TimerHybridTimer once the
    // wait is decided.
    TimerHybrid = new QTimer(this);
    TimerHybrid->setInterval(500);
    connect(TimerHybrid, &QTimer::timeout, this, &TForm1::TimerHybridTimer);
}

void TForm1::LogStatus(const QString &text)
{
    lblLog->setText(text);
    lblLog->adjustSize();
}

void TForm1::FormCreate()
{
    // Both counters start at the first rows and are passed to addPositionBlock on each click of
    // btnNewPositions.
    m_session.FNextPasteRow = positions::FirstSumRow;
    m_session.FPositions = positions::FirstPositions;
    FormResizer1.InitializeForm();
    // Used by Label1Click to choose the documentation page.
    LanguageCode = platform::languageCodeFor(QLocale());
    LoadWindowPlacement();
}

void TForm1::FormShow()
{
    // Growing by one pixel forces a resize event, so FormResize runs ResizeAll once the window is
    // shown.
    resize(width() + 1, height());
}

void TForm1::FormResize()
{
    FormResizer1.ResizeAll();
}

void TForm1::FormClose(bool &canClose)
{
    // No question is asked when no workbook was opened or its window is already gone; the close
    // then goes ahead.
    if (!m_session.WorkbookOpened || !IsExcelWindowOpen())
        return;
    const platform::MessageAnswer answer = m_services.dialogs.messageBox(
        platform::MessageKind::Warning, CloseQuestion, platform::MessageButtons::YesNo);
    if (answer == platform::MessageAnswer::No)
        canClose = false;
}

void TForm1::FormDestroy()
{
    // Runs once; a later call, such as from the destructor after an earlier call, neither saves
    // nor releases anything.
    if (m_destroyed)
        return;
    m_destroyed = true;
    SaveWindowPlacement();
    m_session.releaseOnDestroy();
    LanguageCode.clear();
}

void TForm1::Label1Click()
{
    m_services.desktop.openUrl(platform::documentationPageFor(LanguageCode));
}

void TForm1::Label1MouseEnter()
{
    Label1->setCursor(Qt::PointingHandCursor);
}

void TForm1::Label1MouseLeave()
{
    Label1->setCursor(Qt::ArrowCursor);
}

void TForm1::SaveWindowPlacement()
{
    // A maximized window keeps the last stored normal placement instead of storing the maximized
    // geometry.
    if (isMaximized())
        return;
    try {
        platform::Registry registry(m_services.registry);
        if (!registry.openKey(platform::RootKey::CurrentUser, platform::settings::PlacementKey,
                              true))
            return;
        // Top and left come from the frame, and width and height from the client area, which
        // matches move and resize in LoadWindowPlacement.
        const QRect frame = frameGeometry();
        registry.writeIntegers({{QStringLiteral("PosTop"), frame.top()},
                                {QStringLiteral("PosLeft"), frame.left()},
                                {QStringLiteral("PosWidth"), width()},
                                {QStringLiteral("PosHeight"), height()}});
        registry.closeKey();
    } catch (const platform::RegistryError &) {
        // The window is going away; there is no one left to tell.
    }
}

void TForm1::LoadWindowPlacement()
{
    platform::Registry registry(m_services.registry);
    // Opened without creating the key, so a missing key leaves the designed placement.
    if (!registry.openKey(platform::RootKey::CurrentUser, platform::settings::PlacementKey, false))
        return;
    QPoint topLeft = pos();
    QSize size = this->size();
    // Set after the first value is read, so the placement is used once PosTop was read even if a
    // later read throws, and the values not reached keep their current ones. For example, if
    // PosWidth is missing, top and left are restored and the size stays 366×338.
    bool stored = false;
    try {
        topLeft.setY(registry.readInteger(QStringLiteral("PosTop")));
        stored = true;
        topLeft.setX(registry.readInteger(QStringLiteral("PosLeft")));
        size.setWidth(registry.readInteger(QStringLiteral("PosWidth")));
        size.setHeight(registry.readInteger(QStringLiteral("PosHeight")));
    } catch (const platform::RegistryError &) {
        // What was read counts; the rest keeps the designed values.
    }
    registry.closeKey();
    // A placement the user could not reach keeps the designed one.
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens << screen->availableGeometry();
    if (!stored || !platform::isReachablePlacement(topLeft, size, screens))
        return;
    move(topLeft);
    resize(size);
}

// Only std::exception is caught, and its text goes into an error box through base::errorMessage.
void TForm1::runHandler(void (TForm1::*handler)())
{
    try {
        (this->*handler)();
    } catch (const std::exception &e) {
        showMessage(platform::MessageKind::Error, base::errorMessage(e));
    }
}

void TForm1::ButtonOpenExcelClick()
{
    // An empty install folder stops the click with an error box before any dialog opens.
    const QString installPath = platform::installFolder(m_services.registry);
    if (installPath.isEmpty()) {
        showMessage(platform::MessageKind::Error,
                    QStringLiteral("Quillmark path not found. Please reinstall the software!"));
        return;
    }
    // The folder is appended as it is, whatever the install path ends with.
    const QString templateFolder = installPath + QStringLiteral("/Templates");
    // A missing Templates folder is only logged, and the check timer is not started.
    if (!QFileInfo(templateFolder).isDir()) {
        LogStatus(QStringLiteral("Error while opening Excel."));
        return;
    }

    // An empty choice, as on cancel, leaves the status line unchanged.
    const QString chosen = m_services.dialogs.chooseTemplate(templateFolder);
    if (!chosen.isEmpty()) {
        if (OpenInvoiceWorkbook(chosen)) {
            LogStatus(QStringLiteral("Excel successfully opened."));
        } else {
            LogStatus(QStringLiteral("Error while opening Excel."));
        }
    }
    // Started after any choice once the Templates folder exists, including after a cancel or a
    // failed open.
    TimerExcelCheck->start();
}

bool TForm1::OpenInvoiceWorkbook(const QString &path)
{
    // A failed open puts the session's error into the status line. A scan error after a successful
    // open is shown as a box, but the open still counts as successful.
    const session::InvoiceSession::Opening opening = m_session.open(path);
    if (!opening.opened) {
        LogStatus(QStringLiteral("Error while opening Excel: ") + opening.error);
        return false;
    }
    showScanError(opening.scanError);
    return true;
}

void TForm1::InitPositionLines()
{
    showScanError(m_session.InitPositionLines());
}

void TForm1::showScanError(const std::optional<QString> &error)
{
    if (error)
        showMessage(platform::MessageKind::Error,
                    QStringLiteral("Error initializing lines: ") + *error);
}

void TForm1::btnNewPositionsClick()
{
    if (!invoiceWorkbookOpen())
        return;
    try {
        // The click works on the objects it began with, whatever happens to
        // the references meanwhile.
        const auto application = m_session.FExcelApp;
        const auto workbook = m_session.FWorkbook;
        positions::addPositionBlock(
            *application, *workbook, m_services.clipboard,
            {einvoice::InvoiceSheetName, einvoice::addressOf(einvoice::InvoiceCell::NetTotal)},
            m_session.FNextPasteRow, m_session.FPositions);
    } catch (const std::exception &e) {
        // Errors here carry their own prefix and so never reach runHandler's plain message.
        showMessage(platform::MessageKind::Error,
                    QStringLiteral("Error copying: ") + base::errorMessage(e));
    }
}

void TForm1::showMessage(platform::MessageKind kind, const QString &text)
{
    m_services.dialogs.messageBox(kind, text, platform::MessageButtons::Ok);
}

QString TForm1::GetCellText(const QString &address)
{
    // Reads from the current worksheet, which is null once the session was released, using the
    // system locale.
    return einvoice::GetCellText(m_session.FWorksheet.get(), address, QLocale());
}

void TForm1::ButtonZUGFeRDClick()
{
    // The button adds the workbook guard; calling ZUGFeRD_Drucken directly, as the tests do, skips
    // it.
    if (invoiceWorkbookOpen())
        ZUGFeRD_Drucken();
}

void TForm1::ZUGFeRD_Drucken()
{
    output::ZUGFeRD_Drucken(m_session, outputServices());
}

void TForm1::ButtonXRechnungClick()
{
    if (invoiceWorkbookOpen())
        XRechnung_Erzeugen();
}

void TForm1::XRechnung_Erzeugen()
{
    output::XRechnung_Erzeugen(m_session, outputServices());
}

// Shows the information box itself, so callers only need to return when it gives false.
bool TForm1::invoiceWorkbookOpen()
{
    if (m_session.isOpen())
        return true;
    showMessage(platform::MessageKind::Information,
                QStringLiteral("Please open excel invoice first!"));
    return false;
}

output::OutputServices TForm1::outputServices()
{
    // Both callbacks capture this, so they are valid only while the form lives. The second stores
    // the XML file and the current time as the start of the hybrid wait, shows the pending status
    // and starts TimerHybrid, and a later print replaces the earlier wait.
    return {m_services.registry, m_services.dialogs, m_services.desktop,
            [this](const QString &text) { LogStatus(text); },
            [this](const QString &xmlFile) {
                m_hybridWait = output::WaitForHybrid(xmlFile, m_services.clock.now());
                LogStatus(output::HybridStatusText(output::HybridState::Pending, m_hybridWait,
                                                   platform::attachLogFile()));
                TimerHybrid->start();
            }};
}

bool TForm1::IsExcelWindowOpen()
{
    return excel::isSpreadsheetWindowOpen(m_services.automation);
}

void TForm1::BringToFrontAndFocus()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void TForm1::CleanupExcel()
{
    m_session.release();
}

void TForm1::ExcelCheckTimer()
{
    // A spreadsheet that does not answer yet has not been seen to show.
    if (excel::spreadsheetWindow(m_services.automation) == excel::SpreadsheetWindow::Shown) {
        // Polling stops only once the window is seen as shown; any other state keeps the 500 ms
        // polling going.
        TimerExcelCheck->stop();
        BringToFrontAndFocus();
    }
}

void TForm1::TimerExcelStateTimer()
{
    // Acts once per closing: after the release WorkbookOpened is false, so later ticks return at
    // once.
    if (!m_session.WorkbookOpened || IsExcelWindowOpen())
        return;
    CleanupExcel();
    m_session.WorkbookOpened = false;
    LogStatus(QStringLiteral("Excel was closed. Connections were cleaned up."));
}

void TForm1::TimerHybridTimer()
{
    // The state comes from the stored wait and the current time. The ZUGFeRD tests show that a
    // written hybrid gives ready, and that exactly 60 s without one gives the none-came state.
    const output::HybridState state = output::HybridStateAt(m_hybridWait, m_services.clock.now());
    if (state == output::HybridState::Pending)
        return;
    // Stopped before logging so that a decided state is reported only once.
    TimerHybrid->stop();
    LogStatus(output::HybridStatusText(state, m_hybridWait, platform::attachLogFile()));
}

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only shows the program asks for run FormShow; a spontaneous show from the window system does
    // not.
    if (!event->spontaneous())
        FormShow();
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // Starts as allowed; FormClose only clears it when the user answers No.
    bool canClose = true;
    FormClose(canClose);
    if (canClose)
        event->accept();
    else
        event->ignore();
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Label1) {
        switch (event->type()) {
        case QEvent::Enter:
            Label1MouseEnter();
            break;
        case QEvent::Leave:
            Label1MouseLeave();
            break;
        case QEvent::MouseButtonRelease:
            Label1Click();
            break;
        default:
            break;
        }
    }
    // Every event is passed on to the base filter, so the label still receives its own events.
    return QWidget::eventFilter(watched, event);
}

} // namespace app
