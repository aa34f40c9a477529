#include "qtclipboard.h"
#include "qtdesktop.h"
#include "tform1.h"
#include <platform/paths.h>
#include <platform/startup.h>

#include <excel/calc/calcautomation.h>

#include <QApplication>

int main(int argc, char *argv[])
{
    shell::prepareProcess();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmark"));
    QApplication::setOrganizationName(QStringLiteral("PravexWorks"));

    excel::calc::CalcOptions office;
    office.profileRoot = shell::officeProfileRoot();
    office.headless = false;
    const std::unique_ptr<excel::Automation> automation = excel::calc::createCalcAutomation(office);

    shell::QtDialogs dialogs;
    shell::QtDesktop desktop;
    shell::SystemClock clock;
    shell::SeededRandom random;
    shell::QtClipboard clipboard;
    shell::Form1 = new shell::TForm1(
        {*automation, shell::installedRegistryFiles(QApplication::applicationDirPath()), dialogs,
         desktop, clock, random, clipboard});
    dialogs.setOwner(shell::Form1);
    dialogs.setFileDialog(shell::Form1->OpenDialog1);
    shell::Form1->show();

    const int result = QApplication::exec();
    delete shell::Form1;
    shell::Form1 = nullptr;
    return result;
}
