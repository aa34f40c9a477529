/*
 * Tests Registry, which keeps the current-user and local-machine roots in two .reg-style text
 * files. A key is opened with openKey, optionally creating it; values are then read and written
 * through the open key. Each write re-reads the file and rewrites it whole, as UTF-8 with LF line
 * ends. Tests read results back through storedValue, a fresh Registry, so nothing held by the
 * writing object can hide what reached the file. The tests cover the exact bytes written,
 * encodings and case handling, files that cannot be parsed and must stay untouched, changes made
 * by other objects between calls, and writes that fail at the file system.
 */
#include <platform/registry.h>

#include "filehelpers.h"

#include <tests/support/filefaults.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

using platform::Registry;
using platform::RegistryError;
using platform::RegistryFiles;
using platform::RegistryValue;
using platform::RootKey;
using shelltest::readBytes;
using shelltest::utf16WithBom;
using shelltest::writeBytes;

namespace
{

// Four path parts, so creating this key on an empty file yields four sections.
const QString kOptions = QStringLiteral("Software\\PravexWorks\\Quillmark\\Options");

// Both files sit in subfolders that do not exist at the start. Tests can therefore check when
// folders and files get created.
class RegistryFile : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString userFile() const { return m_files.currentUser; }
    QString machineFile() const { return m_files.localMachine; }

    // A value of the key as a fresh registry object reads it from the file.
    std::optional<RegistryValue> storedValue(const QString &key, const QString &name) const
    {
        // A new object reads the file as it is now. It returns nullopt when the key is missing;
        // value() itself also returns nullopt for values it cannot represent, such as Blob.
        Registry registry(m_files);
        if (!registry.openKey(RootKey::CurrentUser, key, false))
            return std::nullopt;
        return registry.value(name);
    }

    QTemporaryDir m_dir;
    // The user file is two folders deep, so creating it must also create both folders.
    RegistryFiles m_files{m_dir.filePath(QStringLiteral("machine/hklm.reg")),
                          m_dir.filePath(QStringLiteral("user/profile/hkcu.reg"))};
};

// --- the file written ------------------------------------------------------

TEST_F(RegistryFile, creatingAKeyWritesEachParentAsItsOwnSection)
{
    Registry registry(m_files);
    ASSERT_FALSE(QFile::exists(userFile()));
    // Creating the key on a missing file creates the folders and writes the file.
    ASSERT_TRUE(registry.openKey(RootKey::CurrentUser, kOptions, true));
    registry.writeString(QStringLiteral("Path"), QStringLiteral("C:\\Program Files\\Pravex"));
    registry.writeInteger(QStringLiteral("Count"), 10);
    registry.writeInteger(QStringLiteral("Offset"), -2);

    // Each ancestor gets its own empty section, in order from the root down. Values follow in the
    // order written, and every section ends with a blank line. Count 10 becomes 0000000a, and -2
    // is stored in two's complement as fffffffe.
    EXPECT_EQ(readBytes(userFile()),
              QByteArray("Windows Registry Editor Version 5.00\n"
                         "\n"
                         "[HKEY_CURRENT_USER\\Software]\n"
                         "\n"
                         "[HKEY_CURRENT_USER\\Software\\PravexWorks]\n"
                         "\n"
                         "[HKEY_CURRENT_USER\\Software\\PravexWorks\\Quillmark]\n"
                         "\n"
                         "[HKEY_CURRENT_USER\\Software\\PravexWorks\\Quillmark\\Options]\n"
                         "\"Path\"=\"C:\\\\Program Files\\\\Pravex\"\n"
                         "\"Count\"=dword:0000000a\n"
                         "\"Offset\"=dword:fffffffe\n"
                         "\n"));
    // Only the current-user root was used, so the machine file is never made.
    EXPECT_FALSE(QFile::exists(machineFile()));
}

TEST_F(RegistryFile, integersRoundTripAsEightHexDigits)
{
    // Worked pairs: 10 gives 0000000a, -1 gives ffffffff, and the minimum gives 80000000. Reading
    // back must turn these unsigned hex digits into the same signed qint32.
    const struct {
        qint32 number;
        const char *line;
    } cases[] = {
        {0, "\"N\"=dword:00000000"},
        {10, "\"N\"=dword:0000000a"},
        {-1, "\"N\"=dword:ffffffff"},
        {std::numeric_limits<qint32>::max(), "\"N\"=dword:7fffffff"},
        {std::numeric_limits<qint32>::min(), "\"N\"=dword:80000000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        // Each round uses a new object on the same file, so N is overwritten in place rather than
        // added again.
        Registry registry(m_files);
        ASSERT_TRUE(registry.openKey(RootKey::CurrentUser, kOptions, true));
        registry.writeInteger(QStringLiteral("N"), c.number);
        // Splitting on LF and matching whole lines checks the exact text, with no extra spaces or
        // CR.
        EXPECT_TRUE(readBytes(userFile()).split('\n').contains(QByteArray(c.line)));
        const auto stored = storedValue(kOptions, QStringLiteral("N"));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->type, RegistryValue::Type::DWord);
        EXPECT_EQ(stored->number, c.number);
    }
}

TEST_F(RegistryFile, stringsRoundTripWithQuotesBackslashesAndLineBreaks)
{
    // Backslashes and quotes are escaped with a backslash in both names and data, and non-ASCII
    // text stays as UTF-8. Text that merely looks expandable is still written as a plain quoted
    // string.
    const struct {
        const char *name;
        const char *text;
        // Null for the Lines case, whose line breaks cannot fit on one line; that case is only
        // checked by reading it back.
        const char *line; // the line expected in the file, if it has one line
    } cases[] = {
        {"Path", "C:\\Program Files\\Pravex", "\"Path\"=\"C:\\\\Program Files\\\\Pravex\""},
        {"Share", "\\\\server\\share\\", "\"Share\"=\"\\\\\\\\server\\\\share\\\\\""},
        {"Quote", "say \"hi\"", "\"Quote\"=\"say \\\"hi\\\"\""},
        {"Na\"me\\", "x", "\"Na\\\"me\\\\\"=\"x\""},
        {"Empty", "", "\"Empty\"=\"\""},
        {"Umlaut", "Grüße, 5 €", "\"Umlaut\"=\"Grüße, 5 €\""},
        {"Expand", "%ProgramFiles%\\x", "\"Expand\"=\"%ProgramFiles%\\\\x\""},
        {"Lines", "first\nsecond\r\nthird", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        const QString text = QString::fromUtf8(c.text);
        Registry registry(m_files);
        ASSERT_TRUE(registry.openKey(RootKey::CurrentUser, kOptions, true));
        registry.writeString(name, text);
        if (c.line) {
            EXPECT_TRUE(readBytes(userFile()).split('\n').contains(QByteArray(c.line)));
        }
        const auto stored = storedValue(kOptions, name);
        ASSERT_TRUE(stored);
        // writeString always stores the String type, even for the %ProgramFiles% text.
        EXPECT_EQ(stored->type, RegistryValue::Type::String);
        EXPECT_EQ(stored->text, text);
    }
    // Every value is still there after the later writes.
    for (const auto &c : cases) {
        // Every later write rewrote the whole file, so each earlier value must have survived those
        // rewrites.
        const auto stored = storedValue(kOptions, QString::fromUtf8(c.name));
        ASSERT_TRUE(stored) << c.name;
        EXPECT_EQ(stored->text, QString::fromUtf8(c.text));
    }
}

// --- files written by others -----------------------------------------------

const char *const kHandWritten[] = {
    "Windows Registry Editor Version 5.00",
    "",
    "; exported by hand",
    "[HKEY_CURRENT_USER\\Software\\PravexWorks\\Quillmark]",
    "@=\"default\"",
    "\"Dir\"=\"C:\\\\Pravex\"",
    "; window placement",
    "\"PosTop\"=dword:00000064",
    "\"Tmp\"=hex(2):25,00,54,00,45,00,4d,00,50,00,25,00,5c,00,71,00,75,00,69,00,6c,00,\\",
    "  6c,00,00,00",
    "\"Blob\"=hex:01,02,ff",
    "\"Hex4\"=hex(4):2a,00,00,00",
    "",
    "[HKEY_CURRENT_USER\\Software\\Other]",
    "\"Keep\"=\"me\"",
    "",
};

// The same hand-written content is stored in five encodings and line-end styles. It must be read
// the same way each time. After two writes, the output must be the same UTF-8, LF, BOM-less bytes
// in every case. Comments and hex values keep their text and line layout, PosTop changes in place,
// New is appended at the end of its section, and the Other section is kept.
TEST_F(RegistryFile, filesInEachEncodingAreReadAndKeptWhenWritten)
{
    const QString key = QStringLiteral("Software\\PravexWorks\\Quillmark");
    // Unlike the input, a blank line now separates the leading comment from the first section.
    const QByteArray expected = "Windows Registry Editor Version 5.00\n"
                                "\n"
                                "; exported by hand\n"
                                "\n"
                                "[HKEY_CURRENT_USER\\Software\\PravexWorks\\Quillmark]\n"
                                "@=\"default\"\n"
                                "\"Dir\"=\"C:\\\\Pravex\"\n"
                                "; window placement\n"
                                "\"PosTop\"=dword:00000005\n"
                                "\"Tmp\"=hex(2):25,00,54,00,45,00,4d,00,50,00,25,00,5c,00,71,00,75,"
                                "00,69,00,6c,00,\\\n"
                                "  6c,00,00,00\n"
                                "\"Blob\"=hex:01,02,ff\n"
                                "\"Hex4\"=hex(4):2a,00,00,00\n"
                                "\"New\"=\"x\"\n"
                                "\n"
                                "[HKEY_CURRENT_USER\\Software\\Other]\n"
                                "\"Keep\"=\"me\"\n"
                                "\n";
    const struct {
        const char *name;
        bool utf16;
        // Added only in the UTF-8 cases; the UTF-16 cases take all their bytes from utf16WithBom.
        const char *bom;
        const char *lineEnd;
    } cases[] = {
        {"UTF-8, LF", false, "", "\n"},
        {"UTF-8, CRLF", false, "", "\r\n"},
        {"UTF-8 with BOM, CRLF", false, "\xef\xbb\xbf", "\r\n"},
        {"UTF-16LE with BOM, CRLF", true, "", "\r\n"},
        {"UTF-16LE with BOM, LF", true, "", "\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString text;
        for (const char *line : kHandWritten)
            text += QString::fromUtf8(line) + QString::fromLatin1(c.lineEnd);
        writeBytes(userFile(), c.utf16 ? utf16WithBom(text) : QByteArray(c.bom) + text.toUtf8());

        Registry registry(m_files);
        // lastError is streamed on failure so the reason for a parse error appears in the test
        // output.
        ASSERT_TRUE(registry.openKey(RootKey::CurrentUser, key, false)) << registry.lastError();
        EXPECT_EQ(registry.readString(QStringLiteral("Dir")), QStringLiteral("C:\\Pravex"));
        // dword:00000064 reads as 100. hex(4) bytes 2a,00,00,00 read with the first byte lowest,
        // giving 42.
        EXPECT_EQ(registry.readInteger(QStringLiteral("PosTop")), 100);
        EXPECT_EQ(registry.readInteger(QStringLiteral("Hex4")), 42);
        // The hex(2) value spans two file lines joined by the trailing backslash, and comes back
        // as ExpandString text with number 0.
        EXPECT_EQ(registry.value(QStringLiteral("Tmp")),
                  (RegistryValue{RegistryValue::Type::ExpandString, "%TEMP%\\quill", 0}));
        // A binary value exists, but value() has no representation for it and returns nullopt.
        EXPECT_TRUE(registry.valueExists(QStringLiteral("Blob")));
        EXPECT_FALSE(registry.value(QStringLiteral("Blob")));

        registry.writeInteger(QStringLiteral("PosTop"), 5);
        registry.writeString(QStringLiteral("New"), QStringLiteral("x"));
        EXPECT_EQ(readBytes(userFile()), expected);
        EXPECT_EQ(storedValue(QStringLiteral("Software\\Other"), QStringLiteral("Keep"))->text,
                  QStringLiteral("me"));
    }
}

TEST_F(RegistryFile, namesCompareWithoutCaseAndKeepTheirFirstSpelling)
{
    // Two objects on one file: the second sees the first's value and spells names differently
    // throughout.
    Registry first(m_files);
    ASSERT_TRUE(first.openKey(RootKey::CurrentUser,
                              QStringLiteral("Software\\PravexWorks\\Quillmark"), true));
    first.writeInteger(QStringLiteral("PosTop"), 1);
    const QByteArray before = readBytes(userFile());

    Registry second(m_files);
    ASSERT_TRUE(second.openKey(RootKey::CurrentUser,
                               QStringLiteral("\\SOFTWARE\\PRAVEXWORKS\\QUILLMARK"), true));
    // Opening a key that already exists, even with create set, must leave the file untouched.
    EXPECT_EQ(readBytes(userFile()), before) << "opening an existing key wrote the file";
    EXPECT_EQ(second.readInteger(QStringLiteral("postop")), 1);
    // Matches PosTop despite the case. The file keeps the first spelling, and only the data
    // changes to 2.
    second.writeInteger(QStringLiteral("POSTOP"), 2);
    // The new Sub section takes the existing spelling for its parents and the given spelling for
    // the new part.
    ASSERT_TRUE(second.openKey(RootKey::CurrentUser,
                               QStringLiteral("software\\pravexworks\\quillmark\\Sub"), true));
    second.writeString(QStringLiteral("Name"), QStringLiteral("x"));

    EXPECT_EQ(readBytes(userFile()),
              QByteArray("Windows Registry Editor Version 5.00\n"
                         "\n"
                         "[HKEY_CURRENT_USER\\Software]\n"
                         "\n"
                         "[HKEY_CURRENT_USER\\Software\\PravexWorks]\n"
                         "\n"
                         "[HKEY_CURRENT_USER\\Software\\PravexWorks\\Quillmark]\n"
                         "\"PosTop\"=dword:00000002\n"
                         "\n"
                         "[HKEY_CURRENT_USER\\Software\\PravexWorks\\Quillmark\\Sub]\n"
                         "\"Name\"=\"x\"\n"
                         "\n"));
}

TEST_F(RegistryFile, aRepeatedKeyOrValueMergesIntoTheFirstAndTheLaterValueWins)
{
    // The file repeats key A as a, with a differently cased ONE, and has no blank line at the end;
    // all must be accepted.
    writeBytes(userFile(), "Windows Registry Editor Version 5.00\r\n\r\n"
                           "[HKEY_CURRENT_USER\\A]\r\n\"One\"=\"1\"\r\n\"Two\"=\"2\"\r\n\r\n"
                           "[HKEY_CURRENT_USER\\B]\r\n\"Keep\"=\"b\"\r\n\r\n"
                           "[HKEY_CURRENT_USER\\a]\r\n\"ONE\"=\"one again\"\r\n"
                           "\"Three\"=dword:00000003\r\n");
    Registry registry(m_files);
    ASSERT_TRUE(registry.openKey(RootKey::CurrentUser, QStringLiteral("A"), false));
    // The later a section is merged into the first A. Its ONE overrides One, and Three is added
    // after Two.
    EXPECT_EQ(registry.readString(QStringLiteral("one")), QStringLiteral("one again"));
    EXPECT_EQ(registry.readString(QStringLiteral("Two")), QStringLiteral("2"));
    EXPECT_EQ(registry.readInteger(QStringLiteral("three")), 3);

    registry.writeString(QStringLiteral("Two"), QStringLiteral("two"));
    // After one write, the merged key sits where A stood, with one entry per name. ONE keeps the
    // earlier entry's position but the later line's spelling and data. The repeated section is
    // gone, and CRLF has become LF.
    EXPECT_EQ(readBytes(userFile()), QByteArray("Windows Registry Editor Version 5.00\n\n"
                                                "[HKEY_CURRENT_USER\\A]\n"
                                                "\"ONE\"=\"one again\"\n"
                                                "\"Two\"=\"two\"\n"
                                                "\"Three\"=dword:00000003\n\n"
                                                "[HKEY_CURRENT_USER\\B]\n"
                                                "\"Keep\"=\"b\"\n\n"));
}

TEST_F(RegistryFile, keysExistThroughTheirChildrenAndGetSectionsWhenCreatedBelow)
{
    // Only A\B\C has a section; A and A\B exist solely through it.
    const QByteArray original = "Windows Registry Editor Version 5.00\n"
                                "\n"
                                "[HKEY_CURRENT_USER\\A\\B\\C]\n"
                                "\"v\"=\"1\"\n"
                                "\n"
                                "[HKEY_CURRENT_USER\\Z]\n"
                                "\n";
    writeBytes(userFile(), original);
    Registry registry(m_files);
    EXPECT_TRUE(registry.openKey(RootKey::CurrentUser, QStringLiteral("A\\B"), false));
    EXPECT_TRUE(registry.openKey(RootKey::CurrentUser, QStringLiteral("a\\b\\c"), false));
    EXPECT_EQ(registry.readString(QStringLiteral("V")), QStringLiteral("1"));
    // A key that does not exist is not an error: openKey returns false with an empty lastError.
    // The key opened before is no longer open.
    EXPECT_FALSE(registry.openKey(RootKey::CurrentUser, QStringLiteral("A\\X"), false));
    EXPECT_TRUE(registry.lastError().isEmpty()) << registry.lastError();
    EXPECT_FALSE(registry.hasOpenKey());
    // The failed open and the reads before it wrote nothing.
    EXPECT_EQ(readBytes(userFile()), original);

    // Creating below A\B gives sections to the implied ancestors A and A\B. They are placed before
    // C, D follows C, and Z stays last.
    ASSERT_TRUE(registry.openKey(RootKey::CurrentUser, QStringLiteral("A\\B\\D"), true));
    EXPECT_EQ(readBytes(userFile()), QByteArray("Windows Registry Editor Version 5.00\n"
                                                "\n"
                                                "[HKEY_CURRENT_USER\\A]\n"
                                                "\n"
                                                "[HKEY_CURRENT_USER\\A\\B]\n"
                                                "\n"
                                                "[HKEY_CURRENT_USER\\A\\B\\C]\n"
                                                "\"v\"=\"1\"\n"
                                                "\n"
                                                "[HKEY_CURRENT_USER\\A\\B\\D]\n"
                                                "\n"
                                                "[HKEY_CURRENT_USER\\Z]\n"
                                                "\n"));
}

TEST_F(RegistryFile, openingWithoutCreateNeverMakesTheFile)
{
    Registry registry(m_files);
    // A missing key in a missing file gives false without an error message, and does not create
    // the file's folder.
    EXPECT_FALSE(registry.openKey(RootKey::CurrentUser, kOptions, false));
    EXPECT_TRUE(registry.lastError().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(userFile()).absolutePath()));
    // The root key of a missing file exists and is empty.
    ASSERT_TRUE(registry.openKey(RootKey::CurrentUser, QString(), false));
    EXPECT_FALSE(registry.valueExists(QStringLiteral("x")));
    EXPECT_FALSE(QFile::exists(userFile()));
}

// --- reading values ---------------------------------------------------------

TEST_F(RegistryFile, strictReadersThrowForMissingValuesAndOtherTypes)
{
    // Text, ExpandString, dword and binary values side by side, so each reader meets every type.
    writeBytes(userFile(), "Windows Registry Editor Version 5.00\n\n"
                           "[HKEY_CURRENT_USER\\K]\n"
                           "\"Text\"=\"abc\"\n"
                           "\"Expand\"=hex(2):25,00,41,00,25,00,00,00\n"
                           "\"PosTop\"=dword:00000007\n"
                           "\"Blob\"=hex:01\n");
    enum Reader { String, Integer };
    const struct {
        Reader reader;
        const char *name;
        const char *result; // text read, or the number as text
        const char *error;  // part of the message when it throws
    } cases[] = {
        {String, "Text", "abc", nullptr},
        {String, "TEXT", "abc", nullptr},
        {String, "Expand", "%A%", nullptr},
        {String, "PosTop", nullptr, "Invalid data type for 'PosTop'"},
        {String, "Blob", nullptr, "Invalid data type for 'Blob'"},
        {String, "Missing", nullptr, "'Missing' does not exist"},
        {Integer, "postop", "7", nullptr},
        {Integer, "Text", nullptr, "Invalid data type for 'Text'"},
        {Integer, "Expand", nullptr, "Invalid data type for 'Expand'"},
        {Integer, "Missing", nullptr, "'Missing' does not exist"},
    };
    Registry registry(m_files);
    ASSERT_TRUE(registry.openKey(RootKey::CurrentUser, QStringLiteral("K"), false));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        try {
            // The integer is turned into text so both readers share the result column.
            const QString result = c.reader == String ? registry.readString(name)
                                                      : QString::number(registry.readInteger(name));
            EXPECT_FALSE(c.error) << "no error for " << c.name;
            EXPECT_EQ(result, QString::fromLatin1(c.result));
        } catch (const RegistryError &e) {
            // ASSERT, so an unexpected throw on a case meant to succeed ends the loop instead of
            // comparing against a null error.
            ASSERT_TRUE(c.error) << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.error))) << e.what();
        }
    }
}

TEST_F(RegistryFile, withoutAnOpenKeyNothingIsReadOrWritten)
{
    Registry registry(m_files);
    // With no key open, reads and writes throw instead of failing silently.
    EXPECT_THROW(registry.writeString(QStringLiteral("a"), QStringLiteral("b")), RegistryError);
    EXPECT_THROW(registry.readString(QStringLiteral("a")), RegistryError);
    ASSERT_TRUE(registry.openKey(RootKey::CurrentUser, kOptions, true));
    registry.writeInteger(QStringLiteral("a"), 1);
    registry.closeKey();
    EXPECT_FALSE(registry.hasOpenKey());
    // After closeKey, valueExists answers false instead of throwing, while writeInteger throws.
    // The stored 1 stays unchanged.
    EXPECT_FALSE(registry.valueExists(QStringLiteral("a")));
    EXPECT_THROW(registry.writeInteger(QStringLiteral("a"), 2), RegistryError);
    EXPECT_EQ(storedValue(kOptions, QStringLiteral("a"))->number, 1);
}

// --- files that cannot be used ---------------------------------------------

TEST_F(RegistryFile, unparseableFilesAreNeverWritten)
{
    // The header and a blank line come first, so a bad key line is the file's third line and a bad
    // value line its fourth; the expected reasons name those.
    const QByteArray header = "Windows Registry Editor Version 5.00\r\n\r\n";
    const struct {
        const char *name;
        QByteArray content;
        const char *reason;
    } cases[] = {
        {"no header", "[HKEY_CURRENT_USER\\Software]\n", "first line"},
        {"old header", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n", "first line"},
        {"empty file", "", "first line"},
        {"key of the other root", header + "[HKEY_LOCAL_MACHINE\\Software]\r\n", "line 3"},
        {"unknown root", header + "[HKEY_CLASSES_ROOT\\Software]\r\n", "line 3"},
        {"abbreviated root", header + "[HKCU\\Software]\r\n", "line 3"},
        {"empty key part", header + "[HKEY_CURRENT_USER\\Software\\\\X]\r\n", "line 3"},
        {"key deletion", header + "[-HKEY_CURRENT_USER\\Software]\r\n", "line 3"},
        {"unclosed key", header + "[HKEY_CURRENT_USER\\Software\r\n", "line 3"},
        {"value before a key", header + "\"a\"=\"b\"\r\n", "line 3"},
        {"value deletion", header + "[HKEY_CURRENT_USER\\S]\r\n\"a\"=-\r\n", "line 4"},
        {"unknown type", header + "[HKEY_CURRENT_USER\\S]\r\n\"a\"=qword:1\r\n", "line 4"},
        {"dword too long", header + "[HKEY_CURRENT_USER\\S]\r\n\"a\"=dword:000000001\r\n",
         "line 4"},
        {"dword not hex", header + "[HKEY_CURRENT_USER\\S]\r\n\"a\"=dword:0000zz00\r\n", "line 4"},
        {"single backslash", header + "[HKEY_CURRENT_USER\\S]\r\n\"a\"=\"C:\\Pravex\"\r\n",
         "line 4"},
        {"unclosed quote", header + "[HKEY_CURRENT_USER\\S]\r\n\"a\"=\"text\r\n", "line 4"},
        {"text after quote", header + "[HKEY_CURRENT_USER\\S]\r\n\"a\"=\"x\" y\r\n", "line 4"},
        {"odd text bytes", header + "[HKEY_CURRENT_USER\\S]\r\n\"a\"=hex(2):41\r\n", "line 4"},
        {"bad hex byte", header + "[HKEY_CURRENT_USER\\S]\r\n\"a\"=hex:1g\r\n", "line 4"},
        {"continued at the end", header + "[HKEY_CURRENT_USER\\S]\r\n\"a\"=hex(2):41,00,\\\r\n",
         "line 4"},
        {"stray line", header + "[HKEY_CURRENT_USER\\S]\r\nhello\r\n", "line 4"},
        {"invalid UTF-8", header + "[HKEY_CURRENT_USER\\S\xc3\x28]\r\n", "UTF-8"},
        {"UTF-16 odd length", QByteArray("\xff\xfeW\x00x", 5), "odd number"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(userFile(), c.content);
        Registry registry(m_files);
        // create is set, yet openKey must fail and must not replace the content it could not
        // parse.
        EXPECT_FALSE(registry.openKey(RootKey::CurrentUser, QStringLiteral("Software"), true));
        EXPECT_FALSE(registry.hasOpenKey());
        // The message names the file in native separators, together with the reason for the
        // failure.
        EXPECT_TRUE(registry.lastError().contains(QDir::toNativeSeparators(userFile())))
            << registry.lastError();
        EXPECT_TRUE(registry.lastError().contains(QString::fromLatin1(c.reason)))
            << registry.lastError();
        EXPECT_EQ(readBytes(userFile()), c.content);
    }
}

TEST_F(RegistryFile, anUnusableRootLeavesTheOtherRootWorking)
{
    // mkpath makes a folder with the file's own name, so the user file can be neither read nor
    // written.
    ASSERT_TRUE(QDir().mkpath(userFile())); // a folder where the file should be
    Registry registry(m_files);
    EXPECT_FALSE(registry.openKey(RootKey::CurrentUser, kOptions, true));
    EXPECT_TRUE(registry.lastError().contains(QDir::toNativeSeparators(userFile())));
    EXPECT_TRUE(QFileInfo(userFile()).isDir());

    ASSERT_TRUE(registry.openKey(RootKey::LocalMachine, kOptions, true)) << registry.lastError();
    // A success clears the message left by the failed open on the other root.
    EXPECT_TRUE(registry.lastError().isEmpty());
    registry.writeString(QStringLiteral("a"), QStringLiteral("b"));
    EXPECT_TRUE(readBytes(machineFile())
                    .startsWith("Windows Registry Editor Version 5.00\n\n"
                                "[HKEY_LOCAL_MACHINE\\Software]\n"));
}

// --- writing while others change the file ---------------------------------

TEST_F(RegistryFile, writesKeepWhatOthersWroteSinceTheKeyWasOpened)
{
    // mine opens first; theirs then adds B and a new key. mine's next write must keep both, since
    // every write re-reads the file first.
    Registry mine(m_files);
    ASSERT_TRUE(mine.openKey(RootKey::CurrentUser, kOptions, true));
    mine.writeInteger(QStringLiteral("A"), 1);

    Registry theirs(m_files);
    ASSERT_TRUE(theirs.openKey(RootKey::CurrentUser, kOptions, false));
    theirs.writeString(QStringLiteral("B"), QStringLiteral("theirs"));
    ASSERT_TRUE(theirs.openKey(RootKey::CurrentUser, QStringLiteral("Software\\Elsewhere"), true));

    mine.writeInteger(QStringLiteral("C"), 3);
    EXPECT_EQ(storedValue(kOptions, QStringLiteral("A"))->number, 1);
    EXPECT_EQ(storedValue(kOptions, QStringLiteral("B"))->text, QStringLiteral("theirs"));
    EXPECT_EQ(storedValue(kOptions, QStringLiteral("C"))->number, 3);
    Registry check(m_files);
    EXPECT_TRUE(check.openKey(RootKey::CurrentUser, QStringLiteral("Software\\Elsewhere"), false));

    // The file removed meanwhile: the key is made again.
    ASSERT_TRUE(QFile::remove(userFile()));
    mine.writeInteger(QStringLiteral("D"), 4);
    EXPECT_EQ(storedValue(kOptions, QStringLiteral("D"))->number, 4);
}

TEST_F(RegistryFile, aFileBrokenAfterOpeningIsNotOverwritten)
{
    Registry registry(m_files);
    ASSERT_TRUE(registry.openKey(RootKey::CurrentUser, kOptions, true));
    const QByteArray garbage = "not a registry file\n";
    // The file is replaced by text that cannot be parsed after the key was opened.
    writeBytes(userFile(), garbage);
    try {
        registry.writeInteger(QStringLiteral("A"), 1);
        ADD_FAILURE() << "the write did not throw";
    } catch (const RegistryError &e) {
        EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(userFile()))) << e.what();
    }
    // The failed write left the foreign content as it was.
    EXPECT_EQ(readBytes(userFile()), garbage);
}

TEST_F(RegistryFile, aValueNameWithALineBreakIsRefused)
{
    // A line break in a value name or a key path would split its entry across lines, so both are
    // refused and the file stays as it was.
    Registry registry(m_files);
    ASSERT_TRUE(registry.openKey(RootKey::CurrentUser, kOptions, true));
    const QByteArray before = readBytes(userFile());
    EXPECT_THROW(registry.writeString(QStringLiteral("a\nb"), QStringLiteral("x")), RegistryError);
    // openKey reports the bad key path by returning false rather than by throwing.
    EXPECT_FALSE(registry.openKey(RootKey::CurrentUser, QStringLiteral("Software\\a\nb"), true));
    EXPECT_EQ(readBytes(userFile()), before);
}

// --- failed writes -----------------------------------------------------------

TEST_F(RegistryFile, aFailedWriteThrowsAndKeepsTheOldFile)
{
    Registry registry(m_files);
    ASSERT_TRUE(registry.openKey(RootKey::CurrentUser, kOptions, true));
    // An existing value to overwrite, so a failed write would otherwise destroy real data.
    registry.writeString(QStringLiteral("Keep"), QStringLiteral("old"));
    const QByteArray before = readBytes(userFile());
    // The folder listing is compared afterwards, so a failed write must not leave extra files
    // behind.
    const QDir folder = QFileInfo(userFile()).dir();
    const QStringList entriesBefore =
        folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    {
        // While this object is in scope, the writes below are expected to fail; active() confirms
        // the limit could be set.
        testsupport::FileSizeLimit limit(16);
        ASSERT_TRUE(limit.active());
        try {
            registry.writeString(QStringLiteral("Keep"), QStringLiteral("new"));
            ADD_FAILURE() << "the write did not throw";
        } catch (const RegistryError &e) {
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(userFile()))) << e.what();
        }
        // Creating a new key also has to write the file, so it fails in the same way and reports
        // the path through lastError.
        Registry creating(m_files);
        EXPECT_FALSE(creating.openKey(RootKey::CurrentUser, QStringLiteral("Software\\New"), true));
        EXPECT_TRUE(creating.lastError().contains(QDir::toNativeSeparators(userFile())));
    }

    EXPECT_EQ(readBytes(userFile()), before);
    EXPECT_EQ(folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              entriesBefore);
    // The object is still usable once writing works again.
    EXPECT_EQ(registry.readString(QStringLiteral("Keep")), QStringLiteral("old"));
    registry.writeString(QStringLiteral("Keep"), QStringLiteral("new"));
    EXPECT_EQ(storedValue(kOptions, QStringLiteral("Keep"))->text, QStringLiteral("new"));
}

TEST_F(RegistryFile, anUnwritableFolderMakesWritesThrowAndKeepsTheOldFile)
{
    Registry registry(m_files);
    ASSERT_TRUE(registry.openKey(RootKey::CurrentUser, kOptions, true));
    const QByteArray before = readBytes(userFile());
    const QString folder = QFileInfo(userFile()).absolutePath();
    // Read and enter rights only, so nothing new can be created in the folder.
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    // Restores write rights when the test leaves by any path, including an assertion failure or a
    // skip, so the temporary folder can be removed.
    struct Restore {
        QString folder;
        ~Restore()
        {
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    } restore{folder};
    const testsupport::PermissionBitsObeyed obeyed;
    {
        // Some users can write into the folder despite the bits; the probe detects that case and
        // skips the test.
        QFile probe(folder + QStringLiteral("/probe"));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            GTEST_SKIP() << "this user may write into read-only folders";
        }
    }
    // The write fails, and the file's old content survives.
    EXPECT_THROW(registry.writeInteger(QStringLiteral("A"), 1), RegistryError);
    EXPECT_EQ(readBytes(userFile()), before);
}

} // namespace
