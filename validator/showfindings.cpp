/*
 * Builds the compact JSON view the findings window reads and hands it to that window program over
 * its standard input. findingsView turns either a validation or, when that is null, the failure
 * that kept the file from being validated into one JSON object; showFindings then starts the
 * program, writes that object and blocks until the program exits.
 */
#include "showfindings.h"

#include "report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace validator
{

QByteArray findingsView(const QString &file, const Validation *validation,
                        const NotValidated *failure)
{
    QJsonObject view{{QStringLiteral("file"), file}};
    // Without a validation, failure must be set: it is read without a check.
    if (!validation) {
        view.insert(QStringLiteral("unreadable"), failure->kind == NotValidated::Kind::Unreadable);
        view.insert(QStringLiteral("reason"), failure->reason);
        return QJsonDocument(view).toJson(QJsonDocument::Compact);
    }
    QJsonArray findings;
    for (const Finding &finding : validation->findings) {
        // Only fatal findings are listed, and `continue` rather than `break` leaves the cap in
        // place for the rest of the loop, so at most MaxShownFindings are appended.
        if (finding.severity != Severity::Fatal || findings.size() == MaxShownFindings)
            continue;
        findings.append(QJsonObject{
            {QStringLiteral("rule"), finding.rule},
            {QStringLiteral("message"), finding.message},
            {QStringLiteral("path"), finding.path},
            {QStringLiteral("cell"),
             finding.cells.isEmpty() ? QString() : finding.sheet + u'!' + finding.cells}});
    }
    view.insert(QStringLiteral("report"), reportFileName(file));
    // A JSON number is a double, so the count goes in as one; it counts every fatal finding, not
    // just the listed ones.
    view.insert(QStringLiteral("fatal"), double(validation->fatalCount()));
    view.insert(QStringLiteral("findings"), findings);
    return QJsonDocument(view).toJson(QJsonDocument::Compact);
}

bool showFindings(const QString &program, const QByteArray &view, QString *error)
{
    QProcess window;
    // The window's own output and error output go straight to this process's.
    window.setProcessChannelMode(QProcess::ForwardedChannels);
    window.start(program, QStringList());
    if (!window.waitForStarted(-1)) {
        *error = window.errorString();
        return false;
    }
    window.write(view);
    // Closing the channel gives the window the end of its input, so it knows the view is complete.
    window.closeWriteChannel();
    if (!window.waitForFinished(-1) || window.exitStatus() != QProcess::NormalExit) {
        *error = window.errorString();
        return false;
    }
    if (window.exitCode() != 0) {
        *error = QStringLiteral("%1 ended with %2").arg(program).arg(window.exitCode());
        return false;
    }
    return true;
}

} // namespace validator
