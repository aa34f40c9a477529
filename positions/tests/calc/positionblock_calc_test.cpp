// Adding position blocks to the installed empty template in a real headless
// LibreOffice Calc: the suite every backend passes (positionblocksuite.h),
// and what only Calc shows - another print area read from the stored
// template, and the formula language of an office speaking German. What the
// automation seam does not hand out - formats, row heights, column widths,
// stored formulas, page breaks - is read back from a copy of the workbook
// that the office stores.

#include "xlsxsheet.h"

#include <excel/calc/calcautomation.h>
#include <positions/tests/positionblocksuite.h>
#include <tests/support/testfiles.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace
{

using excel::Variant;
using positionstest::StoredSheet;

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

// A headless office whose interface, and so its formula language, follows
// the locale: the office takes its language from LC_ALL when it starts.
class Office
{
public:
    explicit Office(const char *locale)
    {
        excel::calc::CalcOptions options;
        options.profileRoot = m_profiles.path();
        options.headless = true;
        m_automation = excel::calc::createCalcAutomation(options);
        const ScopedVariable language("LC_ALL", locale);
        application = m_automation->createApplication();
    }
    ~Office()
    {
        try {
            application->quit();
        } catch (const excel::Error &) {
        }
    }
    Office(const Office &) = delete;
    Office &operator=(const Office &) = delete;

    std::shared_ptr<excel::Application> application;

private:
    QTemporaryDir m_profiles;
    std::unique_ptr<excel::Automation> m_automation;
};

// The office every case shares, speaking English; started before the first
// case and quit after the last.
class SharedOffice : public testing::Environment
{
public:
    static inline std::unique_ptr<Office> office;

    void SetUp() override { office = std::make_unique<Office>("en_US.UTF-8"); }
    void TearDown() override { office.reset(); }
};

[[maybe_unused]] const testing::Environment *const sharedOffice =
    testing::AddGlobalTestEnvironment(new SharedOffice);

// The installed template as the position-block suite takes it: a copy of
// the file for each case, open in the shared office unless another is
// chosen, and read back from a copy the office stores.
class CalcTemplate
{
public:
    static constexpr bool PasteShiftsReferences = true;

    std::shared_ptr<excel::Workbook> openTemplate()
    {
        return open(QStringLiteral(TEMPLATE_DIR "/Rechnung.xlsx"));
    }

    // A copy of the workbook file, opened in the application.
    std::shared_ptr<excel::Workbook> open(const QString &file)
    {
        const QString copy =
            path(QStringLiteral("opened-%1.").arg(++m_files) + QFileInfo(file).suffix());
        EXPECT_TRUE(QFile::copy(file, copy));
        return m_application->workbooksOpen(copy);
    }

    excel::Application &application() { return *m_application; }
    void setApplication(std::shared_ptr<excel::Application> application)
    {
        m_application = std::move(application);
    }

    StoredSheet stored(excel::Workbook &workbook, const QString &sheetName)
    {
        const QString copy = path(QStringLiteral("stored-%1.xlsx").arg(++m_files));
        workbook.saveCopyAs(copy);
        return positionstest::readStoredSheet(copy, sheetName);
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    int m_files = 0;
    std::shared_ptr<excel::Application> m_application = SharedOffice::office->application;
};

} // namespace

namespace positionstest
{
INSTANTIATE_TYPED_TEST_SUITE_P(Calc, PositionBlockSuite, CalcTemplate);
} // namespace positionstest

namespace
{

class BlocksOnTheTemplate : public positionstest::PositionBlockSuite<CalcTemplate>
{
protected:
    void type(const char *address, const char *text)
    {
        sheet->range(QLatin1String(address))->setValue(QString::fromUtf8(text));
    }
};

TEST_F(BlocksOnTheTemplate, aLongerPrintAreaMovesTheRowWhereThePageEnds)
{
    // Block 1's rows are higher than the rows below the template, so the
    // suite's copied heights come from the copy alone.
    const StoredSheet onOpening = stored(positions::SheetName);
    EXPECT_NE(onOpening.rowHeight(56), onOpening.rowHeight(2));

    // Printing rows 1 to 120 moves the limit to row 114: the block at row
    // 104 still fits, the one at row 110 does not.
    QByteArray source = testsupport::readBytes(QStringLiteral(TEMPLATE_SOURCE));
    const QByteArray positionsTable =
        R"(<table:table table:name="MoreInvoicePositions" table:style-name="taPositions")";
    ASSERT_TRUE(source.contains(positionsTable));
    source.replace(positionsTable, positionsTable +
                                       R"( table:print-ranges="MoreInvoicePositions.A1:)"
                                       R"(MoreInvoicePositions.L120")");
    const QString longer = backend.path(QStringLiteral("Rechnung-120.fods"));
    testsupport::writeBytes(longer, source);
    close();
    bind(backend.open(longer));
    ASSERT_EQ(sheet->printArea(), QStringLiteral("$A$1:$L$120"));
    nextPasteRow = 98;
    blocks = 16;
    click();
    click();
    click();
    EXPECT_EQ(stored(positions::SheetName).manualBreaks, QList<int>({110}));
}

// The sum goes in through the language-independent formula: the same cell,
// the same stored file and the same result in an office speaking German,
// where the local "=SUMME(...)" would do too, and in one speaking English,
// where that local form is an error.
TEST_F(BlocksOnTheTemplate, theSumIsRightWhateverLanguageTheOfficeSpeaks)
{
    std::unique_ptr<Office> german;
    if (QFile::exists(QStringLiteral(LIBREOFFICE_PROGRAM_DIR "/resource/de")))
        german = std::make_unique<Office>("de_DE.UTF-8");
    else
        ADD_FAILURE() << "the German language pack of LibreOffice is not installed";

    const struct {
        const char *locale;
        std::shared_ptr<excel::Application> application;
        Variant localSum;
    } cases[] = {
        {"en_US", SharedOffice::office->application, Variant::error(2029)},
        {"de_DE", german ? german->application : nullptr, Variant::currency(35'0000)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale);
        if (!c.application)
            continue;
        backend.setApplication(c.application);
        reopen();
        type("B5", "2");
        type("J5", "10");
        click();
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
        // The workbook goes before its office does.
        close();
    }
    backend.setApplication(SharedOffice::office->application);
}

} // namespace
