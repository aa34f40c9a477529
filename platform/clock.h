#pragma once

// The time of day and the pseudo-random numbers the tool draws, handed in so
// that tests can fix them.

#include <QDateTime>

#include <random>

namespace platform
{

class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() = 0;
};

class SystemClock : public Clock
{
public:
    QDateTime now() override { return QDateTime::currentDateTime(); }
};

class RandomGenerator
{
public:
    virtual ~RandomGenerator() = default;
    // A uniform draw from 0 to range - 1.
    virtual int draw(int range) = 0;
};

// Seeded once, when it is made, from the high-resolution clock.
class SeededRandom : public RandomGenerator
{
public:
    SeededRandom();
    int draw(int range) override;

private:
    std::mt19937 m_engine;
};

} // namespace platform
