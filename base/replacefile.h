#pragma once

// Replacing a file's content in one step, so that a reader sees either the
// old content or the new, never a part.

#include "error.h"

#include <QByteArray>
#include <QString>

namespace base
{

// Puts the bytes in the file's place in one step: they are written to a new
// file beside it, which is renamed over the file only when every byte has
// reached the disk. The old file's permissions carry over. A symbolic link of
// that name is replaced by the new file, never followed: what it points to
// stays untouched. On failure (missing folder, a folder of that name, a full
// disk) the new file is removed, the old one is untouched, no file is left
// where none was, and FileError says "Cannot create file ..." or "Cannot
// write file ..." with the name and the system's reason.
void replaceFile(const QString &fileName, const QByteArray &bytes);

// The error of a failed file operation: "Cannot <verb> file "<name>". <the
// system's reason for errno value error>".
FileError fileError(const char *verb, const QString &fileName, int error);

} // namespace base
