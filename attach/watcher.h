#pragma once

// The watch mode: every PDF the PDF printer writes is joined with its
// invoice XML from the einvoices folder into "<invoice number>.pdf" there.

#include "proposals.h"

#include <platform/clock.h>

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

namespace attach
{

// What the watch mode did, one line per event ("2026-02-05 09:30:00  ..."),
// appended to a file whose folder is made when missing. Only a regular file
// is written: a symbolic link, a FIFO or anything else at its name is not
// followed, opened for writing or replaced, and the line is lost. A line that
// cannot be written is lost; the watch mode goes on.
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

// At most this many weaker matches are named in the log line of a PDF left
// alone; the rest are counted.
inline constexpr int LoggedWeakerMatches = 5;

// Follows the printer's folder. Not thread-safe: the ticks come from one
// thread (a timer in the program, direct calls in tests); the clock decides
// how much time has passed, so a test need not wait.
//
// Which PDFs have been handled (joined, or left alone with a line in the
// log) is kept in a state file, replaced in one step after each, so that a
// new run goes on where the last one stopped.
class Watcher
{
public:
    Watcher(WatchFolders folders, QString stateFile, platform::Clock &clock, AttachLog &log);

    // Reads the state file. The PDFs it names as handled are left alone
    // unless they change; every other PDF in the folder, printed while the
    // watch mode did not run or whose join was cut short, is handled by the
    // next ticks like a new one. Without a state file (the first start), or
    // with one that cannot be read or was kept for another folder, the PDFs
    // already in the folder are taken as handled and recorded, and the log
    // says so.
    void start();

    // One look at the folder. An entry that is no regular file (a symbolic
    // link, a folder, a device, a FIFO, a socket) is left alone at once,
    // without being opened. A PDF that is new, or changed since it was last
    // seen, is handled once its size and modification time have stayed the
    // same for SettleMilliseconds: one larger than cii::MaxPdfBytes is
    // left alone unread; one that ends with "%%EOF" (only its tail is read)
    // is paired (pairPrintout) with the invoice XML files of the einvoices
    // folder, which are read once each (XmlIndex), and joined with makeHybrid
    // into "<einvoices>/<invoice number>.pdf" when its text proves one
    // invoice XML; of several proving files with the same invoice number the
    // newest is taken, and the log says so. A PDF whose text proves none (the
    // log names the weaker matches), proves files of different invoice
    // numbers, has an invoice number that cannot name a file, cannot be read
    // or joined, or stays without its end for IncompleteGiveUpSeconds is left
    // alone, with a line in the log; so a hybrid already there is only ever
    // replaced by a printout that proves its invoice as fully. Returns the
    // hybrids written.
    QStringList tick();

private:
    struct Seen {
        qint64 size = 0;
        QDateTime modified;
        QDateTime unchangedSince;
        bool handled = false;
    };

    QString handle(const QString &pdf, const QDateTime &written);
    QString join(const QString &pdf, const QDateTime &written);
    // "<einvoices>/<invoice number>.pdf"; empty when the number cannot name
    // a file (isFileNameSafe).
    QString hybridOf(const QString &invoiceNumber) const;
    void markHandled(const QString &pdf);
    QHash<QString, Seen> readState(QString *problem) const;
    void writeState();
    void log(const QString &message);

    WatchFolders m_folders;
    QString m_stateFile;
    platform::Clock &m_clock;
    AttachLog &m_log;
    XmlIndex m_xmlIndex;
    QHash<QString, Seen> m_seen;
    bool m_stateWriteFailed = false;
};

} // namespace attach
