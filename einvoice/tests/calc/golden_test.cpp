// The documents of the example invoice as a real LibreOffice Calc hands out
// its cells, under a German and an English locale.

#include "workbookdocument.h"
#include <einvoice/tests/schemacheck.h>

#include <gtest/gtest.h>

namespace
{

class ExampleInvoice : public testing::Test
{
protected:
    // The office and the workbook are opened once for the suite and shared by every test of the
    // fixture.
    static void SetUpTestSuite()
    {
        office = new einvoicetest::HeadlessOffice;
        workbook = office->open(QStringLiteral(TEMPLATE_DIR "/Beispielrechnung.xlsx"));
    }

    static void TearDownTestSuite()
    {
        // Releases the workbook before the office that opened it is deleted.
        workbook.reset();
        delete office;
    }

    static inline einvoicetest::HeadlessOffice *office = nullptr;
    static inline std::shared_ptr<excel::Workbook> workbook;
};

// Each profile and locale pair has its own expected file, so all four documents are checked from
// the one workbook.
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
    // Each case compares the document with its file under EXPECTED_DIR, ACTUAL_DIR being passed
    // along, and then expects an empty text of schema errors.
    for (const auto &c : cases) {
        // Names the file in any failure of the case.
        SCOPED_TRACE(c.file);
        const QString document = einvoicetest::workbookDocument(*workbook, c.xrechnung, c.locale);
        einvoicetest::expectDocumentFile(document, QStringLiteral(EXPECTED_DIR),
                                         QString::fromLatin1(c.file), QStringLiteral(ACTUAL_DIR));
        EXPECT_EQ(einvoicetest::schemaErrors(document), QString());
    }
}

} // namespace
