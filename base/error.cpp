/*
 * Builds the exceptions, keeping each message as a QString and as UTF-8 bytes for what(). Gives
 * any exception's message back as text.
 */
#include "error.h"

namespace base
{

Error::Error(const QString &message) : std::runtime_error(message.toStdString()), m_message(message)
{
}

FileError::FileError(const QString &message, const QString &reason)
    : Error(message), m_reason(reason)
{
}

QString errorMessage(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const Error *>(&error))
        return own->message();
    return QString::fromUtf8(error.what());
}

} // namespace base
