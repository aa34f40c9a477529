#include "profile.h"

#include "process.h"
#include <excel/automation.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStringList>
#include <QUrl>

namespace excel::calc
{

namespace
{

QByteArray profileUrl(const QString &folder)
{
    return QUrl::fromLocalFile(folder).toEncoded();
}

// The office's lock file of a document.
QString lockFileOf(const QString &document)
{
    const QFileInfo info(document);
    return info.dir().filePath(QStringLiteral(".~lock.%1#").arg(info.fileName()));
}

// The profile URL of the office that holds a lock file (its last field), or
// empty when there is none.
QByteArray lockOwner(const QString &lockFile)
{
    QFile file(lockFile);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray entry = file.read(4096).trimmed();
    if (entry.endsWith(';'))
        entry.chop(1);
    return entry.mid(entry.lastIndexOf(',') + 1);
}

// True when an office left behind by an earlier run of this tool still uses
// the profile folder.
bool orphanOfficeUses(const QString &folder)
{
    QFile pidFile(folder + QStringLiteral(".pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return false;
    return processMentions(pidFile.readAll().trimmed().toInt(), profileUrl(folder));
}

} // namespace

ProfileFolder::ProfileFolder() = default;

ProfileFolder::~ProfileFolder() = default;

void ProfileFolder::claim(const QString &root)
{
    if (!QDir().mkpath(root)) {
        throw Error(QStringLiteral("The folder %1 for LibreOffice's settings cannot be created.")
                        .arg(QDir::toNativeSeparators(root)));
    }
    for (int n = 1; n <= 1000; ++n) {
        const QString folder = QDir(root).absoluteFilePath(QString::number(n));
        auto lock = std::make_unique<QLockFile>(folder + QStringLiteral(".lock"));
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0))
            continue;
        // A tool that crashed may have left its office running on this folder.
        if (orphanOfficeUses(folder))
            continue;
        if (!QDir().mkpath(folder))
            continue;
        m_root = QDir(root).absolutePath();
        m_folder = folder;
        m_lock = std::move(lock);
        return;
    }
    throw Error(QStringLiteral("No free folder for LibreOffice's settings was found in %1.")
                    .arg(QDir::toNativeSeparators(root)));
}

void ProfileFolder::release()
{
    if (!m_lock)
        return;
    QFile::remove(m_folder + QStringLiteral(".pid"));
    m_lock->unlock();
    m_lock.reset();
}

void ProfileFolder::recordPid(pid_t pid)
{
    QFile pidFile(m_folder + QStringLiteral(".pid"));
    if (pidFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        pidFile.write(QByteArray::number(pid));
}

QByteArray ProfileFolder::url() const
{
    return profileUrl(m_folder);
}

QString documentLockHolder(const QString &document)
{
    QFile file(lockFileOf(document));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QStringList fields = QString::fromUtf8(file.read(4096)).split(QLatin1Char(','));
    if (fields.size() < 3)
        return QStringLiteral("another program");
    const QString user =
        fields.at(0).trimmed().isEmpty() ? fields.at(1).trimmed() : fields.at(0).trimmed();
    return QStringLiteral("%1 on %2").arg(user, fields.at(2).trimmed());
}

void removeStaleDocumentLock(const QString &document, const ProfileFolder &profile)
{
    const QString lock = lockFileOf(document);
    const QByteArray owner = lockOwner(lock);
    if (owner.isEmpty())
        return;
    const QString ownerFolder = QDir::cleanPath(QUrl::fromEncoded(owner).toLocalFile());
    if (ownerFolder == QDir::cleanPath(profile.folder())) {
        // This office has not opened the document: the lock is left over
        // from an earlier office on this profile.
        QFile::remove(lock);
        return;
    }
    if (QFileInfo(ownerFolder).dir() != QDir(profile.root()))
        return; // somebody else's office
    QLockFile owned(ownerFolder + QStringLiteral(".lock"));
    owned.setStaleLockTime(0);
    if (!owned.tryLock(0))
        return; // another live instance of this tool
    if (!orphanOfficeUses(ownerFolder))
        QFile::remove(lock);
    owned.unlock();
}

void removeDocumentLocks(const QSet<QString> &documents, const ProfileFolder &profile)
{
    const QByteArray mine = profile.url();
    for (const QString &document : documents) {
        const QString lock = lockFileOf(document);
        if (lockOwner(lock) == mine)
            QFile::remove(lock);
    }
}

} // namespace excel::calc
