/*
 * Empties the system clipboard through Qt and blocks the calling thread for the given number of
 * milliseconds.
 */
#include "qtclipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QThread>

namespace shell
{

void QtClipboard::empty()
{
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
}

void QtClipboard::wait(int milliseconds)
{
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}

} // namespace shell
