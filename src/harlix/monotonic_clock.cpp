#include "monotonic_clock.h"

#include <chrono>
#include <cstdlib>
#include <limits>
#include <utility>

namespace harlix {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kNanosPerSecond = 1'000'000'000;
constexpr std::uint64_t kNanosPerMillisecond = 1'000'000;
// The largest whole-second count whose nanoseconds still fit in 64 bits.
constexpr std::uint64_t kMaxWholeSeconds = kMax / kNanosPerSecond; // 18,446,744,073
// Remainders below this bound times 1e9 cannot overflow 64 bits.
constexpr std::uint64_t kMaxExactRemainder = kMax / kNanosPerSecond + 1; // 18,446,744,074

const MonotonicClock &processClock()
{
    static const MonotonicClock clock(MonotonicClock::systemCounter());
    return clock;
}

} // namespace

std::uint64_t counter_nanoseconds(std::int64_t frequency, std::int64_t count) noexcept
{
    const auto f = static_cast<std::uint64_t>(frequency);
    const auto c = static_cast<std::uint64_t>(count);
    // Split first, so a counter running at a high frequency for years converts without overflow.
    const std::uint64_t q = c / f;
    const std::uint64_t r = c % f;
    if (q > kMaxWholeSeconds)
        return kMax;
    std::uint64_t fraction = 0;
    if (r < kMaxExactRemainder) {
        fraction = r * kNanosPerSecond / f;
    } else {
        fraction = static_cast<std::uint64_t>(static_cast<long double>(r) * 1e9L / static_cast<long double>(f));
        // r < f keeps the exact fraction below one second; rounding must not carry it over.
        if (fraction >= kNanosPerSecond)
            fraction = kNanosPerSecond - 1;
    }
    const std::uint64_t seconds = q * kNanosPerSecond;
    if (fraction > kMax - seconds)
        return kMax;
    return seconds + fraction;
}

std::uint64_t counter_resolution(std::int64_t frequency) noexcept
{
    if (frequency < 1)
        return kNanosPerMillisecond;
    const auto f = static_cast<std::uint64_t>(frequency);
    return (kNanosPerSecond + f - 1) / f;
}

MonotonicClock::MonotonicClock(Counter counter)
    : m_counter(std::move(counter))
{
    std::int64_t frequency = 0;
    if (m_counter.queryFrequency && m_counter.queryFrequency(frequency) && frequency >= 1)
        m_frequency = frequency;
}

std::uint64_t MonotonicClock::nanoseconds() const
{
    if (m_frequency == 0) {
        const std::uint64_t ticks = m_counter.millisecondTicks();
        return ticks > kMax / kNanosPerMillisecond ? kMax : ticks * kNanosPerMillisecond;
    }
    std::int64_t count = 0;
    // A counter that worked when its frequency was asked does not fail later; if it does, no
    // time this clock could give would be monotonic any more.
    if (!m_counter.read(count) || count < 0)
        std::abort();
    return counter_nanoseconds(m_frequency, count);
}

const char *MonotonicClock::sourceName() const noexcept
{
    return m_frequency == 0 ? "windows-tick64-fallback" : "windows-qpc";
}

std::uint64_t MonotonicClock::resolution() const noexcept
{
    return counter_resolution(m_frequency);
}

MonotonicClock::Counter MonotonicClock::systemCounter()
{
    using clock = std::chrono::steady_clock;
    Counter counter;
    counter.queryFrequency = [](std::int64_t &frequency) {
        using period = clock::period;
        // Ticks per second is den / num; a period that is not a whole fraction of a second has
        // no integer frequency.
        if (period::num < 1 || period::den % period::num != 0)
            return false;
        frequency = static_cast<std::int64_t>(period::den / period::num);
        return true;
    };
    counter.read = [](std::int64_t &count) {
        count = static_cast<std::int64_t>(clock::now().time_since_epoch().count());
        return true;
    };
    counter.millisecondTicks = [] {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock::now().time_since_epoch());
        return static_cast<std::uint64_t>(ms.count() < 0 ? 0 : ms.count());
    };
    return counter;
}

std::uint64_t monotonic_nanoseconds()
{
    return processClock().nanoseconds();
}

const char *clock_source_name()
{
    return processClock().sourceName();
}

std::uint64_t clock_resolution()
{
    return processClock().resolution();
}

} // namespace harlix
