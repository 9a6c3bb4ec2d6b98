/*
 * Tests the conversion of counter ticks to nanoseconds, the resolution derived from a counter
 * frequency, and MonotonicClock's choice between a counter source and a millisecond-tick fallback.
 * FakeCounter supplies the clock's three callbacks with answers the test can change between calls,
 * and counts frequency queries and counter reads. The frequency is queried only once, and the
 * source chosen then stays even if later answers differ. Overflowing results saturate at the
 * largest uint64_t value.
 */
#include "monotonic_clock.h"

#include <QTest>

#include <limits>

using namespace harlix;

namespace {

// Largest uint64_t, the value that conversions saturate to.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
// Largest count a signed 64-bit counter can report.
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

// A counter whose answers the test sets, counting how often each part is asked.
struct FakeCounter {
    bool frequencyWorks = true;
    std::int64_t frequency = 10'000'000;
    std::int64_t count = 0;
    std::uint64_t milliseconds = 0;
    int frequencyQueries = 0;
    int reads = 0;

    // Each callback captures this, so the fake must outlive any clock built from the result, and
    // field changes made after construction reach the clock's next calls.
    MonotonicClock::Counter counter()
    {
        MonotonicClock::Counter c;
        c.queryFrequency = [this](std::int64_t &f) {
            ++frequencyQueries;
            f = frequency;
            return frequencyWorks;
        };
        c.read = [this](std::int64_t &value) {
            ++reads;
            value = count;
            // The counter read itself always succeeds; only the frequency query can be made to
            // fail.
            return true;
        };
        c.millisecondTicks = [this] { return milliseconds; };
        return c;
    }
};

} // namespace

class tst_monotonic_clock : public QObject {
    Q_OBJECT

private slots:
    void conversion_data();
    void conversion();
    void resolution_data();
    void resolution();
    void counterSource();
    void failedFrequencyQuerySelectsFallback_data();
    void failedFrequencyQuerySelectsFallback();
    void processClock();
};

// Worked cases: 25,000,001 ticks at 10,000,000 per second are 2 s plus 5,000,001 ticks of 100 ns,
// which is 2,500,000,100 ns. 4 ticks at 3 Hz are 1.333… s, truncated to 1,333,333,333 ns. At 1 Hz,
// 18,446,744,073 s is the last whole second under 18,446,744,073,709,551,615 ns, and one more
// saturates.
void tst_monotonic_clock::conversion_data()
{
    QTest::addColumn<qint64>("frequency");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<quint64>("expected");

    QTest::newRow("100 ns ticks") << qint64(10'000'000) << qint64(25'000'001) << quint64(2'500'000'100);
    QTest::newRow("zero") << qint64(10'000'000) << qint64(0) << quint64(0);
    QTest::newRow("thirds truncate") << qint64(3) << qint64(4) << quint64(1'333'333'333);
    QTest::newRow("nanosecond counter") << qint64(1'000'000'000) << qint64(123'456'789'012) << quint64(123'456'789'012);
    QTest::newRow("last whole second that fits") << qint64(1) << qint64(18'446'744'073) << quint64(18'446'744'073'000'000'000ULL);
    QTest::newRow("first whole second past the range saturates") << qint64(1) << qint64(18'446'744'074) << quint64(kMax);
    QTest::newRow("largest count at 1 Hz saturates") << qint64(1) << qint64(kInt64Max) << quint64(kMax);
    // 18,446,744,073 s and 354,775,807 half-nanosecond ticks: 2 ns short of the largest value.
    QTest::newRow("just below saturation") << qint64(500'000'000) << qint64(kInt64Max) << quint64(18'446'744'073'709'551'614ULL);
    // Remainders of 18,446,744,074 and more take the extended-precision path.
    QTest::newRow("wide remainder") << qint64(4'000'000'000'000'000'000) << qint64(3'000'000'000'000'000'000)
                                    << quint64(750'000'000);
    // 3,999,999,999,999,999,999 / 4e18 s is 0.99999999999999999975 s, which truncates to
    // 999,999,999 ns instead of rounding up to a second.
    QTest::newRow("wide remainder just short of a second")
        << qint64(4'000'000'000'000'000'000) << qint64(3'999'999'999'999'999'999) << quint64(999'999'999);
}

void tst_monotonic_clock::conversion()
{
    QFETCH(qint64, frequency);
    QFETCH(qint64, count);
    QFETCH(quint64, expected);
    QCOMPARE(counter_nanoseconds(frequency, count), expected);

    // The same row read through a clock over the fake counter must match the free function.
    FakeCounter fake;
    fake.frequency = frequency;
    fake.count = count;
    const MonotonicClock clock(fake.counter());
    QCOMPARE(clock.nanoseconds(), expected);
}

// Resolution is 1e9 / frequency rounded up, and never below 1 ns: 3 Hz gives 333,333,333.3,
// rounded to 333,333,334. Frequency 0 gives the 1,000,000 ns of the millisecond fallback.
void tst_monotonic_clock::resolution_data()
{
    QTest::addColumn<qint64>("frequency");
    QTest::addColumn<quint64>("expected");
    QTest::newRow("3 Hz rounds up") << qint64(3) << quint64(333'333'334);
    QTest::newRow("10 MHz") << qint64(10'000'000) << quint64(100);
    QTest::newRow("1 GHz") << qint64(1'000'000'000) << quint64(1);
    QTest::newRow("faster than a nanosecond") << qint64(3'000'000'000) << quint64(1);
    QTest::newRow("fallback") << qint64(0) << quint64(1'000'000);
}

void tst_monotonic_clock::resolution()
{
    QFETCH(qint64, frequency);
    QFETCH(quint64, expected);
    QCOMPARE(counter_resolution(frequency), expected);
}

// With the fake's default 10 MHz, the clock uses the counter source at 100 ns resolution, and a
// new count reaches the next reading without another frequency query.
void tst_monotonic_clock::counterSource()
{
    FakeCounter fake;
    fake.count = 25'000'001;
    const MonotonicClock clock(fake.counter());
    QCOMPARE(clock.sourceName(), "windows-qpc");
    QCOMPARE(clock.resolution(), quint64(100));
    QCOMPARE(clock.nanoseconds(), quint64(2'500'000'100));
    fake.count = 25'000'002;
    QCOMPARE(clock.nanoseconds(), quint64(2'500'000'200));
    QCOMPARE(fake.frequencyQueries, 1);
}

void tst_monotonic_clock::failedFrequencyQuerySelectsFallback_data()
{
    QTest::addColumn<bool>("works");
    QTest::addColumn<qint64>("frequency");
    QTest::newRow("query fails") << false << qint64(10'000'000);
    QTest::newRow("frequency 0") << true << qint64(0);
    QTest::newRow("negative frequency") << true << qint64(-5);
}

// A failed query, a zero frequency or a negative frequency each selects the millisecond fallback:
// 1234 ms reads as 1,234,000,000 ns, and the counter is never read.
void tst_monotonic_clock::failedFrequencyQuerySelectsFallback()
{
    QFETCH(bool, works);
    QFETCH(qint64, frequency);
    FakeCounter fake;
    fake.frequencyWorks = works;
    fake.frequency = frequency;
    fake.milliseconds = 1234;
    const MonotonicClock clock(fake.counter());
    QCOMPARE(clock.sourceName(), "windows-tick64-fallback");
    QCOMPARE(clock.resolution(), quint64(1'000'000));
    QCOMPARE(clock.nanoseconds(), quint64(1'234'000'000));

    // Once chosen the fallback stays, even if the counter would answer now.
    fake.frequencyWorks = true;
    fake.frequency = 10'000'000;
    fake.milliseconds = 1235;
    QCOMPARE(clock.nanoseconds(), quint64(1'235'000'000));
    QCOMPARE(clock.sourceName(), "windows-tick64-fallback");
    QCOMPARE(fake.frequencyQueries, 1);
    QCOMPARE(fake.reads, 0);

    // One millisecond past kMax / 1,000,000 would overflow when multiplied by 1,000,000, so the
    // reading saturates at kMax.
    fake.milliseconds = kMax / 1'000'000 + 1;
    QCOMPARE(clock.nanoseconds(), quint64(kMax));
}

// Uses the process-wide clock functions on the running machine; 1000 back-to-back readings must
// never go backwards.
void tst_monotonic_clock::processClock()
{
    QCOMPARE(clock_source_name(), "windows-qpc");
    QCOMPARE(clock_resolution(), quint64(1));
    std::uint64_t last = monotonic_nanoseconds();
    for (int i = 0; i < 1000; ++i) {
        const std::uint64_t now = monotonic_nanoseconds();
        QVERIFY(now >= last);
        last = now;
    }
}

QTEST_APPLESS_MAIN(tst_monotonic_clock)
#include "tst_monotonic_clock.moc"
