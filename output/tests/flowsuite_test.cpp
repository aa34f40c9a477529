// What both output flows promise alike, as one typed suite run for "Print
// ZUGFeRD" and "Print XRechnung" (flowfixture.h says how each is called,
// what it writes and asks, and what it hands the file to). What only one
// flow does - printing, the validator - is in its own tests beside this.

#include "flowfixture.h"

#include <platform/startup.h>
#include <tests/support/filefaults.h>

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>

namespace
{

using platform::MessageAnswer;
using platform::MessageButtons;
using platform::MessageKind;

const QString Separator = QStringLiteral("The invoice number in E21 holds a path separator and "
                                         "cannot be used in a file name. Abort now!");
const QString Control = QStringLiteral("The invoice number in E21 holds a control character and "
                                       "cannot be used in a file name. Abort now!");
const QString OverwriteQuestion =
    QStringLiteral("There is already an e-invoice under this invoice number!\n\rTo avoid "
                   "accidentally overwriting it now, you should change the invoice number (last "
                   "4 digits) manually and then click the Print button again.\n\rOr do you want "
                   "to go ahead and overwrite it now?");

QString folderName(const char *name)
{
    return QStringLiteral("The invoice number in E21 is \"%1\", the name of a folder, and cannot "
                          "be used in a file name. Abort now!")
        .arg(QLatin1String(name));
}

template <typename Flow> class FlowSuite : public InstalledFlow<Flow>
{
protected:
    QString fileFor(const QString &invoiceNumber) const
    {
        return this->eInvoiceFile(Flow::FilePrefix + invoiceNumber + QStringLiteral(".xml"));
    }

    QStringList handedOn() const { return Flow::handedOn(*this); }

    // The flow stopped with this one message and wrote and handed on nothing.
    void expectStoppedWith(const Notice &notice)
    {
        ASSERT_EQ(this->dialogs.shown.size(), 1);
        EXPECT_EQ(this->dialogs.shown[0].kind, notice.kind);
        EXPECT_EQ(this->dialogs.shown[0].text, notice.text);
        EXPECT_EQ(this->dialogs.shown[0].buttons, MessageButtons::Ok);
        EXPECT_TRUE(this->eInvoices().isEmpty()) << this->eInvoices().join(u' ').toStdString();
        EXPECT_TRUE(handedOn().isEmpty()) << handedOn().join(u'\n').toStdString();
    }

    // The flow wrote the document of the small invoice as the file, handed
    // it on and closed with its message.
    void expectWrittenAndHandedOn(const QString &file)
    {
        const QByteArray written = testsupport::readBytes(file);
        EXPECT_TRUE(written.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\""));
        EXPECT_TRUE(written.contains("Spannpratze"));
        EXPECT_FALSE(QFileInfo(file).isSymLink());
        EXPECT_EQ(handedOn(), Flow::handOff(file));
        ASSERT_FALSE(this->dialogs.shown.isEmpty());
        EXPECT_EQ(this->dialogs.shown.last().kind, MessageKind::Information);
        EXPECT_EQ(this->dialogs.shown.last().text, Flow::completed(file));
    }
};

struct FlowNames {
    template <typename Flow> static std::string GetName(int) { return Flow::Name; }
};

using Flows = testing::Types<ZugferdFlow, XRechnungFlow>;
TYPED_TEST_SUITE(FlowSuite, Flows, FlowNames);

// The invoice number as E21 holds it names the file: trimmed of blanks,
// escaped as the document escapes it, without what XML forbids.
TYPED_TEST(FlowSuite, writesTheFileNamedAfterTheInvoiceNumberAndHandsItOn)
{
    const struct {
        const char *name;
        QString installSuffix; // after the install folder in the registry
        QString invoiceNumber;
        QString named;
    } cases[] = {
        {"a plain number", {}, QStringLiteral("2026-02-4711"), QStringLiteral("2026-02-4711")},
        {"blanks around it", {}, QStringLiteral(" 2026-02-4711\t"), QStringLiteral("2026-02-4711")},
        {"an install path ending in a separator", QStringLiteral("/"), QStringLiteral("7"),
         QStringLiteral("7")},
        {"an ampersand keeps its escape", {}, QStringLiteral("R&D-1"), QStringLiteral("R&amp;D-1")},
        {"a DEL and a letter beyond ASCII",
         {},
         QStringLiteral("1\x7f\u00e42"),
         QStringLiteral("1\x7f\u00e42")},
        {"an escape character XML forbids is left out",
         {},
         QStringLiteral("1\x1b[2J"),
         QStringLiteral("1[2J")},
        {"a NUL and a unit separator are left out",
         {},
         QStringLiteral("1") + QChar(0) + QStringLiteral("2") + QChar(0x1f) + u'3',
         QStringLiteral("123")},
        {"dots within a name", {}, QStringLiteral("...1"), QStringLiteral("...1")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        this->setMachineString(platform::InstallKey, platform::InstallPathValue,
                               this->installDir + c.installSuffix);
        this->openInvoice(c.invoiceNumber);

        this->run();

        const QString file = this->fileFor(c.named);
        this->expectWrittenAndHandedOn(file);
        EXPECT_EQ(this->shownTexts(), QStringList({TypeParam::completed(file)}));
        EXPECT_EQ(this->eInvoices(), QStringList({QFileInfo(file).fileName()}));
        // The workbook stays open for the next print.
        EXPECT_TRUE(this->session.isOpen());
        EXPECT_FALSE(this->workbook->isClosed());
        EXPECT_FALSE(this->application->hasQuit());
        QFile::remove(file);
    }
}

TYPED_TEST(FlowSuite, refusesInvoiceNumbersThatCannotNameAFile)
{
    const struct {
        const char *name;
        QString invoiceNumber;
        QString warning;
    } cases[] = {
        {"slash", QStringLiteral("../../evil"), Separator},
        {"backslash", QStringLiteral("2026\\1"), Separator},
        {"tab and line feed", QStringLiteral("Rg-R\t\n-1"), Control},
        {"carriage return", QStringLiteral("1\r2"), Control},
        {"dot", QStringLiteral("."), folderName(".")},
        {"two dots", QStringLiteral(".."), folderName("..")},
        {"two dots and blanks", QStringLiteral(" .. "), folderName("..")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        this->openInvoice(c.invoiceNumber);

        this->run();

        this->expectStoppedWith({MessageKind::Warning, c.warning});
        EXPECT_TRUE(QDir(this->dir.path()).entryList({QStringLiteral("evil*")}).isEmpty());
    }
}

TYPED_TEST(FlowSuite, anEmptyInvoiceNumberNamesItsFileOrIsRefusedAsTheFlowSays)
{
    for (const QString &blank : {QString(), QStringLiteral("  ")}) {
        SCOPED_TRACE(blank.size());
        this->openInvoice(blank);

        this->run();

        if (TypeParam::EmptyNumberRefusal) {
            this->expectStoppedWith(*TypeParam::EmptyNumberRefusal);
        } else {
            this->expectWrittenAndHandedOn(this->fileFor(QString()));
            EXPECT_EQ(this->dialogs.shown.size(), 1);
            EXPECT_EQ(this->eInvoices(),
                      QStringList({TypeParam::FilePrefix + QStringLiteral(".xml")}));
            QFile::remove(this->fileFor(QString()));
        }
    }
}

// The window asks for a workbook first; without one, the flow itself
// writes nothing, hands nothing on and touches no spreadsheet.
TYPED_TEST(FlowSuite, withoutAWorkbookNothingIsWrittenOrHandedOn)
{
    ASSERT_FALSE(this->session.isOpen());
    this->run();
    this->expectStoppedWith(TypeParam::NoWorkbook);
    EXPECT_TRUE(this->automation.calls().isEmpty());
}

TYPED_TEST(FlowSuite, withoutAnInstallPathNothingIsRead)
{
    this->setMachineString(platform::InstallKey, platform::InstallPathValue, QString());
    this->openInvoice(QStringLiteral("1"));
    this->run();
    this->expectStoppedWith({MessageKind::Error, TypeParam::NoInstallPath});
    EXPECT_TRUE(this->automation.calls().isEmpty());
}

TYPED_TEST(FlowSuite, asksBeforeAnExistingFileIsReplaced)
{
    const struct {
        MessageAnswer answer;
        bool replaced;
    } cases[] = {
        {MessageAnswer::No, false},
        {MessageAnswer::Yes, true},
        // Only No keeps the file: a box closed otherwise goes ahead.
        {MessageAnswer::Closed, true},
    };
    const QString file = this->fileFor(QStringLiteral("2026-02-4711"));
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.answer));
        this->openInvoice(QStringLiteral("2026-02-4711"));
        testsupport::writeBytes(file, "old");
        this->dialogs.answers = {c.answer};

        this->run();

        ASSERT_GE(this->dialogs.shown.size(), 1);
        EXPECT_EQ(this->dialogs.shown[0].kind, MessageKind::Warning);
        EXPECT_EQ(this->dialogs.shown[0].buttons, MessageButtons::YesNo);
        EXPECT_EQ(this->dialogs.shown[0].text, OverwriteQuestion);
        if (c.replaced) {
            this->expectWrittenAndHandedOn(file);
            EXPECT_EQ(this->dialogs.shown.size(), 2);
        } else {
            EXPECT_EQ(testsupport::readBytes(file), QByteArray("old"));
            EXPECT_EQ(this->dialogs.shown.size(), 1);
            EXPECT_TRUE(this->handedOn().isEmpty());
            // No document was built: only the cells of the checks were read.
            EXPECT_EQ(this->automation.calls().filter(QStringLiteral("Range.value")),
                      TypeParam::CellsReadFirst);
        }
    }
}

// The window's liveness tick lets the workbook go when the user closes
// Calc's window, and a message box lets it run meanwhile.
TYPED_TEST(FlowSuite, workbookLetGoWhileTheQuestionIsUpWritesNothing)
{
    this->openInvoice(QStringLiteral("1"));
    const QString file = this->fileFor(QStringLiteral("1"));
    testsupport::writeBytes(file, "old");
    this->dialogs.whileShown = [this] {
        this->dialogs.whileShown = nullptr;
        this->session.release();
    };

    this->run();

    EXPECT_FALSE(this->session.FExcelApp || this->session.FWorkbook || this->session.FWorksheet ||
                 this->session.FPositionsSheet);
    EXPECT_EQ(this->shownTexts(),
              QStringList({OverwriteQuestion,
                           TypeParam::ErrorPrefix +
                               QStringLiteral("The invoice workbook is no longer open.")}));
    EXPECT_EQ(this->dialogs.shown[1].kind, MessageKind::Error);
    EXPECT_EQ(testsupport::readBytes(file), QByteArray("old"));
    EXPECT_TRUE(this->handedOn().isEmpty());
}

// The writer shows why it found no VAT identifier, and while its box is up
// the spreadsheet goes: the writer keeps the objects it started with, and
// their reads fail.
TYPED_TEST(FlowSuite, spreadsheetGoneWhileTheWriterAsksEndsTheFlowWithItsError)
{
    for (const bool letGo : {false, true}) {
        SCOPED_TRACE(letGo ? "and the tick lets it go" : "still held");
        this->openInvoice(QStringLiteral("1"));
        this->automation.failOn(QStringLiteral("Worksheet.shapesCount"),
                                QStringLiteral("no shapes"));
        this->dialogs.whileShown = [this, letGo] {
            this->dialogs.whileShown = nullptr;
            this->application->setGone(true);
            if (letGo)
                this->session.release();
        };

        this->run();

        EXPECT_EQ(this->session.isOpen(), !letGo);
        ASSERT_EQ(this->dialogs.shown.size(), 2);
        EXPECT_TRUE(this->dialogs.shown[0].text.startsWith(
            QStringLiteral("Fehler beim Auslesen der USt-IdNr.: ")));
        EXPECT_EQ(this->dialogs.shown[1].kind, MessageKind::Error);
        EXPECT_EQ(this->dialogs.shown[1].text,
                  TypeParam::ErrorPrefix + this->application->goneMessage());
        EXPECT_TRUE(this->eInvoices().isEmpty());
        EXPECT_TRUE(this->handedOn().isEmpty());
        this->automation.clearFailures();
    }
}

// Each failure through the real file system: the error names the file and
// the system's reason, nothing is left in the e-invoice folder and nothing
// is handed on.
TYPED_TEST(FlowSuite, aFileThatCannotBeWrittenIsReportedAndNothingHandedOn)
{
    const QString folder = this->installDir + QStringLiteral("/einvoices");
    const QString file = this->fileFor(QStringLiteral("2026-02-4711"));
    const struct {
        const char *name;
        // Spoils the place; what it returns keeps it spoilt while it lives.
        std::function<std::shared_ptr<void>()> spoil;
        const char *verb;
        int error;
        QStringList left; // in the e-invoice folder afterwards
        bool asks;
    } cases[] = {
        {"no e-invoice folder",
         [&] {
             EXPECT_TRUE(QDir(folder).removeRecursively());
             return std::shared_ptr<void>();
         },
         "create",
         ENOENT,
         {},
         false},
        {"an e-invoice folder nobody may write to",
         [&] {
             EXPECT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner |
                                                           QFile::ReadOther | QFile::ExeOther));
             return std::make_shared<testsupport::PermissionBitsObeyed>();
         },
         "create",
         EACCES,
         {},
         false},
        {"a folder where the file goes",
         [&] {
             EXPECT_TRUE(QDir().mkpath(file));
             return std::shared_ptr<void>();
         },
         "create",
         EISDIR,
         {QFileInfo(file).fileName()},
         true},
        // The tool ignores the signal a file beyond the limit raises
        // (prepareProcess), so that the write fails as on a full disk.
        {"a disk that takes no more than 4 KiB",
         [] {
             auto limit = std::make_shared<testsupport::FileSizeLimit>(4096);
             std::signal(SIGXFSZ, SIG_DFL);
             platform::prepareProcess();
             return limit;
         },
         "write",
         EFBIG,
         {},
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir().mkpath(folder));
        this->openInvoice(QStringLiteral("2026-02-4711"));
        {
            const std::shared_ptr<void> spoilt = c.spoil();
            this->run();
        }

        ASSERT_EQ(this->dialogs.shown.size(), c.asks ? 2 : 1);
        EXPECT_EQ(this->dialogs.shown.last().kind, MessageKind::Error);
        EXPECT_EQ(this->dialogs.shown.last().text,
                  TypeParam::ErrorPrefix +
                      QStringLiteral("Cannot %1 file \"%2\". %3")
                          .arg(QLatin1String(c.verb), file, qt_error_string(c.error)));
        EXPECT_EQ(this->eInvoices(), c.left);
        EXPECT_TRUE(this->handedOn().isEmpty());
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(folder).removeRecursively();
    }
}

// A link planted where the file goes is replaced by the file, never written
// through: what it points to stays as it was, or stays missing.
TYPED_TEST(FlowSuite, aLinkWhereTheFileGoesIsReplacedNeverFollowed)
{
    const QString target = this->dir.filePath(QStringLiteral("elsewhere/target.xml"));
    const QString file = this->fileFor(QStringLiteral("1"));
    for (const bool targetExists : {true, false}) {
        SCOPED_TRACE(targetExists ? "a link to a file" : "a link to nowhere");
        QFile::remove(file);
        QFile::remove(target);
        testsupport::writeBytes(target, "old");
        ASSERT_TRUE(QFile::link(target, file));
        if (!targetExists) {
            ASSERT_TRUE(QFile::remove(target));
        }
        this->openInvoice(QStringLiteral("1"));

        this->run();

        this->expectWrittenAndHandedOn(file);
        // The question is asked of a link to a file, as of the file.
        EXPECT_EQ(this->dialogs.shown.size(), targetExists ? 2 : 1);
        if (targetExists) {
            EXPECT_EQ(testsupport::readBytes(target), QByteArray("old"));
        } else {
            EXPECT_FALSE(QFileInfo::exists(target));
        }
    }
}

} // namespace
