#pragma once

// The desktop seams on Qt Widgets: message boxes owned by a window, and the
// desktop's programs for web pages.

#include <platform/userinterface.h>

#include <QFileDialog>
#include <QLocale>
#include <QPointer>
#include <QWidget>

namespace app
{

// Captions and button labels follow the user's language: German under a
// German locale ("Warnung", "Fehler", "Informationen", "&Ja", "&Nein"),
// English otherwise.
class QtDialogs : public platform::Dialogs
{
public:
    void setOwner(QWidget *owner) { m_owner = owner; }
    // The window's own template dialog, which chooseTemplate shows.
    void setFileDialog(QFileDialog *dialog) { m_fileDialog = dialog; }
    platform::MessageAnswer messageBox(platform::MessageKind kind, const QString &text,
                                       platform::MessageButtons buttons) override;
    QString chooseTemplate(const QString &folder) override;

private:
    QPointer<QWidget> m_owner;
    QPointer<QFileDialog> m_fileDialog;
};

struct MessageBoxTexts {
    QString caption;
    QString yes;
    QString no;
    QString ok;
};
MessageBoxTexts messageBoxTexts(platform::MessageKind kind, const QLocale &locale);

class QtDesktop : public platform::Desktop
{
public:
    void openUrl(const QString &url) override;
    void openFile(const QString &path) override;
    bool startProgram(const QString &program, const QStringList &arguments) override;
};

} // namespace app
