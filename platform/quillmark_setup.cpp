// Run by the install step: registers the installation, this tool's
// e-invoice validator and its attach tool in the machine-wide registry of the install folder
// given as the only argument.

#include "installation.h"
#include "paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QTextStream err(stderr);
    if (args.size() != 2) {
        err << "usage: quillmark-setup <install folder>\n";
        return 2;
    }
    const QString installDir = QDir(args.at(1)).absolutePath();
    try {
        const QString programDir = installDir + QStringLiteral("/bin");
        const platform::RegistryFiles files = platform::installedRegistryFiles(programDir);
        platform::registerInstallation(files, installDir);
        platform::registerValidator(files, programDir);
        platform::registerAttachTool(files, programDir);
    } catch (const platform::RegistryError &e) {
        err << e.message() << '\n';
        return 1;
    }
    return 0;
}
