/*
 * Builds the files the attach tests work on and checks the results with outside tools. printedPdf
 * writes PostScript and has gs turn it into a PDF like a printed one, and printedInvoice fills
 * those pages with an invoice's lines. withLzwContent adds an LZW-coded content stream to such a
 * PDF, and the with* functions edit a project XML's text with regular expressions. appearanceOf
 * captures a PDF's text, a few info lines and its page images through poppler's tools, and
 * expectAppearsAsPrinted compares two such captures. runTool runs each program with a two-minute
 * limit.
 */
#include "attachfixtures.h"

#include <tests/support/testfiles.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace attachtest
{

namespace
{

// The document with the text between the two parts of the pattern replaced.
QByteArray withText(const QByteArray &xml, const QString &before, const QString &after,
                    const QString &text)
{
    // before and after are regular expressions themselves and both are captured, so they survive
    // the replacement. Only the text up to the next "<" between them is replaced, in every match.
    const QRegularExpression element(QStringLiteral("(%1)[^<]*(%2)").arg(before, after));
    QString document = QString::fromUtf8(xml);
    // The new text is escaped for XML, so a "&" or "<" in it cannot break the document.
    document.replace(element, QStringLiteral("\\1") + text.toHtmlEscaped() + QStringLiteral("\\2"));
    return document.toUtf8();
}

QByteArray postScriptString(const QString &text)
{
    // Backslashes are doubled before the parentheses are escaped; the other order would double the
    // backslashes just put before them. toLatin1 limits the text to characters Latin-1 can hold.
    QByteArray s = text.toLatin1();
    s.replace('\\', "\\\\").replace('(', "\\(").replace(')', "\\)");
    return '(' + s + ')';
}

// The bytes as LZW codes of 9 bits, one per byte: what an LZW decoder reads
// back as they are (short data only, before the codes widen).
QByteArray lzwCoded(const QByteArray &data)
{
    // 256 is the clear code that starts the data and 257 the end code; each byte is its own
    // literal code in between.
    QList<int> codes = {256};
    for (char byte : data)
        codes.append(uchar(byte));
    codes.append(257);
    QByteArray coded;
    quint32 bits = 0;
    int pending = 0;
    for (int code : codes) {
        // Codes are packed most significant bit first. pending counts the bits not yet written and
        // never exceeds 16, so the low bits of a 32-bit word suffice.
        bits = (bits << 9) | quint32(code);
        for (pending += 9; pending >= 8; pending -= 8)
            coded.append(char((bits >> (pending - 8)) & 0xFF));
    }
    // The last partial byte is padded with zero bits. "q Q\n" gives six codes, or 54 bits: six
    // full bytes plus one padded byte, seven in all.
    if (pending > 0)
        coded.append(char((bits << (8 - pending)) & 0xFF));
    return coded;
}

} // namespace

QByteArray withLzwContent(const QByteArray &pdf)
{
    QPDF document;
    document.processMemoryFile("printed.pdf", pdf.constData(), size_t(pdf.size()));
    // qpdf writes LZW data deflated: they are named by a filter qpdf does not
    // know, renamed in the bytes written.
    QPDFObjectHandle content = document.newStream();
    // "q Q\n" saves and restores the graphics state and draws nothing, so the page looks as
    // before.
    content.replaceStreamData(lzwCoded("q Q\n").toStdString(),
                              QPDFObjectHandle::newName("/LZWDecodf"), QPDFObjectHandle::newNull());
    // false appends the stream after the page's existing contents. The PDF must have at least one
    // page.
    QPDFPageObjectHelper(document.getAllPages().front()).addPageContents(content, false);
    QPDFWriter writer(document);
    writer.setOutputMemory();
    writer.write();
    const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    // Both filter names have the same length, so the renaming moves no byte and the offsets qpdf
    // wrote stay correct.
    return QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()),
                      qsizetype(buffer->getSize()))
        .replace("/LZWDecodf", "/LZWDecode");
}

QByteArray printedPdf(const QList<QStringList> &pages, Fonts fonts)
{
    QByteArray ps = "%!PS\n"
                    "[ /Title (Rechnung) /Creator (LibreOffice Calc) "
                    "/CreationDate (D:20260205092955+01'00') /DOCINFO pdfmark\n"
                    "/Helvetica findfont 11 scalefont setfont\n";
    for (const QStringList &lines : pages) {
        // Lines start at y 780 and x 60, 16 points apart, so the 40 lines of a later invoice page
        // end at y 156.
        int y = 780;
        for (const QString &line : lines) {
            ps += "60 " + QByteArray::number(y) + " moveto " + postScriptString(line) + " show\n";
            y -= 16;
        }
        // showpage ends each page, so the PDF has one page per entry of pages.
        ps += "showpage\n";
    }
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("page.ps"));
    const QString pdf = dir.filePath(QStringLiteral("printed.pdf"));
    testsupport::writeBytes(source, ps);
    QStringList arguments = {QStringLiteral("-q"),
                             QStringLiteral("-dSAFER"),
                             QStringLiteral("-dBATCH"),
                             QStringLiteral("-dNOPAUSE"),
                             QStringLiteral("-sDEVICE=pdfwrite"),
                             QStringLiteral("-sOutputFile=") + pdf};
    // Ghostscript never embeds the standard fonts unless told to.
    if (fonts == Fonts::Embedded)
        arguments << QStringLiteral("-c")
                  << QStringLiteral("<< /NeverEmbed [ ] >> setdistillerparams")
                  << QStringLiteral("-f");
    // A failing gs is recorded as a test failure, not a fatal one, and the output file is read
    // anyway.
    const ToolRun gs = runTool(QStringLiteral("gs"), arguments << source);
    EXPECT_EQ(gs.exitCode, 0) << gs.errors.toStdString();
    return testsupport::readBytes(pdf);
}

QByteArray printedInvoice(const QString &number, int pages, Fonts fonts)
{
    QList<QStringList> all;
    all.append({QStringLiteral("Muster Software GmbH"), QStringLiteral("Invoice"),
                QStringLiteral("Invoice number: ") + number,
                QStringLiteral("Invoice date: 15.01.2025"),
                QStringLiteral("Customer number: 10042"), QStringLiteral("Total 487,85 EUR")});
    // Each page after the first holds 40 numbered positions, so pages = 3 gives the invoice page
    // and two of these.
    for (int page = 2; page <= pages; ++page) {
        QStringList lines;
        for (int row = 1; row <= 40; ++row)
            lines.append(
                QStringLiteral("Position %1.%2 Widget 1 piece 10.00 EUR").arg(page).arg(row));
        all.append(lines);
    }
    return printedPdf(all, fonts);
}

QByteArray projectXml(const QString &name)
{
    return testsupport::readBytes(QStringLiteral(EINVOICE_TEST_DATA_DIR "/") + name);
}

QByteArray withInvoiceNumber(const QByteArray &xml, const QString &number)
{
    // The pattern targets only the ram:ID right after rsm:ExchangedDocument, with white space
    // allowed between them, and leaves other ram:ID elements alone.
    return withText(xml, QStringLiteral("<rsm:ExchangedDocument>\\s*<ram:ID>"),
                    QStringLiteral("</ram:ID>"), number);
}

QByteArray withGrandTotal(const QByteArray &xml, const QString &amount)
{
    return withText(xml, QStringLiteral("<ram:GrandTotalAmount>"),
                    QStringLiteral("</ram:GrandTotalAmount>"), amount);
}

QByteArray withIssueDate(const QByteArray &xml, const QString &date)
{
    return withText(xml,
                    QStringLiteral("<ram:IssueDateTime>\\s*<udt:DateTimeString format=\"102\">"),
                    QStringLiteral("</udt:DateTimeString>"), date);
}

void setModified(const QString &file, const QDateTime &time)
{
    QFile f(file);
    // A failed ASSERT ends only this function. The file is opened read-write because QFile sets
    // file times only on an open file.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite)) << file.toStdString();
    ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime)) << file.toStdString();
}

Appearance appearanceOf(const QString &pdf)
{
    Appearance appearance;
    const ToolRun text = runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_EQ(text.exitCode, 0) << text.errors.toStdString();
    appearance.text = text.output;
    // Only the title, creator and creation date lines are kept; the rest of pdfinfo's report is
    // ignored.
    const ToolRun info = runTool(QStringLiteral("pdfinfo"), {QStringLiteral("-isodates"), pdf});
    for (const QByteArray &line : info.output.split('\n')) {
        if (line.startsWith("Title:") || line.startsWith("Creator:") ||
            line.startsWith("CreationDate:"))
            appearance.info += line + '\n';
    }
    QTemporaryDir dir;
    const ToolRun images =
        runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), pdf,
                                             dir.filePath(QStringLiteral("page"))});
    EXPECT_EQ(images.exitCode, 0) << images.errors.toStdString();
    for (const QString &page : QDir(dir.path()).entryList(QDir::Files, QDir::Name))
        appearance.pages.append(testsupport::readBytes(dir.filePath(page)));
    return appearance;
}

void expectAppearsAsPrinted(const QString &hybrid, const QString &printed)
{
    const Appearance expected = appearanceOf(printed);
    const Appearance actual = appearanceOf(hybrid);
    EXPECT_EQ(actual.text.toStdString(), expected.text.toStdString());
    EXPECT_EQ(actual.info.toStdString(), expected.info.toStdString());
    // An empty capture of the printed file would let the page comparison pass with nothing
    // compared, so at least one page is required.
    EXPECT_FALSE(expected.pages.isEmpty());
    EXPECT_EQ(actual.pages.size(), expected.pages.size());
    // Only pages present in both captures are compared; a difference in page count is reported
    // just above.
    for (qsizetype page = 0; page < qMin(actual.pages.size(), expected.pages.size()); ++page)
        EXPECT_TRUE(actual.pages.at(page) == expected.pages.at(page))
            << "page " << page + 1 << " looks different";
}

ToolRun runTool(const QString &program, const QStringList &arguments,
                const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    ToolRun run;
    // waitForFinished also returns false when the program cannot be started. Either way a failure
    // is recorded, the process is killed and an empty ToolRun is returned.
    if (!process.waitForFinished(120000)) {
        ADD_FAILURE() << program.toStdString() << " did not finish";
        process.kill();
        process.waitForFinished();
        return run;
    }
    // -1 marks a crash, so only a normal exit passes on the program's own exit code.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    return run;
}

} // namespace attachtest
