#pragma once

#include <cstdint>
#include <functional>

// One process-wide monotonic time scale in nanoseconds for input event times, learning deadlines
// and the live input runtime's clock. The counter is read at its own frequency and converted with
// integer arithmetic, so times never wrap: they saturate at the largest 64-bit value.
namespace harlix {

// The current time in nanoseconds.
std::uint64_t monotonic_nanoseconds();

// "windows-qpc" while the high-resolution counter is in use, "windows-tick64-fallback" when its
// frequency could not be had at start and the millisecond tick count stands in for it. The names
// stay the same on every platform, so logs and reports read alike everywhere.
const char *clock_source_name();

// The length of one counter tick in nanoseconds, rounded up; 1,000,000 on the fallback.
std::uint64_t clock_resolution();

// A counter reading of `count` ticks at `frequency` ticks per second (frequency at least 1, count
// not negative) in nanoseconds, saturated.
std::uint64_t counter_nanoseconds(std::int64_t frequency, std::int64_t count) noexcept;

// 1e9 / frequency rounded up; a frequency below 1 selects the millisecond fallback.
std::uint64_t counter_resolution(std::int64_t frequency) noexcept;

// The clock behind the three functions above, over a counter that tests can replace. The frequency
// is asked once, at construction: a failed query (or one below 1) selects the millisecond tick
// count for the clock's whole life.
class MonotonicClock {
public:
    struct Counter {
        std::function<bool(std::int64_t &frequency)> queryFrequency;
        // False, or a negative count, is a broken counter: the process is aborted.
        std::function<bool(std::int64_t &count)> read;
        std::function<std::uint64_t()> millisecondTicks;
    };

    explicit MonotonicClock(Counter counter);

    std::uint64_t nanoseconds() const;
    const char *sourceName() const noexcept;
    std::uint64_t resolution() const noexcept;
    // 0 on the fallback.
    std::int64_t frequency() const noexcept { return m_frequency; }

    // The steady clock read at its period's frequency, with the same clock in whole
    // milliseconds as the fallback.
    static Counter systemCounter();

private:
    Counter m_counter;
    std::int64_t m_frequency = 0;
};

} // namespace harlix
