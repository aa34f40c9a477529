// The cell map names, for every cell, the elements of the document that the
// cell gives: the validator's cell hints rest on it.

#include "invoicefixture.h"

#include <einvoice/cellmap.h>

#include <QDate>
#include <QSet>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace
{

using einvoice::InvoiceCell;
using einvoicetest::German;
using einvoicetest::InvoiceFixture;
using einvoicetest::qs;
using excel::Variant;

// elementsHolding leaves out every element whose path ends with this one, whatever text it holds.
const QString SecondNote = qs("rsm:ExchangedDocument/ram:IncludedNote/ram:Content");

// Every element of the document with its text, as a path from the root
// element; the n-th repetition of a line item is marked "[n]" (from 1).
QList<std::pair<QString, QString>> elementTexts(const QString &document)
{
    QList<std::pair<QString, QString>> result;
    QXmlStreamReader reader(document);
    QStringList path;
    QString text;
    // Counts the line items so each gets its own path, which makes the second block's elements
    // differ from the first block's.
    int lineItems = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            QString name = reader.qualifiedName().toString();
            if (name == QLatin1String("ram:IncludedSupplyChainTradeLineItem"))
                name += QStringLiteral("[%1]").arg(++lineItems);
            path.append(name);
            // Text is cleared at each start and end tag, so a leaf's text is its whole content,
            // while a parent's text holds only what follows its last child.
            text.clear();
        } else if (reader.isCharacters()) {
            text += reader.text();
        } else if (reader.isEndElement()) {
            // mid(1) drops the root element, so paths start below it, as the cell map's element
            // names do.
            result.append({path.mid(1).join(u'/'), text});
            path.removeLast();
            text.clear();
        }
    }
    // A document that is not well-formed XML fails the test, yet the elements read so far are
    // still returned.
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return result;
}

// The elements other than the notes whose text holds the marker.
QSet<QString> elementsHolding(const QString &document, const QString &marker)
{
    QSet<QString> paths;
    for (const auto &[path, text] : elementTexts(document)) {
        // contains rather than equality, so a marker inside a longer text still counts.
        if (text.contains(marker) && !path.endsWith(SecondNote))
            paths.insert(path);
    }
    return paths;
}

TEST(CellMap, namesExactlyTheElementsEachInvoiceCellGives)
{
    // Grows by one for each cell, which gives every cell a marker of its own.
    int serial = 0;
    for (const einvoice::InvoiceCellEntry &entry : einvoice::InvoiceSheetCells) {
        SCOPED_TRACE(entry.address);
        // A fresh complete invoice for each cell, so only this cell carries the marker.
        InvoiceFixture fixture;
        fixture.fillCompleteInvoice();
        ++serial;
        QString marker;
        switch (entry.readAs) {
        case einvoice::ReadAs::Text:
            marker = QStringLiteral("Marke%1x").arg(serial);
            fixture.setText(entry.cell, marker);
            break;
        case einvoice::ReadAs::Number:
            // The number is set with a German decimal comma and looked for with the point the
            // document writes: serial 3 gives "98763,31" in the cell and "98763.31" in the
            // document.
            marker = QStringLiteral("9876%1.31").arg(serial);
            fixture.setText(entry.cell, QStringLiteral("9876%1,31").arg(serial));
            break;
        case einvoice::ReadAs::Date:
            fixture.set(entry.cell, Variant::date(40000 + serial)); // 2009-07-...
            // Day 40000 + serial, counted from 30 December 1899 as the spreadsheet counts its
            // days, written in the yyyyMMdd form of the document.
            marker = QDate(1899, 12, 30).addDays(40000 + serial).toString(qs("yyyyMMdd"));
            break;
        case einvoice::ReadAs::DateInText:
            // A day of March from 1 to 28 chosen by serial: serial 5 gives "am 06.03.2031" in the
            // cell and "20310306" as the marker.
            marker = QStringLiteral("203103%1").arg(serial % 28 + 1, 2, 10, QLatin1Char('0'));
            fixture.setText(
                entry.cell,
                QStringLiteral("am %1.03.2031").arg(serial % 28 + 1, 2, 10, QLatin1Char('0')));
            break;
        }
        QSet<QString> expected;
        for (const char *element : entry.elements) {
            // Null slots of the element list are skipped.
            if (element)
                expected.insert(QString::fromLatin1(element));
        }
        EXPECT_EQ(elementsHolding(fixture.xrechnung(German), marker), expected);
    }
}

TEST(CellMap, namesExactlyTheElementsEachPositionCellGives)
{
    int serial = 0;
    for (const einvoice::PositionCell *cell : einvoice::PositionCells::All) {
        SCOPED_TRACE(einvoice::addressOf(*cell, 1).toStdString());
        InvoiceFixture fixture;
        fixture.fillCompleteInvoice();
        // Block 2 is marked, so the check also proves that the element's path carries the line
        // item's index.
        ASSERT_GE(fixture.blocks, 2);
        ++serial;
        const bool number = cell == &einvoice::PositionCells::Quantity ||
                            cell == &einvoice::PositionCells::UnitPrice ||
                            cell == &einvoice::PositionCells::LineTotal ||
                            cell == &einvoice::PositionCells::VatRate;
        // Numbers are set without decimals and written with a decimal point: serial 2 sets
        // "54322", which is written as "54322.0000" and holds the marker "54322.".
        const QString marker =
            number ? QStringLiteral("5432%1.").arg(serial) : QStringLiteral("Marke%1x").arg(serial);
        fixture.setPosition(*cell, 2,
                            Variant::text(number ? QStringLiteral("5432%1").arg(serial) : marker));
        QSet<QString> expected;
        for (const char *element : cell->elements) {
            if (element)
                expected.insert(QLatin1String(einvoice::LineItemElement) + qs("[2]/") +
                                QLatin1String(element));
        }
        EXPECT_EQ(elementsHolding(fixture.zugferd(German), marker), expected);
    }
}

} // namespace
