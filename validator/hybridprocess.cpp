#include "hybridprocess.h"

#include "ciixml.h"

#include <QDataStream>
#include <QIODevice>
#include <QProcess>

namespace validator
{

namespace
{

constexpr quint32 HandOverVersion = 1;

QString firstLine(const QByteArray &text)
{
    return QString::fromUtf8(text.left(text.indexOf('\n'))).trimmed();
}

} // namespace

QByteArray handOver(const HybridResult &result)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_6_4);
    stream << HandOverVersion << result.faults << result.xml;
    return bytes;
}

std::optional<HybridResult> takeOver(const QByteArray &bytes)
{
    if (bytes.size() > MaxHandOverBytes)
        return std::nullopt;
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_6_4);
    quint32 version = 0;
    HybridResult result;
    stream >> version >> result.faults >> result.xml;
    if (stream.status() != QDataStream::Ok || version != HandOverVersion || !stream.atEnd())
        return std::nullopt;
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
