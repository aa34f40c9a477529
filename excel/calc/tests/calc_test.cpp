// The Calc backend against a real headless LibreOffice: the automation
// contract (automationcontract.h) and what only Calc does - formulas, formats,
// files, printers and the office process. One office serves most cases; the
// cases that end, kill or stop an office start their own.

#include "testworkbook.h"
#include <excel/calc/calcapplication.h>
#include <excel/calc/calcautomation.h>
#include <excel/calc/calcworkbook.h>
#include <excel/liveness.h>

#include <tests/support/automationcontract.h>
#include <tests/support/cupsscheduler.h>
#include <tests/support/pdftext.h>
#include <tests/support/processes.h>

#include <com/sun/star/awt/FontWeight.hpp>
#include <com/sun/star/awt/PrinterServer.hpp>
#include <com/sun/star/awt/XPrinterServer2.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/lang/Locale.hpp>
#include <com/sun/star/sheet/XSheetAnnotations.hpp>
#include <com/sun/star/sheet/XSheetAnnotationsSupplier.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/table/BorderLine2.hpp>
#include <com/sun/star/table/CellAddress.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <atomic>
#include <csignal>
#include <thread>

using namespace std::chrono_literals;
using css::uno::Any;
using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;

namespace excel::calc::test
{
namespace
{

// The scheduler's PDF queue in Excel's form, "description on queue". The print cases make it the
// active printer.
const QString TestPrinter = QStringLiteral("Pravex Printer on PRVX");
// A second queue of the scheduler, on cups-pdf too, with its own description.
const QString OtherQueue = QStringLiteral("OTHER");
const QString OtherDescription = QStringLiteral("Other Printer");

// Shared by all cases: a temporary folder, the headless office and the
// workbook it built.
class CalcEnvironment : public testing::Environment
{
public:
    // Set in main before the environment is registered, so env() can dereference it in every case.
    static CalcEnvironment *instance;

    void SetUp() override
    {
        // Every file of the run (profiles, workbooks, lock files) lives in this temporary folder
        // and is removed with it.
        ASSERT_TRUE(m_dir.isValid());
        m_profileRoot = m_dir.filePath(QStringLiteral("profiles"));
        m_workbook = m_dir.filePath(QStringLiteral("invoice.xlsx"));
        // The office reads the scheduler's queues when it starts.
        const QString failure = scheduler.start();
        // The scheduler has to be running with both queues before createCalcAutomation starts the
        // shared office.
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        ASSERT_TRUE(scheduler.addPdfQueue(OtherQueue, OtherDescription).isEmpty());
        automation = createCalcAutomation(options());
        app = automation->createApplication();
        // The workbook is built and saved once by the shared office, and cases open it from
        // m_workbook.
        buildInvoiceWorkbook(*office(*app), m_workbook);
    }

    void TearDown() override
    {
        // Quit errors are swallowed so that teardown still reaches the scheduler. The application
        // is dropped before the automation that made it.
        if (app) {
            try {
                app->quit();
            } catch (const Error &) {
            }
        }
        app.reset();
        automation.reset();
        scheduler.stop();
    }

    CalcOptions options() const
    {
        CalcOptions o;
        o.profileRoot = m_profileRoot;
        o.headless = true;
        // Milliseconds: 60 s for the office to start and 30 s for each call.
        o.startTimeoutMs = 60000;
        o.callTimeoutMs = 30000;
        // The cases that look at the windows wait for the office's answer.
        o.answerWaitMs = 30000;
        return o;
    }

    static std::shared_ptr<OfficeInstance> office(Application &application)
    {
        // dynamic_cast on a reference throws std::bad_cast for any application that is not a
        // CalcApplication.
        return dynamic_cast<CalcApplication &>(application).office();
    }

    QString workbookPath() const { return m_workbook; }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Pages printed to the scheduler's PDF printer since the last call.
    int takePrintedPages()
    {
        int pages = 0;
        // Waits for at least one PDF and adds up the pages of all of them. clearOutput() then
        // makes the next call count only new output.
        for (const QString &pdf : scheduler.waitForPdfs(1))
            pages += testsupport::pdfPageCount(pdf);
        scheduler.clearOutput();
        return pages;
    }

    testsupport::CupsScheduler scheduler;
    std::unique_ptr<Automation> automation;
    std::shared_ptr<Application> app;

private:
    QTemporaryDir m_dir;
    QString m_profileRoot;
    QString m_workbook;
};

// Stays null until main assigns it.
CalcEnvironment *CalcEnvironment::instance = nullptr;

CalcEnvironment &env()
{
    return *CalcEnvironment::instance;
}

// A zombie keeps its /proc entry, so a false result here means the process has ended and also been
// reaped.
bool processExists(pid_t pid)
{
    return QFile::exists(QStringLiteral("/proc/%1").arg(pid));
}

using testsupport::errorOf;

// A property of one cell of an open workbook, read directly over UNO.
template <typename T>
T cellProperty(Application &app, Workbook &workbook, const char *sheet, const char *address,
               const char *name)
{
    // Value-initialised because >>= leaves the target unchanged when the property has another
    // type, so a mismatch reads as zero.
    T value{};
    dynamic_cast<CalcApplication &>(app).office()->call(QStringLiteral("inspecting"), [&] {
        Reference<css::sheet::XSpreadsheet> unoSheet(
            dynamic_cast<CalcWorkbook &>(workbook).document()->getSheets()->getByName(
                OUString::createFromAscii(sheet)),
            UNO_QUERY_THROW);
        Reference<css::beans::XPropertySet> cell(
            unoSheet->getCellRangeByName(OUString::createFromAscii(address)), UNO_QUERY_THROW);
        cell->getPropertyValue(OUString::createFromAscii(name)) >>= value;
    });
    return value;
}

// The contract's workbook in the shared office; each case opens it afresh.
class CalcBackend
{
public:
    // The shared office's application. The contract opens the workbook afresh in each case.
    std::shared_ptr<Application> application() { return env().app; }
    QString workbookPath() const { return env().workbookPath(); }
    QString missingPath() const { return env().path(QStringLiteral("missing.xlsx")); }
};

// Cases that start offices of their own or work with other files.
class CalcOffice : public testing::Test
{
protected:
    // Fails each case at once when the shared office did not start, rather than dereferencing a
    // null application.
    void SetUp() override { ASSERT_TRUE(env().app) << "the shared office did not start"; }
};

// Each case opens the test workbook afresh (and never saves it), as the
// contract's cases do.
class OfficeWorkbook : public testsupport::AutomationContract<CalcBackend>
{
protected:
    Reference<css::sheet::XSpreadsheet> unoSheet(const char *name)
    {
        auto document = dynamic_cast<CalcWorkbook &>(*workbook).document();
        return Reference<css::sheet::XSpreadsheet>(
            document->getSheets()->getByName(OUString::createFromAscii(name)), UNO_QUERY_THROW);
    }

    template <typename T> T cellProperty(const char *sheet, const char *address, const char *name)
    {
        // Uses the fixture's application and open workbook.
        return test::cellProperty<T>(*app, *workbook, sheet, address, name);
    }

    QString formatCode(const char *sheet, const char *address)
    {
        // NumberFormat is only a key into the document's format table. The format string is looked
        // up from that key.
        const sal_Int32 key = cellProperty<sal_Int32>(sheet, address, "NumberFormat");
        OUString code;
        CalcEnvironment::office(*app)->call(QStringLiteral("inspecting"), [&] {
            auto document = dynamic_cast<CalcWorkbook &>(*workbook).document();
            Reference<css::util::XNumberFormatsSupplier>(document, UNO_QUERY_THROW)
                ->getNumberFormats()
                ->getByKey(key)
                ->getPropertyValue("FormatString") >>= code;
        });
        return toQString(code);
    }

    // Gives the cell the number format of that code (in English).
    void setFormatCode(const char *sheet, const char *address, const char *code)
    {
        CalcEnvironment::office(*app)->call(QStringLiteral("formatting"), [&] {
            auto document = dynamic_cast<CalcWorkbook &>(*workbook).document();
            Reference<css::util::XNumberFormats> formats =
                Reference<css::util::XNumberFormatsSupplier>(document, UNO_QUERY_THROW)
                    ->getNumberFormats();
            // An English locale makes codes such as "0.00" parse with '.' as the decimal point,
            // whatever the office's language.
            css::lang::Locale english;
            english.Language = "en";
            english.Country = "US";
            sal_Int32 key = formats->queryKey(OUString::createFromAscii(code), english, false);
            // queryKey gives a negative key for a code the document does not know yet, and addNew
            // then creates it.
            if (key < 0)
                key = formats->addNew(OUString::createFromAscii(code), english);
            Reference<css::beans::XPropertySet>(
                unoSheet(sheet)->getCellRangeByName(OUString::createFromAscii(address)),
                UNO_QUERY_THROW)
                ->setPropertyValue("NumberFormat", Any(key));
        });
    }

    sal_Int32 columnWidth(const char *sheet, sal_Int32 column)
    {
        // UNO column widths are in hundredths of a millimetre.
        sal_Int32 width = 0;
        CalcEnvironment::office(*app)->call(QStringLiteral("inspecting"), [&] {
            Reference<css::beans::XPropertySet>(
                Reference<css::table::XColumnRowRange>(unoSheet(sheet), UNO_QUERY_THROW)
                    ->getColumns()
                    ->getByIndex(column),
                UNO_QUERY_THROW)
                ->getPropertyValue("Width") >>= width;
        });
        return width;
    }
};

// ---------------------------------------------------------------------------
// Values

TEST_F(CalcOffice, datesOfThe1904DateSystemAreOleDates)
{
    const QString path = env().path(QStringLiteral("dates1904.xlsx"));
    // The workbook uses the 1904 date system, yet dates are expected as 1900-based OLE serials.
    buildDate1904Workbook(*CalcEnvironment::office(*env().app), path);
    auto workbook = env().app->workbooksOpen(path);
    auto dates = workbook->worksheets(QStringLiteral("Dates"));
    EXPECT_EQ(dates->range(QStringLiteral("A1"))->value(), Variant::date(44927)) << "2023-01-01";
    // The fraction .75 of a day is 18:00 on that same date.
    EXPECT_EQ(dates->range(QStringLiteral("A2"))->value(), Variant::date(44927.75));
    workbook->close(false);
}

TEST_F(OfficeWorkbook, setValueComputesATextThatBeginsWithEquals)
{
    // A text starting with "=" is computed. B2 holds 42, so "=B2*2" gives 84, and "=A1" yields
    // A1's text.
    const struct {
        const char *typed;
        Variant expected;
    } cases[] = {
        {"=B2*2", Variant::real(84)},
        {"=MoreInvoicePositions!K8+1", Variant::real(22)},
        {"=A1", Variant::text(QStringLiteral("Invoice"))},
    };
    // Each case overwrites H1 and reads it back at once.
    auto cell = invoice->range(QStringLiteral("H1"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        cell->setValue(QString::fromUtf8(c.typed));
        const Variant actual = cell->value();
        EXPECT_EQ(actual, c.expected);
    }
}

TEST_F(OfficeWorkbook, setFormulaSpeaksExcelGrammar)
{
    const struct {
        const char *formula;
        Variant expected;
    } cases[] = {
        {"=MoreInvoicePositions!K8", Variant::real(21)},
        {"=SUM(MoreInvoicePositions!$K$2:K7)*2", Variant::real(42)},
        {"='MoreInvoicePositions'!K8+B2", Variant::real(63)},
        {"=IF(B2>40,\"big\",\"small\")", Variant::text(QStringLiteral("big"))},
        {"=ROUND(B2/8,1)", Variant::real(5.3)},
        {"=IFERROR(1/0,5)", Variant::real(5)},
        {"=B2&\"-\"&A1", Variant::text(QStringLiteral("42-Invoice"))},
        {"=1/0", Variant::error(2007)},
        {"=NOSUCHFUNCTION(1)", Variant::error(2029)},
        {"plain text", Variant::text(QStringLiteral("plain text"))},
        {"17", Variant::real(17)},
    };
    // E1 is rewritten for each case. The last two show that text and plain numbers are stored as
    // such.
    auto cell = invoice->range(QStringLiteral("E1"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.formula);
        cell->setFormula(QString::fromUtf8(c.formula));
        const Variant actual = cell->value();
        EXPECT_EQ(actual, c.expected);
    }
}

TEST_F(OfficeWorkbook, formulasComputeAcrossSheetsAndMoveWithTheRange)
{
    auto total = invoice->range(QStringLiteral("E1"));
    total->setFormula(QStringLiteral("=MoreInvoicePositions!K8"));
    EXPECT_EQ(total->value(), Variant::real(21));
    // K8 sums K2:K7. Raising K2 from its built value to 10 raises the total from 21 to 30.
    positions->range(QStringLiteral("K2"))->setValue(QStringLiteral("10"));
    EXPECT_EQ(total->value(), Variant::real(30)) << "the reference follows the other sheet";

    // Relative references move with each cell of the range, as in Excel.
    positions->range(QStringLiteral("L2:M3"))->setFormula(QStringLiteral("=$K2*10+K$2"));
    // L2 is $K2*10+K$2 = 10*10+10 = 110. L3 becomes $K3*10+K$2 = 2*10+10 = 30.
    EXPECT_EQ(positions->range(QStringLiteral("L2"))->value(), Variant::real(110));
    EXPECT_EQ(positions->range(QStringLiteral("L3"))->value(), Variant::real(30));
    // M3 becomes $K3*10+L$2, where the column of L$2 moved right, giving 20 + L2's 110.
    EXPECT_EQ(positions->range(QStringLiteral("M3"))->value(), Variant::real(20 + 110));
}

TEST_F(OfficeWorkbook, setFormulaLocalUsesTheOfficeFunctionNames)
{
    // The test office runs with an English interface.
    auto cell = positions->range(QStringLiteral("K9"));
    // K2:K7 of the freshly opened workbook sum to 21.
    cell->setFormulaLocal(QStringLiteral("=SUM(K2:K7)"));
    EXPECT_EQ(cell->value(), Variant::real(21));
    // 42 from Invoice!B2 plus 21 from K8.
    cell->setFormulaLocal(QStringLiteral("=IF(K2>0,Invoice!B2+K8,0)"));
    EXPECT_EQ(cell->value(), Variant::real(63));
    // K3 goes from 2 to 20, so K8 becomes 39 and K9 becomes 42 + 39 = 81.
    positions->range(QStringLiteral("K3"))->setValue(QStringLiteral("20"));
    EXPECT_EQ(cell->value(), Variant::real(81)) << "the reference computes";
    // The English office does not know the German function name, so the result is an error value.
    cell->setFormulaLocal(QStringLiteral("=SUMME(K2:K7)"));
    EXPECT_EQ(cell->value(), Variant::error(2029)) << "German names need a German office";
}

// An office whose interface is German takes German function names and ";"
// between arguments, as German Excel does. Needs the office's German
// language pack (Debian: libreoffice-l10n-de).
TEST_F(CalcOffice, setFormulaLocalInAGermanOffice)
{
    // LIBREOFFICE_PROGRAM_DIR is a build-time path. Without the German resources the office would
    // not use German names.
    if (!QFile::exists(QStringLiteral(LIBREOFFICE_PROGRAM_DIR "/resource/de")))
        GTEST_SKIP() << "the German language pack of LibreOffice is not installed";
    const QByteArray previous = qgetenv("LC_ALL");
    // The spawned office inherits this process's environment, so LC_ALL is set only around the
    // start. It is restored on failure too, before rethrowing.
    qputenv("LC_ALL", "de_DE.UTF-8");
    auto automation = createCalcAutomation(env().options());
    std::shared_ptr<Application> app;
    try {
        app = automation->createApplication();
    } catch (...) {
        qputenv("LC_ALL", previous);
        throw;
    }
    // A null previous value means LC_ALL was unset, so it is removed again rather than set to
    // empty.
    if (previous.isNull())
        qunsetenv("LC_ALL");
    else
        qputenv("LC_ALL", previous);
    // The German office reads the same built workbook as the English cases.
    auto workbook = app->workbooksOpen(env().workbookPath());
    auto positions = workbook->worksheets(QStringLiteral("MoreInvoicePositions"));
    auto cell = positions->range(QStringLiteral("K9"));
    const struct {
        const char *formula;
        Variant expected;
    } cases[] = {
        {"=SUMME(K2:K7)", Variant::real(21)},
        {"=WENN(K2>0;Invoice!K1+1;0)", Variant::real(1)},
        {"=RUNDEN(K8/4;1)", Variant::real(5.3)},
        {"=SUM(K2:K7)", Variant::error(2029)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.formula);
        cell->setFormulaLocal(QString::fromUtf8(c.formula));
        const Variant actual = cell->value();
        EXPECT_EQ(actual, c.expected);
    }
    // The English grammar does not depend on the office's language.
    cell->setFormula(QStringLiteral("=IF(K2>0,SUM(K2:K7),0)"));
    EXPECT_EQ(cell->value(), Variant::real(21));
    workbook->close(false);
    // Quits so that the German office does not outlive the case.
    app->quit();
}

// ---------------------------------------------------------------------------
// Copy and paste

// What the contract's double cannot show: values the office computes and
// texts its formats show as something else, read at once as one by one.
TEST_F(OfficeWorkbook, valuesOfComputedAndFormattedCellsAreTheirOwnValues)
{
    // The sheet starts empty, so no case is disturbed by earlier contents.
    auto sheet = workbook->worksheets(QStringLiteral("Empty"));
    const struct {
        const char *cell;
        const char *typed;
        // A null format keeps whatever format the cell already has.
        const char *format; // nullptr: the cell's own
        Variant expected;
    } cases[] = {
        {"A1", "sieben", "\"Nr. \"@", Variant::text(QStringLiteral("Nr. sieben"))},
        {"A2", "x", "0.00;-0.00;0.00;\"(\"@\")\"", Variant::text(QStringLiteral("(x)"))},
        {"A3", "y", "[RED]@", Variant::text(QStringLiteral("y"))},
        {"A4", "=\"\"", nullptr, Variant::text(QString())},
        {"A5", "=\"z\"", "\"<\"@\">\"", Variant::text(QStringLiteral("<z>"))},
        {"A6", "=DATE(2023,1,1)", nullptr, Variant::date(44927)},
        {"A7", "=1=1", nullptr, Variant::boolean(true)},
        {"A8", "=1/0", nullptr, Variant::error(2007)},
        {"A9", "=10^400", nullptr, Variant::error(2036)},
        {"A10", "=NOSUCHFUNCTION(1)", nullptr, Variant::error(2029)},
        {"A11", "a\nb", nullptr, Variant::text(QStringLiteral("a\nb"))},
        {"A12", "", "\"Nr. \"@", Variant()},
        {"A13", "", nullptr, Variant()}, // with a comment
    };
    for (const auto &c : cases) {
        // The format is set before the contents, so the office displays the text differently from
        // the value that has to come back.
        if (c.format)
            setFormatCode("Empty", c.cell, c.format);
        sheet->range(QString::fromLatin1(c.cell))->setFormula(QString::fromLatin1(c.typed));
    }
    // The address is zero-based, so column 0 and row 12 is A13, the case marked as having a
    // comment.
    CalcEnvironment::office(*app)->call(QStringLiteral("commenting"), [&] {
        Reference<css::sheet::XSheetAnnotationsSupplier>(unoSheet("Empty"), UNO_QUERY_THROW)
            ->getAnnotations()
            ->insertNew(css::table::CellAddress(2, 0, 12), "a comment");
    });
    // Two columns are read so that column B, never written, checks that empty cells come back
    // empty. The loop also compares the bulk read with one value() per cell.
    const CellRows rows = sheet->values(QStringLiteral("A1:B13"));
    ASSERT_EQ(rows.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].cell);
        ASSERT_EQ(rows[i].size(), 2u);
        EXPECT_EQ(rows[i][0], cases[i].expected);
        EXPECT_EQ(rows[i][0], sheet->range(QString::fromLatin1(cases[i].cell))->value());
        EXPECT_EQ(rows[i][1], Variant());
    }
}

TEST_F(OfficeWorkbook, pasteAllCopiesContentsAdjustedFormulasAndFormats)
{
    // C2:D2 is pasted onto F10:G10. G10's formula =C2*2 shifts to =F10*2, and C2's 3.14159 makes
    // it 6.28318.
    invoice->range(QStringLiteral("C2:D2"))->copy();
    invoice->range(QStringLiteral("F10"))->pasteSpecial(xlPasteAll);

    EXPECT_DOUBLE_EQ(invoice->range(QStringLiteral("G10"))->value().realValue(), 6.28318);
    // Writing F10 proves the pasted formula is relative: 5*2 = 10.
    invoice->range(QStringLiteral("F10"))->setValue(QStringLiteral("5"));
    EXPECT_EQ(invoice->range(QStringLiteral("G10"))->value(), Variant::real(10))
        << "the pasted =C2*2 refers to F10";
    // The source keeps its own value after the paste.
    EXPECT_EQ(invoice->range(QStringLiteral("D2"))->value(), Variant::real(6.28318));
    EXPECT_EQ(cellProperty<float>("Invoice", "F10", "CharWeight"), css::awt::FontWeight::BOLD);
    EXPECT_EQ(cellProperty<sal_Int32>("Invoice", "F10", "CellBackColor"), 0xFFFF00);
    EXPECT_EQ(formatCode("Invoice", "F10"), QStringLiteral("0.00"));
}

TEST_F(OfficeWorkbook, pasteFormatsKeepsTheTargetContents)
{
    auto target = invoice->range(QStringLiteral("F12"));
    target->setValue(QStringLiteral("7"));
    invoice->range(QStringLiteral("C2"))->copy();
    target->pasteSpecial(xlPasteFormats);

    EXPECT_EQ(cellProperty<float>("Invoice", "F12", "CharWeight"), css::awt::FontWeight::BOLD);
    EXPECT_EQ(cellProperty<sal_Int32>("Invoice", "F12", "CellBackColor"), 0xFFFF00);
    EXPECT_EQ(formatCode("Invoice", "F12"), QStringLiteral("0.00"));
    EXPECT_GT(cellProperty<css::table::BorderLine2>("Invoice", "F12", "TopBorder").LineWidth, 0);

    // The source's size counts from the target's top-left cell.
    invoice->range(QStringLiteral("B2:C3"))->copy();
    // B2:C3 is two by two, so formats land only on D20:E21. E20 takes C2's background, and F20,
    // outside that block, does not.
    positions->range(QStringLiteral("D20:Z30"))->pasteSpecial(xlPasteFormats);
    EXPECT_EQ(cellProperty<sal_Int32>("MoreInvoicePositions", "E20", "CellBackColor"), 0xFFFF00);
    EXPECT_NE(cellProperty<sal_Int32>("MoreInvoicePositions", "F20", "CellBackColor"), 0xFFFF00);
}

TEST_F(OfficeWorkbook, pasteColumnWidthsChangesOnlyTheWidths)
{
    // Index 2 is column C (zero-based). About 5000 hundredths of a millimetre is 50 mm.
    const sal_Int32 sourceWidth = columnWidth("Invoice", 2); // C
    ASSERT_NEAR(sourceWidth, 5000, 10);
    const sal_Int32 before = columnWidth("MoreInvoicePositions", 8); // I
    invoice->range(QStringLiteral("C2"))->copy();
    // Pasting at H5 sets only column H (index 7), and column I (index 8) keeps its width.
    positions->range(QStringLiteral("H5"))->pasteSpecial(xlPasteColumnWidths);
    EXPECT_EQ(columnWidth("MoreInvoicePositions", 7), sourceWidth);
    EXPECT_EQ(columnWidth("MoreInvoicePositions", 8), before);
}

TEST_F(OfficeWorkbook, clearRemovesFormatsToo)
{
    // clear() is checked to remove formatting, not just contents.
    invoice->range(QStringLiteral("B2:C2"))->clear();
    EXPECT_NE(cellProperty<float>("Invoice", "C2", "CharWeight"), css::awt::FontWeight::BOLD);
    EXPECT_NE(cellProperty<sal_Int32>("Invoice", "C2", "CellBackColor"), 0xFFFF00);
}

// ---------------------------------------------------------------------------
// Sheets

TEST_F(OfficeWorkbook, manualPageBreakAboveTheRow)
{
    auto manualBreaks = [&] {
        QList<int> rows;
        CalcEnvironment::office(*app)->call(QStringLiteral("inspecting"), [&] {
            Reference<css::table::XTableRows> all =
                Reference<css::table::XColumnRowRange>(unoSheet("Invoice"), UNO_QUERY_THROW)
                    ->getRows();
            // Rows 1 to 40 are checked, and getByIndex takes zero-based indices, hence row - 1.
            for (int row = 1; row <= 40; ++row) {
                bool manual = false;
                Reference<css::beans::XPropertySet>(all->getByIndex(row - 1), UNO_QUERY_THROW)
                    ->getPropertyValue("IsManualPageBreak") >>= manual;
                if (manual)
                    rows << row;
            }
        });
        return rows;
    };
    EXPECT_EQ(manualBreaks(), QList<int>());
    // A break added at row 15 shows up as IsManualPageBreak on row 15 itself.
    invoice->addHPageBreak(15);
    EXPECT_EQ(manualBreaks(), QList<int>{15});
}

TEST_F(OfficeWorkbook, aFileThatIsNoWorkbookFailsNamingIt)
{
    const QString broken = env().path(QStringLiteral("broken.xlsx"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A zip signature followed by junk, so the file looks like an xlsx but cannot be loaded.
    file.write("PK\x03\x04 this is no workbook");
    file.close();
    EXPECT_TRUE(
        errorOf([&] { app->workbooksOpen(broken); }).contains(QStringLiteral("broken.xlsx")));
}

TEST_F(OfficeWorkbook, lockFilesOfOtherOfficesAndLeftOvers)
{
    const QString path = env().path(QStringLiteral("locked.xlsx"));
    const QString lock = env().path(QStringLiteral(".~lock.locked.xlsx#"));
    ASSERT_TRUE(QFile::copy(env().workbookPath(), path));
    auto writeLock = [&](const QByteArray &profile) {
        QFile file(lock);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The lock format that lockOwner reads: an empty first field, the user, the host, a time,
        // and the owning profile URL last, closed by ';'.
        file.write(",someone,otherhost,01.01.2024 10:00," + profile + ";");
    };

    // A document another office has open opens read-only, as in Excel; the
    // tool's changes still apply to the open copy, and the lock stays.
    writeLock("file:///home/someone/.config/libreoffice/4");
    auto shared = app->workbooksOpen(path);
    auto cell = shared->worksheets(QStringLiteral("Invoice"))->range(QStringLiteral("B2"));
    cell->setValue(QStringLiteral("7"));
    EXPECT_EQ(cell->value(), Variant::real(7));
    shared->close(false);
    QFile kept(lock);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll().contains("someone,otherhost"));
    kept.close();

    // One that an office of this tool left behind (its tool crashed) is not.
    writeLock(QUrl::fromLocalFile(QDir(env().options().profileRoot).filePath(QStringLiteral("7")))
                  .toEncoded());
    auto opened = app->workbooksOpen(path);
    EXPECT_EQ(opened->worksheets(QStringLiteral("Invoice"))->range(QStringLiteral("B2"))->value(),
              Variant::real(42));
    opened->close(false);
    // The stale lock is gone after the close, and no new one remains.
    EXPECT_FALSE(QFile::exists(lock));
}

TEST_F(OfficeWorkbook, saveCopyAsWritesTheWorkbookAsItIsNow)
{
    // A separate temporary folder keeps the copy from clashing with the shared files and removes
    // it afterwards.
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("copy.xlsx"));
    invoice->range(QStringLiteral("B2"))->setValue(QStringLiteral("7"));
    workbook->saveCopyAs(copy);

    auto saved = app->workbooksOpen(copy);
    EXPECT_EQ(saved->worksheets(QStringLiteral("Invoice"))->range(QStringLiteral("B2"))->value(),
              Variant::real(7));
    saved->close(false);
    // The open workbook goes on with its own file.
    EXPECT_EQ(invoice->range(QStringLiteral("B2"))->value(), Variant::real(7));
}

TEST_F(OfficeWorkbook, closeWithoutSavingLeavesTheFileAsItWas)
{
    invoice->range(QStringLiteral("B2"))->setValue(QStringLiteral("1"));
    workbook->close(false);
    auto again = app->workbooksOpen(env().workbookPath());
    EXPECT_EQ(again->worksheets(QStringLiteral("Invoice"))->range(QStringLiteral("B2"))->value(),
              Variant::real(42))
        << "closed without saving";
    again->close(false);
}

TEST_F(OfficeWorkbook, printsTheSelectedSheetsOnTheActivePrinter)
{
    // The shared office starts on its own default printer, not the test queue.
    const QString before = app->activePrinter();
    EXPECT_FALSE(before.isEmpty()) << "the office's default printer";
    EXPECT_NE(before, TestPrinter);
    // An unknown printer is refused, and the active printer stays as it was.
    EXPECT_FALSE(
        errorOf([&] { app->setActivePrinter(QStringLiteral("No Such Printer")); }).isEmpty());
    EXPECT_EQ(app->activePrinter(), before);
    app->setActivePrinter(TestPrinter);
    EXPECT_EQ(app->activePrinter(), TestPrinter);

    // Output from earlier cases is dropped so that takePrintedPages counts only what this loop
    // prints.
    env().scheduler.clearOutput();
    const struct {
        QStringList sheets;
        int pages;
    } cases[] = {
        {{QStringLiteral("Invoice"), QStringLiteral("Notes")}, 3},
        {{QStringLiteral("MoreInvoicePositions")}, 2},
        {{QStringLiteral("Invoice"), QStringLiteral("MoreInvoicePositions"),
          QStringLiteral("Notes")},
         5},
        {{QStringLiteral("Invoice")}, 1},
    };
    OfficeInstance &office = *CalcEnvironment::office(*app);
    ASSERT_TRUE(printsOnlySelectedSheets(office));
    // Also when the user told Calc to print all sheets; the option stays.
    for (bool onlySelected : {true, false}) {
        // Both settings of the office's option are run. It is set back to true at the end for the
        // other cases.
        setPrintsOnlySelectedSheets(office, onlySelected);
        for (const auto &c : cases) {
            SCOPED_TRACE(c.sheets.join(QLatin1Char(',')).toStdString());
            workbook->selectSheets(c.sheets);
            app->printOutSelectedSheets();
            EXPECT_EQ(env().takePrintedPages(), c.pages);
        }
        EXPECT_EQ(printsOnlySelectedSheets(office), onlySelected);
    }
    setPrintsOnlySelectedSheets(office, true);
}

TEST_F(OfficeWorkbook, activePrinterSpeaksExcelsFormOfTheSchedulersQueues)
{
    const QString before = app->activePrinter();
    ASSERT_TRUE(before.contains(QStringLiteral(" on "))) << before.toStdString();

    const QString pdfPrinter = QStringLiteral("Pravex Printer on PRVX");
    // Excel's form, the German "auf" form and the bare queue name all select the same printer.
    // Resetting to before first makes each text a real change.
    for (const QString &text : {pdfPrinter, QStringLiteral("Pravex Printer auf PRVX"),
                                testsupport::CupsScheduler::PdfQueue}) {
        SCOPED_TRACE(text.toStdString());
        app->setActivePrinter(before);
        app->setActivePrinter(text);
        EXPECT_EQ(app->activePrinter(), pdfPrinter);
    }
    // activePrinter's joining word follows Qt's default locale. The locale is reset to C so that
    // later checks see " on ".
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(app->activePrinter(), QStringLiteral("Pravex Printer auf PRVX"));
    QLocale::setDefault(QLocale::c());
    app->setActivePrinter(OtherDescription + QStringLiteral(" on ") + OtherQueue);
    EXPECT_EQ(app->activePrinter(), QStringLiteral("Other Printer on OTHER"));

    // A queue the office did not know when it started, though the scheduler
    // has it now.
    ASSERT_TRUE(
        env().scheduler.addPdfQueue(QStringLiteral("LATE"), QStringLiteral("Late")).isEmpty());
    QStringList refused = {
        QStringLiteral("Pravex Printer on NOSUCHQUEUE"),
        QStringLiteral("Other Printer on PRVX"),
        QStringLiteral("Pravex Printer on OTHER"),
        QStringLiteral("Pravex Printer"),
        QStringLiteral("Late on LATE"),
    };
    // The office's own name for its default printer names no queue here: the
    // office takes it without complaint and keeps the printer it has.
    OfficeInstance &office = *CalcEnvironment::office(*app);
    const QString officeDefault = office.call(QStringLiteral("inspecting"), [&] {
        return toQString(
            css::awt::PrinterServer::create(office.context())->getDefaultPrinterName());
    });
    // Added only when the office's default is not one of the scheduler's queues, since those are
    // valid choices.
    if (officeDefault != testsupport::CupsScheduler::PdfQueue && officeDefault != OtherQueue)
        refused.append(officeDefault + QStringLiteral(" on ") + officeDefault);
    // A known active printer is set first, so that each refusal can be checked to leave it
    // unchanged.
    app->setActivePrinter(pdfPrinter);
    for (const QString &text : refused) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_TRUE(errorOf([&] { app->setActivePrinter(text); }).contains(text));
        EXPECT_EQ(app->activePrinter(), pdfPrinter);
    }
    // LATE is removed and the first printer restored, so other cases see the scheduler and office
    // as before.
    EXPECT_TRUE(env().scheduler.removeQueue(QStringLiteral("LATE")).isEmpty());
    app->setActivePrinter(before);
    EXPECT_EQ(app->activePrinter(), before);
}

TEST_F(OfficeWorkbook, topLevelWindowsListTheHiddenDocumentFrame)
{
    Automation &automation = *env().automation;
    // Every Calc window title ends with this mark.
    EXPECT_EQ(automation.windowTitleMark(), QStringLiteral("- LibreOffice Calc"));
    const QString title = QStringLiteral("invoice.xlsx - LibreOffice Calc");
    auto find = [&]() -> std::optional<WindowInfo> {
        // topLevelWindows() is asked afresh on each call, so find() sees the frame's state at that
        // moment.
        for (const WindowInfo &w : automation.topLevelWindows().windows) {
            if (w.title == title)
                return w;
        }
        return std::nullopt;
    };
    std::optional<WindowInfo> window = find();
    ASSERT_TRUE(window.has_value());
    // A headless office still has the document frame, but it is never visible, so no spreadsheet
    // window counts as open.
    EXPECT_FALSE(window->visible);
    EXPECT_FALSE(isSpreadsheetWindowOpen(automation));
    workbook->close(false);
    // Closing the workbook removes its frame from the list.
    EXPECT_FALSE(find().has_value());
}

// ---------------------------------------------------------------------------
// The office process

TEST_F(CalcOffice, secondApplicationIsItsOwnProcessAndQuitEndsIt)
{
    // A second application claims the next free profile folder and starts its own office process.
    auto second = env().automation->createApplication();
    auto office = CalcEnvironment::office(*second);
    auto shared = CalcEnvironment::office(*env().app);
    const pid_t pid = office->pid();
    EXPECT_NE(pid, shared->pid());
    EXPECT_NE(office->profileFolder(), shared->profileFolder());
    ASSERT_TRUE(processExists(pid));

    auto workbook = second->workbooksOpen(env().workbookPath());
    workbook->close(false);
    second->quit();
    // Since /proc keeps zombies, a missing entry shows that quit() also reaped the office.
    EXPECT_FALSE(processExists(pid)) << "ended and reaped";
    QElapsedTimer timer;
    timer.start();
    // Calls after quit fail with a "closed" error within one second, without waiting for any
    // timeout.
    EXPECT_TRUE(errorOf([&] {
                    second->workbooksOpen(env().workbookPath());
                }).contains(QStringLiteral("closed")));
    EXPECT_LT(timer.elapsed(), 1000);

    // The other office carries on.
    auto check = env().app->workbooksOpen(env().workbookPath());
    EXPECT_EQ(check->worksheets(QStringLiteral("Invoice"))->range(QStringLiteral("B2"))->value(),
              Variant::real(42));
    check->close(false);
}

TEST_F(CalcOffice, killedOfficeFailsTheRunningCallsPromptly)
{
    auto app = env().automation->createApplication();
    auto office = CalcEnvironment::office(*app);
    const pid_t pid = office->pid();
    auto workbook = app->workbooksOpen(env().workbookPath());
    auto cell = workbook->worksheets(QStringLiteral("Invoice"))->range(QStringLiteral("B2"));

    std::atomic<qint64> killedAt{0};
    QElapsedTimer clock;
    clock.start();
    std::thread killer([&] {
        // The 300 ms delay lets some calls succeed first, which is what calls > 0 checks.
        std::this_thread::sleep_for(300ms);
        killedAt = clock.elapsed();
        ::kill(pid, SIGKILL);
    });
    QString message;
    int calls = 0;
    try {
        // The 20 s bound ends the loop even if the kill never made a call fail.
        while (clock.elapsed() < 20000) {
            ASSERT_EQ(cell->value(), Variant::real(42));
            ++calls;
        }
    } catch (const Error &e) {
        message = e.message();
    }
    const qint64 failedAt = clock.elapsed();
    killer.join();
    EXPECT_GT(calls, 0);
    EXPECT_TRUE(message.contains(QStringLiteral("stopped"))) << message.toStdString();
    // The running calls must fail within 5 s of the kill.
    EXPECT_LT(failedAt - killedAt, 5000);

    QElapsedTimer later;
    later.start();
    // Later calls fail with the same message, and the dead office's windows are no longer listed,
    // all within one second.
    EXPECT_EQ(errorOf([&] { cell->value(); }), message);
    EXPECT_FALSE(errorOf([&] { app->setVisible(false); }).isEmpty());
    for (const WindowInfo &w : env().automation->topLevelWindows().windows)
        EXPECT_FALSE(w.title.startsWith(QStringLiteral("invoice.xlsx")))
            << "the dead office's window";
    EXPECT_LT(later.elapsed(), 1000);
    EXPECT_FALSE(processExists(pid)) << "reaped";
    // Reaping the killed office removes the lock file it held on the shared workbook.
    EXPECT_FALSE(QFile::exists(env().path(QStringLiteral(".~lock.invoice.xlsx#"))))
        << "the killed office's lock on the workbook is removed";
}

TEST_F(CalcOffice, releasingAnInvisibleApplicationEndsItsOffice)
{
    auto app = env().automation->createApplication();
    const pid_t pid = CalcEnvironment::office(*app)->pid();
    ASSERT_TRUE(processExists(pid));
    // Dropping the last reference ends the invisible office without an explicit quit.
    app.reset();
    EXPECT_FALSE(processExists(pid));
}

TEST_F(CalcOffice, officeThatDoesNotAnswerIsStoppedAfterTheCallTimeout)
{
    CalcOptions options = env().options();
    // With a 2 s call timeout and SIGSTOP, the next call cannot be answered. It must fail between
    // 1.9 and 8 s, and the headless office is then killed.
    options.callTimeoutMs = 2000;
    auto automation = createCalcAutomation(options);
    auto app = automation->createApplication();
    auto workbook = app->workbooksOpen(env().workbookPath());
    auto cell = workbook->worksheets(QStringLiteral("Invoice"))->range(QStringLiteral("B2"));
    const pid_t pid = CalcEnvironment::office(*app)->pid();

    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    QElapsedTimer timer;
    timer.start();
    const QString message = errorOf([&] { cell->value(); });
    const qint64 elapsed = timer.elapsed();
    EXPECT_TRUE(message.contains(QStringLiteral("did not answer within 2 seconds")))
        << message.toStdString();
    EXPECT_GE(elapsed, 1900);
    EXPECT_LT(elapsed, 8000);

    timer.restart();
    EXPECT_EQ(errorOf([&] { cell->value(); }), message);
    // After the stop, the office's windows are no longer listed, and repeated calls fail at once.
    EXPECT_TRUE(automation->topLevelWindows().windows.empty());
    EXPECT_LT(timer.elapsed(), 1000);
    // The test polls for up to 100 × 20 ms = 2 s for the office to be killed and reaped.
    for (int i = 0; i < 100 && processExists(pid); ++i)
        std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(processExists(pid)) << "killed and reaped";
}

TEST_F(CalcOffice, aShownOfficeThatDoesNotAnswerKeepsRunningWithTheUsersWork)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    CalcOptions options = env().options();
    options.headless = false;
    // Long enough for loading the workbook on a busy machine.
    options.callTimeoutMs = 8000;
    // The default answer wait replaces the environment's 30 s, so asking for the stopped office's
    // windows returns within the 1.5 s checked below.
    options.answerWaitMs = CalcOptions().answerWaitMs;
    auto automation = createCalcAutomation(options);
    auto app = automation->createApplication();
    const pid_t pid = CalcEnvironment::office(*app)->pid();
    const QString path = env().path(QStringLiteral("stopped.xlsx"));
    ASSERT_TRUE(QFile::copy(env().workbookPath(), path));
    app->setVisible(true);
    auto workbook = app->workbooksOpen(path);
    auto invoice = workbook->worksheets(QStringLiteral("Invoice"));
    auto positions = workbook->worksheets(QStringLiteral("MoreInvoicePositions"));
    auto edited = invoice->range(QStringLiteral("B2"));
    auto row = positions->rows(8);
    auto shape = invoice->shapesItem(1);
    // This unsaved edit must still be there after the office resumes.
    edited->setValue(QStringLiteral("4711")); // the user's unsaved work
    const double rowHeight = row->rowHeight();
    // C2 is on the clipboard before the stop, and the format paste after resuming uses it.
    invoice->range(QStringLiteral("C2"))->copy();

    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    // Asking for the windows comes back at once, and the office counts as
    // still showing them.
    QElapsedTimer timer;
    timer.start();
    // Without an answer the window list is incomplete, yet the spreadsheet window still counts as
    // open.
    EXPECT_FALSE(automation->topLevelWindows().complete);
    EXPECT_TRUE(isSpreadsheetWindowOpen(*automation));
    EXPECT_LT(timer.elapsed(), 1500);

    // A call that runs into the timeout fails, saying so; the next one fails
    // at once.
    timer.restart();
    const QString message = errorOf([&] { edited->value(); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("LibreOffice does not answer")))
        << message.toStdString();
    // With the 8 s timeout, the call has to run at least about that long.
    EXPECT_GE(timer.elapsed(), 7900);
    EXPECT_LT(timer.elapsed(), 14000);
    timer.restart();
    EXPECT_EQ(errorOf([&] { invoice->range(QStringLiteral("B3")); }), message);
    EXPECT_TRUE(isSpreadsheetWindowOpen(*automation));
    EXPECT_LT(timer.elapsed(), 1500);
    // A visible office is left stopped ('T'), not killed, so the user's unsaved work survives.
    EXPECT_EQ(testsupport::processState(pid), 'T') << "left running, stopped as it was";

    // Once it answers again, the objects found before work as they did.
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    Variant value;
    // The test retries for up to 100 × 100 ms = 10 s until the resumed office answers again.
    for (int i = 0; i < 100; ++i) {
        try {
            value = edited->value();
            break;
        } catch (const Error &) {
            std::this_thread::sleep_for(100ms);
        }
    }
    EXPECT_EQ(value, Variant::real(4711));
    // B3 holds the serial 44927, 2023-01-01, and cells(8, 11) is K8 with its total of 21.
    EXPECT_EQ(invoice->range(QStringLiteral("B3"))->value(), Variant::date(44927));
    EXPECT_EQ(positions->cells(8, 11)->value(), Variant::real(21));
    EXPECT_EQ(row->rowHeight(), rowHeight);
    EXPECT_EQ(shape->text(), QStringLiteral("Bank: Example"));
    invoice->range(QStringLiteral("F12"))->pasteSpecial(xlPasteFormats);
    EXPECT_EQ(cellProperty<sal_Int32>(*app, *workbook, "Invoice", "F12", "CellBackColor"),
              0xFFFF00);
    const TopLevelWindows windows = automation->topLevelWindows();
    EXPECT_TRUE(windows.complete);
    EXPECT_TRUE(std::any_of(windows.windows.begin(), windows.windows.end(), [](const auto &w) {
        return w.visible && w.title == QStringLiteral("stopped.xlsx - LibreOffice Calc");
    }));
    workbook->close(false);
    app->quit();
    EXPECT_FALSE(processExists(pid));
}

TEST_F(CalcOffice, startFailuresAreErrors)
{
    // The silent office sleeps for a time that marks this run.
    const QByteArray marker = "3600." + QByteArray::number(QCoreApplication::applicationPid());
    auto script = [](const QString &name, const QByteArray &body) {
        const QString path = env().path(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("#!/bin/sh\n") + body + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    };
    const struct {
        QString program;
        int startTimeoutMs;
        QString expected;
    } cases[] = {
        {env().path(QStringLiteral("no-such-office")), 60000, QStringLiteral("was not found")},
        {script(QStringLiteral("failing-office"), "exit 3"), 60000,
         QStringLiteral("stopped while starting (exit status 3)")},
        {script(QStringLiteral("silent-office"), "exec sleep " + marker), 1500,
         QStringLiteral("did not start within 2 seconds")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        CalcOptions options = env().options();
        options.officeProgram = c.program;
        options.startTimeoutMs = c.startTimeoutMs;
        auto automation = createCalcAutomation(options);
        QElapsedTimer timer;
        timer.start();
        const QString message = errorOf([&] { automation->createApplication(); });
        EXPECT_TRUE(message.contains(c.expected)) << message.toStdString();
        // Each failure has to come within 10 s and leave no windows listed.
        EXPECT_LT(timer.elapsed(), 10000);
        EXPECT_TRUE(automation->topLevelWindows().windows.empty());
    }
    // The office that did not start in time has been stopped.
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (cmdline.open(QIODevice::ReadOnly)) {
            EXPECT_FALSE(cmdline.readAll().contains(marker))
                << "left running: " << entry.toStdString();
        }
    }
}

TEST_F(CalcOffice, visibleWindowCarriesTheDocumentTitle)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    CalcOptions options = env().options();
    options.headless = false;
    auto automation = createCalcAutomation(options);
    auto app = automation->createApplication();
    const pid_t pid = CalcEnvironment::office(*app)->pid();
    const QString path = env().path(QStringLiteral("visible.xlsx"));
    ASSERT_TRUE(QFile::copy(env().workbookPath(), path));

    // The application is made visible before opening, so the document's frame is shown.
    app->setVisible(true);
    auto workbook = app->workbooksOpen(path);
    const QString title = QStringLiteral("visible.xlsx - LibreOffice Calc");
    auto shown = [&] {
        for (const WindowInfo &w : automation->topLevelWindows().windows) {
            if (w.title == title)
                return w.visible;
        }
        return false;
    };
    EXPECT_TRUE(shown());
    EXPECT_TRUE(isSpreadsheetWindowOpen(*automation));
    // Hiding the application flips the listed frame's visible flag, and showing it again flips it
    // back.
    app->setVisible(false);
    EXPECT_FALSE(shown());
    EXPECT_FALSE(isSpreadsheetWindowOpen(*automation));
    app->setVisible(true);
    EXPECT_TRUE(shown());
    // Pasting formats goes through the office's clipboard, here the display's.
    auto invoice = workbook->worksheets(QStringLiteral("Invoice"));
    invoice->range(QStringLiteral("F12"))->setValue(QStringLiteral("7"));
    invoice->range(QStringLiteral("C2"))->copy();
    invoice->range(QStringLiteral("F12"))->pasteSpecial(xlPasteFormats);
    EXPECT_EQ(invoice->range(QStringLiteral("F12"))->value(), Variant::real(7));
    EXPECT_EQ(cellProperty<sal_Int32>(*app, *workbook, "Invoice", "F12", "CellBackColor"),
              0xFFFF00);
    // The clipboard still holds C2, so pasting everything brings its value 3.14159 over the 7.
    invoice->range(QStringLiteral("F12"))->pasteSpecial(xlPasteAll);
    EXPECT_EQ(invoice->range(QStringLiteral("F12"))->value(), Variant::real(3.14159));
    workbook->close(false);
    // After closing, the frame is no longer listed as shown.
    EXPECT_FALSE(shown());
    EXPECT_FALSE(isSpreadsheetWindowOpen(*automation));
    app->quit();
    EXPECT_FALSE(processExists(pid));
}

} // namespace
} // namespace excel::calc::test

namespace testsupport
{
// Runs the shared automation contract against the shared office through CalcBackend.
INSTANTIATE_TYPED_TEST_SUITE_P(Calc, AutomationContract, excel::calc::test::CalcBackend);
} // namespace testsupport

int main(int argc, char **argv)
{
    // The QCoreApplication is created before any Qt-based test code runs.
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    excel::calc::test::CalcEnvironment::instance = new excel::calc::test::CalcEnvironment;
    // gtest takes ownership of the environment and calls its SetUp before the first case and
    // TearDown after the last.
    testing::AddGlobalTestEnvironment(excel::calc::test::CalcEnvironment::instance);
    return RUN_ALL_TESTS();
}
