/*
 * Turns an office exception's message into trimmed Qt text, with a fallback.
 */
#include "uno.h"

namespace excel::calc
{

QString exceptionMessage(const css::uno::Exception &e)
{
    QString message = toQString(e.Message).trimmed();
    if (message.isEmpty())
        message = QStringLiteral("LibreOffice gave no reason");
    return message;
}

} // namespace excel::calc
