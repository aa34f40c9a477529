#pragma once

// Writing a finished e-invoice document to disk: UTF-8 without byte-order
// mark, a carriage return and a line feed after every line.

#include "fileerror.h"

#include <QByteArray>
#include <QString>

namespace output
{

// Writes the text to the file, replacing any file of that name. The text is
// cut into lines at CR LF, a lone CR or a lone LF; a NUL character ends the
// text and what follows it is dropped; a line end at the very end yields no
// further empty line. The file then holds each line's UTF-8 bytes followed by
// 0D 0A, the last line too, and nothing else: an empty text gives 0 bytes.
// A U+FEFF at the start of the text is kept as the bytes EF BB BF.
//
// The new content is written to a new file beside the old one and renamed
// over it in one step, keeping the old file's permissions; a name that is a
// link to a file has that file replaced and stays a link. Throws FileError
// ("Cannot create file ..." or "Cannot write file ..." with the name and the
// system's reason) when the file cannot be created or written (missing
// folder, a folder of that name, a full disk); a file that existed under that
// name is then left as it was, and no file is left behind where none was.
void SaveXmlFile(const QString &text, const QString &fileName);

} // namespace output
