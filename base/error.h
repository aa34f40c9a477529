#pragma once

// The errors of the tool's libraries: one class carrying a message a user can
// read, held as text and, for what(), as its UTF-8 bytes.

#include <QString>

#include <exception>
#include <stdexcept>

namespace base
{

class Error : public std::runtime_error
{
public:
    explicit Error(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// A failed file operation. The message names the file and gives the system's
// reason ("Cannot create file \"/x/a.xml\". No such file or directory");
// reason() is the system's reason alone.
class FileError : public Error
{
public:
    FileError(const QString &message, const QString &reason);
    QString reason() const { return m_reason; }

private:
    QString m_reason;
};

// The message of any exception: an Error's own text, else what() decoded as
// UTF-8.
QString errorMessage(const std::exception &error);

} // namespace base
