/*
 * Finds the folders and files the attach tool works with. These are the cups-pdf output folder of
 * the user the process runs as, the registered installation's einvoices folder, and the watch
 * mode's files in the data folder.
 */
#include "places.h"

#include <base/boundedfile.h>
#include <platform/installation.h>
#include <platform/paths.h>

#include <QDir>

#include <pwd.h>
#include <unistd.h>

namespace attach
{

PrintingUser currentPrintingUser()
{
    // The entry lives in storage that later password-database calls overwrite, so both texts are
    // copied out at once.
    const passwd *entry = getpwuid(getuid());
    if (!entry)
        return {};
    return {QString::fromLocal8Bit(entry->pw_name), QString::fromLocal8Bit(entry->pw_dir)};
}

QString printedPdfFolder(const QString &cupsPdfConfig, const PrintingUser &user)
{
    QString folder = QStringLiteral("/var/spool/cups-pdf/${USER}");
    QByteArray config;
    try {
        // A missing, unreadable or oversized file leaves config empty and the default in place.
        config = base::readRegularFile(cupsPdfConfig, MaxCupsPdfConfigBytes);
    } catch (const base::FileError &) {
        // cups-pdf runs on its defaults without a configuration, and so do we.
    }
    for (const QByteArray &line : config.split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        // Only lines whose first word is "Out" and that carry a value count. A later such line
        // overrides an earlier one, so the last one wins.
        if (words.size() < 2 || words.first() != "Out")
            continue;
        // Everything after "Out" is the value, inner blanks kept. "Out ${HOME}/PDF" gives
        // "${HOME}/PDF", which becomes "/home/u/PDF" below for a home of "/home/u".
        folder = QString::fromLocal8Bit(line.trimmed().mid(3).trimmed());
    }
    // An empty name or home from currentPrintingUser replaces the placeholder with nothing.
    folder.replace(QStringLiteral("${HOME}"), user.home);
    folder.replace(QStringLiteral("${USER}"), user.name);
    return folder;
}

QString registeredEinvoicesFolder(const platform::RegistryFiles &files)
{
    const QString installDir = platform::installFolder(files);
    return installDir.isEmpty() ? QString() : platform::eInvoiceFolderOf(installDir);
}

QString watchLogFile()
{
    return platform::attachLogFile();
}

QString watchStateFile()
{
    return platform::dataFolder() + QStringLiteral("/attach-watch.state");
}

QString watchLockFile()
{
    return platform::dataFolder() + QStringLiteral("/attach-watch.lock");
}

QString watchPidFile()
{
    return platform::dataFolder() + QStringLiteral("/attach-watch.pid");
}

} // namespace attach
