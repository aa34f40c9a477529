/*
 * Starts the registered validator on a written file. It checks the file, builds the program path
 * from the registry folder, and opens the download page when no runnable program is found.
 * Otherwise it starts the program without waiting and logs the command line.
 */
#include "registeredvalidator.h"

#include <platform/installation.h>
#include <platform/settings.h>

#include <QFileInfo>
#include <QStringList>

namespace output
{

namespace
{

QString validatorProgram(const QString &folder)
{
    // "C:/V" and "C:/V/" both give "C:/V/" followed by the program name; an empty folder gives "/"
    // followed by the name.
    return folder.endsWith(u'/') ? folder + platform::ValidatorProgramName
                                 : folder + u'/' + platform::ValidatorProgramName;
}

} // namespace

void RunValidator(const QString &fileName, const OutputServices &context)
{
    using platform::MessageButtons;
    using platform::MessageKind;

    // This runs before the registry is read, so a missing file never triggers a registry lookup or
    // a registry error.
    if (!QFileInfo(fileName).isFile()) {
        context.dialogs.messageBox(MessageKind::Error,
                                   QStringLiteral("X-Invoice file not found. Abort!"),
                                   MessageButtons::Ok);
        return;
    }

    const QString program = validatorProgram(platform::readRegistryString(
        context.registry, platform::machineKeyPath(platform::ValidatorKey),
        platform::ValidatorProgramName));
    const QFileInfo programInfo(program);
    // A folder of that name, or a file without execute permission, counts as not installed just
    // like a missing file.
    if (!programInfo.isFile() || !programInfo.isExecutable()) {
        context.dialogs.messageBox(
            MessageKind::Error,
            QStringLiteral("Pravex E-Invoice Validator not installed. Download page opens."),
            MessageButtons::Ok);
        context.desktop.openUrl(platform::settings::ValidatorDownloadPage);
        return;
    }

    // The file name is one argument of its own: nothing in it can change
    // which program runs or what else it is told.
    context.desktop.startProgram(program, {QStringLiteral("-mode"), QStringLiteral("hidden"),
                                           QStringLiteral("-infile"), fileName});
    // logStatus may be empty. The line is logged whatever startProgram did, and the quotes are
    // only for display, since the arguments were passed as a list.
    if (context.logStatus)
        context.logStatus(QStringLiteral("Calling Validator: \"") + program +
                          QStringLiteral("\" -mode \"hidden\" -infile \"") + fileName + u'"');
}

} // namespace output
