/*
 * Tracks one wait for the hybrid PDF after a print. WaitForHybrid records the XML path, the
 * derived PDF path and the print time. HybridStateAt is polled with the current time to classify
 * the wait, and HybridStatusText turns the state into the status line.
 */
#include "hybridnotice.h"

#include <QFileInfo>

namespace output
{

QString HybridInvoiceFile(const QString &xmlFile)
{
    const QFileInfo xml(xmlFile);
    // completeBaseName drops only the last suffix, so "/e/R.1.xml" gives "/e/R.1.pdf".
    return xml.path() + u'/' + xml.completeBaseName() + QStringLiteral(".pdf");
}

HybridWait WaitForHybrid(const QString &xmlFile, const QDateTime &printed)
{
    return {xmlFile, HybridInvoiceFile(xmlFile), printed};
}

HybridState HybridStateAt(const HybridWait &wait, const QDateTime &now)
{
    const QFileInfo hybrid(wait.hybridFile);
    // Readiness is tested before the time limit, so a hybrid that turns up after the minute still
    // counts as Ready.
    if (hybrid.isFile() && !hybrid.isSymLink() &&
        hybrid.lastModified() >= QFileInfo(wait.xmlFile).lastModified())
        return HybridState::Ready;
    // secsTo counts whole seconds from the print: since plus 59 s stays Pending, and since plus 60
    // s is Missing.
    if (wait.since.secsTo(now) >= HybridWaitSeconds)
        return HybridState::Missing;
    return HybridState::Pending;
}

QString HybridStatusText(HybridState state, const HybridWait &wait, const QString &logFile)
{
    switch (state) {
    case HybridState::Pending:
        return QStringLiteral("ZUGFeRD printed, XML: %1; hybrid invoice to come: %2")
            .arg(wait.xmlFile, wait.hybridFile);
    case HybridState::Ready:
        return QStringLiteral("ZUGFeRD printed, hybrid invoice ready: %1").arg(wait.hybridFile);
    case HybridState::Missing:
        return QStringLiteral("No hybrid invoice came within a minute for %1; the attach tool's "
                              "log: %2")
            .arg(wait.xmlFile, logFile);
    }
    return {};
}

} // namespace output
