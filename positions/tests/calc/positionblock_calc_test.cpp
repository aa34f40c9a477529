// Adding position blocks to the installed empty template in a real headless
// LibreOffice Calc. What the automation seam does not hand out - formats,
// row heights, column widths, stored formulas, page breaks - is read back
// from a copy of the workbook that the office stores.

#include "storedsheet.h"

#include <einvoice/cellmap.h>
#include <excel/calc/calcautomation.h>
#include <positions/positionblock.h>
#include <positions/positions.h>
#include <tests/support/countingclipboard.h>
#include <tests/support/testfiles.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

namespace
{

using excel::Variant;
using positionstest::StoredSheet;

const QString Invoice = einvoice::InvoiceSheetName;
const positions::TotalCell NetTotal{Invoice, einvoice::addressOf(einvoice::InvoiceCell::NetTotal)};

// Sets an environment variable for the life of the object.
class ScopedVariable
{
public:
    ScopedVariable(const char *name, const QByteArray &value)
        : m_name(name), m_previous(qgetenv(name)), m_wasSet(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~ScopedVariable()
    {
        if (m_wasSet)
            qputenv(m_name, m_previous);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    QByteArray m_previous;
    bool m_wasSet;
};

// An office whose interface, and so its formula language, follows the
// locale: the office takes its language from LC_ALL when it starts.
std::shared_ptr<excel::Application> startOffice(excel::Automation *&automation,
                                                const QString &profiles, const char *locale)
{
    excel::calc::CalcOptions options;
    options.profileRoot = profiles;
    options.headless = true;
    automation = excel::calc::createCalcAutomation(options).release();
    const ScopedVariable language("LC_ALL", locale);
    return automation->createApplication();
}

class BlocksOnTheTemplate : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        profiles = new QTemporaryDir;
        app = startOffice(automation, profiles->path(), "en_US.UTF-8");
    }

    static void TearDownTestSuite()
    {
        try {
            app->quit();
        } catch (const excel::Error &) {
        }
        app.reset();
        delete automation;
        delete profiles;
    }

    void SetUp() override { open(QStringLiteral(TEMPLATE_DIR "/Rechnung.xlsx")); }

    void TearDown() override
    {
        if (workbook)
            workbook->close(false);
    }

    // Opens a copy of the workbook file, so that every case starts afresh.
    void open(const QString &file, excel::Application &application = *app)
    {
        if (workbook)
            workbook->close(false);
        const QString copy =
            dir.filePath(QStringLiteral("opened-%1.").arg(++files) + QFileInfo(file).suffix());
        ASSERT_TRUE(QFile::copy(file, copy));
        workbook = application.workbooksOpen(copy);
        sheet = workbook->worksheets(positions::SheetName);
        invoice = workbook->worksheets(Invoice);
        nextPasteRow = 8;
        blocks = 1;
    }

    void click(excel::Application &application = *app)
    {
        positions::addPositionBlock(application, *workbook, clipboard, NetTotal, nextPasteRow,
                                    blocks);
    }

    // The sheet as the office stores the workbook now.
    StoredSheet stored(const QString &sheetName)
    {
        const QString path = dir.filePath(QStringLiteral("stored-%1.xlsx").arg(++files));
        workbook->saveCopyAs(path);
        return positionstest::readStoredSheet(path, sheetName);
    }

    void type(const char *address, const char *text)
    {
        sheet->range(QLatin1String(address))->setValue(QString::fromUtf8(text));
    }

    static inline QTemporaryDir *profiles = nullptr;
    static inline excel::Automation *automation = nullptr;
    static inline std::shared_ptr<excel::Application> app;

    QTemporaryDir dir;
    int files = 0;
    std::shared_ptr<excel::Workbook> workbook;
    std::shared_ptr<excel::Worksheet> sheet;
    std::shared_ptr<excel::Worksheet> invoice;
    testsupport::CountingClipboard clipboard;
    qint32 nextPasteRow = 8;
    qint32 blocks = 1;
};

QString address(char column, int row)
{
    return QLatin1Char(column) + QString::number(row);
}

TEST_F(BlocksOnTheTemplate, theFirstClickCopiesBlockOneWholeAndWritesTheSumRow)
{
    const StoredSheet before = stored(positions::SheetName);
    click();

    EXPECT_EQ(nextPasteRow, 14);
    EXPECT_EQ(blocks, 2);
    const StoredSheet after = stored(positions::SheetName);
    QSet<QString> modelStyles;
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(testing::Message() << "row " << 2 + k << " and " << 8 + k);
        EXPECT_EQ(after.rowHeight(8 + k), after.rowHeight(2 + k));
        for (char column = 'A'; column <= 'L'; ++column) {
            SCOPED_TRACE(column);
            const positionstest::StoredCell model = after.cell(address(column, 2 + k));
            const positionstest::StoredCell copied = after.cell(address(column, 8 + k));
            modelStyles.insert(model.style);
            EXPECT_EQ(copied.style, model.style);
            QString formula = model.formula;
            formula.replace(QStringLiteral("5"), QStringLiteral("11"));
            EXPECT_EQ(copied.formula, formula);
            if (column == 'A' && k == 3) {
                EXPECT_EQ(copied.value, QStringLiteral("2"));
            } else if (formula.isEmpty()) {
                EXPECT_EQ(copied.value, model.value);
            }
        }
    }
    EXPECT_GE(modelStyles.size(), 5) << "block 1 has formats of its own to copy";
    EXPECT_EQ(after.cell(QStringLiteral("K11")).formula, QStringLiteral("B11*J11"));
    EXPECT_EQ(after.columnWidths, before.columnWidths);
    EXPECT_EQ(after.manualBreaks, QList<int>());

    const QString lineTotalStyle = after.cell(QStringLiteral("K5")).style;
    for (const char *cell : {"J14", "K14", "L14"})
        EXPECT_EQ(after.cell(QLatin1String(cell)).style, lineTotalStyle) << cell;
    EXPECT_EQ(after.cell(QStringLiteral("J14")).value, QStringLiteral("Summe: "));
    EXPECT_EQ(after.cell(QStringLiteral("K14")).formula, QStringLiteral("SUM(K2:K13)"));
    EXPECT_EQ(after.cell(QStringLiteral("L14")).value, QStringLiteral("EUR"));
    EXPECT_EQ(after.cell(QStringLiteral("J8")), after.cell(QStringLiteral("J2")))
        << "the old sum row is block 2's first row";
    EXPECT_EQ(stored(Invoice).cell(QStringLiteral("L36")).formula,
              QStringLiteral("MoreInvoicePositions!K14"));

    EXPECT_EQ(sheet->range(QStringLiteral("A11"))->value(), Variant::real(2));
    EXPECT_EQ(sheet->range(QStringLiteral("J14"))->value(),
              Variant::text(QStringLiteral("Summe: ")));
    EXPECT_TRUE(sheet->protectContents());
    EXPECT_EQ(clipboard.waits, QList<int>({300}));
}

TEST_F(BlocksOnTheTemplate, threeClicksGiveTheSumInRow26AndFourBlocks)
{
    click();
    click();
    click();

    EXPECT_EQ(nextPasteRow, 26);
    EXPECT_EQ(blocks, 4);
    const StoredSheet after = stored(positions::SheetName);
    EXPECT_EQ(after.cell(QStringLiteral("K26")).formula, QStringLiteral("SUM(K2:K25)"));
    EXPECT_EQ(after.cell(QStringLiteral("J26")).value, QStringLiteral("Summe: "));
    for (const auto &[cell, number] :
         {std::pair{"A5", "1"}, {"A11", "2"}, {"A17", "3"}, {"A23", "4"}})
        EXPECT_EQ(after.cell(QLatin1String(cell)).value, QLatin1String(number)) << cell;
    EXPECT_EQ(stored(Invoice).cell(QStringLiteral("L36")).formula,
              QStringLiteral("MoreInvoicePositions!K26"));

    // The scan of the workbook as it is now finds the same counters.
    qint32 next = 8, count = 1;
    positions::scanSumRow(*workbook, QLocale::c(), next, count);
    EXPECT_EQ(next, 26);
    EXPECT_EQ(count, 4);
}

TEST_F(BlocksOnTheTemplate, aPageBreakStandsAboveEveryBlockThatNoLongerFitsThePage)
{
    // The template has no print area, so the page is rows 1 to 50, all
    // equally high: it holds the blocks at rows 8 to 38; from row 44 on each
    // block starts a new page.
    for (int click = 0; click < 8; ++click)
        this->click();
    EXPECT_EQ(nextPasteRow, 56);
    const StoredSheet eight = stored(positions::SheetName);
    EXPECT_EQ(eight.manualBreaks, QList<int>({44, 50}));
    // Below the template's rows, the rows take block 1's height only from
    // the copy.
    EXPECT_NE(eight.rowHeight(56), eight.rowHeight(2));
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(eight.rowHeight(50 + k), eight.rowHeight(2 + k)) << 50 + k;
    EXPECT_EQ(clipboard.waits.size(), 8 + 2);

    // Printing rows 1 to 120 moves the limit to row 114: the block at row
    // 104 still fits, the one at row 110 does not.
    QByteArray source = testsupport::readBytes(QStringLiteral(TEMPLATE_SOURCE));
    const QByteArray positionsTable =
        R"(<table:table table:name="MoreInvoicePositions" table:style-name="taPositions")";
    ASSERT_TRUE(source.contains(positionsTable));
    source.replace(positionsTable, positionsTable +
                                       R"( table:print-ranges="MoreInvoicePositions.A1:)"
                                       R"(MoreInvoicePositions.L120")");
    const QString longer = dir.filePath(QStringLiteral("Rechnung-120.fods"));
    testsupport::writeBytes(longer, source);
    open(longer);
    ASSERT_EQ(sheet->printArea(), QStringLiteral("$A$1:$L$120"));
    nextPasteRow = 98;
    blocks = 16;
    click();
    click();
    click();
    EXPECT_EQ(stored(positions::SheetName).manualBreaks, QList<int>({110}));
}

TEST_F(BlocksOnTheTemplate, thePositionsSheetEndsProtectedAndTheInvoiceKeepsItsProtection)
{
    for (const bool invoiceProtected : {false, true}) {
        SCOPED_TRACE(invoiceProtected);
        SetUp();
        if (invoiceProtected)
            invoice->protect(QString());
        ASSERT_FALSE(sheet->protectContents());

        click();
        click();

        EXPECT_TRUE(sheet->protectContents());
        EXPECT_EQ(invoice->protectContents(), invoiceProtected);
        EXPECT_EQ(stored(Invoice).cell(QStringLiteral("L36")).formula,
                  QStringLiteral("MoreInvoicePositions!K20"));
        // Protected without a password: the empty one lifts it.
        sheet->unprotect(QString());
        invoice->unprotect(QString());
    }
}

// The sum goes in through the language-independent formula: the same cell,
// the same stored file and the same result in an office speaking German,
// where the local "=SUMME(...)" would do too, and in one speaking English,
// where that local form is an error.
TEST_F(BlocksOnTheTemplate, theSumIsRightWhateverLanguageTheOfficeSpeaks)
{
    QTemporaryDir germanProfiles;
    excel::Automation *germanAutomation = nullptr;
    const bool german = QFile::exists(QStringLiteral(LIBREOFFICE_PROGRAM_DIR "/resource/de"));
    std::shared_ptr<excel::Application> germanApp;
    if (german)
        germanApp = startOffice(germanAutomation, germanProfiles.path(), "de_DE.UTF-8");
    else
        ADD_FAILURE() << "the German language pack of LibreOffice is not installed";

    struct Case {
        const char *locale;
        excel::Application *application;
        Variant localSum;
    };
    const Case cases[] = {
        {"en_US", app.get(), Variant::error(2029)},
        {"de_DE", germanApp.get(), Variant::currency(35'0000)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale);
        if (!c.application)
            continue;
        open(QStringLiteral(TEMPLATE_DIR "/Rechnung.xlsx"), *c.application);
        type("B5", "2");
        type("J5", "10");
        click(*c.application);
        sheet->unprotect(QString());
        type("B11", "3");
        type("J11", "5");

        // Amounts in euros: currency, in ten-thousandths.
        EXPECT_EQ(sheet->range(QStringLiteral("K14"))->value(), Variant::currency(35'0000));
        EXPECT_EQ(invoice->range(QStringLiteral("L36"))->value(), Variant::currency(35'0000));
        const StoredSheet written = stored(positions::SheetName);
        EXPECT_EQ(written.cell(QStringLiteral("K14")).formula, QStringLiteral("SUM(K2:K13)"));
        EXPECT_EQ(written.cell(QStringLiteral("K14")).value, QStringLiteral("35"));

        // The local German form, as typed by the user of that office.
        sheet->range(QStringLiteral("K14"))->setFormulaLocal(QStringLiteral("=SUMME(K2:K13)"));
        EXPECT_EQ(sheet->range(QStringLiteral("K14"))->value(), c.localSum);
        if (c.localSum.type() != Variant::Type::Error) {
            EXPECT_EQ(stored(positions::SheetName).cell(QStringLiteral("K14")),
                      written.cell(QStringLiteral("K14")));
        }
        workbook->close(false);
        workbook.reset();
        sheet.reset();
        invoice.reset();
    }
    if (germanApp) {
        germanApp->quit();
        germanApp.reset();
    }
    delete germanAutomation;
}

} // namespace
