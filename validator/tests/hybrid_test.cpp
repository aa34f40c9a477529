// Hybrid PDF invoices: checked with the attach tool's check, the XML they
// carry validated like a file of its own.

#include "documents.h"
#include <attach/tests/attachfixtures.h>

#include <attach/hybrid.h>
#include <validator/validation.h>

#include <tests/support/testfiles.h>

#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

using namespace validatortest;

// The invoice number given to printedInvoice for every hybrid made in this file.
const QString Number = QStringLiteral("2025-01-4711");

// A hybrid made by the attach tool from a printed invoice and the XML.
QString hybridOf(const QTemporaryDir &dir, const QByteArray &xml)
{
    // All three files are written into dir, so the returned path is only usable while dir exists,
    // and a second call in the same dir overwrites them.
    const QString pdf = dir.filePath(QStringLiteral("printed.pdf"));
    const QString xmlFile = dir.filePath(QStringLiteral("invoice.xml"));
    const QString out = dir.filePath(QStringLiteral("hybrid.pdf"));
    testsupport::writeBytes(pdf, attachtest::printedInvoice(Number));
    testsupport::writeBytes(xmlFile, xml);
    attach::makeHybrid(pdf, xmlFile, out, QDateTime::currentDateTimeUtc());
    return out;
}

// Within this file this replaces validator::validateFile. It always uses the in-process hybrid
// check, so no helper program is needed. It fails the calling test when the file is not validated
// at all.
std::optional<validator::Validation> validateFile(const QString &path, bool xrechnungForPdf = false)
{
    validator::NotValidated failure;
    validator::ValidationOptions options;
    options.xrechnungForPdf = xrechnungForPdf;
    options.checkHybrid = inProcessHybridCheck();
    const auto result = validator::validateFile(path, options, &failure);
    EXPECT_TRUE(result) << failure.text().toStdString();
    return result;
}

TEST(HybridPdf, aSoundHybridOfTheExampleHasNoFatalFinding)
{
    QTemporaryDir dir;
    const QString hybrid = hybridOf(dir, exampleDocument("zugferd_de_DE.xml"));
    const auto result = validateFile(hybrid);
    ASSERT_TRUE(result);
    EXPECT_EQ(fatalRules(*result), QStringList()) << describe(*result);
    EXPECT_FALSE(result->xrechnung);

    // The XRechnung rules only on request: the ZUGFeRD has no Leitweg-ID.
    const auto xrechnung = validateFile(hybrid, true);
    ASSERT_TRUE(xrechnung);
    EXPECT_EQ(fatalRules(*xrechnung), QStringList({QStringLiteral("BR-DE-15")}));
}

TEST(HybridPdf, theEmbeddedInvoicesFindingsNameTheirCells)
{
    QTemporaryDir dir;
    QByteArray xml = exampleDocument("zugferd_de_DE.xml");
    // Lowering the amount due from 3829.18 to 3829.00 makes it disagree with the other figures,
    // and the test expects BR-CO-16 as the only fatal rule.
    xml.replace("<ram:DuePayableAmount>3829.18", "<ram:DuePayableAmount>3829.00");
    const auto result = validateFile(hybridOf(dir, xml));
    ASSERT_TRUE(result);
    ASSERT_EQ(fatalRules(*result), QStringList({QStringLiteral("BR-CO-16")})) << describe(*result);
    // Only findings[0] is inspected, so this relies on the BR-CO-16 finding coming first in the
    // list.
    EXPECT_EQ(result->findings[0].cells, QStringLiteral("L40"));
}

TEST(HybridPdf, aPdfThatIsNoHybridIsFatal)
{
    QTemporaryDir dir;
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"a printed invoice without XML", attachtest::printedInvoice(Number)},
        {"a damaged PDF", QByteArray("%PDF-1.7\nnot really\n")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The case name becomes the file name, spaces included.
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
        testsupport::writeBytes(path, c.bytes);
        const auto result = validateFile(path);
        ASSERT_TRUE(result);
        // A PDF without attached XML and one that cannot be parsed both end as validated files
        // with HybridRule as their one fatal rule, not as files that could not be checked.
        EXPECT_EQ(fatalRules(*result), QStringList({validator::HybridRule})) << describe(*result);
    }
}

} // namespace
