#pragma once

// What the tool asks of the desktop: message boxes and the file dialog, and
// handing addresses and files to the desktop's programs. The window gets
// these at construction, so tests can answer and record them.

#include <QString>
#include <QStringList>

namespace platform
{

enum class MessageKind { Warning, Error, Information };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No, Closed };

class Dialogs
{
public:
    virtual ~Dialogs() = default;
    // A modal message box. OK is the default button of an OK box, Yes of a
    // Yes/No box. Closed when the box was dismissed without a button.
    virtual MessageAnswer messageBox(MessageKind kind, const QString &text,
                                     MessageButtons buttons) = 0;
    // The template file dialog, opened in the folder: an existing workbook
    // file the user chose, or the empty text when the dialog was cancelled.
    virtual QString chooseTemplate(const QString &folder) = 0;
};

class Desktop
{
public:
    virtual ~Desktop() = default;
    // Opens a web page in the user's browser; whether it worked is not told.
    virtual void openUrl(const QString &url) = 0;
    // Opens a file with the desktop's program for its type; not told either.
    virtual void openFile(const QString &path) = 0;
    // Starts a program with an argument list, never through a shell, and
    // does not wait for it; false when it could not be started.
    virtual bool startProgram(const QString &program, const QStringList &arguments) = 0;
};

} // namespace platform
