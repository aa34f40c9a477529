/*
 * Hands a finished e-invoice file to the validator program. The program's folder is read from a
 * registry value named after the program itself. The file must exist as a regular file and the
 * program must be an executable regular file. Otherwise an error box appears, and a missing
 * program also opens the download page. When both are there, the program is started hidden with
 * the file and the command line is logged. Every failure shows an error box and returns without
 * throwing, so callers go on either way.
 */
#include "validator.h"

#include <settings.h>

#include <QFileInfo>
#include <QStringList>

namespace output
{

namespace
{

// The value of this key named after the program holds the folder the program lives in.
const QString ValidatorKey =
    QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Pravex\\Validator\\");
const QString ValidatorProgramName = QStringLiteral("PravexPdfValidator.exe");

QString validatorProgram(const QString &folder)
{
    // The folder "C:/V" and the folder "C:/V/" both give "C:/V/PravexPdfValidator.exe".
    return folder.endsWith(u'/') ? folder + ValidatorProgramName
                                 : folder + u'/' + ValidatorProgramName;
}

} // namespace

void RunValidator(const QString &fileName, const OutputServices &context)
{
    using shell::MessageButtons;
    using shell::MessageKind;

    // isFile is false both for a missing path and for a folder of that name.
    if (!QFileInfo(fileName).isFile()) {
        context.dialogs.messageBox(MessageKind::Error,
                                   QStringLiteral("X-Invoice file not found. Abort!"),
                                   MessageButtons::Ok);
        return;
    }

    const QString program = validatorProgram(
        shell::readRegistryString(context.registry, ValidatorKey, ValidatorProgramName));
    const QFileInfo programInfo(program);
    // A regular file without execute permission counts as not installed, too.
    if (!programInfo.isFile() || !programInfo.isExecutable()) {
        context.dialogs.messageBox(
            MessageKind::Error,
            QStringLiteral("Pravex E-Invoice Validator not installed. Download page opens."),
            MessageButtons::Ok);
        context.desktop.openUrl(shell::settings::ValidatorDownloadPage);
        return;
    }

    // The file name is one argument of its own: nothing in it can change
    // which program runs or what else it is told.
    context.desktop.startProgram(program, {QStringLiteral("-mode"), QStringLiteral("hidden"),
                                           QStringLiteral("-infile"), fileName});
    // logStatus may be empty, and then nothing is logged.
    if (context.logStatus)
        context.logStatus(QStringLiteral("Calling Validator: \"") + program +
                          QStringLiteral("\" -mode \"hidden\" -infile \"") + fileName + u'"');
}

} // namespace output
