#include "pdftext.h"

#include <QFile>

#include <poppler-document.h>
#include <poppler-page.h>

#include <memory>

namespace testsupport
{

namespace
{

std::unique_ptr<poppler::document> load(const QString &path)
{
    std::unique_ptr<poppler::document> document(
        poppler::document::load_from_file(QFile::encodeName(path).toStdString()));
    if (document && document->is_locked())
        document.reset();
    return document;
}

} // namespace

QString pdfText(const QString &path)
{
    const std::unique_ptr<poppler::document> document = load(path);
    if (!document)
        return QString();
    QString text;
    for (int i = 0; i < document->pages(); ++i) {
        const std::unique_ptr<poppler::page> page(document->create_page(i));
        if (!page)
            continue;
        if (i > 0)
            text += QLatin1Char('\f');
        const poppler::byte_array utf8 = page->text().to_utf8();
        text += QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    }
    return text;
}

int pdfPageCount(const QString &path)
{
    const std::unique_ptr<poppler::document> document = load(path);
    return document ? document->pages() : 0;
}

} // namespace testsupport
