/*
 * Finds windows on the X display and acts on them as a user would. Each function opens its own
 * display connection and closes it before returning, so no state is shared between calls.
 * closeWindowsTitled walks the whole window tree depth-first from the root, reads each window's
 * title (the UTF-8 _NET_WM_NAME first, WM_NAME otherwise) and sends each match the
 * WM_DELETE_WINDOW message a frame's close button sends. clipboardOwner asks which window holds
 * the CLIPBOARD selection.
 */
#include "x11windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

namespace testsupport
{

namespace
{

QString windowTitle(Display *display, Window window)
{
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    QString title;
    // Asks for up to 1024 units of _NET_WM_NAME as UTF8_STRING without deleting it; for text of
    // format 8, count is the number of bytes that came back.
    if (XGetWindowProperty(display, window, netWmName, 0, 1024, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
        title = QString::fromUtf8(reinterpret_cast<const char *>(data), int(count));
        XFree(data);
    }
    // Windows without a UTF-8 name fall back to WM_NAME, read in the local 8-bit encoding.
    if (title.isEmpty()) {
        char *name = nullptr;
        if (XFetchName(display, window, &name) && name) {
            title = QString::fromLocal8Bit(name);
            XFree(name);
        }
    }
    return title;
}

void collect(Display *display, Window window, std::vector<Window> &all)
{
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    // A window whose children cannot be listed adds nothing; the recursion puts every descendant
    // into all, not only the root's direct children.
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return;
    for (unsigned int i = 0; i < count; ++i) {
        all.push_back(children[i]);
        collect(display, children[i], all);
    }
    if (children)
        XFree(children);
}

} // namespace

int closeWindowsTitled(const QString &text)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return 0;
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);

    std::vector<Window> windows;
    collect(display, DefaultRootWindow(display), windows);
    int asked = 0;
    for (Window window : windows) {
        if (!windowTitle(display, window).contains(text))
            continue;
        // A client message of type WM_PROTOCOLS whose first data word is WM_DELETE_WINDOW, in
        // 32-bit format, as a window manager sends it.
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(deleteWindow);
        event.xclient.data.l[1] = CurrentTime;
        // An empty event mask sends the event to the client that created the window.
        XSendEvent(display, window, False, NoEventMask, &event);
        ++asked;
    }
    // Pushes the queued close requests to the server before the connection is closed.
    XFlush(display);
    XCloseDisplay(display);
    return asked;
}

unsigned long clipboardOwner()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return 0;
    // Gives None, which is 0, when no program holds the clipboard.
    const Window owner = XGetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False));
    XCloseDisplay(display);
    return owner;
}

} // namespace testsupport
