#pragma once

// The CUPS scheduler the office prints through, as far as the printer texts
// need it. Private to the Calc backend.

#include <QString>

#include <optional>

namespace excel::calc
{

// The description (printer-info) of a queue of the scheduler this process
// reaches (CUPS_SERVER, the user's client.conf, else the local one), asked
// anew on every call; the queue's own name when it has no description.
// Nothing when the scheduler has no such queue or does not answer. Never
// throws.
std::optional<QString> cupsQueueDescription(const QString &queue);

} // namespace excel::calc
