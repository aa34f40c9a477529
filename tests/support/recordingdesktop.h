#pragma once

// Test doubles of the desktop seams: message boxes answered from a script
// and recorded, the template dialog answered with a set file, web pages
// recorded instead of opened.

#include <platform/userinterface.h>

#include <QList>

#include <QString>
#include <QStringList>
#include <functional>

namespace testsupport
{

struct ShownMessage {
    platform::MessageKind kind;
    QString text;
    platform::MessageButtons buttons;
};

class RecordingDialogs : public platform::Dialogs
{
public:
    // Answers given to Yes/No boxes in turn; Yes once they run out.
    QList<platform::MessageAnswer> answers;
    QList<ShownMessage> shown;
    // Runs while a box is up, as the window's timers may.
    std::function<void()> whileShown;

    platform::MessageAnswer messageBox(platform::MessageKind kind, const QString &text,
                                       platform::MessageButtons buttons) override
    {
        shown.append({kind, text, buttons});
        if (whileShown)
            whileShown();
        if (buttons == platform::MessageButtons::Ok)
            return platform::MessageAnswer::Ok;
        return answers.isEmpty() ? platform::MessageAnswer::Yes : answers.takeFirst();
    }

    // The file the template dialog picks; empty: the dialog is cancelled.
    QString chosenTemplate;
    QStringList dialogFolders;

    QString chooseTemplate(const QString &folder) override
    {
        dialogFolders.append(folder);
        return chosenTemplate;
    }
};

struct StartedProgram {
    QString program;
    QStringList arguments;
};

class RecordingDesktop : public platform::Desktop
{
public:
    QStringList openedUrls;
    QStringList openedFiles;
    QList<StartedProgram> started;
    // What startProgram answers.
    bool programsStart = true;

    void openUrl(const QString &url) override { openedUrls.append(url); }
    void openFile(const QString &path) override { openedFiles.append(path); }
    bool startProgram(const QString &program, const QStringList &arguments) override
    {
        started.append({program, arguments});
        return programsStart;
    }
};

} // namespace testsupport
