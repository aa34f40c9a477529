/*
 * Gives the registry tests gtest printing for QString and QByteArray, plus small file helpers. The
 * helpers read and write whole files, reporting failures through gtest, and build
 * byte-order-marked UTF-16LE text.
 */
#pragma once

// File helpers shared by the registry tests.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

#include <ostream>

inline std::ostream &operator<<(std::ostream &os, const QString &text)
{
    return os << text.toStdString();
}

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray &bytes, std::ostream *os)
{
    *os << '"' << bytes.toStdString() << '"';
}

namespace shelltest
{

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // ADD_FAILURE does not stop the test, so an empty array is returned and the caller's
        // comparison fails visibly as well.
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return file.readAll();
}

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    // Parent folders are made first, so a test can write into a folder nobody created yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // An ASSERT in a void helper returns only from this helper, not from the calling test.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The text as the registry editor exports it: UTF-16LE after a byte order mark.
inline QByteArray utf16WithBom(const QString &text)
{
    QByteArray bytes("\xff\xfe", 2);
    for (QChar c : text) {
        // The low byte comes first: 'A' (0x0041) becomes 0x41 then 0x00.
        bytes += char(c.unicode() & 0xff);
        bytes += char(c.unicode() >> 8);
    }
    return bytes;
}

} // namespace shelltest
