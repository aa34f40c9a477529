/*
 * Seeds a Mersenne Twister once from the high-resolution clock's tick count, then draws uniform
 * integers from it.
 */
#include "clock.h"

#include <chrono>

namespace platform
{

SeededRandom::SeededRandom()
    : m_engine(std::mt19937::result_type(
          std::chrono::high_resolution_clock::now().time_since_epoch().count()))
{
}

int SeededRandom::draw(int range)
{
    return std::uniform_int_distribution<int>(0, range - 1)(m_engine);
}

} // namespace platform
