/*
 * Builds and edits the documents the validator tests run on, and turns validation results into
 * forms a test can compare or print. Most documents start as buildInvoice of a TestInvoice. Text
 * replacements, or generated content spliced in after the issue date, are then applied to the
 * produced text. inProcessHybridCheck wraps facturx's byte check as a validator::HybridCheck.
 * fatalRules and describe reduce a Validation's findings to a sorted rule list or to a multi-line
 * message.
 */
#include "documents.h"

#include <gtest/gtest.h>

#include <facturx/hybridcheck.h>

namespace validatortest
{

QString qs(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Replacements apply in list order to the text already edited, so a later one sees what earlier
// ones made. The search resumes one past each hit, so overlapping hits count: "aa" in "aaa" with
// occurrence 2 is found at 1. An occurrence of 0 or less leaves at at -1, which fails the
// expectation.
QString edited(QString document, const QList<Replacement> &replacements)
{
    for (const Replacement &r : replacements) {
        qsizetype at = -1;
        for (int i = 0; i < r.occurrence; ++i) {
            at = document.indexOf(r.from, at + 1);
            if (at < 0)
                break;
        }
        EXPECT_GE(at, 0) << "not in the document: " << r.from.toStdString();
        if (at >= 0)
            document.replace(at, r.from.size(), r.to);
    }
    return document;
}

QString editedInvoice(const std::function<void(TestInvoice &)> &edit,
                      const QList<Replacement> &replacements)
{
    TestInvoice invoice;
    if (edit)
        edit(invoice);
    // The edit changes the description before the document is built, so the replacements work on
    // the text buildInvoice produces from the edited description.
    return edited(buildInvoice(invoice), replacements);
}

QByteArray exampleDocument(const char *name)
{
    return readBytes(QStringLiteral(EINVOICE_DATA_DIR "/calc/") + QLatin1String(name));
}

validator::HybridCheck inProcessHybridCheck()
{
    return [](const QByteArray &pdf, const QString &fileName) {
        const facturx::HybridReport report = facturx::checkHybridBytes(pdf, fileName, QByteArray());
        return validator::HybridResult{report.faults, report.xml};
    };
}

QStringList fatalRules(const validator::Validation &validation)
{
    QStringList rules;
    for (const validator::Finding &finding : validation.findings) {
        if (finding.severity == validator::Severity::Fatal)
            rules.append(finding.rule);
    }
    // Sorting before removing duplicates gives a list in a fixed order, whatever order the
    // findings came in, so tests can compare it with EXPECT_EQ.
    rules.sort();
    rules.removeDuplicates();
    return rules;
}

std::string describe(const validator::Validation &validation)
{
    std::string text;
    for (const validator::Finding &finding : validation.findings) {
        text += (finding.severity == validator::Severity::Fatal ? "fatal " : "warning ") +
                finding.rule.toStdString() + " " + finding.path.toStdString() + " " +
                finding.message.toStdString();
        if (!finding.cells.isEmpty())
            text += " [" + finding.sheet.toStdString() + "!" + finding.cells.toStdString() + "]";
        text += "\n";
    }
    return text;
}

QByteArray entityBlowUp(int levels)
{
    QByteArray declarations = "<!ENTITY e0 \"lol\">";
    for (int level = 1; level <= levels; ++level) {
        declarations += "<!ENTITY e" + QByteArray::number(level) + " \"";
        for (int copy = 0; copy < 10; ++copy)
            declarations += "&e" + QByteArray::number(level - 1) + ';';
        declarations += "\">";
    }
    // The top entity is referenced from a note's content placed right after the issue date.
    QByteArray invoice = buildInvoice(TestInvoice{}).toUtf8();
    invoice.replace("</ram:IssueDateTime>",
                    "</ram:IssueDateTime><ram:IncludedNote><ram:Content>&e" +
                        QByteArray::number(levels) + ";</ram:Content></ram:IncludedNote>");
    // The DOCTYPE has to stand before the root element, so it is spliced in just before the root's
    // start tag, after anything that precedes it.
    const qsizetype root = invoice.indexOf("<rsm:CrossIndustryInvoice");
    return invoice.left(root) + "<!DOCTYPE rsm:CrossIndustryInvoice [" + declarations + "]>\n" +
           invoice.mid(root);
}

QByteArray nestedElements(qsizetype depth)
{
    // With depth 3 this gives <a><a><a></a></a></a>, a deep tree that is no invoice.
    return QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
}

QByteArray invoiceWithFaultyNotes(qsizetype count)
{
    const QByteArray note = "<ram:IncludedNote>x</ram:IncludedNote>";
    // Each note holds bare text instead of a ram:Content child, which is what gives one finding
    // per note.
    return buildInvoice(TestInvoice{})
        .toUtf8()
        .replace("</ram:IssueDateTime>", "</ram:IssueDateTime>" + note.repeated(count));
}

} // namespace validatortest
