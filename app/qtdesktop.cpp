/*
 * Implements the platform's dialog and desktop services with Qt. Message boxes take their caption
 * and buttons from messageBoxTexts for the current default locale. The template picker reuses the
 * window's file dialog, and links, files and detached programs go through the desktop.
 */
#include "qtdesktop.h"

#include <platform/language.h>

#include <QDesktopServices>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QUrl>

namespace app
{

MessageBoxTexts messageBoxTexts(platform::MessageKind kind, const QLocale &locale)
{
    // Only a locale whose language code is "de" gets German texts; every other locale, the C
    // locale included, gets English. The OK label is the same in both.
    const bool german = platform::languageCodeFor(locale) == QLatin1String("de");
    MessageBoxTexts texts;
    switch (kind) {
    case platform::MessageKind::Warning:
        texts.caption = german ? QStringLiteral("Warnung") : QStringLiteral("Warning");
        break;
    case platform::MessageKind::Error:
        texts.caption = german ? QStringLiteral("Fehler") : QStringLiteral("Error");
        break;
    case platform::MessageKind::Information:
        texts.caption = german ? QStringLiteral("Informationen") : QStringLiteral("Information");
        break;
    }
    texts.yes = german ? QStringLiteral("&Ja") : QStringLiteral("&Yes");
    texts.no = german ? QStringLiteral("&Nein") : QStringLiteral("&No");
    texts.ok = QStringLiteral("OK");
    return texts;
}

platform::MessageAnswer QtDialogs::messageBox(platform::MessageKind kind, const QString &text,
                                              platform::MessageButtons buttons)
{
    const MessageBoxTexts texts = messageBoxTexts(kind, QLocale());
    QMessageBox box(m_owner);
    box.setWindowTitle(texts.caption);
    box.setText(text);
    // Plain text keeps message text, such as file paths or cell contents, from being read as rich
    // text.
    box.setTextFormat(Qt::PlainText);
    switch (kind) {
    case platform::MessageKind::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case platform::MessageKind::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case platform::MessageKind::Information:
        box.setIcon(QMessageBox::Information);
        break;
    }

    QPushButton *yes = nullptr;
    QPushButton *no = nullptr;
    QPushButton *ok = nullptr;
    if (buttons == platform::MessageButtons::YesNo) {
        yes = box.addButton(texts.yes, QMessageBox::YesRole);
        no = box.addButton(texts.no, QMessageBox::NoRole);
        // Enter answers Yes and Escape answers No; with only OK, both keys give OK.
        box.setDefaultButton(yes);
        box.setEscapeButton(no);
    } else {
        ok = box.addButton(texts.ok, QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
    }
    box.exec();

    QAbstractButton *clicked = box.clickedButton();
    // Buttons that were not added stay null, so without the null check a null clickedButton would
    // match them. Any other outcome counts as Closed.
    if (clicked && clicked == yes)
        return platform::MessageAnswer::Yes;
    if (clicked && clicked == no)
        return platform::MessageAnswer::No;
    if (clicked && clicked == ok)
        return platform::MessageAnswer::Ok;
    return platform::MessageAnswer::Closed;
}

QString QtDialogs::chooseTemplate(const QString &folder)
{
    // Without a file dialog the result is the same as a cancelled choice: an empty string.
    if (!m_fileDialog)
        return QString();
    m_fileDialog->setDirectory(folder);
    // Clearing the selection keeps a file picked on an earlier call from being preselected.
    m_fileDialog->selectFile(QString());
    if (m_fileDialog->exec() != QDialog::Accepted || m_fileDialog->selectedFiles().isEmpty())
        return QString();
    return m_fileDialog->selectedFiles().constFirst();
}

void QtDesktop::openUrl(const QString &url)
{
    QDesktopServices::openUrl(QUrl(url));
}

void QtDesktop::openFile(const QString &path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool QtDesktop::startProgram(const QString &program, const QStringList &arguments)
{
    // Returns false when the program cannot be started; nothing waits for it to finish.
    return QProcess::startDetached(program, arguments);
}

} // namespace app
