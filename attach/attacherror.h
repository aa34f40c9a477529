#pragma once

// The error the attach tool raises when it cannot make, read or check a
// hybrid invoice.

#include <QString>

#include <stdexcept>

namespace attach
{

// A failure with a message for the user that names the file and the reason
// ("\"/x/a.pdf\" is not a PDF file: ...").
class AttachError : public std::runtime_error
{
public:
    explicit AttachError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace attach
