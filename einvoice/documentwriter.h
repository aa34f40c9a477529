#pragma once

// The text of an XML document written element by element, laid out as the
// writers of this library lay it out: an element on a line of its own,
// indented four blanks for each element it stands in, every line ended by
// CR LF. Each call writes whole lines. Names, attribute values, content and
// text lines are written as given: the caller makes them safe first
// (cellText, escapeMarkup); a line end in them is written as it is.

#include <QList>
#include <QString>
#include <QStringView>

#include <initializer_list>
#include <span>

namespace einvoice
{

class DocumentWriter
{
public:
    struct Attribute {
        QStringView name;
        QStringView value;
    };
    using Attributes = std::initializer_list<Attribute>;

    // A writer of a whole document (depth 0), or of a fragment whose
    // outermost lines stand depth elements deep in the document it is meant
    // for. Throws std::logic_error for a negative depth.
    explicit DocumentWriter(int depth = 0);

    // The start tag with its attributes, in the given order, on a line of
    // its own; what follows stands in the element until close().
    void open(QStringView name, Attributes attributes = {});
    // The end tag of the element opened last, at the indent of its start
    // tag. Throws std::logic_error, writing nothing, when every element
    // opened is closed.
    void close();
    // The element with its attributes and content on one line.
    void leaf(QStringView name, QStringView content);
    void leaf(QStringView name, Attributes attributes, QStringView content);
    // A line at the indent of the current depth that is no element, such
    // as the XML declaration.
    void textLine(QStringView text);

    // Layout kept as it is though it does not follow the nesting:
    // An element whose content runs over several lines: the start tag and
    // the first line, each further line on a line of its own at the
    // element's indent, the end tag after the last. Those line ends and
    // blanks belong to the element's content.
    void leafOverLines(QStringView name, std::initializer_list<QStringView> lines);
    // A line with nothing on it, not even the indent of its depth.
    void emptyLine();

    // The text written, and the writer empty again. Throws
    // std::logic_error, keeping what was written, while an element is open.
    QString finish();

private:
    int depth() const;
    void startLine();
    void writeLeaf(QStringView name, Attributes attributes, std::span<const QStringView> lines);

    int m_baseDepth;
    // The names of the elements open, the one opened last at the end.
    QList<QString> m_open;
    QString m_text;
};

} // namespace einvoice
