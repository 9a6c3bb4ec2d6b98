/*
 * Checks the package validators against tables of accepted and rejected input: identifiers,
 * version grammar and precedence, package paths, cancellation, hex strings, exact JSON fields,
 * version maps, JSON integers and case folding. Each `_data` slot fills rows that the Qt test
 * runner feeds one at a time to the slot of the same name. Most slots run the validator inside
 * testkit::failureWithKind and compare the text it returns with the row's expectation. That text
 * is empty when the call completes and otherwise carries a kind prefix such as "Error:" or
 * "invalid_argument:". The json helper turns row text into the QJsonValue that the JSON validators
 * take.
 */
#include "packages/casefold.h"
#include "packages/packageerror.h"
#include "packages/packageversion.h"
#include "packages/validation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include "packagetestkit.h"

#include <QTest>

#include <stdexcept>

using namespace orvanel::packages;

namespace {

QJsonValue json(const char *text)
{
    // Wrapping the text in brackets lets a bare scalar such as 12 or a quoted string parse as an
    // array's first element, so rows can hold any JSON value, not only objects.
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

} // namespace

class tst_Validation : public QObject
{
    Q_OBJECT

private slots:
    void packageIdentifiers_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<bool>("valid");
        QTest::newRow("single letter") << "a" << true;
        QTest::newRow("system") << "igspc" << true;
        QTest::newRow("with hyphen") << "konami-viper" << true;
        QTest::newRow("dotted") << "orvanel.viper" << true;
        // 128 is the longest identifier accepted; the 129-character row marks the limit from
        // above.
        QTest::newRow("128 characters") << QString(128, u'a') << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("leading hyphen") << "-a" << false;
        QTest::newRow("upper case") << "A" << false;
        QTest::newRow("double dot") << "a..b" << false;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("129 characters") << QString(129, u'a') << false;
        QTest::newRow("non-ASCII letter") << QString::fromUtf8("caf\u00e9") << false;
    }

    void packageIdentifiers()
    {
        QFETCH(QString, identifier);
        QFETCH(bool, valid);
        // For a valid row the inner comparison also proves requirePackageId returns the identifier
        // unchanged; for an invalid row the expected message ends with the rejected text.
        QCOMPARE(testkit::failureWithKind([&] { QCOMPARE(requirePackageId(identifier), identifier); }),
                 valid ? QString() : "Error: Invalid package identifier: " + identifier);
    }

    void versionGrammar_data()
    {
        QTest::addColumn<QString>("text");
        // A successful parse is encoded as core parts joined by '|', then ';', then pre-release
        // identifiers joined by '|'; build metadata never appears, so "1.0.0-alpha.1+build.5"
        // gives "1|0|0;alpha|1".
        QTest::addColumn<QString>("result");
        QTest::newRow("release") << "1.2.3" << "1|2|3;";
        QTest::newRow("pre-release and build") << "1.0.0-alpha.1+build.5" << "1|0|0;alpha|1";
        // "0a" is alphanumeric, so its leading zero is allowed, unlike the purely numeric "00" and
        // "01" below, which fail with the separate prerelease message.
        QTest::newRow("pre-release 0a") << "1.0.0-0a" << "1|0|0;0a";
        QTest::newRow("pre-release 0") << "1.0.0-0" << "1|0|0;0";
        // The core parts stay strings, so a 30-digit part that overflows any integer type is kept
        // digit for digit.
        QTest::newRow("huge numbers stay text") << "123456789012345678901234567890.0.1" << "123456789012345678901234567890|0|1;";
        QTest::newRow("two parts") << "1.2" << "Error: Invalid package version: 1.2";
        QTest::newRow("leading zero") << "01.2.3" << "Error: Invalid package version: 01.2.3";
        QTest::newRow("empty pre-release") << "1.2.3-" << "Error: Invalid package version: 1.2.3-";
        QTest::newRow("empty identifier") << "1.0.0-alpha..1" << "Error: Invalid package version: 1.0.0-alpha..1";
        QTest::newRow("numeric pre-release 00") << "1.2.3-00" << "Error: Invalid prerelease version: 1.2.3-00";
        QTest::newRow("numeric pre-release 01") << "1.0.0-01" << "Error: Invalid prerelease version: 1.0.0-01";
        // "1.0.0-" is 6 characters, so 123 letters make 129 and are rejected, while 122 letters
        // make 128 and are accepted.
        const QString long129 = "1.0.0-" + QString(123, u'a');
        QTest::newRow("129 characters") << long129 << "Error: Invalid package version: " + long129;
        const QString long128 = "1.0.0-" + QString(122, u'a');
        QTest::newRow("128 characters") << long128 << "1|0|0;" + QString(122, u'a');
    }

    void versionGrammar()
    {
        QFETCH(QString, text);
        QFETCH(QString, result);
        QString parsed;
        const QString failure = testkit::failureWithKind([&] {
            const Version version = parseVersion(text);
            parsed = version.core.join(u'|') + u';' + version.prerelease.join(u'|');
        });
        // An empty failure means the parse ran and set parsed; otherwise the failure text itself
        // is compared, so one column serves both outcomes.
        QCOMPARE(failure.isEmpty() ? parsed : failure, result);
    }

    void precedence_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        // Rows list a before b with the expected sign of compareVersions(a, b): -1, 0 or 1.
        QTest::newRow("alpha < alpha.1") << "1.0.0-alpha" << "1.0.0-alpha.1" << -1;
        QTest::newRow("alpha.1 < alpha.beta") << "1.0.0-alpha.1" << "1.0.0-alpha.beta" << -1;
        QTest::newRow("alpha.beta < beta") << "1.0.0-alpha.beta" << "1.0.0-beta" << -1;
        QTest::newRow("beta.2 < beta.11") << "1.0.0-beta.2" << "1.0.0-beta.11" << -1;
        QTest::newRow("beta.11 < rc.1") << "1.0.0-beta.11" << "1.0.0-rc.1" << -1;
        QTest::newRow("rc.1 < release") << "1.0.0-rc.1" << "1.0.0" << -1;
        QTest::newRow("numeric below alphanumeric") << "1.0.0-10" << "1.0.0-a" << -1;
        QTest::newRow("2 < 10 numerically") << "1.0.0-2" << "1.0.0-10" << -1;
        // Alphanumeric identifiers compare by character code: '-' (45) sorts before '0' (48), and
        // 'Z' (90) before 'a' (97) on the next row.
        QTest::newRow("hyphen before digits") << "1.0.0--" << "1.0.0-0a" << -1;
        QTest::newRow("upper before lower") << "1.0.0-Z" << "1.0.0-a" << -1;
        QTest::newRow("10.0.0 > 9.99.99") << "10.0.0" << "9.99.99" << 1;
        // These 20-digit parts exceed the 64-bit range, so the core has to be compared as digit
        // strings rather than converted numbers.
        QTest::newRow("huge numbers") << "99999999999999999999.0.0" << "99999999999999999998.9.9" << 1;
        QTest::newRow("build ignored") << "1.0.0+x" << "1.0.0" << 0;
        QTest::newRow("two builds equal") << "1.0.0+a" << "1.0.0+b" << 0;
        QTest::newRow("equal pre-releases") << "2.1.0-rc.1" << "2.1.0-rc.1" << 0;
    }

    void precedence()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        QCOMPARE(compareVersions(a, b), order);
        // Swapping the arguments must negate the result, which checks antisymmetry and that equal
        // rows give 0 both ways.
        QCOMPARE(compareVersions(b, a), -order);
    }

    void comparisonReportsFirstInvalidVersion()
    {
        QCOMPARE(testkit::failureWithKind([] { compareVersions("x", "y"); }), "Error: Invalid package version: x");
        // The first argument is validated first: with two bad versions the error names x, and with
        // a valid first one the second's prerelease error comes through.
        QCOMPARE(testkit::failureWithKind([] { compareVersions("1.0.0", "1.0.0-01"); }), "Error: Invalid prerelease version: 1.0.0-01");
    }

    void packagePaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "data/game.bin" << true;
        QTest::newRow("dots inside") << "a/b.c/d" << true;
        // Reserved device names are rejected only as a whole segment or before a dot; longer names
        // such as CONSOLE, COM10 and nul_ pass.
        QTest::newRow("CONSOLE is no device") << "CONSOLE" << true;
        QTest::newRow("COM10 is no device") << "COM10" << true;
        QTest::newRow("nul_ is no device") << "nul_" << true;
        QTest::newRow("composed accent") << QString::fromUtf8("caf\u00e9.txt") << true;
        const QString segment(255, u'a');
        // Three 255-character segments, one of 254, one of 1, and four slashes add up to exactly
        // 1024 characters, the longest path accepted.
        const QString path1024 = QStringList{segment, segment, segment, QString(254, u'a'), "a"}.join(u'/');
        QTest::newRow("1024 characters") << path1024 << true;
        QTest::newRow("1025 characters") << path1024 + "a" << false;
        QTest::newRow("segment of 256") << QString(256, u'a') << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("absolute") << "/abs" << false;
        QTest::newRow("drive letter") << "C:x" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        QTest::newRow("doubled slash") << "a//b" << false;
        QTest::newRow("trailing slash") << "a/" << false;
        QTest::newRow("dot segment") << "./a" << false;
        QTest::newRow("parent segment") << "a/../b" << false;
        QTest::newRow("ends with dot") << "a./b" << false;
        QTest::newRow("ends with space") << "a /b" << false;
        QTest::newRow("CON") << "CON" << false;
        QTest::newRow("con.txt") << "con.txt" << false;
        // A superscript digit after COM is rejected too, not only ASCII digits.
        QTest::newRow("COM superscript one") << QString::fromUtf8("COM\u00b9") << false;
        QTest::newRow("Lpt9.x below a folder") << "a/Lpt9.x" << false;
        QTest::newRow("aux with dot") << "Aux.tar.gz" << false;
        QTest::newRow("question mark") << "a?b" << false;
        QTest::newRow("control character") << QString("a\tb") << false;
        QTest::newRow("DEL") << QString("a\x7f" "b") << false;
        QTest::newRow("pipe") << "a|b" << false;
        // The composed é passes but e followed by a combining accent fails, so only the composed
        // form is accepted.
        QTest::newRow("decomposed accent") << QString::fromUtf8("cafe\u0301.txt") << false;
    }

    void packagePaths()
    {
        QFETCH(QString, path);
        QFETCH(bool, valid);
        // A valid path must come back from normalizePackagePath unchanged, not merely accepted.
        QCOMPARE(testkit::failureWithKind([&] { QCOMPARE(normalizePackagePath(path), path); }),
                 valid ? QString() : "Error: Invalid package path: " + path);
    }

    void cancellation()
    {
        // A default-constructed std::stop_token has no stop state, so it can never report a stop
        // and must not throw.
        QCOMPARE(testkit::failureWithKind([] { throwIfCancelled(std::stop_token()); }), QString());
        std::stop_source source;
        QCOMPARE(testkit::failureWithKind([&] { throwIfCancelled(source.get_token()); }), QString());
        source.request_stop();
        // The same source's token throws only after request_stop; the earlier call on it passed.
        QCOMPARE(testkit::failureWithKind([&] { throwIfCancelled(source.get_token()); }), "Error: Operation cancelled");
    }

    void hexStrings_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<uint>("length");
        QTest::addColumn<bool>("valid");
        // The value column holds JSON text, so strings are written with their quotes; json()
        // parses them before the check.
        QTest::newRow("sha256") << "\"" + QString(64, u'a') + "\"" << 64u << true;
        QTest::newRow("commit") << "\"" + QString(40, u'0') + "\"" << 40u << true;
        QTest::newRow("too short") << "\"" + QString(63, u'a') + "\"" << 64u << false;
        QTest::newRow("upper case") << "\"" + QString(64, u'A') + "\"" << 64u << false;
        // 12 is a JSON number, not a string, so it fails even though its two digits match the
        // length.
        QTest::newRow("not a string") << "12" << 2u << false;
    }

    void hexStrings()
    {
        QFETCH(QString, value);
        QFETCH(uint, length);
        QFETCH(bool, valid);
        // The label passed last forms the error text "Invalid AOT thing".
        QCOMPARE(testkit::failureWithKind([&] { requireHexString(json(value.toUtf8()), length, "AOT thing"); }),
                 valid ? QString() : "invalid_argument: Invalid AOT thing");
    }

    void exactFields_data()
    {
        QTest::addColumn<QByteArray>("object");
        QTest::addColumn<bool>("valid");
        QTest::newRow("exact, any order") << QByteArray(R"({"b":1,"a":2})") << true;
        QTest::newRow("one missing") << QByteArray(R"({"a":2})") << false;
        QTest::newRow("one extra") << QByteArray(R"({"a":1,"b":2,"c":3})") << false;
        QTest::newRow("other key") << QByteArray(R"({"a":1,"x":2})") << false;
    }

    void exactFields()
    {
        QFETCH(QByteArray, object);
        QFETCH(bool, valid);
        // The required list names "a" twice, yet an object with just a and b passes, so a repeated
        // name counts once; any missing, extra or different key fails.
        QCOMPARE(testkit::failureWithKind([&] { requireExactFields(json(object).toObject(), {"a", "b", "a"}, "AOT media"); }),
                 valid ? QString() : "invalid_argument: Invalid AOT media fields");
    }

    void versionMaps_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("message");
        QString many = "{";
        // Each member is followed by a comma; chopped(1) removes the last one to close the
        // 64-member object, while the 65-member one appends "z" after it.
        for (int i = 0; i < 64; ++i)
            many += QString("\"c%1\":1,").arg(i);
        const QByteArray sixtyFour = (many.chopped(1) + "}").toUtf8();
        const QByteArray sixtyFive = (many + "\"z\":1}").toUtf8();
        QTest::newRow("64 members") << sixtyFour << "";
        QTest::newRow("65 members") << sixtyFive << "Error: Too many capabilities";
        QTest::newRow("not an object") << QByteArray("[]") << "Error: Invalid capabilities";
        // Version values must be whole numbers from 1 to 65535; zero, 65536, fractions, strings
        // and booleans all fail.
        QTest::newRow("65535") << QByteArray(R"({"a":65535})") << "";
        QTest::newRow("zero") << QByteArray(R"({"a":0})") << "Error: Invalid version in capabilities";
        QTest::newRow("65536") << QByteArray(R"({"a":65536})") << "Error: Invalid version in capabilities";
        QTest::newRow("fraction") << QByteArray(R"({"a":1.5})") << "Error: Invalid version in capabilities";
        QTest::newRow("string") << QByteArray(R"({"a":"1"})") << "Error: Invalid version in capabilities";
        QTest::newRow("boolean") << QByteArray(R"({"a":true})") << "Error: Invalid version in capabilities";
        // Map keys are checked as package identifiers, so the identifier error surfaces here.
        QTest::newRow("upper-case key") << QByteArray(R"({"Game":1})") << "Error: Invalid package identifier: Game";
    }

    void versionMaps()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, message);
        QCOMPARE(testkit::failureWithKind([&] { requireVersionMap(json(value), "capabilities"); }), message);
    }

    void jsonIntegers_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qint64>("integer");
        QTest::newRow("integer") << QByteArray("3") << qint64(3);
        QTest::newRow("integral double") << QByteArray("1.0") << qint64(1);
        // -7 is the fallback that jsonInteger returns when the value is not a whole number, as for
        // 1.5 and the string "1".
        QTest::newRow("fraction") << QByteArray("1.5") << qint64(-7);
        QTest::newRow("string") << QByteArray("\"1\"") << qint64(-7);
        // 9007199254740990 lies below 2^53, where a double still holds every integer exactly, so
        // it must come back unchanged.
        QTest::newRow("2^53 - 2 stays exact") << QByteArray("9007199254740990") << qint64(9007199254740990);
    }

    void jsonIntegers()
    {
        QFETCH(QByteArray, value);
        QFETCH(qint64, integer);
        QCOMPARE(jsonInteger(json(value), -7), integer);
    }

    void fullCaseFolding_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::newRow("ASCII") << "Data/Intro.BIN" << "data/intro.bin";
        // Full folding maps ß to "ss", so the two spellings fold alike, which simple one-to-one
        // case mapping would not do.
        QTest::newRow("sharp s folds to ss") << QString::fromUtf8("STRASSE") << QString::fromUtf8("stra\u00dfe");
        // Capital sigma and final sigma must fold to the same text.
        QTest::newRow("Greek final sigma") << QString::fromUtf8("\u03a3") << QString::fromUtf8("\u03c2");
    }

    void fullCaseFolding()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QCOMPARE(foldCase(a), foldCase(b));
    }
};

// QTEST_GUILESS_MAIN builds a main that runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(tst_Validation)
#include "tst_validation.moc"
