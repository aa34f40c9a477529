// The documents of the example invoice as a real LibreOffice Calc hands out
// its cells, under a German and an English locale.

#include "schemacheck.h"

#include <testfiles.h>

#include <calcautomation.h>
#include <ciidocument.h>
#include <positions.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace
{

class ExampleInvoice : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        profiles = new QTemporaryDir;
        excel::calc::CalcOptions options;
        options.profileRoot = profiles->path();
        options.headless = true;
        automation = excel::calc::createCalcAutomation(options).release();
        app = automation->createApplication();
        workbook = app->workbooksOpen(QStringLiteral(TEMPLATE_DIR "/Beispielrechnung.xlsx"));
    }

    static void TearDownTestSuite()
    {
        workbook.reset();
        app.reset();
        delete automation;
        delete profiles;
    }

    static QString build(bool xrechnung, const QLocale &locale)
    {
        const auto invoice = workbook->worksheets(QStringLiteral("Invoice"));
        const auto positionsSheet = workbook->worksheets(positions::SheetName);
        qint32 nextPasteRow = 8;
        qint32 blocks = 1;
        positions::scanSumRow(*workbook, locale, nextPasteRow, blocks);
        const einvoice::InvoiceWorkbook source{workbook.get(), invoice.get(), positionsSheet.get(),
                                               blocks};
        const auto fail = [](const QString &text) { ADD_FAILURE() << text.toStdString(); };
        return xrechnung ? einvoice::BuildXRechnungXml(source, locale, fail)
                         : einvoice::BuildZugferdXml(source, locale, fail);
    }

    static inline QTemporaryDir *profiles = nullptr;
    static inline excel::Automation *automation = nullptr;
    static inline std::shared_ptr<excel::Application> app;
    static inline std::shared_ptr<excel::Workbook> workbook;
};

TEST_F(ExampleInvoice, givesTheCheckedDocumentsInBothProfilesAndLocales)
{
    const struct {
        bool xrechnung;
        QLocale locale;
        const char *file;
    } cases[] = {
        {false, QLocale(QLocale::German, QLocale::Germany), "zugferd_de_DE.xml"},
        {true, QLocale(QLocale::German, QLocale::Germany), "xrechnung_de_DE.xml"},
        {false, QLocale(QLocale::English, QLocale::UnitedStates), "zugferd_en_US.xml"},
        {true, QLocale(QLocale::English, QLocale::UnitedStates), "xrechnung_en_US.xml"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString document = build(c.xrechnung, c.locale);
        einvoicetest::expectDocumentFile(document, QStringLiteral(EXPECTED_DIR),
                                         QString::fromLatin1(c.file), QStringLiteral(ACTUAL_DIR));
        EXPECT_EQ(einvoicetest::schemaErrors(document), QString());
    }
}

} // namespace
