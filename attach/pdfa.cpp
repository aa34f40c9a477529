/*
 * Converts a printed PDF to PDF/A with a Ghostscript process and checks the converted text against
 * the printed one. convertToPdfA writes the bytes into a temporary folder, runs gs on them with a
 * fixed argument list, waits with a time limit and reads the output file back. Every failure
 * becomes an AttachError naming the PDF. requireTextKept compares two lists of page texts, made by
 * the caller from both files, and throws at the first difference.
 */
#include "pdfa.h"

#include "attacherror.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace attach
{

namespace
{

// Two minutes, the bound passed to waitForFinished below.
const int GhostscriptTimeoutMs = 120 * 1000;

QString lastLines(const QByteArray &output)
{
    // trimmed() comes first so that a trailing line feed does not make the last line empty. At
    // most the last three lines are kept, joined by blanks, as the short reason in an error.
    const QList<QByteArray> lines = output.trimmed().split('\n');
    return QString::fromLocal8Bit(lines.mid(qMax(0, lines.size() - 3)).join(' '));
}

} // namespace

QByteArray convertToPdfA(const QByteArray &pdf, const QString &pdfFile)
{
    const QString gs = QStandardPaths::findExecutable(QStringLiteral("gs"));
    // findExecutable searches the PATH and returns empty text when gs is not found there.
    if (gs.isEmpty())
        throw AttachError(QStringLiteral("Ghostscript (gs) is not installed: it makes the PDF/A"));
    // The folder and both files in it are removed when work goes out of scope, on return and on
    // every throw alike.
    QTemporaryDir work;
    if (!work.isValid())
        throw AttachError(
            QStringLiteral("Cannot make a temporary folder: %1").arg(work.errorString()));
    const QString input = work.filePath(QStringLiteral("printed.pdf"));
    const QString output = work.filePath(QStringLiteral("pdfa.pdf"));
    QFile printed(input);
    // A short write or a failed flush counts as failure, so gs never reads a truncated input.
    if (!printed.open(QIODevice::WriteOnly) || printed.write(pdf) != pdf.size() || !printed.flush())
        throw AttachError(QStringLiteral("Cannot write the temporary file \"%1\": %2")
                              .arg(input, printed.errorString()));
    // Closed before gs starts, so every byte is written when gs opens the file.
    printed.close();

    // Ghostscript reads "%" in the output name as a page number format, and
    // an input name that begins with "-" as a switch: the output's "%" are
    // doubled, and the input is named by its absolute path.
    QString outputArgument = output;
    outputArgument.replace(u'%', QStringLiteral("%%"));
    const QStringList arguments = {
        QStringLiteral("-q"),
        QStringLiteral("-dSAFER"),
        QStringLiteral("-dBATCH"),
        QStringLiteral("-dNOPAUSE"),
        QStringLiteral("-sDEVICE=pdfwrite"),
        QStringLiteral("-dPDFA=3"),
        QStringLiteral("-dPDFACompatibilityPolicy=1"),
        QStringLiteral("-sColorConversionStrategy=RGB"),
        QStringLiteral("-dEmbedAllFonts=true"),
        QStringLiteral("-sOutputFile=") + outputArgument,
        QFileInfo(input).absoluteFilePath(),
    };
    QProcess process;
    process.setProgram(gs);
    process.setArguments(arguments);
    // gs reads from the null device instead of inheriting the caller's standard input.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted())
        throw AttachError(
            QStringLiteral("Ghostscript cannot be started: %1").arg(process.errorString()));
    // After the time limit the process is killed and waited for, so no gs is left running past the
    // throw.
    if (!process.waitForFinished(GhostscriptTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        throw AttachError(
            QStringLiteral("Ghostscript did not finish the PDF/A of \"%1\"").arg(pdfFile));
    }
    // Both channels, output first, are read only after gs has ended, and they serve only as error
    // text.
    const QByteArray messages = process.readAllStandardOutput() + process.readAllStandardError();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw AttachError(
            QStringLiteral("Ghostscript failed on \"%1\": %2").arg(pdfFile, lastLines(messages)));
    QFile result(output);
    // An empty output file is treated like a missing one, even though gs exited with 0.
    if (!result.open(QIODevice::ReadOnly) || result.size() == 0)
        throw AttachError(QStringLiteral("Ghostscript made no PDF/A of \"%1\": %2")
                              .arg(pdfFile, lastLines(messages)));
    return result.readAll();
}

void requireTextKept(const QStringList &printed, const QStringList &converted,
                     const QString &pdfFile)
{
    // The page counts are checked first, so the loop below can index both lists by the same page.
    if (printed.size() != converted.size())
        throw AttachError(QStringLiteral("Ghostscript's PDF/A of \"%1\" has %2 pages, the "
                                         "printed PDF %3: no hybrid is written")
                              .arg(pdfFile)
                              .arg(converted.size())
                              .arg(printed.size()));
    for (qsizetype page = 0; page < printed.size(); ++page) {
        // Identical pages are skipped; for the first page that differs, its lines are compared to
        // find the one to name.
        if (printed.at(page) == converted.at(page))
            continue;
        const QStringList before = printed.at(page).split(u'\n');
        const QStringList after = converted.at(page).split(u'\n');
        qsizetype line = 0;
        // line stops at the first index where the lines differ or where one page runs out. value()
        // gives empty text past the end, so a page that only lost its last line shows "" against
        // that line.
        while (line < before.size() && line < after.size() && before.at(line) == after.at(line))
            ++line;
        throw AttachError(QStringLiteral("Ghostscript's PDF/A of \"%1\" changes the text of page "
                                         "%2: \"%3\" where the printed PDF has \"%4\": no hybrid "
                                         "is written")
                              .arg(pdfFile)
                              .arg(page + 1)
                              .arg(after.value(line), before.value(line)));
    }
}

} // namespace attach
