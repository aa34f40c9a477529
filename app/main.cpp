/*
 * Starts the application. It builds the office automation with a visible office under the
 * platform's profile folder, hands it and the desktop services to the main window, then runs the
 * event loop. The dialogs get the window as owner, and its file dialog, only once the window
 * exists. The window is deleted before the automation it refers to goes out of scope.
 */
#include "qtclipboard.h"
#include "qtdesktop.h"
#include "tform1.h"
#include <platform/paths.h>
#include <platform/startup.h>

#include <excel/calc/calcautomation.h>

#include <QApplication>

int main(int argc, char *argv[])
{
    platform::prepareProcess();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmark"));
    QApplication::setOrganizationName(QStringLiteral("PravexWorks"));

    excel::calc::CalcOptions office;
    office.profileRoot = platform::officeProfileRoot();
    office.headless = false;
    const std::unique_ptr<excel::Automation> automation = excel::calc::createCalcAutomation(office);

    app::QtDialogs dialogs;
    app::QtDesktop desktop;
    platform::SystemClock clock;
    platform::SeededRandom random;
    app::QtClipboard clipboard;
    app::Form1 = new app::TForm1(
        {*automation, platform::installedRegistryFiles(QApplication::applicationDirPath()), dialogs,
         desktop, clock, random, clipboard});
    dialogs.setOwner(app::Form1);
    dialogs.setFileDialog(app::Form1->OpenDialog1);
    app::Form1->show();

    const int result = QApplication::exec();
    delete app::Form1;
    app::Form1 = nullptr;
    return result;
}
