#pragma once

// File helpers shared by the registry tests.

#include <tests/support/testfiles.h>

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <ostream>

inline std::ostream &operator<<(std::ostream &os, const QString &text)
{
    return os << text.toStdString();
}

namespace shelltest
{

using testsupport::readBytes;
using testsupport::writeBytes;

// The text as the registry editor exports it: UTF-16LE after a byte order mark.
inline QByteArray utf16WithBom(const QString &text)
{
    QByteArray bytes("\xff\xfe", 2);
    for (QChar c : text) {
        bytes += char(c.unicode() & 0xff);
        bytes += char(c.unicode() >> 8);
    }
    return bytes;
}

} // namespace shelltest
