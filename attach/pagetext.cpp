/*
 * Extracts the text of each page of a PDF held in memory through poppler. It returns nothing when
 * the bytes cannot be loaded or the document is locked. pdfText joins the pages with newlines.
 */
#include "pagetext.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <memory>
#include <mutex>

namespace attach
{

namespace
{

void ignorePopplerMessage(const std::string &, void *) {}

} // namespace

std::optional<QStringList> pdfPageTexts(const QByteArray &pdf)
{
    // poppler reports damaged files on stderr; the caller reports them itself.
    static std::once_flag quiet;
    // call_once installs poppler's process-wide message handler only once, even when calls come
    // from several threads.
    std::call_once(quiet, [] { poppler::set_debug_error_function(ignorePopplerMessage, nullptr); });

    const std::unique_ptr<poppler::document> document(
        poppler::document::load_from_raw_data(pdf.constData(), int(pdf.size())));
    if (!document || document->is_locked())
        return std::nullopt;
    QStringList pages;
    for (int i = 0; i < document->pages(); ++i) {
        const std::unique_ptr<poppler::page> page(document->create_page(i));
        // A page that cannot be created still yields an empty entry, so the list keeps one entry
        // per page, in order.
        if (!page) {
            pages.append(QString());
            continue;
        }
        const poppler::byte_array utf8 = page->text().to_utf8();
        pages.append(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    }
    return pages;
}

std::optional<QString> pdfText(const QByteArray &pdf)
{
    const std::optional<QStringList> pages = pdfPageTexts(pdf);
    if (!pages)
        return std::nullopt;
    return pages->join(u'\n');
}

} // namespace attach
