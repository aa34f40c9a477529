#pragma once

// Reading a file handed to us from outside: a regular file of bounded size,
// never a device, a pipe or a socket that could block or never end.

#include "error.h"

#include <QByteArray>
#include <QString>

namespace base
{

// The whole content of a regular file of at most maxBytes bytes. Throws
// FileError ("Cannot read file "<name>". <reason>") when the file is missing,
// a folder, not a regular file (a FIFO, a device or a socket is refused
// without blocking and without reading from it), larger than maxBytes
// (checked before reading and again while reading, for a file that grows),
// or cannot be read. A link to a regular file is read as that file.
QByteArray readRegularFile(const QString &fileName, qint64 maxBytes);

// "32 MiB", "512 KiB", "100 bytes": a bound as the refusals and help texts
// name it.
QString sizeText(qint64 bytes);

} // namespace base
