#include <base/replacefile.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

QByteArray contentOf(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// A link planted at the name we write, to a file or to a name not yet taken:
// the link is replaced by our file, and nothing is written where it pointed.
TEST(ReplaceFile, replacesALinkAtItsNameInsteadOfFollowingIt)
{
    QTemporaryDir dir;
    const QString important = dir.filePath("important.txt");
    {
        QFile f(important);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    const QString dangling = dir.filePath("elsewhere.txt");
    for (const QString &target : {important, dangling}) {
        const QString link = dir.filePath("a.xml.report.html");
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(target, link));

        base::replaceFile(link, "report");

        EXPECT_FALSE(QFileInfo(link).isSymLink());
        EXPECT_EQ(contentOf(link), QByteArray("report"));
        EXPECT_EQ(contentOf(important), QByteArray("keep me"));
        EXPECT_FALSE(QFileInfo::exists(dangling));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System).size(), 2);
}

} // namespace
