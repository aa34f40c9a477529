/*
 * Checks readRegularFile against a bound of 1024 bytes: what it reads, and the message naming each
 * file it refuses. Also checks the units sizeText picks.
 */
#include <base/boundedfile.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr qint64 Bound = 1024;

class BoundedReading : public testing::Test
{
protected:
    // The QFile closes when the function returns, so the bytes are on disk before the caller reads
    // them.
    QString write(const char *name, const QByteArray &bytes)
    {
        QFile file(dir.filePath(QLatin1String(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // The refusal's message, or "read" when the file was read.
    QString outcome(const QString &file, qint64 bound = Bound)
    {
        try {
            base::readRegularFile(file, bound);
            return QStringLiteral("read");
        } catch (const base::FileError &e) {
            return e.message();
        }
    }

    QTemporaryDir dir;
};

TEST_F(BoundedReading, readsARegularFileUpToTheBoundAndThroughALink)
{
    // A file of exactly the bound is read, so the bound is inclusive; an empty file gives an empty
    // array.
    const QString file = write("a.xml", QByteArray(Bound, 'x'));
    EXPECT_EQ(base::readRegularFile(file, Bound), QByteArray(Bound, 'x'));
    const QString link = dir.filePath("link.xml");
    ASSERT_TRUE(QFile::link(file, link));
    EXPECT_EQ(base::readRegularFile(link, Bound).size(), Bound);
    EXPECT_EQ(base::readRegularFile(write("empty.xml", {}), Bound), QByteArray());
}

TEST_F(BoundedReading, refusesWhatIsNoRegularFileOfBoundedSizeAndSaysWhy)
{
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A link to /dev/zero is followed and then refused as a character device, before any read that
    // would never end.
    const QString zeroLink = dir.filePath("zero.pdf");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zeroLink));
    // 8 GiB that take no room: the size alone refuses it, nothing is read.
    const QString sparse = write("sparse.pdf", {});
    ASSERT_EQ(::truncate(QFile::encodeName(sparse).constData(), 8LL << 30), 0);

    struct Case {
        QString file;
        const char *reason;
    };
    // The FIFO has no writer; the non-blocking open returns at once and the file is refused
    // unread.
    const Case cases[] = {
        {write("over.xml", QByteArray(Bound + 1, 'x')), "It is larger than 1 KiB."},
        {sparse, "It is larger than 1 KiB."},
        {fifo, "It is not a regular file."},
        {QStringLiteral("/dev/zero"), "It is not a regular file."},
        {zeroLink, "It is not a regular file."},
        {dir.path(), "Is a directory"},
        {dir.filePath("missing.xml"), "No such file or directory"},
    };
    // Each message must start with the file's own name and contain the reason, which for a folder
    // or a missing file is the system's text.
    for (const Case &row : cases) {
        const QString message = outcome(row.file);
        EXPECT_TRUE(message.startsWith(QStringLiteral("Cannot read file \"%1\". ").arg(row.file)))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String(row.reason))) << message.toStdString();
    }
}

TEST(SizeText, namesTheBoundInItsLargestWholeUnit)
{
    EXPECT_EQ(base::sizeText(32 << 20), QStringLiteral("32 MiB"));
    EXPECT_EQ(base::sizeText(2LL << 30), QStringLiteral("2 GiB"));
    // 1536 is one and a half KiB, not a whole unit, so it stays in bytes.
    EXPECT_EQ(base::sizeText(1536), QStringLiteral("1536 bytes"));
}

} // namespace
