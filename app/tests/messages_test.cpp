/*
 * Checks the language-dependent parts of the interface. languageCodeFor maps every German locale
 * to de and any other to en. Label1 opens the documentation page that matches the form's
 * LanguageCode and shows a hand while hovered. messageBoxTexts supplies the caption and the Yes
 * and No labels for each message kind and locale, and QtDialogs shows a real QMessageBox whose
 * default button is pressed from a zero-delay timer.
 */
#include "formfixture.h"
#include <app/qtdesktop.h>

#include <platform/language.h>
#include <platform/settings.h>

#include <QApplication>
#include <QEnterEvent>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

namespace
{

TEST(LanguageCode, germanForEveryGermanLocaleEnglishOtherwise)
{
    struct Case {
        QLocale locale;
        const char *code;
    };
    const Case cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), "de"},
        {QLocale(QLocale::German, QLocale::Austria), "de"},
        {QLocale(QLocale::German, QLocale::Switzerland), "de"},
        {QLocale(QLocale::German, QLocale::Luxembourg), "de"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "en"},
        {QLocale(QLocale::French, QLocale::France), "en"},
        {QLocale::c(), "en"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        EXPECT_EQ(platform::languageCodeFor(c.locale), QLatin1String(c.code));
    }
}

using LinkLabel = FormFixture;

// The default locale is set before each start(); a LanguageCode outside the known ones, such as
// xx, falls back to the English page.
TEST_F(LinkLabel, opensThePageOfTheUsersLanguage)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Austria));
    QTest::mouseClick(start().Label1, Qt::LeftButton);
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    QTest::mouseClick(start().Label1, Qt::LeftButton);
    form->LanguageCode = QStringLiteral("xx");
    QTest::mouseClick(form->Label1, Qt::LeftButton);

    EXPECT_EQ(desktop.openedUrls, QStringList({platform::settings::DocumentationPageGerman,
                                               platform::settings::DocumentationPageEnglish,
                                               platform::settings::DocumentationPageEnglish}));
}

TEST_F(LinkLabel, showsAHandWhileTheMouseIsOverIt)
{
    app::TForm1 &window = start();
    const QPointF inside(window.Label1->rect().center());
    // An enter event at the label's centre, with local, window and global positions, switches the
    // cursor; the plain Leave event restores the arrow.
    QEnterEvent enter(inside, inside, window.Label1->mapToGlobal(inside));
    QApplication::sendEvent(window.Label1, &enter);
    EXPECT_EQ(window.Label1->cursor().shape(), Qt::PointingHandCursor);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(window.Label1, &leave);
    EXPECT_EQ(window.Label1->cursor().shape(), Qt::ArrowCursor);
}

TEST(MessageBoxTexts, captionsAndButtonsFollowTheLanguage)
{
    struct Case {
        platform::MessageKind kind;
        QLocale locale;
        const char *caption;
        const char *yes;
        const char *no;
    };
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    const Case cases[] = {
        {platform::MessageKind::Warning, german, "Warnung", "&Ja", "&Nein"},
        {platform::MessageKind::Error, german, "Fehler", "&Ja", "&Nein"},
        {platform::MessageKind::Information, german, "Informationen", "&Ja", "&Nein"},
        {platform::MessageKind::Warning, english, "Warning", "&Yes", "&No"},
        {platform::MessageKind::Error, english, "Error", "&Yes", "&No"},
        {platform::MessageKind::Information, english, "Information", "&Yes", "&No"},
    };
    for (const Case &c : cases) {
        // The row index is the pointer distance from the start of the table.
        SCOPED_TRACE(testing::Message() << "row " << &c - cases << ": " << c.caption << " in "
                                        << c.locale.name().toStdString());
        const app::MessageBoxTexts texts = app::messageBoxTexts(c.kind, c.locale);
        EXPECT_EQ(texts.caption, QLatin1String(c.caption));
        EXPECT_EQ(texts.yes, QLatin1String(c.yes));
        EXPECT_EQ(texts.no, QLatin1String(c.no));
    }
}

// Shows a box and, once it is up, presses Enter in it: the default button
// answers.
platform::MessageAnswer answerWithEnter(platform::MessageButtons buttons, QString *caption,
                                        QString *text)
{
    // Runs once the modal box's own event loop is up; the fatal ASSERT here only leaves the
    // lambda, and clicking the default button does what Enter would.
    QTimer::singleShot(0, [caption, text] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        *caption = box->windowTitle();
        *text = box->text();
        box->defaultButton()->click();
    });
    app::QtDialogs dialogs;
    return dialogs.messageBox(platform::MessageKind::Warning, QStringLiteral("first\n\rsecond"),
                              buttons);
}

// Under a German locale the caption is German and the text reaches the box unchanged, line break
// characters included; Yes is the default of a Yes/No box and Ok of an Ok box.
TEST(QtDialogs, yesIsTheDefaultOfAQuestionAndOkOfANotice)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QString caption, text;
    EXPECT_EQ(answerWithEnter(platform::MessageButtons::YesNo, &caption, &text),
              platform::MessageAnswer::Yes);
    EXPECT_EQ(caption, QStringLiteral("Warnung"));
    EXPECT_EQ(text, QStringLiteral("first\n\rsecond"));
    EXPECT_EQ(answerWithEnter(platform::MessageButtons::Ok, &caption, &text),
              platform::MessageAnswer::Ok);
    // Resets the default locale so later tests do not inherit German.
    QLocale::setDefault(QLocale::c());
}

} // namespace
