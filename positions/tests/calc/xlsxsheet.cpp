/*
 * Reads a sheet back from an .xlsx file by extracting its XML parts with the external unzip
 * program and walking them with QXmlStreamReader. readStoredSheet finds the sheet's part through
 * workbook.xml and loads the shared texts. It then reads cells, formulas, values, row heights,
 * column widths and manual breaks from that one part. Each failure is reported as a failed check
 * and leaves an empty or partial result instead of throwing.
 */
#include "xlsxsheet.h"

#include <QProcess>
#include <QStringList>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace positionstest
{

namespace
{

QByteArray member(const QString &xlsxPath, const QString &name)
{
    QProcess unzip;
    // unzip -p writes the member to standard output; a non-zero exit, or no end within 60 seconds,
    // records a failure and gives an empty array.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsxPath, name});
    if (!unzip.waitForFinished(60000) || unzip.exitCode() != 0) {
        ADD_FAILURE() << "cannot read " << name.toStdString() << " of " << xlsxPath.toStdString();
        return {};
    }
    return unzip.readAllStandardOutput();
}

// The sheet's part: the office numbers the parts in the order of the sheets.
QString sheetPart(const QString &xlsxPath, const QString &sheetName)
{
    QXmlStreamReader xml(member(xlsxPath, QStringLiteral("xl/workbook.xml")));
    int index = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("sheet")) {
            // Sheet elements are counted in document order, so the third sheet is read from
            // sheet3.xml.
            ++index;
            if (xml.attributes().value(QLatin1String("name")) == sheetName)
                return QStringLiteral("xl/worksheets/sheet%1.xml").arg(index);
        }
    }
    ADD_FAILURE() << "no sheet " << sheetName.toStdString() << " in " << xlsxPath.toStdString();
    return {};
}

// The workbook's shared texts, which text cells refer to by index.
QStringList sharedTexts(const QString &xlsxPath)
{
    QStringList texts;
    QXmlStreamReader xml(member(xlsxPath, QStringLiteral("xl/sharedStrings.xml")));
    while (!xml.atEnd()) {
        xml.readNext();
        // Each si element opens an entry; the text of all its t elements, several for formatted
        // runs, is appended to it.
        if (xml.isStartElement() && xml.name() == QLatin1String("si"))
            texts.append(QString());
        else if (xml.isStartElement() && xml.name() == QLatin1String("t") && !texts.isEmpty())
            texts.last() += xml.readElementText();
    }
    return texts;
}

} // namespace

StoredSheet readStoredSheet(const QString &xlsxPath, const QString &sheetName)
{
    StoredSheet sheet;
    const QString part = sheetPart(xlsxPath, sheetName);
    if (part.isEmpty())
        return sheet;

    const QStringList texts = sharedTexts(xlsxPath);
    QXmlStreamReader xml(member(xlsxPath, part));
    QString address;
    bool sharedText = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        // Absent attributes read as the empty text, so a brk without man counts as manual and a
        // row without ht is skipped.
        const QXmlStreamAttributes a = xml.attributes();
        const auto name = xml.name();
        if (name == QLatin1String("sheetFormatPr")) {
            sheet.defaultRowHeight = a.value(QLatin1String("defaultRowHeight")).toDouble();
        } else if (name == QLatin1String("col")) {
            const int first = a.value(QLatin1String("min")).toInt();
            const int last = a.value(QLatin1String("max")).toInt();
            // Only columns up to 64 are recorded, however far a span reaches.
            for (int column = first; column <= last && column <= 64; ++column)
                sheet.columnWidths[column] = a.value(QLatin1String("width")).toDouble();
        } else if (name == QLatin1String("row")) {
            if (a.hasAttribute(QLatin1String("ht")))
                sheet.rowHeights[a.value(QLatin1String("r")).toInt()] =
                    a.value(QLatin1String("ht")).toDouble();
        } else if (name == QLatin1String("c")) {
            // The address is kept for the f and v elements nested in this c element.
            address = a.value(QLatin1String("r")).toString();
            sharedText = a.value(QLatin1String("t")) == QLatin1String("s");
            sheet.cells[address].style = a.value(QLatin1String("s")).toString();
        } else if (name == QLatin1String("f")) {
            sheet.cells[address].formula = xml.readElementText();
        } else if (name == QLatin1String("v")) {
            const QString v = xml.readElementText();
            // A shared-text index out of range gives the empty text through QStringList::value.
            sheet.cells[address].value = sharedText ? texts.value(v.toInt()) : v;
        } else if (name == QLatin1String("brk") &&
                   a.value(QLatin1String("man")) != QLatin1String("false") &&
                   a.value(QLatin1String("man")) != QLatin1String("0")) {
            // Breaks are counted from 0: a break above row n has the number n - 1.
            sheet.manualBreaks.append(a.value(QLatin1String("id")).toInt() + 1);
        }
    }
    // A parse error fails the check, but what was read up to it is still returned.
    if (xml.hasError())
        ADD_FAILURE() << part.toStdString() << ": " << xml.errorString().toStdString();
    return sheet;
}

} // namespace positionstest
