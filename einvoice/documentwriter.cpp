/*
 * Builds the text of an XML document one whole line at a time: each line starts with four blanks
 * per level of depth and ends with CR LF. The depth is the one given at construction plus the
 * count of elements still open. open pushes an element's name on m_open and close pops it, writing
 * the end tag at the same indent, so the two calls must pair. finish hands the text over only when
 * nothing is left open.
 */
#include "documentwriter.h"

#include <stdexcept>
#include <utility>

namespace einvoice
{

namespace
{

// Indent per level: a base depth of 2 with one element open gives 3 levels, that is 12 blanks.
constexpr int BlanksPerLevel = 4;
constexpr QStringView LineEnd = u"\r\n";

void appendStartTag(QString &text, QStringView name, DocumentWriter::Attributes attributes)
{
    text += u'<';
    text += name;
    for (const DocumentWriter::Attribute &attribute : attributes) {
        text += u' ';
        text += attribute.name;
        text += u"=\"";
        text += attribute.value;
        text += u'"';
    }
    text += u'>';
}

void appendEndTag(QString &text, QStringView name)
{
    text += u"</";
    text += name;
    text += u'>';
}

} // namespace

DocumentWriter::DocumentWriter(int depth) : m_baseDepth(depth)
{
    if (depth < 0)
        throw std::logic_error("DocumentWriter: a negative depth");
}

int DocumentWriter::depth() const
{
    // Counts the open elements, so a start tag is indented before its name is pushed and an end
    // tag after its name is popped, which gives both the same indent.
    return m_baseDepth + int(m_open.size());
}

void DocumentWriter::startLine()
{
    m_text += QString(BlanksPerLevel * depth(), u' ');
}

void DocumentWriter::open(QStringView name, Attributes attributes)
{
    startLine();
    appendStartTag(m_text, name, attributes);
    m_text += LineEnd;
    m_open.append(name.toString());
}

void DocumentWriter::close()
{
    if (m_open.isEmpty())
        throw std::logic_error("DocumentWriter: a close with no element open");
    // Popping before startLine puts the end tag one level out from the element's content, at the
    // indent of its start tag.
    const QString name = m_open.takeLast();
    startLine();
    appendEndTag(m_text, name);
    m_text += LineEnd;
}

void DocumentWriter::leaf(QStringView name, QStringView content)
{
    leaf(name, {}, content);
}

void DocumentWriter::leaf(QStringView name, Attributes attributes, QStringView content)
{
    // The single content line is passed as a span of one, so writeLeaf writes no line end inside
    // the element.
    writeLeaf(name, attributes, {&content, 1});
}

void DocumentWriter::leafOverLines(QStringView name, std::initializer_list<QStringView> lines)
{
    writeLeaf(name, {}, {lines.begin(), lines.size()});
}

void DocumentWriter::writeLeaf(QStringView name, Attributes attributes,
                               std::span<const QStringView> lines)
{
    startLine();
    appendStartTag(m_text, name, attributes);
    // Lines after the first start with CR LF and the indent of the current depth, not one level
    // deeper, because a leaf is never pushed on m_open.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            m_text += LineEnd;
            startLine();
        }
        m_text += lines[i];
    }
    appendEndTag(m_text, name);
    m_text += LineEnd;
}

void DocumentWriter::textLine(QStringView text)
{
    startLine();
    m_text += text;
    m_text += LineEnd;
}

void DocumentWriter::emptyLine()
{
    // No startLine here, so the line holds no blanks at all.
    m_text += LineEnd;
}

QString DocumentWriter::finish()
{
    if (!m_open.isEmpty())
        throw std::logic_error("DocumentWriter: the document ends with an element open");
    // std::exchange returns the text and leaves m_text empty, so the writer can begin again at its
    // base depth.
    return std::exchange(m_text, QString());
}

} // namespace einvoice
