#pragma once

// A clipboard double for adding position blocks: counts the emptyings and
// the waits instead of waiting, can refuse to be emptied, and can note both
// in a fake spreadsheet's call log so that a test sees them in order with
// the spreadsheet calls.

#include "fakeexcel.h"

#include <positions/clipboard.h>

#include <QList>
#include <QString>

#include <stdexcept>

namespace testsupport
{

class CountingClipboard : public positions::Clipboard
{
public:
    int emptied = 0;
    // The time of every wait, in order.
    QList<int> waits;
    // When not empty, empty() fails with this message (and counts nothing).
    QString refusal;
    // When set, "Clipboard.empty" and "Clipboard.wait(300)" go into its log.
    FakeAutomation *log = nullptr;

    void empty() override
    {
        if (log)
            log->note(QStringLiteral("Clipboard.empty"));
        if (!refusal.isEmpty())
            throw std::runtime_error(refusal.toStdString());
        ++emptied;
    }

    void wait(int milliseconds) override
    {
        if (log)
            log->note(QStringLiteral("Clipboard.wait(%1)").arg(milliseconds));
        waits.append(milliseconds);
    }
};

} // namespace testsupport
