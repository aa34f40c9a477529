/*
 * Checks that the window's position and size are stored under the current user's PlacementKey as
 * PosTop, PosLeft, PosWidth and PosHeight when the window is destroyed, and applied on the next
 * start. Restoring takes the values in that order and stops at the first missing or non-integer
 * one. A placement out of reach is ignored and replaced with the shown geometry at the next save.
 * The designed size is 366 by 338, and stored and storePlacement read and write the fake registry
 * files.
 */
#include "formfixture.h"

#include <platform/settings.h>

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <sys/inotify.h>
#include <unistd.h>

namespace
{

using WindowPlacement = FormFixture;

// Opens the key without creating it; EXPECT rather than ASSERT because a fatal assertion cannot be
// used in a function that returns a value.
qint32 stored(const platform::RegistryFiles &files, const QString &name)
{
    platform::Registry registry(files);
    EXPECT_TRUE(
        registry.openKey(platform::RootKey::CurrentUser, platform::settings::PlacementKey, false));
    return registry.readInteger(name);
}

void storePlacement(const platform::RegistryFiles &files,
                    const QList<QPair<QString, qint32>> &values)
{
    platform::Registry registry(files);
    ASSERT_TRUE(
        registry.openKey(platform::RootKey::CurrentUser, platform::settings::PlacementKey, true));
    for (const auto &[name, number] : values)
        registry.writeInteger(name, number);
}

TEST_F(WindowPlacement, comesBackWhereItWasClosed)
{
    {
        app::TForm1 &window = start();
        window.show();
        window.move(120, 80);
        window.resize(500, 420);
        window.close();
        form.reset();
    }
    EXPECT_EQ(stored(files, QStringLiteral("PosTop")), 80);
    EXPECT_EQ(stored(files, QStringLiteral("PosLeft")), 120);
    EXPECT_EQ(stored(files, QStringLiteral("PosWidth")), 500);
    EXPECT_EQ(stored(files, QStringLiteral("PosHeight")), 420);

    app::TForm1 &again = start();
    EXPECT_EQ(again.pos(), QPoint(120, 80));
    EXPECT_EQ(again.size(), QSize(500, 420));
    again.show();
    // The layout still scales from the designed size.
    EXPECT_NEAR(again.GroupBox1->width(), 315 * 501 / 366, 1);
}

TEST_F(WindowPlacement, closingWritesTheStoreOnce)
{
    storePlacement(files, {{"PosTop", 10}, {"PosLeft", 20}, {"PosWidth", 400}, {"PosHeight", 350}});
    app::TForm1 &window = start();
    window.show();
    window.move(30, 40);
    // Every save moves a new file into the store's place. Moves out of the
    // folder are watched too: identical events in a row would be merged.
    const int events = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(events, 0);
    ASSERT_GE(inotify_add_watch(events, QFile::encodeName(dir.path()).constData(),
                                IN_MOVED_FROM | IN_MOVED_TO),
              0);
    // Destroying the window is what saves, so the watch must be in place first.
    form.reset();

    int saves = 0;
    alignas(inotify_event) char buffer[4096];
    ssize_t got;
    // The descriptor is non-blocking, so read fails once the queue is empty and ends the loop;
    // each record is the event header followed by len bytes of name.
    while ((got = read(events, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            // Only moves into the folder that carry the user file's name count as saves.
            if ((event->mask & IN_MOVED_TO) && event->len &&
                QFile::decodeName(event->name) == QFileInfo(files.currentUser).fileName())
                ++saves;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    close(events);
    EXPECT_EQ(saves, 1);
    // PosTop follows the move to 40, while the height keeps the stored 350.
    EXPECT_EQ(stored(files, QStringLiteral("PosTop")), 40);
    EXPECT_EQ(stored(files, QStringLiteral("PosHeight")), 350);
}

TEST_F(WindowPlacement, aMaximizedCloseKeepsTheEarlierPlacement)
{
    storePlacement(files, {{"PosTop", 10}, {"PosLeft", 20}, {"PosWidth", 400}, {"PosHeight", 350}});
    app::TForm1 &window = start();
    window.show();
    // Closing maximized leaves the earlier stored values untouched.
    window.showMaximized();
    ASSERT_TRUE(window.isMaximized());
    form.reset();

    EXPECT_EQ(stored(files, QStringLiteral("PosTop")), 10);
    EXPECT_EQ(stored(files, QStringLiteral("PosWidth")), 400);
}

TEST_F(WindowPlacement, valuesApplyInOrderUntilTheFirstMissingOne)
{
    struct Case {
        const char *name;
        QList<QPair<QString, qint32>> values;
        QPoint expectedPos;
        QSize expectedSize;
    };
    // The position the system gives a window with nothing stored, expected wherever no position is
    // applied.
    const QPoint systemPos = start().pos();
    form.reset();
    // Worked: with PosTop missing nothing is applied, not even the stored left and size; with
    // PosHeight missing the position and width apply and the height stays 338.
    const Case cases[] = {
        {"top and left only", {{"PosTop", 33}, {"PosLeft", 44}}, {44, 33}, {366, 338}},
        {"top missing",
         {{"PosLeft", 44}, {"PosWidth", 600}, {"PosHeight", 500}},
         systemPos,
         {366, 338}},
        {"height missing", {{"PosTop", 1}, {"PosLeft", 2}, {"PosWidth", 600}}, {2, 1}, {600, 338}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(files.currentUser);
        storePlacement(files, c.values);
        app::TForm1 &window = start();
        EXPECT_EQ(window.pos(), c.expectedPos);
        EXPECT_EQ(window.size(), c.expectedSize);
        window.setWindowState(Qt::WindowMaximized); // keep the stored values as they are
    }
}

TEST_F(WindowPlacement, aPlacementOutOfReachKeepsTheDesignedOneAndIsNotSavedBack)
{
    const QPoint systemPos = start().pos();
    form.reset();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char *name;
        QList<QPair<QString, qint32>> values;
    };
    // 0xffff8ad0 read as qint32 is -30000.
    const Case cases[] = {
        {"top far above the screen",
         {{"PosTop", qint32(0xffff8ad0)}, {"PosLeft", 20}, {"PosWidth", 400}, {"PosHeight", 350}}},
        {"width 0x7fffffff",
         {{"PosTop", 10}, {"PosLeft", 20}, {"PosWidth", 0x7fffffff}, {"PosHeight", 350}}},
        {"on a screen no longer attached",
         {{"PosTop", 10},
          {"PosLeft", screen.right() + 500},
          {"PosWidth", 400},
          {"PosHeight", 350}}},
        {"higher than the screen",
         {{"PosTop", 0}, {"PosLeft", 0}, {"PosWidth", 400}, {"PosHeight", screen.height() + 1}}},
        {"a top below the screen, nothing else", {{"PosTop", screen.bottom() + 100}}},
        {"a negative size",
         {{"PosTop", 10}, {"PosLeft", 20}, {"PosWidth", -400}, {"PosHeight", -350}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(files.currentUser);
        storePlacement(files, c.values);
        app::TForm1 &window = start();
        // Every case keeps the system position and the designed size.
        EXPECT_EQ(window.pos(), systemPos);
        EXPECT_EQ(window.size(), QSize(366, 338));
        window.show();
        const QRect shown = window.frameGeometry();
        const QSize size = window.size();
        form.reset();
        // After destruction the stored values are the shown frame's top-left and the window's
        // size, not the rejected ones.
        EXPECT_EQ(stored(files, QStringLiteral("PosTop")), shown.top());
        EXPECT_EQ(stored(files, QStringLiteral("PosLeft")), shown.left());
        EXPECT_EQ(stored(files, QStringLiteral("PosWidth")), size.width());
        EXPECT_EQ(stored(files, QStringLiteral("PosHeight")), size.height());
    }
}

TEST_F(WindowPlacement, aValueOfAnotherTypeStopsTheRestoring)
{
    {
        platform::Registry registry(files);
        ASSERT_TRUE(registry.openKey(platform::RootKey::CurrentUser,
                                     platform::settings::PlacementKey, true));
        registry.writeInteger(QStringLiteral("PosTop"), 70);
        registry.writeString(QStringLiteral("PosLeft"), QStringLiteral("90"));
        registry.writeInteger(QStringLiteral("PosWidth"), 600);
    }
    app::TForm1 &window = start();
    // The integer PosTop 70 is applied; the string PosLeft stops the restoring, so PosWidth 600 is
    // never used.
    EXPECT_EQ(window.y(), 70);
    EXPECT_EQ(window.size(), QSize(366, 338));
}

TEST_F(WindowPlacement, aStoredSizeBelowTheDesignIsLiftedAtTheFirstLayout)
{
    storePlacement(files, {{"PosTop", 5}, {"PosLeft", 5}, {"PosWidth", 100}, {"PosHeight", 90}});
    app::TForm1 &window = start();
    window.show();
    // The stored 100 by 90 is raised to 367 by 338 once the window is shown.
    EXPECT_EQ(window.size(), QSize(367, 338));
}

TEST_F(WindowPlacement, anUnreadableUserFileIsNeitherFatalNorLost)
{
    const QByteArray garbage = "this is not a registry file\n[unclosed\n\"PosTop\"=dword:zz\n";
    {
        QFile file(files.currentUser);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    app::TForm1 &window = start();
    window.show();
    EXPECT_EQ(window.size(), QSize(367, 338));
    window.move(50, 60);
    form.reset();

    QFile file(files.currentUser);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The unreadable file was not fatal on start and is left byte for byte as it was after the
    // save on destruction.
    EXPECT_EQ(file.readAll(), garbage);
}

} // namespace
