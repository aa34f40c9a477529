/*
 * Turns the JSON the validator hands over into a FindingsView, or refuses it with a message in
 * error, which must not be null. The size is checked before any parsing. Then "file" is required,
 * and the mere presence of "reason" selects the not-validated form, which also needs "unreadable".
 * Otherwise "report", "fatal" and "findings" are required, and every finding needs four string
 * fields. A field of the wrong type is reported as lacking, through the one lacks lambda.
 */
#include "findingsview.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace validator
{

namespace
{

// The string of the field; nullopt when the field is missing or no string.
std::optional<QString> text(const QJsonObject &object, const char *key)
{
    // QJsonObject::value yields Undefined for a missing key, which fails isString just as a number
    // would.
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

} // namespace

std::optional<FindingsView> readFindingsView(const QByteArray &json, QString *error)
{
    // main reads at most MaxViewBytes + 1 bytes, so that one extra byte is what lands here.
    if (json.size() > MaxViewBytes) {
        *error = QStringLiteral("the input is larger than %1 bytes").arg(MaxViewBytes);
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // Malformed text sets parseError; an array such as "[]" parses cleanly, hence the second
    // message.
    if (!document.isObject()) {
        *error = parseError.error != QJsonParseError::NoError
                     ? parseError.errorString()
                     : QStringLiteral("the input is no JSON object");
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    FindingsView view;
    const std::optional<QString> file = text(object, "file");
    const auto lacks = [&](const char *field) {
        *error = QStringLiteral("the input lacks \"%1\"").arg(QLatin1String(field));
        return std::nullopt;
    };
    if (!file)
        return lacks("file");
    view.file = *file;
    // Only the key's presence decides: a non-string "reason" is refused, not read as a validated
    // file.
    if (object.contains(QLatin1String("reason"))) {
        const std::optional<QString> reason = text(object, "reason");
        const QJsonValue unreadable = object.value(QLatin1String("unreadable"));
        if (!reason)
            return lacks("reason");
        if (!unreadable.isBool())
            return lacks("unreadable");
        view.validated = false;
        view.reason = *reason;
        view.unreadable = unreadable.toBool();
        return view;
    }
    const std::optional<QString> report = text(object, "report");
    const QJsonValue fatal = object.value(QLatin1String("fatal"));
    const QJsonValue findings = object.value(QLatin1String("findings"));
    if (!report)
        return lacks("report");
    if (!fatal.isDouble() || fatal.toDouble() < 0)
        return lacks("fatal");
    if (!findings.isArray())
        return lacks("findings");
    view.report = *report;
    // The conversion truncates toward zero: 2.7 becomes 2.
    view.fatalCount = qint64(fatal.toDouble());
    for (const QJsonValue &item : findings.toArray()) {
        // A non-object item becomes an empty object, so all four fields are missing and the whole
        // view is refused.
        const QJsonObject finding = item.toObject();
        const std::optional<QString> rule = text(finding, "rule");
        const std::optional<QString> message = text(finding, "message");
        const std::optional<QString> path = text(finding, "path");
        const std::optional<QString> cell = text(finding, "cell");
        if (!rule || !message || !path || !cell)
            return lacks("findings");
        view.rows.append({*rule, *message, *path, *cell});
    }
    return view;
}

} // namespace validator
