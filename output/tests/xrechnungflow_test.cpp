// What only "Print XRechnung" does: the Leitweg-ID it asks for, the
// validator it hands the file to, and opening the file. What it shares with
// "Print ZUGFeRD" is in flowsuite_test.cpp.

#include "flowfixture.h"

#include <platform/settings.h>

#include <QFile>

namespace
{

using platform::MessageKind;

// The whole text of the Leitweg-ID warning, compared in full by the tests below.
const QString Placeholder =
    QStringLiteral("A \"Leitweg ID\" (Routing ID) must be present in cell E24. Abort now!");

class XRechnung : public InstalledFlow<XRechnungFlow>
{
protected:
    // The flow names the XRechnung file "factur-x_Rg-" plus the invoice number plus ".xml", inside
    // the e-invoice folder that eInvoiceFile gives.
    QString outputFile(const QString &invoiceNumber) const
    {
        return eInvoiceFile(QStringLiteral("factur-x_Rg-") + invoiceNumber +
                            QStringLiteral(".xml"));
    }

    QString validator() const
    {
        // The folder part already ends in "/", so the program name is appended as is, matching the
        // single "/" join that RunValidator makes.
        return dir.filePath(QStringLiteral("validator/")) + platform::ValidatorProgramName;
    }
};

TEST_F(XRechnung, writesTheLeitwegIdHandsTheFileToTheValidatorAndOpensIt)
{
    openInvoice(QStringLiteral("2026-02-4711"), QStringLiteral("04011000-1234512345-06"));
    run();

    const QString file = outputFile(QStringLiteral("2026-02-4711"));
    const QByteArray written = testsupport::readBytes(file);
    // A file that starts directly with "<?xml" has no EF BB BF in front of it.
    EXPECT_TRUE(written.startsWith("<?xml")) << "no byte-order mark";
    EXPECT_TRUE(
        written.contains("<ram:BuyerReference>04011000-1234512345-06</ram:BuyerReference>"));
    ASSERT_EQ(desktop.started.size(), 1);
    EXPECT_EQ(desktop.started[0].program, validator());
    // The file name is passed as its own argument after "-infile", not as part of a command
    // string.
    EXPECT_EQ(desktop.started[0].arguments,
              QStringList({QStringLiteral("-mode"), QStringLiteral("hidden"),
                           QStringLiteral("-infile"), file}));
    // The logged line quotes the program and each argument value, while the option names stay
    // unquoted.
    EXPECT_EQ(statusLines,
              QStringList({QStringLiteral("Calling Validator: \"") + validator() +
                           QStringLiteral("\" -mode \"hidden\" -infile \"") + file + u'"'}));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].kind, MessageKind::Information);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("XRechnung successfully created: ") + file);
    EXPECT_EQ(desktop.openedFiles, QStringList({file}));
    EXPECT_TRUE(desktop.openedUrls.isEmpty());
}

// The placeholder is asked about before the invoice number.
TEST_F(XRechnung, theTemplatesPlaceholderForTheLeitwegIdStopsTheFlow)
{
    // The last case has no invoice number, yet the placeholder warning still comes, which shows
    // that E24 is checked before E21.
    const struct {
        const char *name;
        QString invoiceNumber;
        QString leitwegId;
    } cases[] = {
        {"placeholder", QStringLiteral("1"), QStringLiteral("k.A.")},
        {"placeholder with blanks", QStringLiteral("1"), QStringLiteral(" k.A.\t")},
        {"placeholder and no invoice number", QString(), QStringLiteral("k.A.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        openInvoice(c.invoiceNumber, c.leitwegId);
        run();
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.shown[0].kind, MessageKind::Warning);
        EXPECT_EQ(dialogs.shown[0].text, Placeholder);
        EXPECT_TRUE(desktop.started.isEmpty());
        EXPECT_TRUE(eInvoices().isEmpty());
    }
}

TEST_F(XRechnung, otherSpellingsOfThePlaceholderAreLeitwegIds)
{
    // The comparison with "k.A." is exact: a capital letter, a missing final dot or an empty cell
    // are written out as the BuyerReference. An empty cell gives an empty element.
    for (const QString &leitwegId : {QStringLiteral("K.A."), QStringLiteral("k.A"), QString()}) {
        SCOPED_TRACE(leitwegId.toStdString());
        openInvoice(QStringLiteral("7"), leitwegId);
        run();
        EXPECT_TRUE(
            testsupport::readBytes(outputFile(QStringLiteral("7")))
                .contains("<ram:BuyerReference>" + leitwegId.toUtf8() + "</ram:BuyerReference>"));
        // Removing the file means the next round finds no file to ask about replacing.
        QFile::remove(outputFile(QStringLiteral("7")));
    }
}

TEST_F(XRechnung, aMissingValidatorOpensItsDownloadPageAndTheFlowGoesOn)
{
    QFile::remove(validator());
    openInvoice(QStringLiteral("1"));
    run();
    // The missing validator gives its error, yet the flow still reports success afterwards.
    EXPECT_EQ(shownTexts(),
              QStringList({QStringLiteral("Pravex E-Invoice Validator not installed. Download "
                                          "page opens."),
                           QStringLiteral("XRechnung successfully created: ") +
                               outputFile(QStringLiteral("1"))}));
    EXPECT_EQ(desktop.openedUrls, QStringList({platform::settings::ValidatorDownloadPage}));
    // The download page opens, and the written file is still opened.
    EXPECT_EQ(desktop.openedFiles, QStringList({outputFile(QStringLiteral("1"))}));
}

} // namespace
