/*
 * Reads a PDF file's bytes and splits them into page texts through attach::pdfPageTexts; a file
 * that cannot be opened counts as having no pages.
 */
#include "pdftext.h"

#include <attach/pagetext.h>

#include <QFile>

namespace testsupport
{

namespace
{

std::optional<QStringList> pages(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return attach::pdfPageTexts(file.readAll());
}

} // namespace

QString pdfText(const QString &path)
{
    // No pages give an empty list, so the joined text is empty and the page count is 0.
    return pages(path).value_or(QStringList()).join(QLatin1Char('\f'));
}

int pdfPageCount(const QString &path)
{
    return int(pages(path).value_or(QStringList()).size());
}

} // namespace testsupport
