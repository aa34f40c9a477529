#pragma once

// Test doubles of the clock and the random generator.

#include <platform/clock.h>

#include <QList>

namespace testsupport
{

class FixedClock : public platform::Clock
{
public:
    QDateTime time = QDateTime(QDate(2026, 2, 5), QTime(9, 30));
    QDateTime now() override { return time; }
};

// Hands out the scripted draws in turn (0 once they run out) and records
// the range of every draw.
class ScriptedRandom : public platform::RandomGenerator
{
public:
    QList<int> draws;
    QList<int> ranges;

    int draw(int range) override
    {
        ranges.append(range);
        return draws.isEmpty() ? 0 : draws.takeFirst();
    }
};

} // namespace testsupport
