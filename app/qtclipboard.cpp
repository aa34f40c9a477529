#include "qtclipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace app
{

namespace
{

// Releases the X selection CLIPBOARD on the display DISPLAY names, at the
// server's current time, and returns when the server has done it. Qt stamps
// its own release with the time of the last X event this process saw, and X
// ignores a release older than the holder's claim: the spreadsheet claims
// the clipboard anew at each of its copies, while this process may have seen
// no event for long. Without an X display there is nothing to release.
void releaseX11Clipboard()
{
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(nullptr, nullptr), &xcb_disconnect);
    if (xcb_connection_has_error(connection.get()))
        return;
    static constexpr char Name[] = "CLIPBOARD";
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection.get(),
                              xcb_intern_atom(connection.get(), 0, sizeof Name - 1, Name), nullptr),
        &std::free);
    if (!atom)
        return;
    xcb_set_selection_owner(connection.get(), XCB_NONE, atom->atom, XCB_CURRENT_TIME);
    std::free(xcb_get_selection_owner_reply(
        connection.get(), xcb_get_selection_owner(connection.get(), atom->atom), nullptr));
}

} // namespace

void QtClipboard::empty()
{
    releaseX11Clipboard();
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
}

void QtClipboard::wait(int milliseconds)
{
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}

} // namespace app
