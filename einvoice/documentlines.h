#pragma once

// The text of a document put together line by line, as the writers of this
// library lay it out.

#include <QString>
#include <QStringView>

#include <initializer_list>

namespace einvoice
{

class DocumentLines
{
public:
    // Appends one line: indent blanks, the parts joined without anything
    // between them, then CR LF. A part may itself hold line ends.
    void add(int indent, std::initializer_list<QStringView> parts)
    {
        m_text += QString(indent, QLatin1Char(' '));
        for (QStringView part : parts)
            m_text += part;
        m_text += QLatin1String("\r\n");
    }

    const QString &text() const { return m_text; }

private:
    QString m_text;
};

} // namespace einvoice
