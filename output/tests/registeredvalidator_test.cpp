/*
 * Tests RunValidator, which takes an XML invoice path and an OutputServices bundle, finds a
 * validator program through a registry file, and starts it. The fixture builds a temporary
 * directory with an einvoices folder and points both registry files into it. It also wires
 * dialogs, desktop and status callback into one event list, so the order across these services can
 * be checked. The invoice is checked before the registry is read. Any failure to find an
 * executable program shows an error, then opens the download page. Success starts the program with
 * four arguments and a status line, while a registry value of the wrong type throws before
 * anything is shown.
 */
#include <output/registeredvalidator.h>

#include <tests/support/testfiles.h>

#include <platform/installation.h>
#include <platform/settings.h>
#include <tests/support/recordingdesktop.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using output::OutputServices;
using output::RunValidator;
using platform::MessageButtons;
using platform::MessageKind;
using testsupport::writeBytes;

namespace
{

// Exact texts the dialogs are expected to receive.
const QString NotFound = QStringLiteral("X-Invoice file not found. Abort!");
const QString NotInstalled =
    QStringLiteral("Pravex E-Invoice Validator not installed. Download page opens.");

// Dialogs and desktop that also note every call in one shared list, so that
// the order of messages, pages, starts and status texts can be checked.
class LoggingDialogs : public testsupport::RecordingDialogs
{
public:
    // Holds a reference only, so the event list must outlive this object; the fixture declares
    // m_events before the logging members for that reason.
    explicit LoggingDialogs(QStringList &events) : m_events(events) {}
    platform::MessageAnswer messageBox(MessageKind kind, const QString &text,
                                       MessageButtons buttons) override
    {
        m_events.append(QStringLiteral("message: ") + text);
        // Forwards to the base so that kind and buttons still land in shown for the checks.
        return RecordingDialogs::messageBox(kind, text, buttons);
    }

private:
    QStringList &m_events;
};

class LoggingDesktop : public testsupport::RecordingDesktop
{
public:
    explicit LoggingDesktop(QStringList &events) : m_events(events) {}
    void openUrl(const QString &url) override
    {
        m_events.append(QStringLiteral("page: ") + url);
        RecordingDesktop::openUrl(url);
    }
    void openFile(const QString &path) override
    {
        m_events.append(QStringLiteral("file: ") + path);
        RecordingDesktop::openFile(path);
    }
    bool startProgram(const QString &program, const QStringList &arguments) override
    {
        // Only the program is logged here; the arguments are checked through started.
        m_events.append(QStringLiteral("start: ") + program);
        return RecordingDesktop::startProgram(program, arguments);
    }

private:
    QStringList &m_events;
};

// The registry file's text for one line under the validator's key.
QByteArray machineRegistry(const QByteArray &valueLine)
{
    // Builds a registry export with CRLF line ends: the header, a blank line, the validator's key
    // under the local machine hive, the one value line, and a blank line ending the section.
    return "Windows Registry Editor Version 5.00\r\n"
           "\r\n"
           "[HKEY_LOCAL_MACHINE\\" +
           platform::ValidatorKey.toUtf8() + "]\r\n" + valueLine + "\r\n\r\n";
}

QByteArray folderValue(const QString &folder)
{
    // Backslashes are escaped before quotes, so the backslashes added for quotes are not doubled;
    // a\b"c becomes a\\b\"c.
    QString escaped = folder;
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return '"' + platform::ValidatorProgramName.toUtf8() + "\"=\"" + escaped.toUtf8() + '"';
}

class ValidatorCall : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("einvoices")));
        m_files.localMachine = path(QStringLiteral("HKEY_LOCAL_MACHINE.reg"));
        m_files.currentUser = path(QStringLiteral("HKEY_CURRENT_USER.reg"));
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    OutputServices context()
    {
        // The status callback logs to both m_status and the shared events; the last member stays
        // empty.
        return {m_files,
                m_dialogs,
                m_desktop,
                [this](const QString &text) {
                    m_status.append(text);
                    m_events.append(QStringLiteral("status: ") + text);
                },
                {}};
    }

    // Registers the folder as the validator's.
    void registerFolder(const QString &folder)
    {
        writeBytes(m_files.localMachine, machineRegistry(folderValue(folder)));
    }

    // A program file in the folder, with the given mode.
    void installValidator(const QString &folder, QFile::Permissions permissions)
    {
        const QString program = folder + QLatin1Char('/') + platform::ValidatorProgramName;
        // A shell script, so on POSIX systems the execute permission is what decides whether it
        // can run.
        writeBytes(program, "#!/bin/sh\nexit 0\n");
        ASSERT_TRUE(QFile::setPermissions(program, permissions));
    }

    QString writeInvoice(const QString &name)
    {
        const QString file = path(QStringLiteral("einvoices/") + name);
        writeBytes(file, "<x/>\r\n");
        return file;
    }

    // Member order matters: m_events must be constructed before m_dialogs and m_desktop, which
    // bind to it.
    QTemporaryDir m_dir;
    platform::RegistryFiles m_files;
    QStringList m_events;
    QStringList m_status;
    LoggingDialogs m_dialogs{m_events};
    LoggingDesktop m_desktop{m_events};
};

// Only Executable carries an execute bit; NotExecutable has none for anyone.
const QFile::Permissions Executable =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup;
const QFile::Permissions NotExecutable =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;

TEST_F(ValidatorCall, missingInvoiceFileIsReportedBeforeTheRegistryIsRead)
{
    // A value the registry cannot read as text: reading it would throw.
    writeBytes(m_files.localMachine, machineRegistry("\"PravexPdfValidator.exe\"=dword:00000001"));
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("einvoices/folder.xml")));

    // A missing file and a directory named like an XML file both count as not found.
    for (const QString &name : {QStringLiteral("missing.xml"), QStringLiteral("folder.xml")}) {
        SCOPED_TRACE(name.toStdString());
        m_events.clear();
        m_dialogs.shown.clear();

        RunValidator(path(QStringLiteral("einvoices/") + name), context());

        EXPECT_EQ(m_events, QStringList{QStringLiteral("message: ") + NotFound});
        ASSERT_EQ(m_dialogs.shown.size(), 1);
        EXPECT_EQ(m_dialogs.shown[0].kind, MessageKind::Error);
        EXPECT_EQ(m_dialogs.shown[0].buttons, MessageButtons::Ok);
    }
}

TEST_F(ValidatorCall, missingValidatorIsReportedThenDownloadPageOpens)
{
    const QString folder = path(QStringLiteral("Pravex Validator"));
    struct Case {
        const char *name;
        std::function<void()> setUp;
    };
    // Every case, from no registry file to a program path that is a folder, expects the same
    // message followed by the download page.
    const Case cases[] = {
        {"no registry file", [&] { QFile::remove(m_files.localMachine); }},
        {"key without the value",
         [&] { writeBytes(m_files.localMachine, machineRegistry("\"Other\"=\"/opt\"")); }},
        {"empty value",
         [&] {
             writeBytes(m_files.localMachine, machineRegistry("\"PravexPdfValidator.exe\"=\"\""));
         }},
        {"folder without the program",
         [&] {
             ASSERT_TRUE(QDir().mkpath(folder));
             registerFolder(folder);
         }},
        {"program without execute permission",
         [&] {
             installValidator(folder, NotExecutable);
             registerFolder(folder);
         }},
        {"program is a folder",
         [&] {
             ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/PravexPdfValidator.exe")));
             registerFolder(folder);
         }},
    };
    // Guards the empty-value case, so a program at the root cannot be found by accident.
    ASSERT_FALSE(QFileInfo::exists(QStringLiteral("/PravexPdfValidator.exe")));
    const QString invoice = writeInvoice(QStringLiteral("factur-x_Rg-1.xml"));

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts without the folder, so no earlier case's files leak into the next.
        QDir(folder).removeRecursively();
        m_events.clear();
        m_dialogs.shown.clear();
        c.setUp();

        RunValidator(invoice, context());

        EXPECT_EQ(m_events, (QStringList{QStringLiteral("message: ") + NotInstalled,
                                         QStringLiteral("page: ") +
                                             platform::settings::ValidatorDownloadPage}));
        ASSERT_EQ(m_dialogs.shown.size(), 1);
        EXPECT_EQ(m_dialogs.shown[0].kind, MessageKind::Error);
        EXPECT_EQ(m_dialogs.shown[0].buttons, MessageButtons::Ok);
    }
    // Only the page's prefix is checked, not the full address.
    EXPECT_TRUE(platform::settings::ValidatorDownloadPage.startsWith(
        QStringLiteral("https://www.pravex.example/")));
}

TEST_F(ValidatorCall, startsValidatorWithFileAsOneArgumentAndShowsCommandLine)
{
    const QString folder = path(QStringLiteral("Pravex Validator"));
    installValidator(folder, Executable);
    const QString program = folder + QStringLiteral("/PravexPdfValidator.exe");
    struct Case {
        QString registered;
        QString invoiceName;
        bool starts;
    };
    // A trailing slash must not double the separator. Spaces, quotes and shell characters in the
    // name must arrive unchanged as one argument. The last row's start fails, yet the same events
    // are expected and no dialog appears.
    const Case cases[] = {
        {folder, QStringLiteral("factur-x_Rg-2025-02-1234.xml"), true},
        {folder + u'/', QStringLiteral("factur-x_Rg-2025-02-1234.xml"), true},
        {folder, QStringLiteral("factur-x Rg 1 with spaces.xml"), true},
        {folder + u'/', QStringLiteral("a\" -mode \"shown\" & $(touch x); b.xml"), true},
        {folder, QStringLiteral("Rg-\u00e4\u00df.xml"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.registered + u' ' + c.invoiceName).toStdString());
        registerFolder(c.registered);
        const QString invoice = writeInvoice(c.invoiceName);
        m_events.clear();
        m_status.clear();
        m_desktop.started.clear();
        // Decides what startProgram reports back for this round.
        m_desktop.programsStart = c.starts;

        RunValidator(invoice, context());

        // The command line is display text only: the program and the file are wrapped in quotes,
        // while quotes inside the file name are left as they are.
        const QString commandLine =
            u'"' + program + QStringLiteral("\" -mode \"hidden\" -infile \"") + invoice + u'"';
        EXPECT_EQ(m_events,
                  (QStringList{QStringLiteral("start: ") + program,
                               QStringLiteral("status: Calling Validator: ") + commandLine}));
        ASSERT_EQ(m_desktop.started.size(), 1);
        EXPECT_EQ(m_desktop.started[0].program, program);
        EXPECT_EQ(m_desktop.started[0].arguments,
                  (QStringList{QStringLiteral("-mode"), QStringLiteral("hidden"),
                               QStringLiteral("-infile"), invoice}));
        EXPECT_TRUE(m_dialogs.shown.isEmpty());
    }
}

TEST_F(ValidatorCall, startsValidatorWithoutStatusLine)
{
    const QString folder = path(QStringLiteral("validator"));
    installValidator(folder, Executable);
    registerFolder(folder);
    const QString invoice = writeInvoice(QStringLiteral("factur-x_Rg-1.xml"));

    // With no status callback, starting is the only event.
    RunValidator(invoice, OutputServices{m_files, m_dialogs, m_desktop, {}, {}});

    EXPECT_EQ(m_events, QStringList{QStringLiteral("start: ") + folder +
                                    QStringLiteral("/PravexPdfValidator.exe")});
}

TEST_F(ValidatorCall, registryValueOfWrongTypeReachesCaller)
{
    const QString invoice = writeInvoice(QStringLiteral("factur-x_Rg-1.xml"));
    writeBytes(m_files.localMachine, machineRegistry("\"PravexPdfValidator.exe\"=dword:00000001"));

    // The wrong-typed value throws RegistryError out of RunValidator, and no message, page or
    // start happens first.
    EXPECT_THROW(RunValidator(invoice, context()), platform::RegistryError);

    EXPECT_TRUE(m_events.isEmpty()) << m_events.join(u'\n').toStdString();
}

} // namespace
