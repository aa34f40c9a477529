/*
 * Tests SaveXmlFile against a real temporary folder: the exact bytes it writes for many texts,
 * what happens to an older file or a link of the same name, and what is left after failures. Each
 * test also lists the folder afterwards, so a helper file left beside the target shows up as an
 * extra entry. Failures part way are made real by running the save in a forked child whose
 * file-size limit makes writes fail with EFBIG. The child reports through its exit status and a
 * pipe, and the parent turns both into a LimitedRun.
 */
#include <output/xmlfile.h>

#include <tests/support/testfiles.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using output::FileError;
using output::SaveXmlFile;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace
{

QString systemReason(int error)
{
    // Messages from SaveXmlFile are expected to end with exactly this text, so the reason is built
    // the same way the system reports it.
    return QString::fromLocal8Bit(std::strerror(error));
}

QStringList entriesOf(const QString &folder)
{
    // Hidden and system entries are included, so a leftover helper file with a dot name would
    // still make the list differ; sorting by name keeps comparisons stable.
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// What a call did in a child process whose files may not grow beyond a limit.
struct LimitedRun {
    // The outcome travels as the child's exit status, so the four values 0 to 3 must stay small
    // exit codes; the default Crashed covers a child that was killed or did not exit normally.
    enum Outcome { Returned, ThrewFileError, ThrewOther, Crashed } outcome = Crashed;
    QString message; // of the FileError
};

// Runs the call in a forked child that ignores SIGXFSZ and may not write a
// file beyond limit bytes, so that writing fails with EFBIG part way.
LimitedRun runWithFileSizeLimit(rlim_t limit, const std::function<void()> &call)
{
    // The pipe carries the FileError message from child to parent, since the child's memory is
    // lost when it exits.
    int channel[2];
    if (pipe(channel) != 0) {
        ADD_FAILURE() << "pipe failed";
        // An empty LimitedRun reads as Crashed, so the caller's outcome check fails as well.
        return {};
    }
    const pid_t child = fork();
    if (child < 0) {
        ADD_FAILURE() << "fork failed";
        return {};
    }
    if (child == 0) {
        close(channel[0]);
        // Without ignoring SIGXFSZ, the kernel would kill the child at the limit instead of
        // letting the write fail with EFBIG.
        std::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limits are both set to the limit, so the call cannot raise its own limit
        // back.
        const rlimit size{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &size) != 0)
            _exit(LimitedRun::Crashed);
        int outcome = LimitedRun::Returned;
        std::string message;
        try {
            // The old file was already written by the parent before the fork, so only what the
            // call writes is limited.
            call();
        } catch (const FileError &error) {
            outcome = LimitedRun::ThrewFileError;
            message = error.message().toStdString();
        } catch (...) {
            outcome = LimitedRun::ThrewOther;
        }
        if (!message.empty() && write(channel[1], message.data(), message.size()) < 0)
            _exit(LimitedRun::Crashed);
        // _exit skips atexit handlers and stdio flushing, so the child does not run the test
        // framework's teardown or print the parent's buffered output a second time.
        _exit(outcome);
    }
    // The parent must close its own write end; otherwise read below would never see end of file.
    close(channel[1]);
    QByteArray message;
    char buffer[4096];
    ssize_t got;
    // Reading to end of file before waitpid keeps the child from blocking on a full pipe while the
    // parent waits for it.
    while ((got = read(channel[0], buffer, sizeof buffer)) > 0)
        message.append(buffer, got);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    LimitedRun run;
    if (WIFEXITED(status))
        run.outcome = static_cast<LimitedRun::Outcome>(WEXITSTATUS(status));
    // The bytes are read back as UTF-8 via std::string, matching how the child encoded the
    // message.
    run.message = QString::fromStdString(message.toStdString());
    return run;
}

class XmlFile : public ::testing::Test
{
protected:
    // QTemporaryDir removes the folder and everything in it when the fixture ends.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

// --- SaveXmlFile: the bytes on disk ---------------------------------------

TEST_F(XmlFile, saveXmlFileWritesEachLineAsUtf8WithCrLf)
{
    struct Case {
        const char *name;
        QString text;
        QByteArray expected;
    };
    const QString a = QStringLiteral("a");
    // Worked case "CR then CR LF": "a" ends at the lone CR, which is taken alone because a CR
    // follows it. The following CR LF then ends an empty line, and "b" gets its own CR LF. The
    // expected bytes are therefore "a", CR LF, CR LF, "b", CR LF.
    const Case cases[] = {
        {"empty text", QString(), QByteArray()},
        {"letter without line end", a, "a\r\n"},
        {"letter and CR LF", QStringLiteral("a\r\n"), "a\r\n"},
        {"letter and lone LF", QStringLiteral("a\n"), "a\r\n"},
        {"letter and lone CR", QStringLiteral("a\r"), "a\r\n"},
        {"lone LF line ends", QStringLiteral("<a>\n  <b/>\n</a>\n"), "<a>\r\n  <b/>\r\n</a>\r\n"},
        {"two line ends in a row", QStringLiteral("a\n\nb"), "a\r\n\r\nb\r\n"},
        {"CR then CR LF", QStringLiteral("a\r\r\nb"), "a\r\n\r\nb\r\n"},
        {"LF then CR", QStringLiteral("a\n\rb"), "a\r\n\r\nb\r\n"},
        {"only a line end", QStringLiteral("\r\n"), "\r\n"},
        {"NUL ends the text", QStringLiteral("a\r\nb") + QChar(u'\0') + QStringLiteral("c\r\n"),
         "a\r\nb\r\n"},
        {"NUL after a line end", a + QStringLiteral("\r\n") + QChar(u'\0') + QStringLiteral("b"),
         "a\r\n"},
        {"NUL first", QChar(u'\0') + QStringLiteral("a\r\n"), QByteArray()},
        {"non-ASCII", QStringLiteral("<Note>Fu\u00dftext: </Note>\r\n"),
         "<Note>Fu\xC3\x9Ftext: </Note>\r\n"},
        {"outside the BMP", QStringLiteral("\u20ac") + QString::fromUcs4(U"\U0001F600"),
         "\xE2\x82\xAC\xF0\x9F\x98\x80\r\n"},
        {"text beginning with U+FEFF keeps it", QChar(0xFEFF) + a,
         "\xEF\xBB\xBF"
         "a\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case keeps one case's file from becoming the older file of the
        // next.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("factur-x_Rg-1.xml"));

        SaveXmlFile(c.text, file);

        EXPECT_EQ(readBytes(file), c.expected);
        // Exactly one entry means that nothing else, such as a temporary file, was left beside the
        // result.
        EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("factur-x_Rg-1.xml")});
    }
}

TEST_F(XmlFile, saveXmlFileReplacesLongerFileCompletely)
{
    const QString file = path(QStringLiteral("factur-x_Rg-1.xml"));
    // The old file is thousands of bytes longer than the new content, so any byte of it left
    // behind would show as a tail after "<new/>".
    writeBytes(file, "\xEF\xBB\xBF" + QByteArray(5000, 'x') + "\r\nold tail\r\n");
    ASSERT_EQ(chmod(QFile::encodeName(file).constData(), 0640), 0);

    SaveXmlFile(QStringLiteral("<new/>\r\n"), file);

    EXPECT_EQ(readBytes(file), QByteArray("<new/>\r\n"));
    struct stat status;
    ASSERT_EQ(stat(QFile::encodeName(file).constData(), &status), 0);
    // Masking with 07777 drops the file-type bits and keeps permission, setuid, setgid and sticky
    // bits, so the check is that mode 0640 was carried over.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(entriesOf(m_dir.path()), QStringList{QStringLiteral("factur-x_Rg-1.xml")});
}

TEST_F(XmlFile, saveXmlFileReplacesALinkInsteadOfFollowingIt)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("elsewhere")));
    const QString target = path(QStringLiteral("elsewhere/real.xml"));
    const QString link = path(QStringLiteral("factur-x_Rg-1.xml"));
    writeBytes(target, "\xEF\xBB\xBFold\r\n");
    ASSERT_TRUE(QFile::link(target, link));

    SaveXmlFile(QChar(0xFEFF) + QStringLiteral("<a/>"), link);
    // The expected result is that the link itself gives way to a regular file holding the new
    // bytes. The leading U+FEFF comes back as EF BB BF.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readBytes(link), QByteArray("\xEF\xBB\xBF<a/>\r\n"));

    // The link's target keeps its old content, and no helper file appears in its folder.
    EXPECT_EQ(readBytes(target), QByteArray("\xEF\xBB\xBFold\r\n"));
    EXPECT_EQ(entriesOf(path(QStringLiteral("elsewhere"))),
              QStringList{QStringLiteral("real.xml")});
}

// --- SaveXmlFile: failures ------------------------------------------------

TEST_F(XmlFile, saveXmlFileThatCannotCreateNamesFileAndReason)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("taken.xml")));
    struct Case {
        const char *name;
        QString file;
        QString reason;
    };
    // A missing folder must fail with ENOENT, and a folder standing where the file should go must
    // fail with EISDIR.
    const Case cases[] = {
        {"folder missing", path(QStringLiteral("einvoices/factur-x_Rg-1.xml")),
         systemReason(ENOENT)},
        {"a folder of that name", path(QStringLiteral("taken.xml")), systemReason(EISDIR)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            SaveXmlFile(QStringLiteral("<a/>\r\n"), c.file);
            ADD_FAILURE() << "no FileError";
        } catch (const FileError &error) {
            // The file name must appear in double quotes somewhere in the message, and the
            // system's reason must come at its very end.
            const QString quoted = u'"' + c.file + u'"';
            EXPECT_TRUE(error.message().contains(quoted)) << error.what();
            EXPECT_TRUE(error.message().endsWith(c.reason)) << error.what();
        }
    }
    // Neither failure may create the missing folder or put anything into the folder named
    // taken.xml.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("einvoices"))));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("taken.xml"))).isDir());
    EXPECT_TRUE(entriesOf(path(QStringLiteral("taken.xml"))).isEmpty());
    EXPECT_EQ(entriesOf(m_dir.path()), QStringList{QStringLiteral("taken.xml")});
}

TEST_F(XmlFile, saveXmlFileFailingPartWayLeavesOldFileOrNone)
{
    const QByteArray old = "\xEF\xBB\xBF<old>\r\n  <kept/>\r\n</old>\r\n";
    struct Case {
        const char *name;
        rlim_t limit;
        qsizetype textSize;
        bool fileExisted;
    };
    const Case cases[] = {
        // Fits in the write buffer: the failure comes only when it is flushed.
        {"failure on flush, file existed", 16, 200, true},
        {"failure on flush, no file", 16, 200, false},
        // Larger than the buffer: the failure comes while writing.
        {"failure on write, file existed", 4096, 256 * 1024, true},
        {"failure on write, no file", 4096, 256 * 1024, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("factur-x_Rg-1.xml"));
        if (c.fileExisted)
            writeBytes(file, old);
        const QStringList before = entriesOf(dir.path());
        // The text is textSize ASCII characters ending in CR LF, so it becomes exactly textSize
        // bytes. For 200 that is 198 'x' bytes plus 0D 0A, well above the limit of 16.
        const QString text = QString(c.textSize - 2, u'x') + QStringLiteral("\r\n");

        const LimitedRun run = runWithFileSizeLimit(c.limit, [&] { SaveXmlFile(text, file); });

        // An ASSERT here ends the whole test, so later cases do not run on top of an unexpected
        // outcome.
        ASSERT_EQ(run.outcome, LimitedRun::ThrewFileError);
        EXPECT_TRUE(run.message.contains(u'"' + file + u'"')) << run.message.toStdString();
        EXPECT_TRUE(run.message.endsWith(systemReason(EFBIG))) << run.message.toStdString();
        // An unchanged listing means no new file where none existed and no helper file left
        // behind; where a file existed, its bytes must also be unchanged.
        EXPECT_EQ(entriesOf(dir.path()), before);
        if (c.fileExisted) {
            EXPECT_EQ(readBytes(file), old);
        }
    }
}

} // namespace
