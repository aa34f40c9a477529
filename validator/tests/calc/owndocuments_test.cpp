// The XRechnung documents this tool writes from its two installed
// workbooks: the example gives no fatal finding, the empty template gives
// the findings its empty cells cause, each naming the cell to fix.

#include <einvoice/tests/calc/workbookdocument.h>

#include <validator/validation.h>

#include <gtest/gtest.h>

namespace
{

class OwnDocuments : public testing::Test
{
protected:
    static void SetUpTestSuite() { office = new einvoicetest::HeadlessOffice; }
    static void TearDownTestSuite() { delete office; }

    // The XRechnung of the installed workbook, validated as the XRechnung
    // flow has it validated.
    static validator::Validation validate(const char *workbookName)
    {
        auto workbook =
            office->open(QStringLiteral(TEMPLATE_DIR "/") + QLatin1String(workbookName));
        const QString document = einvoicetest::workbookDocument(
            *workbook, true, QLocale(QLocale::German, QLocale::Germany));
        workbook->close(false);
        return validator::validateDocument(document.toUtf8(), {.xrechnung = true});
    }

    static std::string describe(const validator::Validation &validation)
    {
        std::string text;
        for (const validator::Finding &f : validation.findings)
            text += (f.severity == validator::Severity::Fatal ? "fatal " : "warning ") +
                    f.rule.toStdString() + " " + f.path.toStdString() + " [" +
                    f.sheet.toStdString() + "!" + f.cells.toStdString() + "]\n";
        return text;
    }

    static inline einvoicetest::HeadlessOffice *office = nullptr;
};

TEST_F(OwnDocuments, theExampleInvoiceHasNoFatalFinding)
{
    const validator::Validation result = validate("Beispielrechnung.xlsx");
    EXPECT_TRUE(result.xrechnung);
    EXPECT_EQ(result.fatalCount(), 0) << describe(result);
}

TEST_F(OwnDocuments, theEmptyTemplateNamesTheCellsToFill)
{
    const validator::Validation result = validate("Rechnung.xlsx");
    QStringList fatal;
    for (const validator::Finding &finding : result.findings) {
        if (finding.severity != validator::Severity::Fatal)
            continue;
        fatal.append(finding.rule + u' ' + finding.sheet + u'!' + finding.cells);
    }
    fatal.sort();
    // The template's seller is filled in; the buyer, the invoice number
    // (stamped only when the tool opens the template), the position and the
    // two dates the document writes as "No date found" are not. Each cell
    // left empty leaves an empty element, which the XRechnung set refuses
    // (PEPPOL-EN16931-R008; the buyer's e-mail cell fills two).
    EXPECT_EQ(fatal.join(u'\n').toStdString(),
              QStringList({
                              QStringLiteral("BR-02 Invoice!E21"),
                              QStringLiteral("BR-07 Invoice!B9"),
                              QStringLiteral("BR-25 MoreInvoicePositions!E5"),
                              QStringLiteral("BR-CO-09 Invoice!K23"),
                              QStringLiteral("BR-DE-8 Invoice!C12"),
                              QStringLiteral("BR-DE-9 Invoice!B12"),
                              QStringLiteral("CII-DT-097 Invoice!B42"),
                              QStringLiteral("CII-DT-097 Invoice!J22"),
                              QStringLiteral("PEPPOL-EN16931-R008 Invoice!B10"),
                              QStringLiteral("PEPPOL-EN16931-R008 Invoice!B11"),
                              QStringLiteral("PEPPOL-EN16931-R008 Invoice!B12"),
                              QStringLiteral("PEPPOL-EN16931-R008 Invoice!B9"),
                              QStringLiteral("PEPPOL-EN16931-R008 Invoice!C12"),
                              QStringLiteral("PEPPOL-EN16931-R008 Invoice!E21"),
                              QStringLiteral("PEPPOL-EN16931-R008 Invoice!E23"),
                              QStringLiteral("PEPPOL-EN16931-R008 Invoice!H24"),
                              QStringLiteral("PEPPOL-EN16931-R008 Invoice!H24"),
                              QStringLiteral("PEPPOL-EN16931-R008 Invoice!K23"),
                              QStringLiteral("PEPPOL-EN16931-R008 MoreInvoicePositions!D5"),
                              QStringLiteral("PEPPOL-EN16931-R008 MoreInvoicePositions!E5"),
                              QStringLiteral("PEPPOL-EN16931-R008 MoreInvoicePositions!E6"),
                          })
                  .join(u'\n')
                  .toStdString())
        << describe(result);
}

} // namespace
