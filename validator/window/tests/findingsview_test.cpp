// What the findings window is handed and what it shows of it.

#include <validator/window/findingsview.h>
#include <validator/window/findingswindow.h>

#include <validator/showfindings.h>

#include <QLabel>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace
{

using validator::Finding;
using validator::Severity;

// Builds a Validation with fatal findings named BR-0, BR-1 and so on, and warnings named BR-DE-0
// and so on; only the first fatal finding carries "Invoice" and "J21", the rest leave those empty.
validator::Validation validation(qsizetype fatal, qsizetype warnings)
{
    validator::Validation result;
    for (qsizetype i = 0; i < fatal; ++i)
        result.findings.append({QStringLiteral("BR-%1").arg(i), Severity::Fatal,
                                QStringLiteral("/rsm:CrossIndustryInvoice/x[%1]").arg(i),
                                QStringLiteral("Fault %1").arg(i),
                                i == 0 ? QStringLiteral("Invoice") : QString(),
                                i == 0 ? QStringLiteral("J21") : QString()});
    for (qsizetype i = 0; i < warnings; ++i)
        result.findings.append({QStringLiteral("BR-DE-%1").arg(i),
                                Severity::Warning,
                                QStringLiteral("/"),
                                QStringLiteral("Hint"),
                                {},
                                {}});
    return result;
}

TEST(FindingsView, readsBackWhatTheValidatorHandsOverFatalFindingsOnly)
{
    QString error;
    // Two fatal findings and three warnings: the view must keep the two fatal ones and drop all
    // warnings.
    const validator::Validation invalid = validation(2, 3);
    const std::optional<validator::FindingsView> view = validator::readFindingsView(
        validator::findingsView(QStringLiteral("/x/a b.xml"), &invalid, nullptr), &error);
    ASSERT_TRUE(view) << error.toStdString();
    EXPECT_TRUE(view->validated);
    EXPECT_EQ(view->file, QStringLiteral("/x/a b.xml"));
    // The report path is expected to be the file with ".report.html" appended, spaces kept.
    EXPECT_EQ(view->report, QStringLiteral("/x/a b.xml.report.html"));
    EXPECT_EQ(view->fatalCount, 2);
    ASSERT_EQ(view->rows.size(), 2);
    EXPECT_EQ(view->rows[0].rule, QStringLiteral("BR-0"));
    EXPECT_EQ(view->rows[0].message, QStringLiteral("Fault 0"));
    EXPECT_EQ(view->rows[0].path, QStringLiteral("/rsm:CrossIndustryInvoice/x[0]"));
    // The two parts of the first fatal finding come back joined with "!"; the second finding's
    // empty parts come back as an empty cell.
    EXPECT_EQ(view->rows[0].cell, QStringLiteral("Invoice!J21"));
    EXPECT_EQ(view->rows[1].cell, QString());

    // The not-validated form: Unchecked is expected to read back as unreadable false.
    const validator::NotValidated failure{validator::NotValidated::Kind::Unchecked,
                                          QStringLiteral("There is not enough memory.")};
    const std::optional<validator::FindingsView> notChecked = validator::readFindingsView(
        validator::findingsView(QStringLiteral("/x/b.xml"), nullptr, &failure), &error);
    ASSERT_TRUE(notChecked) << error.toStdString();
    EXPECT_FALSE(notChecked->validated);
    EXPECT_FALSE(notChecked->unreadable);
    EXPECT_EQ(notChecked->reason, failure.reason);
}

TEST(FindingsView, handsOverAtMostTheFindingsTheWindowShowsButCountsAll)
{
    QString error;
    // Five more than the window shows, to see the rows cut at MaxShownFindings while fatalCount
    // keeps the full number.
    const validator::Validation many = validation(validator::MaxShownFindings + 5, 0);
    const std::optional<validator::FindingsView> view = validator::readFindingsView(
        validator::findingsView(QStringLiteral("a.xml"), &many, nullptr), &error);
    ASSERT_TRUE(view) << error.toStdString();
    EXPECT_EQ(view->fatalCount, validator::MaxShownFindings + 5);
    EXPECT_EQ(view->rows.size(), validator::MaxShownFindings);
}

TEST(FindingsView, refusesInputOfAnotherForm)
{
    // Each case names itself, the bytes and a piece the error must contain. The refusal order in
    // readFindingsView decides which field a case trips on; a numeric "file", for example, fails
    // before its reason is looked at.
    const struct {
        const char *name;
        QByteArray json;
        const char *reason;
    } cases[] = {
        {"no JSON", "fatal", ""},
        {"an array", "[]", "no JSON object"},
        {"no file", R"({"report": "r", "fatal": 1, "findings": []})", "\"file\""},
        {"a file that is no text", R"({"file": 7, "reason": "r", "unreadable": true})", "\"file\""},
        {"a reason without its kind", R"({"file": "f", "reason": "r"})", "\"unreadable\""},
        {"a negative count", R"({"file": "f", "report": "r", "fatal": -1, "findings": []})",
         "\"fatal\""},
        {"a finding without its cell",
         R"({"file": "f", "report": "r", "fatal": 1, "findings": [{"rule": "a", "message": "b",
            "path": "c"}]})",
         "\"findings\""},
        {"more than the bound", QByteArray(validator::MaxViewBytes + 1, ' '), "larger than"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        // The oversize case is all spaces; it must be refused by size, before the parser sees it.
        EXPECT_FALSE(validator::readFindingsView(c.json, &error));
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
        // The "no JSON" case expects an empty piece, which any error contains, so this line is
        // what checks that it gives a message at all.
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(FindingsWindow, showsTheRowsAndTheHeadlineInTheLocalesLanguage)
{
    validator::FindingsView view;
    // The "<i>" in the name checks that the headline shows it as text, not as italics.
    view.file = QStringLiteral("/x/<i>Rg 1.xml");
    view.report = QStringLiteral("/x/<i>Rg 1.xml.report.html");
    view.fatalCount = 1;
    view.rows.append({QStringLiteral("BR-02"), QStringLiteral("An Invoice shall have a number."),
                      QStringLiteral("/rsm:CrossIndustryInvoice"), QStringLiteral("Invoice!E21")});
    const validator::FindingsWindow german(view, QLocale(QLocale::German, QLocale::Germany));
    // findChild finds the table and the label by type, as the window keeps no members for them.
    const QTableWidget *table = german.findChild<QTableWidget *>();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("BR-02"));
    // The path is reached only through the message's tooltip.
    EXPECT_EQ(table->item(0, 1)->toolTip(), QStringLiteral("/rsm:CrossIndustryInvoice"));
    EXPECT_EQ(table->item(0, 2)->text(), QStringLiteral("Invoice!E21"));
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), QStringLiteral("Regel"));
    const QLabel *headline = german.findChild<QLabel *>();
    ASSERT_NE(headline, nullptr);
    EXPECT_EQ(headline->textFormat(), Qt::PlainText);
    // Only the file name appears, without "/x/", followed by the count as given.
    EXPECT_TRUE(headline->text().startsWith(QStringLiteral("<i>Rg 1.xml hat 1 schwerwiegende")))
        << headline->text().toStdString();

    // Reusing the view with validated false: its rows must no longer produce a table, and the
    // English locale must give the English headline.
    view.validated = false;
    view.unreadable = true;
    view.reason = QStringLiteral("It is not a regular file.");
    const validator::FindingsWindow english(view, QLocale(QLocale::English));
    EXPECT_EQ(english.findChild<QTableWidget *>(), nullptr);
    EXPECT_EQ(english.findChild<QLabel *>()->text(),
              QStringLiteral("<i>Rg 1.xml cannot be read: It is not a regular file."));
}

} // namespace
