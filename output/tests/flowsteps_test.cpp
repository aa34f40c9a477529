/*
 * Tests ChooseEInvoiceFile alone against a temporary install folder and recording dialogs. It
 * covers how names are built, which invoice numbers are refused with which warning, and how the
 * answer to the overwrite question decides the result. Each test reads dialogs.shown to see what
 * was asked. Answers are queued in dialogs.answers and consumed in the order the boxes appear.
 */
#include <output/flowsteps.h>

#include <tests/support/recordingdesktop.h>
#include <tests/support/testfiles.h>

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

using platform::MessageAnswer;
using platform::MessageButtons;
using platform::MessageKind;

// These expected refusal texts must match platform::invoiceNumberFileNameRefusal word for word.
const QString Separator = QStringLiteral("The invoice number in E21 holds a path separator and "
                                         "cannot be used in a file name. Abort now!");
const QString Control = QStringLiteral("The invoice number in E21 holds a control character and "
                                       "cannot be used in a file name. Abort now!");

class EInvoiceFile : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        install = dir.filePath(QStringLiteral("install"));
        // The e-invoice folder exists but is empty, so the naming cases find no file and ask
        // nothing.
        ASSERT_TRUE(QDir().mkpath(install + QStringLiteral("/einvoices")));
    }

    QTemporaryDir dir;
    QString install;
    testsupport::RecordingDialogs dialogs;
};

TEST_F(EInvoiceFile, isNamedAfterTheInvoiceNumberInTheEInvoiceFolder)
{
    // A trailing slash on the install folder gives the same path. The empty number gives the
    // hidden name ".xml", and an already escaped ampersand passes through unchanged because no
    // escaping happens in this step.
    const struct {
        QString folder;
        QString prefix;
        QString number;
        QString file;
    } cases[] = {
        {install, QStringLiteral("factur-x_Rg-"), QStringLiteral("2025-01-4711"),
         QStringLiteral("/einvoices/factur-x_Rg-2025-01-4711.xml")},
        {install + u'/', QStringLiteral("factur-x_Rg-"), QStringLiteral("2025-01-4711"),
         QStringLiteral("/einvoices/factur-x_Rg-2025-01-4711.xml")},
        {install, QString(), QStringLiteral("2025-01-4711"),
         QStringLiteral("/einvoices/2025-01-4711.xml")},
        {install, QString(), QString(), QStringLiteral("/einvoices/.xml")},
        {install, QString(), QStringLiteral("R&amp;D 1"),
         QStringLiteral("/einvoices/R&amp;D 1.xml")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        EXPECT_EQ(output::ChooseEInvoiceFile(c.folder, c.prefix, c.number, dialogs),
                  install + c.file);
    }
    // No case meets an existing file or a refused number, so no box may appear.
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(EInvoiceFile, refusesInvoiceNumbersThatAreNoFileName)
{
    const struct {
        const char *name;
        QString number;
        QString warning;
    } cases[] = {
        {"slash", QStringLiteral("../../evil"), Separator},
        {"backslash", QStringLiteral("2026\\1"), Separator},
        {"tab and line feed", QStringLiteral("Rg-R\t\n-1"), Control},
        {"carriage return", QStringLiteral("1\r2"), Control},
        {"NUL", QStringLiteral("1") + QChar(0) + QStringLiteral("2"), Control},
        {"unit separator", QStringLiteral("1") + QChar(0x1f) + QStringLiteral("2"), Control},
        {"escape", QStringLiteral("1\x1b[2J"), Control},
        {"dot", QStringLiteral("."),
         QStringLiteral("The invoice number in E21 is \".\", the name of a folder, and cannot "
                        "be used in a file name. Abort now!")},
        {"two dots", QStringLiteral(".."),
         QStringLiteral("The invoice number in E21 is \"..\", the name of a folder, and cannot "
                        "be used in a file name. Abort now!")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so that the size check below counts only this number's warnings.
        dialogs.shown.clear();
        // Each number is tried with and without a prefix, which gives two warnings per case; the
        // refusal depends on the number alone.
        for (const QString &prefix : {QString(), QStringLiteral("factur-x_Rg-")}) {
            EXPECT_EQ(output::ChooseEInvoiceFile(install, prefix, c.number, dialogs), std::nullopt);
        }
        ASSERT_EQ(dialogs.shown.size(), 2);
        for (const testsupport::ShownMessage &shown : dialogs.shown) {
            EXPECT_EQ(shown.kind, MessageKind::Warning);
            EXPECT_EQ(shown.buttons, MessageButtons::Ok);
            EXPECT_EQ(shown.text, c.warning);
        }
    }
    // A DEL or characters beyond are no control characters here.
    EXPECT_TRUE(
        output::ChooseEInvoiceFile(install, QString(), QStringLiteral("1\x7f\u00e42"), dialogs)
            .has_value());
}

TEST_F(EInvoiceFile, asksBeforeAnExistingFileIsReplaced)
{
    const QString file = install + QStringLiteral("/einvoices/7.xml");
    testsupport::writeBytes(file, "old");
    // One answer is consumed per box. No refuses; Yes accepts; Closed, being neither, also returns
    // the name.
    dialogs.answers = {MessageAnswer::No, MessageAnswer::Yes, MessageAnswer::Closed};
    EXPECT_EQ(output::ChooseEInvoiceFile(install, QString(), QStringLiteral("7"), dialogs),
              std::nullopt);
    EXPECT_EQ(output::ChooseEInvoiceFile(install, QString(), QStringLiteral("7"), dialogs), file);
    EXPECT_EQ(output::ChooseEInvoiceFile(install, QString(), QStringLiteral("7"), dialogs), file);
    // The file exists on every call, so each of the three calls asks.
    ASSERT_EQ(dialogs.shown.size(), 3);
    EXPECT_EQ(dialogs.shown[0].kind, MessageKind::Warning);
    EXPECT_EQ(dialogs.shown[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(dialogs.shown[0].text,
              QStringLiteral("There is already an e-invoice under this invoice number!\n\rTo avoid "
                             "accidentally overwriting it now, you should change the invoice "
                             "number (last 4 digits) manually and then click the Print button "
                             "again.\n\rOr do you want to go ahead and overwrite it now?"));
    // Choosing a name never writes: after two accepted questions the old bytes are still there.
    EXPECT_EQ(testsupport::readBytes(file), QByteArray("old"));
}

} // namespace
