#pragma once

// The office's profile folders and the lock files of profiles and documents.
// Private to the Calc backend.
//
// Each office of this tool runs on a numbered folder under a profile root
// (1, 2, ...), claimed through a lock file beside it ("<n>.lock") and
// recorded with the office's process id ("<n>.pid"), so that a folder whose
// office outlived a crashed tool is never given to a second office. The
// office marks a document it has open with a lock file beside the document
// (".~lock.<name>#"), naming the profile that holds it.

#include <QByteArray>
#include <QSet>
#include <QString>

#include <sys/types.h>

#include <memory>

class QLockFile;

namespace excel::calc
{

class ProfileFolder
{
public:
    ProfileFolder();
    ~ProfileFolder();
    ProfileFolder(const ProfileFolder &) = delete;
    ProfileFolder &operator=(const ProfileFolder &) = delete;

    // Claims the lowest numbered folder under root that no live instance of
    // this tool and no office left behind by one uses, creating it. Throws
    // excel::Error when root cannot be created or no folder is free.
    void claim(const QString &root);
    // Gives the folder up again and removes its pid file. Does nothing when
    // none was claimed.
    void release();
    // Notes the process id of the office started on the folder.
    void recordPid(pid_t pid);

    QString root() const { return m_root; }
    QString folder() const { return m_folder; }
    // The folder as the office names it: its file URL.
    QByteArray url() const;

private:
    QString m_root;
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
};

// Who holds the document's lock file ("user on host"); empty when nobody
// does.
QString documentLockHolder(const QString &document);

// Removes the document's lock file when an office of this tool that no
// longer runs left it behind: one on profile itself (which has not opened
// the document), or one on another folder under profile's root that no live
// instance of this tool claims and no office uses. Other offices' locks stay.
void removeStaleDocumentLock(const QString &document, const ProfileFolder &profile);

// Removes the lock files of those documents that the office on profile
// holds, for an office that ended without removing them itself.
void removeDocumentLocks(const QSet<QString> &documents, const ProfileFolder &profile);

} // namespace excel::calc
