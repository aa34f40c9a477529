/*
 * Offers two checks of a finished XML document, both working on its UTF-8 encoding. The first
 * writes a copy to a temporary folder and validates it with the external xmllint tool against the
 * Cross Industry Invoice schema. The second compares the document byte for byte with a stored
 * expected file, and when they differ it saves the actual output for inspection.
 */
#include "schemacheck.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace einvoicetest
{

namespace
{

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, which differs from any non-empty
    // document.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A failed open and a short write both count as failure; Truncate drops any older contents.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

} // namespace

QString schemaErrors(const QString &document)
{
    // The folder and the file in it are removed when folder goes out of scope at return.
    QTemporaryDir folder;
    if (!folder.isValid())
        return QStringLiteral("no temporary folder");
    const QString path = folder.filePath(QStringLiteral("invoice.xml"));
    if (!writeFile(path, document.toUtf8()))
        return QStringLiteral("cannot write ") + path;
    QProcess xmllint;
    // Merged so that messages xmllint prints on standard error end up in the returned text.
    xmllint.setProcessChannelMode(QProcess::MergedChannels);
    xmllint.start(QStringLiteral("xmllint"),
                  {QStringLiteral("--noout"), QStringLiteral("--schema"),
                   QDir(QStringLiteral(CII_SCHEMA_DIR))
                       .filePath(QStringLiteral("CrossIndustryInvoice_100pD16B.xsd")),
                   path});
    if (!xmllint.waitForStarted())
        return QStringLiteral("xmllint did not start: ") + xmllint.errorString();
    // Waits up to 120000 ms, that is two minutes, before giving up.
    if (!xmllint.waitForFinished(120000))
        return QStringLiteral("xmllint did not finish");
    // A crash or a non-zero exit code counts as invalid, and the tool's output is returned as the
    // errors.
    if (xmllint.exitStatus() == QProcess::NormalExit && xmllint.exitCode() == 0)
        return QString();
    return QString::fromLocal8Bit(xmllint.readAll());
}

void expectDocumentFile(const QString &document, const QString &expectedDir,
                        const QString &fileName, const QString &actualDir)
{
    const QByteArray actual = document.toUtf8();
    const QByteArray expected = readFile(QDir(expectedDir).filePath(fileName));
    if (actual == expected)
        return;
    QDir().mkpath(actualDir);
    writeFile(QDir(actualDir).filePath(fileName), actual);
    // Split on LF only, so a CR stays at the end of each line and a difference in line ends shows
    // as a differing line.
    const QList<QByteArray> actualLines = actual.split('\n');
    const QList<QByteArray> expectedLines = expected.split('\n');
    qsizetype line = 0;
    while (line < actualLines.size() && line < expectedLines.size() &&
           actualLines[line] == expectedLines[line])
        ++line;
    // line counts from 0, hence the + 1, and value() gives an empty line where one file ends
    // first; ADD_FAILURE lets the test continue.
    ADD_FAILURE() << "first difference in line " << line + 1 << ":\n  expected "
                  << expectedLines.value(line).toStdString() << "\n  actual   "
                  << actualLines.value(line).toStdString() << "\nwritten to "
                  << actualDir.toStdString();
}

} // namespace einvoicetest
