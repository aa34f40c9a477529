/*
 * Builds Variants through named factories that pair a Type tag with the std::variant alternative
 * holding the value. Each accessor checks the tag first and falls back to a zero value, so Integer
 * and Currency, which share qint64, and Double and Date, which share double, stay distinct.
 */
#include "variant.h"

namespace excel
{

namespace
{
// Returns the alternative T when it is held, else a value-initialised T, so a mismatch gives a
// zero value instead of an exception.
template <typename T, typename V> T held(const V &v)
{
    if (const T *p = std::get_if<T>(&v))
        return *p;
    return T{};
}
} // namespace

Variant Variant::null()
{
    return {Type::Null, {}};
}

Variant Variant::text(const QString &text)
{
    return {Type::Text, text};
}

Variant Variant::integer(qint64 value)
{
    return {Type::Integer, value};
}

Variant Variant::real(double value)
{
    return {Type::Double, value};
}

Variant Variant::currency(qint64 tenThousandths)
{
    return {Type::Currency, tenThousandths};
}

Variant Variant::date(double oleDate)
{
    return {Type::Date, oleDate};
}

Variant Variant::boolean(bool value)
{
    return {Type::Boolean, value};
}

Variant Variant::error(int code)
{
    return {Type::Error, code};
}

QString Variant::textValue() const
{
    return m_type == Type::Text ? held<QString>(m_value) : QString();
}
qint64 Variant::integerValue() const
{
    return m_type == Type::Integer ? held<qint64>(m_value) : 0;
}
double Variant::realValue() const
{
    // Dates are held as doubles too, so realValue serves both types.
    return (m_type == Type::Double || m_type == Type::Date) ? held<double>(m_value) : 0.0;
}
qint64 Variant::currencyValue() const
{
    return m_type == Type::Currency ? held<qint64>(m_value) : 0;
}
bool Variant::booleanValue() const
{
    return m_type == Type::Boolean && held<bool>(m_value);
}
int Variant::errorCode() const
{
    return m_type == Type::Error ? held<int>(m_value) : 0;
}

} // namespace excel
