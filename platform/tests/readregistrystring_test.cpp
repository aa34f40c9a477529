/*
 * Tests readRegistryString, which looks up one string value in the registry file of the
 * local-machine or current-user root named at the start of a key path. SetUp writes two temporary
 * files, one with CRLF and one with LF line ends. The tests check the returned text, that lookups
 * leave both files byte-identical, that any other root is answered without opening either file,
 * and that values holding no text throw RegistryError. A missing or unparseable file reads as an
 * empty root.
 */
#include <platform/registry.h>

#include "filehelpers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

using platform::readRegistryString;
using platform::RegistryError;
using platform::RegistryFiles;
using shelltest::readBytes;
using shelltest::writeBytes;

namespace
{

// Tells whether any of the watched files was opened or read.
class FileAccessWatch
{
public:
    // Adds one watch per path on a single non-blocking inotify descriptor. If the descriptor or
    // any watch could not be made, m_valid turns false, so an empty result from touched() is not
    // taken as proof.
    explicit FileAccessWatch(const QStringList &paths)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        for (const QString &path : paths) {
            if (m_fd < 0 || inotify_add_watch(m_fd, QFile::encodeName(path).constData(),
                                              IN_OPEN | IN_ACCESS) < 0)
                m_valid = false;
        }
    }
    ~FileAccessWatch()
    {
        // The descriptor belongs to this object. A failed inotify_init1 leaves it negative, with
        // nothing to close.
        if (m_fd >= 0)
            close(m_fd);
    }
    bool isValid() const { return m_fd >= 0 && m_valid; }

    // True when a file was touched since the last call.
    bool touched()
    {
        // Reads until read stops returning data, which with IN_NONBLOCK happens once the queue is
        // empty. The queued events are consumed, so a later call reports only newer accesses. The
        // buffer is aligned for inotify_event records, but they are never inspected; only whether
        // any arrived matters.
        alignas(inotify_event) char buffer[4096];
        bool any = false;
        while (read(m_fd, buffer, sizeof buffer) > 0)
            any = true;
        return any;
    }

private:
    int m_fd;
    bool m_valid = true;
};

// CRLF line ends, and a hex(2) value split over two lines by a trailing backslash, which the Tools
// case expects to come back as one string.
const QByteArray kMachine =
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\PravexWorks\\Quillmark]\r\n"
    "\"InstallDir\"=\"C:\\\\Program Files\\\\Pravex\"\r\n"
    "\"Empty\"=\"\"\r\n"
    "\"Tools\"=hex(2):25,00,50,00,72,00,6f,00,67,00,72,00,61,00,6d,00,46,00,"
    "69,00,6c,00,\\\r\n"
    "  65,00,73,00,25,00,5c,00,78,00,00,00\r\n"
    "\"Build\"=dword:000000a4\r\n"
    "\"Blob\"=hex:00\r\n"
    "\r\n";

// LF line ends here, so each lookup exercises both line-end styles.
const QByteArray kUser = "Windows Registry Editor Version 5.00\n"
                         "\n"
                         "[HKEY_CURRENT_USER\\Software\\PravexWorks\\Quillmark]\n"
                         "\"InstallDir\"=\"D:\\\\Users\\\\Pravex\"\n"
                         "\n";

class RegistryString : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        writeBytes(m_files.localMachine, kMachine);
        writeBytes(m_files.currentUser, kUser);
    }

    // m_dir is declared before m_files, so it already exists when m_files builds its two paths
    // from it; the files themselves are written only in SetUp.
    QTemporaryDir m_dir;
    RegistryFiles m_files{m_dir.filePath(QStringLiteral("hklm.reg")),
                          m_dir.filePath(QStringLiteral("hkcu.reg"))};
};

TEST_F(RegistryString, findsTheRootByNameAndTheKeyWithoutRegardToCase)
{
    const char *const machineDir = "C:\\Program Files\\Pravex";
    const struct {
        const char *keyPath;
        const char *valueName;
        const char *expected;
    } cases[] = {
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\PravexWorks\\Quillmark", "InstallDir", machineDir},
        {"hkey_local_machine\\software\\pravexworks\\quillmark", "installdir", machineDir},
        {"Hkey_Local_Machine\\SOFTWARE\\PRAVEXWORKS\\QUILLMARK", "INSTALLDIR", machineDir},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\PravexWorks\\Quillmark\\", "InstallDir", machineDir},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\PravexWorks\\Quillmark\\\\", "InstallDir", machineDir},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\PravexWorks\\Quillmark\\\\\\\\\\\\", "InstallDir",
         machineDir},
        // The root is told by its leading characters only.
        {"HKEY_LOCAL_MACHINESOFTWARE\\PravexWorks\\Quillmark", "InstallDir", machineDir},
        {"HKEY_CURRENT_USER\\Software\\PravexWorks\\Quillmark", "InstallDir", "D:\\Users\\Pravex"},
        {"hkey_current_user\\software\\pravexworks\\quillmark\\", "InstallDir",
         "D:\\Users\\Pravex"},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\PravexWorks\\Quillmark", "Tools", "%ProgramFiles%\\x"},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\PravexWorks\\Quillmark", "Empty", ""},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\PravexWorks\\Quillmark", "Missing", ""},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\PravexWorks\\Elsewhere", "InstallDir", ""},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\PravexWorks\\Quillmark\\Sub", "InstallDir", ""},
        {"HKEY_CURRENT_USER\\Software\\PravexWorks\\Quillmark", "Tools", ""},
    };
    // An empty expected string covers a missing value, a missing key, a subkey with no section,
    // and a value present only under the other root. Trailing backslashes, however many, still
    // reach the machine key.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.keyPath) + " / " + c.valueName);
        EXPECT_EQ(readRegistryString(m_files, QString::fromLatin1(c.keyPath),
                                     QString::fromLatin1(c.valueName)),
                  QString::fromLatin1(c.expected));
    }
    // Lookups must only read: both files are compared byte for byte, line ends included, with what
    // SetUp wrote.
    EXPECT_EQ(readBytes(m_files.localMachine), kMachine);
    EXPECT_EQ(readBytes(m_files.currentUser), kUser);
}

TEST_F(RegistryString, otherRootsGiveNothingWithoutTouchingTheFiles)
{
    // Unknown roots, abbreviations, a root name one letter short, paths with no root, and the
    // empty path; each must give an empty QString.
    const char *const paths[] = {
        "HKEY_CLASSES_ROOT\\SOFTWARE\\PravexWorks\\Quillmark",
        "HKEY_USERS\\SOFTWARE\\PravexWorks\\Quillmark",
        "HKEY_CURRENT_CONFIG\\SOFTWARE\\PravexWorks\\Quillmark",
        "HKLM\\SOFTWARE\\PravexWorks\\Quillmark",
        "HKCU\\Software\\PravexWorks\\Quillmark",
        "HKEY_LOCAL_MACHIN\\SOFTWARE\\PravexWorks\\Quillmark",
        "SOFTWARE\\PravexWorks\\Quillmark",
        "\\SOFTWARE\\PravexWorks\\Quillmark",
        "",
    };
    FileAccessWatch watch({m_files.localMachine, m_files.currentUser});
    // Without a working watch, an untouched result would prove nothing, so the test stops here.
    ASSERT_TRUE(watch.isValid());
    for (const char *path : paths) {
        SCOPED_TRACE(path);
        // "Build" holds a number: reading it from a file would throw.
        for (const char *name : {"InstallDir", "Build"}) {
            EXPECT_EQ(
                readRegistryString(m_files, QString::fromLatin1(path), QString::fromLatin1(name)),
                QString());
        }
        // Checked after each path, so an access caused by one path is reported under that path's
        // trace.
        EXPECT_FALSE(watch.touched());
    }
    // The watch does see a read.
    readRegistryString(m_files, QStringLiteral("HKEY_CURRENT_USER\\Software"), QStringLiteral("x"));
    EXPECT_TRUE(watch.touched());
}

TEST_F(RegistryString, aValueWithoutTextIsAnError)
{
    // Build is a dword and Blob is hex: neither holds text, so the call throws instead of
    // returning, and the message must name the value.
    for (const char *name : {"Build", "Blob"}) {
        try {
            readRegistryString(
                m_files, QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\PravexWorks\\Quillmark"),
                QString::fromLatin1(name));
            ADD_FAILURE() << name << " did not throw";
        } catch (const RegistryError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(name))) << e.what();
        }
    }
}

TEST_F(RegistryString, anUnreadableRootGivesNothingAndStaysAsItWas)
{
    // A HKEY_USERS section makes the machine file unusable. The lookup returns empty instead of
    // throwing, does not rewrite the file, and the current-user file is still read normally.
    const QByteArray broken = "Windows Registry Editor Version 5.00\n\n[HKEY_USERS\\x]\n";
    writeBytes(m_files.localMachine, broken);
    EXPECT_EQ(readRegistryString(
                  m_files, QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\PravexWorks\\Quillmark"),
                  QStringLiteral("InstallDir")),
              QString());
    EXPECT_EQ(readBytes(m_files.localMachine), broken);
    EXPECT_EQ(readRegistryString(
                  m_files, QStringLiteral("HKEY_CURRENT_USER\\Software\\PravexWorks\\Quillmark"),
                  QStringLiteral("InstallDir")),
              QStringLiteral("D:\\Users\\Pravex"));
}

TEST_F(RegistryString, aMissingFileIsAnEmptyRootAndIsNotMade)
{
    // Both paths lie in a folder that does not exist. The lookup treats this as an empty root and
    // must create neither the folder nor the files.
    const RegistryFiles missing{m_dir.filePath(QStringLiteral("none/hklm.reg")),
                                m_dir.filePath(QStringLiteral("none/hkcu.reg"))};
    EXPECT_EQ(readRegistryString(missing, QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE"),
                                 QStringLiteral("x")),
              QString());
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("none"))));
}

} // namespace
