/*
 * Checks, row by row, how a QVariant is read as a number: its kind, its value as a finite double,
 * its value as a rounded and saturated qint64, and that whole value held between two bounds. Each
 * _data function builds a table, and QTest runs the matching test function once per row with that
 * row's columns fetched. Answers go through shown() so that a mismatch prints both sides,
 * including an empty one.
 */
#include "variantnumber.h"

#include <QByteArray>
#include <QTest>

#include <limits>

using orvanel::NumberKind;

// QTest columns and QFETCH can only carry types registered with the meta-type system, so the enum
// and both optionals are declared here.
Q_DECLARE_METATYPE(NumberKind)
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// An answer as a variant, empty for none, so that a failed comparison shows both values.
template <typename T>
QVariant shown(const std::optional<T> &answer)
{
    // An empty optional becomes an invalid QVariant, which never compares equal to a variant
    // holding a value, so "no answer" and "answer 0" stay distinct.
    return answer ? QVariant::fromValue(*answer) : QVariant();
}

} // namespace

// The one rule by which settings, the maps cores hand over, the statistics panel's settings and
// the self-test's step results read a variant as a number.
class TestVariantNumber : public QObject
{
    Q_OBJECT

private slots:
    void reads_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<NumberKind>("kind");
        QTest::addColumn<std::optional<double>>("finite");
        QTest::addColumn<std::optional<qint64>>("whole");
        const std::optional<double> noNumber;
        const std::optional<qint64> noWhole;

        QTest::newRow("int") << QVariant(7) << NumberKind::Whole << std::optional(7.0) << std::optional<qint64>(7);
        QTest::newRow("negative short") << QVariant::fromValue(short(-3)) << NumberKind::Whole << std::optional(-3.0)
                                        << std::optional<qint64>(-3);
        // 4000000000 is above the largest 32-bit int but fits in qint64, so the whole reading
        // keeps it exactly.
        QTest::newRow("unsigned long") << QVariant::fromValue(4000000000UL) << NumberKind::Whole
                                       << std::optional(4e9) << std::optional<qint64>(4000000000);
        // A char is a number (a step result may be one); the other readers used to refuse it.
        QTest::newRow("char") << QVariant::fromValue('A') << NumberKind::Whole << std::optional(65.0)
                              << std::optional<qint64>(65);
        // 200 must read as 200, not as the signed byte -56.
        QTest::newRow("unsigned char") << QVariant::fromValue<uchar>(200) << NumberKind::Whole << std::optional(200.0)
                                       << std::optional<qint64>(200);
        // A qint64 past 2^53 keeps every digit as a whole number; as a double it loses the last.
        QTest::newRow("qint64 past 2^53") << QVariant::fromValue(qint64(9007199254740993)) << NumberKind::Whole
                                          << std::optional(9007199254740992.0) << std::optional<qint64>(9007199254740993);
        // kMax - 1 is 9223372036854775806; the nearest double is 2^63, the same double as kMax,
        // while the whole reading keeps the exact value.
        QTest::newRow("qint64 near its end") << QVariant::fromValue(kMax - 1) << NumberKind::Whole
                                             << std::optional(double(kMax)) << std::optional<qint64>(kMax - 1);
        // kMin is -2^63, a power of two, so the double holds it exactly.
        QTest::newRow("qint64 minimum") << QVariant::fromValue(kMin) << NumberKind::Whole << std::optional(double(kMin))
                                        << std::optional<qint64>(kMin);
        // 18446744073709551615 does not fit in qint64, so the whole reading saturates at kMax; the
        // double literal itself rounds to 2^64.
        QTest::newRow("quint64 past qint64") << QVariant::fromValue(std::numeric_limits<quint64>::max())
                                             << NumberKind::Whole << std::optional(18446744073709551615.0)
                                             << std::optional<qint64>(kMax);
        // Halves round away from zero: 2.5 gives 3 here and -2.5 gives -3 in the next row.
        QTest::newRow("double, rounded half away from zero") << QVariant(2.5) << NumberKind::Fractional
                                                             << std::optional(2.5) << std::optional<qint64>(3);
        QTest::newRow("negative double") << QVariant(-2.5) << NumberKind::Fractional << std::optional(-2.5)
                                         << std::optional<qint64>(-3);
        // 1.25 is exact in binary, so widening the float to double loses nothing; rounding gives
        // 1.
        QTest::newRow("float") << QVariant(1.25f) << NumberKind::Fractional << std::optional(1.25)
                               << std::optional<qint64>(1);
        // A double beyond the qint64 range saturates at the nearest end instead of failing: kMax
        // here, kMin in the next row.
        QTest::newRow("double past qint64") << QVariant(1e300) << NumberKind::Fractional << std::optional(1e300)
                                            << std::optional<qint64>(kMax);
        QTest::newRow("double below qint64") << QVariant(-1e300) << NumberKind::Fractional << std::optional(-1e300)
                                             << std::optional<qint64>(kMin);
        // NaN and the infinities are of a number type but no number any range can judge.
        QTest::newRow("NaN") << QVariant(kNaN) << NumberKind::Fractional << noNumber << noWhole;
        QTest::newRow("infinity") << QVariant(kInfinity) << NumberKind::Fractional << noNumber << noWhole;
        QTest::newRow("float infinity") << QVariant(std::numeric_limits<float>::infinity()) << NumberKind::Fractional
                                        << noNumber << noWhole;
        // Readers that take these say so themselves: a step result takes a bool, a setting a text.
        QTest::newRow("true") << QVariant(true) << NumberKind::None << noNumber << noWhole;
        QTest::newRow("false") << QVariant(false) << NumberKind::None << noNumber << noWhole;
        // A text or byte array that holds a number is still no number here, though QVariant itself
        // could convert it.
        QTest::newRow("numeric text") << QVariant(QStringLiteral("5")) << NumberKind::None << noNumber << noWhole;
        QTest::newRow("numeric bytes") << QVariant(QByteArray("5")) << NumberKind::None << noNumber << noWhole;
        QTest::newRow("invalid") << QVariant() << NumberKind::None << noNumber << noWhole;
        // A container is not unwrapped, even when its only element is a number.
        QTest::newRow("list of a number") << QVariant(QVariantList{5}) << NumberKind::None << noNumber << noWhole;
    }

    void reads()
    {
        QFETCH(QVariant, value);
        QFETCH(NumberKind, kind);
        QFETCH(std::optional<double>, finite);
        QFETCH(std::optional<qint64>, whole);

        // All three readers run on every row, so each row pins the kind, the double and the whole
        // answer together.
        QCOMPARE(orvanel::numberKind(value), kind);
        QCOMPARE(shown(orvanel::finiteNumber(value)), shown(finite));
        QCOMPARE(shown(orvanel::wholeNumber(value)), shown(whole));
    }

    void holdsWholeNumbersToBounds_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<qint64>("low");
        QTest::addColumn<qint64>("high");
        QTest::addColumn<std::optional<qint64>>("whole");

        QTest::newRow("inside") << QVariant(15) << qint64(10) << qint64(24) << std::optional<qint64>(15);
        QTest::newRow("above") << QVariant(300) << qint64(0) << qint64(100) << std::optional<qint64>(100);
        QTest::newRow("below") << QVariant(-5) << qint64(0) << qint64(100) << std::optional<qint64>(0);
        // Rounding comes before the bounds: 99.6 rounds to 100, which is exactly the high bound.
        QTest::newRow("rounded up to the bound") << QVariant(99.6) << qint64(0) << qint64(100)
                                                 << std::optional<qint64>(100);
        QTest::newRow("rounded down inside") << QVariant(99.4) << qint64(0) << qint64(100) << std::optional<qint64>(99);
        // -0.6 rounds to -1, which the low bound lifts to 0.
        QTest::newRow("fraction below") << QVariant(-0.6) << qint64(0) << qint64(100) << std::optional<qint64>(0);
        // The unsigned maximum first saturates to kMax, then the high bound brings it to 24.
        QTest::newRow("huge unsigned") << QVariant::fromValue(std::numeric_limits<quint64>::max()) << qint64(10)
                                       << qint64(24) << std::optional<qint64>(24);
        QTest::newRow("large negative qint64") << QVariant::fromValue(qint64(-1000000000000000000)) << qint64(10)
                                               << qint64(24) << std::optional<qint64>(10);
        // A value that has no whole reading gets no answer at all rather than either bound.
        QTest::newRow("NaN keeps no bound") << QVariant(kNaN) << qint64(0) << qint64(100) << std::optional<qint64>();
        QTest::newRow("a text keeps no bound") << QVariant(QStringLiteral("50")) << qint64(0) << qint64(100)
                                               << std::optional<qint64>();
    }

    void holdsWholeNumbersToBounds()
    {
        QFETCH(QVariant, value);
        QFETCH(qint64, low);
        QFETCH(qint64, high);
        QFETCH(std::optional<qint64>, whole);

        QCOMPARE(shown(orvanel::wholeNumber(value, low, high)), shown(whole));
    }
};

// Runs the test with a core application only, as nothing here needs a GUI.
QTEST_GUILESS_MAIN(TestVariantNumber)
#include "tst_variantnumber.moc"
