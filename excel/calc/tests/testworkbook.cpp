/*
 * Builds the workbooks the tests open and saves them as xlsx, and reads or changes Calc's option
 * to print all sheets, all over UNO through a running office. Each entry point does its UNO work
 * inside office.call under a label. Builder wraps one spreadsheet document: it resolves sheets by
 * name and cells by address, and writes numbers, text and formulas. It also finds or adds number
 * format codes in a fixed en-US locale. The workbook functions first load a hidden blank Calc
 * document in one call, then fill, store with the Excel 2007 XML filter and close it in a second
 * call.
 */
#include "testworkbook.h"

#include <com/sun/star/awt/FontWeight.hpp>
#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/Locale.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sheet/XPrintAreas.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/table/BorderLine2.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/util/Date.hpp>
#include <com/sun/star/util/NumberFormat.hpp>
#include <com/sun/star/util/XChangesBatch.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XMergeable.hpp>
#include <com/sun/star/util/XNumberFormatTypes.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>
#include <com/sun/star/util/XProtectable.hpp>

#include <QUrl>

using css::uno::Any;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace excel::calc::test
{

namespace
{

// QUrl percent-encodes the local path into a file URL, which is then handed to UNO as an OUString.
OUString urlOf(const QString &path)
{
    return toOUString(QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded()));
}

// Holds the document, its service factory for shapes and its number formats; every format key is
// looked up and added in m_locale, so the same code string always maps to one key.
class Builder
{
public:
    explicit Builder(Reference<css::sheet::XSpreadsheetDocument> document)
        : m_document(std::move(document)), m_factory(m_document, UNO_QUERY_THROW),
          m_formats(Reference<css::util::XNumberFormatsSupplier>(m_document, UNO_QUERY_THROW)
                        ->getNumberFormats())
    {
        m_locale.Language = "en";
        m_locale.Country = "US";
    }

    Reference<css::sheet::XSpreadsheet> sheet(const char *name)
    {
        // An unknown name makes getByName throw, and UNO_QUERY_THROW throws if the element is not
        // a spreadsheet.
        return Reference<css::sheet::XSpreadsheet>(
            m_document->getSheets()->getByName(OUString::createFromAscii(name)), UNO_QUERY_THROW);
    }

    Reference<css::table::XCell> cell(const Reference<css::sheet::XSpreadsheet> &sheet,
                                      const char *address)
    {
        // The address may name a range; its top-left cell is returned, so "E2:F3" would give E2.
        return sheet->getCellRangeByName(OUString::createFromAscii(address))
            ->getCellByPosition(0, 0);
    }

    // The value is set first and the format only when one is given; without one the cell keeps
    // whatever format it had.
    void number(const Reference<css::sheet::XSpreadsheet> &sheet, const char *address, double value,
                const char *format = nullptr)
    {
        Reference<css::table::XCell> c = cell(sheet, address);
        c->setValue(value);
        if (format)
            setFormat(c, formatKey(format));
    }

    void text(const Reference<css::sheet::XSpreadsheet> &sheet, const char *address,
              const char *text)
    {
        // Going through XTextRange stores the string as text even when it reads as a number, as
        // with "12" in B9.
        Reference<css::text::XTextRange>(cell(sheet, address), UNO_QUERY_THROW)
            ->setString(OUString::createFromAscii(text));
    }

    // A formula in the office's own grammar.
    void formula(const Reference<css::sheet::XSpreadsheet> &sheet, const char *address,
                 const char *formula)
    {
        // Sheet references follow that grammar, "$MoreInvoicePositions.K8" with a dot, not Excel's
        // "!".
        cell(sheet, address)->setFormula(OUString::createFromAscii(formula));
    }

    sal_Int32 formatKey(const char *code)
    {
        const OUString format = OUString::createFromAscii(code);
        // A negative key means the code is not yet known in this locale; only then is it added, so
        // repeated codes such as the currency one reuse the first key.
        sal_Int32 key = m_formats->queryKey(format, m_locale, false);
        if (key < 0)
            key = m_formats->addNew(format, m_locale);
        return key;
    }

    // The locale's default format for a type, e.g. LOGICAL for B5 so its 1 is shown as a boolean.
    sal_Int32 standardFormat(sal_Int16 type)
    {
        return Reference<css::util::XNumberFormatTypes>(m_formats, UNO_QUERY_THROW)
            ->getStandardFormat(type, m_locale);
    }

    // Static because it needs only the cell and key, not the builder's state.
    static void setFormat(const Reference<css::table::XCell> &cell, sal_Int32 key)
    {
        Reference<css::beans::XPropertySet>(cell, UNO_QUERY_THROW)
            ->setPropertyValue("NumberFormat", Any(key));
    }

    Reference<css::drawing::XShape> addShape(const Reference<css::sheet::XSpreadsheet> &sheet,
                                             const char *service, sal_Int32 x, sal_Int32 y)
    {
        // Every shape gets the same 4000 x 1500 size at the given position, in UNO's drawing
        // units, before it is added to the sheet's draw page.
        Reference<css::drawing::XShape> shape(
            m_factory->createInstance(OUString::createFromAscii(service)), UNO_QUERY_THROW);
        shape->setPosition(css::awt::Point(x, y));
        shape->setSize(css::awt::Size(4000, 1500));
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        Reference<css::drawing::XShapes>(
            Reference<css::drawing::XDrawPageSupplier>(sheet, UNO_QUERY_THROW)->getDrawPage(),
            UNO_QUERY_THROW)
            ->add(shape);
#pragma GCC diagnostic pop
        return shape;
    }

    Reference<css::sheet::XSpreadsheetDocument> m_document;
    Reference<css::lang::XMultiServiceFactory> m_factory;
    Reference<css::util::XNumberFormats> m_formats;
    css::lang::Locale m_locale;
};

// Arguments are sheet index, start column, start row, end column, end row, all zero-based; area(4,
// 3, 3, 4, 4) is D4:E5 on the fifth sheet.
css::table::CellRangeAddress area(sal_Int16 sheet, sal_Int32 c1, sal_Int32 r1, sal_Int32 c2,
                                  sal_Int32 r2)
{
    return css::table::CellRangeAddress(sheet, c1, r1, c2, r2);
}

css::uno::Sequence<css::table::CellRangeAddress>
areas(std::initializer_list<css::table::CellRangeAddress> list)
{
    return css::uno::Sequence<css::table::CellRangeAddress>(list.begin(), sal_Int32(list.size()));
}

// Opens the Calc/Print/Other configuration node for update through the office's context; a change
// persists only after commitChanges on the returned object.
Reference<css::beans::XPropertySet> printOptions(OfficeInstance &office)
{
    css::beans::NamedValue path;
    path.Name = "nodepath";
    path.Value <<= OUString("/org.openoffice.Office.Calc/Print/Other");
    css::uno::Sequence<Any> args(1);
    args.getArray()[0] <<= path;
    return Reference<css::beans::XPropertySet>(
        css::configuration::theDefaultProvider::get(office.context())
            ->createInstanceWithArguments("com.sun.star.configuration.ConfigurationUpdateAccess",
                                          args),
        UNO_QUERY_THROW);
}

} // namespace

bool printsOnlySelectedSheets(OfficeInstance &office)
{
    bool all = false;
    // If AllSheets does not hold a boolean, the extraction leaves all false and the function
    // reports true.
    office.call(QStringLiteral("Reading the print options"),
                [&] { printOptions(office)->getPropertyValue("AllSheets") >>= all; });
    // The stored option means "print all sheets", the inverse of what this function reports.
    return !all;
}

void setPrintsOnlySelectedSheets(OfficeInstance &office, bool on)
{
    office.call(QStringLiteral("Changing the print options"), [&] {
        Reference<css::beans::XPropertySet> options = printOptions(office);
        // The value is inverted on the way in, and nothing is persisted until the commit on the
        // next line.
        options->setPropertyValue("AllSheets", Any(!on));
        Reference<css::util::XChangesBatch>(options, UNO_QUERY_THROW)->commitChanges();
    });
}

Reference<css::sheet::XSpreadsheetDocument> loadDocument(OfficeInstance &office,
                                                         const QString &path)
{
    Reference<css::sheet::XSpreadsheetDocument> document;
    office.call(QStringLiteral("Loading %1").arg(path), [&] {
        // An empty path opens a new blank Calc document instead of a file; "_blank" gives it a new
        // frame, and Hidden keeps its window off screen.
        document.set(office.desktop()->loadComponentFromURL(
                         path.isEmpty() ? OUString("private:factory/scalc") : urlOf(path), "_blank",
                         0, properties({property("Hidden", Any(true))})),
                     UNO_QUERY_THROW);
    });
    return document;
}

void closeDocument(const Reference<css::sheet::XSpreadsheetDocument> &document)
{
    // true lets a party that vetoes the close take ownership of the document.
    Reference<css::util::XCloseable>(document, UNO_QUERY_THROW)->close(true);
}

void buildInvoiceWorkbook(OfficeInstance &office, const QString &xlsxPath)
{
    Reference<css::sheet::XSpreadsheetDocument> document = loadDocument(office, QString());
    office.call(QStringLiteral("Building %1").arg(xlsxPath), [&] {
        Reference<css::sheet::XSpreadsheets> sheets = document->getSheets();
        // The first sheet is renamed rather than created, and the others are inserted at 1 to 4;
        // the sheet indices in the print areas below (0, 1, 4) depend on this order.
        Reference<css::container::XNamed>(
            Reference<css::container::XIndexAccess>(sheets, UNO_QUERY_THROW)->getByIndex(0),
            UNO_QUERY_THROW)
            ->setName("Invoice");
        sheets->insertNewByName("MoreInvoicePositions", 1);
        sheets->insertNewByName("Empty", 2);
        sheets->insertNewByName("Locked", 3);
        sheets->insertNewByName("Notes", 4);
        Builder b(document);

        Reference<css::sheet::XSpreadsheet> invoice = b.sheet("Invoice");
        b.text(invoice, "A1", "Invoice");
        b.number(invoice, "B2", 42);
        b.number(invoice, "B3", 44927, "YYYY-MM-DD");
        // B4 and J2 to J5 share this currency code, so formatKey adds it once and reuses its key.
        b.number(invoice, "B4", 1234.5678, "#,##0.00 [$\xe2\x82\xac-407]");
        Reference<css::table::XCell> flag = b.cell(invoice, "B5");
        flag->setValue(1);
        Builder::setFormat(flag, b.standardFormat(css::util::NumberFormat::LOGICAL));
        b.formula(invoice, "B6", "=1/0");
        // Refers to K8 on the second sheet, which sums 1 to 6, so B7 evaluates to 21.
        b.formula(invoice, "B7", "=$MoreInvoicePositions.K8");
        b.number(invoice, "B8", 44927.5, "YYYY-MM-DD HH:MM");
        b.text(invoice, "B9", "12");
        // A reference to a text cell, so the result is text rather than a number.
        b.formula(invoice, "B10", "=A1");
        b.number(invoice, "B11", 0.125, "0.0%");
        b.formula(invoice, "B12", "=NA()");
        // Amounts near and beyond the range of the currency type.
        b.number(invoice, "J2", -900000000000000.0, "#,##0.00 [$\xe2\x82\xac-407]");
        b.number(invoice, "J3", 12345678901234500.0, "#,##0.00 [$\xe2\x82\xac-407]");
        b.number(invoice, "J4", 1e300, "#,##0.00 [$\xe2\x82\xac-407]");
        b.number(invoice, "J5", -1e300, "#,##0.00 [$\xe2\x82\xac-407]");

        b.number(invoice, "C2", 3.14159, "0.00");
        // C2 gets bold weight, a background colour as a packed RGB integer, and the same border
        // line on all four sides.
        Reference<css::beans::XPropertySet> styled(b.cell(invoice, "C2"), UNO_QUERY_THROW);
        styled->setPropertyValue("CharWeight", Any(css::awt::FontWeight::BOLD));
        styled->setPropertyValue("CellBackColor", Any(sal_Int32(0xFFFF00)));
        css::table::BorderLine2 line;
        line.OuterLineWidth = 35;
        line.LineWidth = 35;
        for (const char *side : {"TopBorder", "BottomBorder", "LeftBorder", "RightBorder"})
            styled->setPropertyValue(OUString::createFromAscii(side), Any(line));
        b.formula(invoice, "D2", "=C2*2");
        b.text(invoice, "C3", "x");
        b.text(invoice, "E2", "merged");
        // The text goes into E2 before merging, so the merged E2:F3 shows it.
        Reference<css::util::XMergeable>(invoice->getCellRangeByName("E2:F3"), UNO_QUERY_THROW)
            ->merge(true);

        // Column index 2 is C, set to 5000 hundredths of a millimetre (50 mm); row index 1 is row
        // 2.
        Reference<css::table::XColumnRowRange> invoiceLines(invoice, UNO_QUERY_THROW);
        Reference<css::beans::XPropertySet>(invoiceLines->getColumns()->getByIndex(2),
                                            UNO_QUERY_THROW)
            ->setPropertyValue("Width", Any(sal_Int32(5000)));
        Reference<css::beans::XPropertySet>(invoiceLines->getRows()->getByIndex(1), UNO_QUERY_THROW)
            ->setPropertyValue("Height", Any(sal_Int32(1058))); // 30 pt
        Reference<css::sheet::XPrintAreas>(invoice, UNO_QUERY_THROW)
            ->setPrintAreas(areas({area(0, 0, 0, 5, 19)}));

        Reference<css::drawing::XShape> box =
            b.addShape(invoice, "com.sun.star.drawing.RectangleShape", 12000, 3000);
        Reference<css::text::XTextRange>(box, UNO_QUERY_THROW)->setString("Bank: Example");
        // The line is added after the rectangle and carries no text.
        b.addShape(invoice, "com.sun.star.drawing.LineShape", 12000, 6000);

        Reference<css::sheet::XSpreadsheet> positions = b.sheet("MoreInvoicePositions");
        // i + 1 turns 1..6 into addresses K2..K7; the temporary byte array lives until the end of
        // the full expression, so its constData stays valid for the call.
        for (int i = 1; i <= 6; ++i)
            b.number(positions, QStringLiteral("K%1").arg(i + 1).toLatin1().constData(), i);
        b.formula(positions, "K8", "=SUM(K2:K7)");
        Reference<css::sheet::XPrintAreas>(positions, UNO_QUERY_THROW)
            ->setPrintAreas(areas({area(1, 10, 0, 10, 7)}));
        // Row index 4 is row 5; a manual break above it splits this sheet's print area over two
        // pages.
        Reference<css::beans::XPropertySet>(
            Reference<css::table::XColumnRowRange>(positions, UNO_QUERY_THROW)
                ->getRows()
                ->getByIndex(4),
            UNO_QUERY_THROW)
            ->setPropertyValue("IsStartOfNewPage", Any(true));

        Reference<css::sheet::XSpreadsheet> locked = b.sheet("Locked");
        b.text(locked, "A1", "locked");
        Reference<css::util::XProtectable>(locked, UNO_QUERY_THROW)->protect("secret");

        Reference<css::sheet::XSpreadsheet> notes = b.sheet("Notes");
        b.text(notes, "A1", "notes");
        b.text(notes, "D4", "more notes");
        Reference<css::sheet::XPrintAreas>(notes, UNO_QUERY_THROW)
            ->setPrintAreas(areas({area(4, 0, 0, 1, 1), area(4, 3, 3, 4, 4)}));

        // storeToURL writes an xlsx copy through the named filter, and the document is closed
        // within the same call.
        Reference<css::frame::XStorable>(document, UNO_QUERY_THROW)
            ->storeToURL(
                urlOf(xlsxPath),
                properties({property("FilterName", Any(OUString("Calc MS Excel 2007 XML")))}));
        closeDocument(document);
    });
}

void buildDate1904Workbook(OfficeInstance &office, const QString &xlsxPath)
{
    Reference<css::sheet::XSpreadsheetDocument> document = loadDocument(office, QString());
    office.call(QStringLiteral("Building %1").arg(xlsxPath), [&] {
        // The date origin is changed before any date is entered, so the serial written into A1
        // counts from that origin.
        Reference<css::beans::XPropertySet>(document, UNO_QUERY_THROW)
            ->setPropertyValue("NullDate", Any(css::util::Date(1, 1, 1904)));
        Reference<css::container::XNamed>(
            Reference<css::container::XIndexAccess>(document->getSheets(), UNO_QUERY_THROW)
                ->getByIndex(0),
            UNO_QUERY_THROW)
            ->setName("Dates");
        Builder b(document);
        Reference<css::sheet::XSpreadsheet> dates = b.sheet("Dates");
        b.number(dates, "A1", 43465, "YYYY-MM-DD");
        // Adds 0.75 of a day, 18 hours, to A1; the date-time format is applied afterwards.
        b.formula(dates, "A2", "=A1+0.75");
        Builder::setFormat(b.cell(dates, "A2"), b.formatKey("YYYY-MM-DD HH:MM"));
        Reference<css::frame::XStorable>(document, UNO_QUERY_THROW)
            ->storeToURL(
                urlOf(xlsxPath),
                properties({property("FilterName", Any(OUString("Calc MS Excel 2007 XML")))}));
        closeDocument(document);
    });
}

} // namespace excel::calc::test
