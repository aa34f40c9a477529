#include "cupsqueues.h"

#include <cups/cups.h>

namespace excel::calc
{

std::optional<QString> cupsQueueDescription(const QString &queue)
{
    if (queue.isEmpty())
        return std::nullopt;
    // libcups keeps the server it found first; the scheduler to ask may have
    // changed since (CUPS_SERVER set later).
    cupsSetServer(nullptr);
    cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.toUtf8().constData(), nullptr);
    if (!dest)
        return std::nullopt;
    const char *info = cupsGetOption("printer-info", dest->num_options, dest->options);
    const QString description = info && *info ? QString::fromUtf8(info) : queue;
    cupsFreeDests(1, dest);
    return description;
}

} // namespace excel::calc
