#include "variant.h"

namespace excel
{

namespace
{
template <typename T>
T held(const std::variant<std::monostate, QString, qint64, double, bool, int> &v)
{
    if (const T *p = std::get_if<T>(&v))
        return *p;
    return T{};
}
} // namespace

Variant Variant::null()
{
    Variant v;
    v.m_type = Type::Null;
    return v;
}

Variant Variant::text(const QString &text)
{
    Variant v;
    v.m_type = Type::Text;
    v.m_value = text;
    return v;
}

Variant Variant::integer(qint64 value)
{
    Variant v;
    v.m_type = Type::Integer;
    v.m_value = value;
    return v;
}

Variant Variant::real(double value)
{
    Variant v;
    v.m_type = Type::Double;
    v.m_value = value;
    return v;
}

Variant Variant::currency(qint64 tenThousandths)
{
    Variant v;
    v.m_type = Type::Currency;
    v.m_value = tenThousandths;
    return v;
}

Variant Variant::date(double oleDate)
{
    Variant v;
    v.m_type = Type::Date;
    v.m_value = oleDate;
    return v;
}

Variant Variant::boolean(bool value)
{
    Variant v;
    v.m_type = Type::Boolean;
    v.m_value = value;
    return v;
}

Variant Variant::error(int code)
{
    Variant v;
    v.m_type = Type::Error;
    v.m_value = code;
    return v;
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
