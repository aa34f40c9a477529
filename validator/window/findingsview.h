#pragma once

// What the findings window shows of one file, as the validator hands it
// over on the window program's standard input (validator/showfindings.h
// writes it): a JSON object, either
//   {"file": F, "report": R, "fatal": N, "findings": [{"rule", "message",
//    "path", "cell"}, ...]}
// for a validated file, with its fatal findings ("cell" "Sheet!A1" or
// empty), or
//   {"file": F, "unreadable": true|false, "reason": T}
// for a file that could not be read (true) or checked (false).

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace validator
{

// How much the window reads from its input: far above the most findings
// the validator hands over (MaxShownFindings).
inline constexpr qint64 MaxViewBytes = 64 * 1024 * 1024;

struct FindingsView {
    struct Row {
        QString rule;
        QString message;
        QString path;
        QString cell; // "Invoice!J21", or empty
    };

    QString file;
    // A validated file: its report, how many fatal findings it has and
    // the rows shown of them.
    bool validated = true;
    QString report;
    qint64 fatalCount = 0;
    QList<Row> rows;
    // A file that was not validated: whether it could not be read (else
    // not checked), and why.
    bool unreadable = false;
    QString reason;
};

// Reads the view. nullopt, with the reason in error, when the bytes are
// more than MaxViewBytes, no JSON object, or lack a field of the forms above
// (a field of the wrong type counts as lacking).
std::optional<FindingsView> readFindingsView(const QByteArray &json, QString *error);

} // namespace validator
