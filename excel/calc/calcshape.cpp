/*
 * Reads the text of one drawing object on a sheet; the lookup step finds the shape again by sheet
 * name and 1-based index.
 */
#include "calcshape.h"

#include <com/sun/star/text/XTextRange.hpp>

namespace excel::calc
{

QString CalcShape::text()
{
    const auto findAgain = [this] {
        m_shape.set(shapesOf(m_state->sheet(m_sheetName))->getByIndex(m_index - 1),
                    UNO_QUERY_THROW);
    };
    return m_state->call(QStringLiteral("The text of a shape could not be read"), m_connection,
                         findAgain, [&] {
                             Reference<css::text::XTextRange> text(m_shape, UNO_QUERY);
                             // A shape without text support gives an empty string rather than an
                             // error.
                             return text.is() ? toQString(text->getString()) : QString();
                         });
}

} // namespace excel::calc
