#pragma once

#include <QString>

#include <utility>
#include <variant>

namespace excel
{

// A cell value as the spreadsheet hands it out: what Excel's automation
// returns as a VARIANT. Dates are OLE Automation dates (days since
// 30 December 1899, the time of day as the fraction); currency amounts are
// kept exact, in ten-thousandths of the unit, as OLE's currency type does.
class Variant
{
public:
    enum class Type { Empty, Null, Text, Integer, Double, Currency, Date, Boolean, Error };

    Variant() = default;

    static Variant null();
    static Variant text(const QString &text);
    static Variant integer(qint64 value);
    static Variant real(double value);
    static Variant currency(qint64 tenThousandths);
    static Variant date(double oleDate);
    static Variant boolean(bool value);
    static Variant error(int code);

    Type type() const { return m_type; }
    bool isEmpty() const { return m_type == Type::Empty; }
    bool isNull() const { return m_type == Type::Null; }

    // Each accessor returns the held value when the type matches and a zero
    // value otherwise; callers switch on type() first.
    QString textValue() const;
    qint64 integerValue() const;
    double realValue() const;     // Double and Date
    qint64 currencyValue() const; // ten-thousandths
    bool booleanValue() const;
    int errorCode() const;

    bool operator==(const Variant &other) const = default;

private:
    using Value = std::variant<std::monostate, QString, qint64, double, bool, int>;
    Variant(Type type, Value value) : m_type(type), m_value(std::move(value)) {}

    Type m_type = Type::Empty;
    Value m_value;
};

} // namespace excel
