// Documents made to hurt the validator: what the XML reader refuses, a check
// that fails inside, and findings by the hundred thousand.

#include "documents.h"
#include "testinvoice.h"

#include <validator/ciixml.h>
#include <validator/rules.h>
#include <validator/validation.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

using namespace validatortest;
using validator::CiiXml;

std::unique_ptr<CiiXml> parsed(const QByteArray &bytes,
                               unsigned long xpathOperations = validator::MaxXPathOperations)
{
    QString error;
    std::unique_ptr<CiiXml> xml = CiiXml::parse(bytes, &error, xpathOperations);
    EXPECT_TRUE(xml) << error.toStdString();
    return xml;
}

TEST(HostileDocument, whatTheReaderRefusesIsOneFatalFindingWithItsReason)
{
    const struct {
        const char *name;
        QByteArray bytes;
        const char *reason;
    } cases[] = {
        // Today a billion copies are the end of the process; a thousand
        // went through as a valid invoice.
        {"an entity blown up a thousand times", entityBlowUp(3), "declares a DOCTYPE"},
        {"an entity blown up a billion times", entityBlowUp(9), "declares a DOCTYPE"},
        {"an external entity",
         QByteArray("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM "
                    "\"file:///etc/passwd\">]><r>&x;</r>"),
         "declares a DOCTYPE"},
        {"65 elements deep", nestedElements(65), "nested deeper than 64 elements"},
        {"a million elements deep", nestedElements(1'000'000), "nested deeper than 64 elements"},
        {"one byte more than the bound",
         QByteArray("<a>") + QByteArray(cii::MaxXmlBytes - 6, ' ') + QByteArray("</a>"),
         "larger than 32 MiB"},
        {"an open element", QByteArray("<rsm:CrossIndustryInvoice>"), "line 1: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const validator::Validation result = validator::validateDocument(c.bytes, {});
        ASSERT_EQ(result.findings.size(), 1) << describe(result);
        const validator::Finding &finding = result.findings[0];
        EXPECT_EQ(finding.rule, QStringLiteral("CII-D16B"));
        EXPECT_EQ(finding.severity, validator::Severity::Fatal);
        EXPECT_TRUE(finding.message.startsWith(QStringLiteral("The XML reader refuses the file: ")))
            << finding.message.toStdString();
        EXPECT_TRUE(finding.message.contains(QLatin1String(c.reason)))
            << finding.message.toStdString();
    }
}

TEST(FailedCheck, anXPathLibxml2CannotEvaluateThrowsInsteadOfSelectingNothing)
{
    const std::unique_ptr<CiiXml> xml = parsed(buildInvoice(TestInvoice{}).toUtf8());
    ASSERT_TRUE(xml);
    const struct {
        const char *xpath;
        const char *reason;
    } cases[] = {
        {"//[", "cannot compile"},
        {"/rsm:CrossIndustryInvoice/undeclared:ID", "Undefined namespace prefix"},
        {"nosuchfunction(/)", "Unregistered function"},
        {"count(/rsm:CrossIndustryInvoice)", "gives no node set"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.xpath);
        // Twice: the second time the expression is compiled already, or
        // still refused.
        for (int time = 0; time < 2; ++time) {
            try {
                xml->nodes(nullptr, c.xpath);
                ADD_FAILURE() << "no CheckError";
            } catch (const validator::CheckError &error) {
                EXPECT_TRUE(error.message().contains(QLatin1String(c.reason)))
                    << error.message().toStdString();
                EXPECT_TRUE(error.message().contains(QLatin1String(c.xpath)));
            }
        }
        EXPECT_THROW(xml->value(nullptr, c.xpath), validator::CheckError);
    }
    // A sound expression still selects after the refusals.
    EXPECT_EQ(xml->value(nullptr, "/rsm:CrossIndustryInvoice/rsm:ExchangedDocument/ram:ID"),
              QStringLiteral("R-2025-100"));
}

// libxml2's operation limit stands in for its node-set limit and for
// memory running out: each makes the evaluation fail the same way, and
// only the operation limit can be reached with a small document.
TEST(FailedCheck, anEvaluationOverItsLimitMakesTheFileCannotBeChecked)
{
    const QByteArray invoice = buildInvoice(TestInvoice{}).toUtf8();
    const std::unique_ptr<CiiXml> xml = parsed(invoice, 10);
    ASSERT_TRUE(xml);
    QList<validator::Finding> findings;
    try {
        validator::checkRules(*xml, true, findings);
        ADD_FAILURE() << "the rules ran to the end with " << findings.size() << " findings";
    } catch (const validator::CheckError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("Operation limit exceeded")))
            << error.message().toStdString();
    }

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("invoice.xml"));
    testsupport::writeBytes(file, invoice);
    validator::ValidationOptions options;
    options.xpathOperations = 10;
    validator::NotValidated failure;
    EXPECT_FALSE(validator::validateFile(file, options, &failure));
    EXPECT_EQ(failure.kind, validator::NotValidated::Kind::Unchecked);
    EXPECT_TRUE(failure.text().startsWith(QStringLiteral("cannot be checked: ")));
    EXPECT_TRUE(failure.reason.contains(QStringLiteral("Operation limit exceeded")))
        << failure.reason.toStdString();

    // With the product's limit the same file is checked and valid.
    const auto checked = validator::validateFile(file, {}, &failure);
    ASSERT_TRUE(checked) << failure.text().toStdString();
    EXPECT_EQ(fatalRules(*checked), QStringList()) << describe(*checked);
}

TEST(ManyFindings, pathsOfAllSiblingsTakeOnePassOverThem)
{
    constexpr qsizetype Count = 100'000;
    const std::unique_ptr<CiiXml> xml = parsed(invoiceWithFaultyNotes(Count));
    ASSERT_TRUE(xml);
    const QList<xmlNodePtr> notes =
        xml->nodes(nullptr, "/rsm:CrossIndustryInvoice/rsm:ExchangedDocument/ram:IncludedNote");
    ASSERT_EQ(notes.size(), Count);
    const qsizetype before = xml->siblingsVisited();
    for (qsizetype i = 0; i < Count; ++i) {
        const QString expected =
            QStringLiteral("/rsm:CrossIndustryInvoice/rsm:ExchangedDocument/ram:IncludedNote[%1]")
                .arg(i + 1);
        if (xml->path(notes[i]) != expected) {
            ADD_FAILURE() << xml->path(notes[i]).toStdString() << " is not "
                          << expected.toStdString();
            break;
        }
    }
    // Each child of rsm:ExchangedDocument (its ID, type code, date and the
    // notes) once, each child of the root and the root itself once: the
    // count does not grow with the square of the notes.
    const qsizetype children = 3 + Count;
    const qsizetype rootChildren = xml->nodes(nullptr, "/rsm:CrossIndustryInvoice/*").size();
    EXPECT_EQ(xml->siblingsVisited() - before, children + rootChildren + 1);
}

TEST(ManyFindings, aHundredThousandFaultyNotesGiveAFindingEachAtItsPlace)
{
    constexpr qsizetype Count = 100'000;
    const validator::Validation result =
        validator::validateDocument(invoiceWithFaultyNotes(Count), {});
    ASSERT_EQ(result.findings.size(), Count);
    EXPECT_EQ(
        result.findings.first().path,
        QStringLiteral("/rsm:CrossIndustryInvoice/rsm:ExchangedDocument/ram:IncludedNote[1]"));
    EXPECT_EQ(
        result.findings.last().path,
        QStringLiteral("/rsm:CrossIndustryInvoice/rsm:ExchangedDocument/ram:IncludedNote[100000]"));
    EXPECT_EQ(result.findings.last().message,
              QStringLiteral("Text is not allowed in this element."));
}

} // namespace
