#pragma once

// The watch mode: every PDF the PDF printer writes is joined with its
// invoice XML from the einvoices folder into "<invoice number>.pdf" there.

#include "pairing.h"

#include <clock.h>

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

namespace attach
{

// What the watch mode did, one line per event ("2026-02-05 09:30:00  ..."),
// appended to a file whose folder is made when missing. A line that cannot
// be written is lost; the watch mode goes on.
class AttachLog
{
public:
    explicit AttachLog(QString fileName);
    void write(const QDateTime &time, const QString &message);
    QString fileName() const { return m_fileName; }

private:
    QString m_fileName;
};

struct WatchFolders {
    QString printed;   // where the PDF printer writes its PDFs
    QString einvoices; // where the XML files are and the hybrids land
};

// How long a PDF must stay unchanged before it counts as written, and how
// long an unchanged PDF without its end is waited for before it is left
// alone.
inline constexpr qint64 SettleMilliseconds = 1000;
inline constexpr qint64 IncompleteGiveUpSeconds = 60;

// Follows the printer's folder. Not thread-safe: the ticks come from one
// thread (a timer in the program, direct calls in tests); the clock decides
// how much time has passed, so a test need not wait.
class Watcher
{
public:
    Watcher(WatchFolders folders, shell::Clock &clock, AttachLog &log);

    // Takes note of the PDFs already in the folder: they are left alone
    // unless they change.
    void start();

    // One look at the folder. A PDF that is new, or changed since it was
    // last seen, is handled once its size and modification time have stayed
    // the same for SettleMilliseconds and it ends with "%%EOF": paired with
    // pairingCandidates (the newest candidate wins, and the log says so when
    // there were several) and joined with makeHybrid into
    // "<einvoices>/<invoice number>.pdf". A PDF without a fitting XML, with
    // an invoice number that cannot name a file, one that cannot be read or
    // joined, or one that stays without its end for IncompleteGiveUpSeconds
    // is left alone, with a line in the log. Returns the hybrids written.
    QStringList tick();

private:
    struct Seen {
        qint64 size = 0;
        QDateTime modified;
        QDateTime unchangedSince;
        bool handled = false;
    };

    QString handle(const QString &pdf, const QDateTime &written);
    void log(const QString &message);

    WatchFolders m_folders;
    shell::Clock &m_clock;
    AttachLog &m_log;
    QHash<QString, Seen> m_seen;
};

} // namespace attach
