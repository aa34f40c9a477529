#pragma once

// The error the output routines raise when the file system refuses them.

#include <QString>

#include <stdexcept>

namespace output
{

// A failed file operation. The message names the file and gives the
// system's reason ("Cannot create file \"/x/a.xml\". No such file or
// directory").
class FileError : public std::runtime_error
{
public:
    explicit FileError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace output
