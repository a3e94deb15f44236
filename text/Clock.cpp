#include "text/Clock.h"

#include <atomic>
#include <limits>

namespace {

// Milliseconds since the epoch of the fixed time, or kSystemClock. One
// atomic value: a worker thread reads it while a test sets it.
constexpr qint64 kSystemClock = std::numeric_limits<qint64>::min();
std::atomic<qint64> g_fixedMsecs{kSystemClock};

} // namespace

QDateTime Clock::Now()
{
    const qint64 fixed = g_fixedMsecs.load(std::memory_order_relaxed);
    return fixed == kSystemClock ? QDateTime::currentDateTime() : QDateTime::fromMSecsSinceEpoch(fixed);
}

Clock::Fixed::Fixed(const QDateTime& now) : m_previous(g_fixedMsecs.exchange(now.toMSecsSinceEpoch())) {}

Clock::Fixed::~Fixed()
{
    g_fixedMsecs.store(m_previous);
}
