/*
 * Carries the hybrid check's result across a process boundary as compact JSON, with the faults as
 * strings and the XML as base64. It also runs the helper program: it feeds the helper the PDF,
 * reads its output under a size bound, and then takeOver rebuilds the result.
 */
#include "hybridprocess.h"

#include "ciixml.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace validator
{

namespace
{

// Returns the text up to the first newline, trimmed. With no newline, indexOf gives -1 and
// left(-1) keeps the whole text.
QString firstLine(const QByteArray &text)
{
    return QString::fromUtf8(text.left(text.indexOf('\n'))).trimmed();
}

} // namespace

QByteArray handOver(const HybridResult &result)
{
    return QJsonDocument(
               QJsonObject{{QStringLiteral("faults"), QJsonArray::fromStringList(result.faults)},
                           {QStringLiteral("xml"), QString::fromLatin1(result.xml.toBase64())}})
        .toJson(QJsonDocument::Compact);
}

std::optional<HybridResult> takeOver(const QByteArray &bytes)
{
    // The size is checked first, so an oversized hand-over is never parsed.
    if (bytes.size() > MaxHandOverBytes)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    const QJsonValue faults = document.object().value(QStringLiteral("faults"));
    const QJsonValue xml = document.object().value(QStringLiteral("xml"));
    // object() of a non-object is empty, so reading faults and xml before this test does no harm.
    if (!document.isObject() || !faults.isArray() || !xml.isString())
        return std::nullopt;
    HybridResult result;
    for (const QJsonValue &fault : faults.toArray()) {
        if (!fault.isString())
            return std::nullopt;
        result.faults.append(fault.toString());
    }
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        xml.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    result.xml = decoded.decoded;
    return result;
}

HybridCheck hybridCheckProgram(const QString &program)
{
    return [program](const QByteArray &pdf, const QString &fileName) {
        QProcess helper;
        helper.start(program, {fileName});
        if (!helper.waitForStarted(-1))
            throw CheckError(
                QStringLiteral("The hybrid check cannot be started: %1").arg(helper.errorString()));
        helper.write(pdf);
        helper.closeWriteChannel();
        QByteArray output;
        // Reads until the helper has ended and its output is drained, checking the bound as the
        // output grows and killing the helper once it is passed.
        while (helper.state() != QProcess::NotRunning || helper.bytesAvailable() > 0) {
            helper.waitForReadyRead(-1);
            output += helper.readAllStandardOutput();
            if (output.size() > MaxHandOverBytes) {
                helper.kill();
                helper.waitForFinished(-1);
                throw CheckError(QStringLiteral("The hybrid check hands back more than %1 bytes.")
                                     .arg(MaxHandOverBytes));
            }
        }
        // Only the first line of standard error becomes the reason. With none, QProcess's own
        // error text is used.
        const QString reason = firstLine(helper.readAllStandardError());
        if (helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0)
            throw CheckError(QStringLiteral("The hybrid check failed: %1")
                                 .arg(reason.isEmpty() ? helper.errorString() : reason));
        std::optional<HybridResult> result = takeOver(output);
        if (!result)
            throw CheckError(QStringLiteral("The hybrid check hands back no result."));
        return *result;
    };
}

} // namespace validator
