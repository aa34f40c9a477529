#pragma once

// What the status line says of the hybrid invoice after "Print ZUGFeRD": the
// attach tool's watch mode joins the printout and the XML file into
// "<invoice number>.pdf" beside the XML some time after the print, so the
// window looks for it now and then until it comes or a minute has passed.

#include <QDateTime>
#include <QString>

namespace output
{

// How long after the print the window waits for the hybrid invoice.
inline constexpr qint64 HybridWaitSeconds = 60;

// The hybrid invoice the watch mode writes for an XML file
// "<folder>/<invoice number>.xml": "<folder>/<invoice number>.pdf".
QString HybridInvoiceFile(const QString &xmlFile);

// One wait for a hybrid invoice, begun at the print.
struct HybridWait {
    QString xmlFile;
    QString hybridFile;
    QDateTime since;
};

HybridWait WaitForHybrid(const QString &xmlFile, const QDateTime &printed);

enum class HybridState { Pending, Ready, Missing };

// Ready once a regular file (not a link) stands at the hybrid's name that
// was written no earlier than the XML file, so that a hybrid of an earlier
// print does not count; Missing when it is not ready HybridWaitSeconds
// after the print; Pending before. Reads only the two files' metadata.
HybridState HybridStateAt(const HybridWait &wait, const QDateTime &now);

// The status line's text for each state; the missing one names the attach
// tool's log (logFile), where the watch mode says why it made none.
QString HybridStatusText(HybridState state, const HybridWait &wait, const QString &logFile);

} // namespace output
