// Results of service requests and the paths a service accepts.

#include "serviceresult.h"

#include <QtTest>

using namespace orvanel;
using protocol::ServiceResult;

// Registers ServiceResult with the meta-type system so it can sit in a QTest data column through
// QVariant; addColumn<ServiceResult> in check_data relies on it.
Q_DECLARE_METATYPE(protocol::ServiceResult)

namespace {

// Builds a result whose code is cast straight from an int, so undeclared values such as 9 and -1
// can be set. The message is messageBytes copies of 'm' and the metadata JSON is metadataBytes
// spaces, so rows can land exactly on or one past a size limit.
ServiceResult result(int code, qsizetype messageBytes = 0, qsizetype metadataBytes = 0)
{
    ServiceResult value;
    value.set_code(static_cast<protocol::ServiceResult_Code>(code));
    value.set_message(std::string(size_t(messageBytes), 'm'));
    value.set_metadata_json(std::string(size_t(metadataBytes), ' '));
    return value;
}

// Returns an empty string when checkServiceResult accepts the value, otherwise the
// std::runtime_error text decoded as UTF-8. Any other exception type is not caught here and fails
// the test.
QString checkError(const ServiceResult &value)
{
    try {
        ipc::checkServiceResult(value);
        return {};
    } catch (const std::runtime_error &error) {
        return QString::fromUtf8(error.what());
    }
}

} // namespace

class tst_ServiceResult : public QObject
{
    Q_OBJECT

private slots:
    void check_data();
    void check();
    void makeMarksRetryable_data();
    void makeMarksRetryable();
    void makeCutsLongMessages();
    void resourcePath_data();
    void resourcePath();
};

// Limits under test: metadata up to 0x40000 (262144) bytes and a message up to 0x4000 (16384)
// bytes. One byte more, or a code outside the enum, gives the fixed text "Invalid service result".
void tst_ServiceResult::check_data()
{
    QTest::addColumn<ServiceResult>("value");
    QTest::addColumn<QString>("error");

    QTest::newRow("OK") << result(ServiceResult::OK) << QString();
    QTest::newRow("OK with 256 KiB metadata") << result(ServiceResult::OK, 0, 0x40000) << QString();
    QTest::newRow("OK with 256 KiB + 1 metadata") << result(ServiceResult::OK, 0, 0x40001)
                                                   << QStringLiteral("Invalid service result");
    // A failing code with a valid message is expected to throw that message itself, so the
    // expected text is the 16384 'm' characters.
    QTest::newRow("16 KiB message") << result(ServiceResult::BUSY, 0x4000) << QString(0x4000, QLatin1Char('m'));
    QTest::newRow("16 KiB + 1 message") << result(ServiceResult::BUSY, 0x4001) << QStringLiteral("Invalid service result");
    QTest::newRow("undeclared code 9") << result(9) << QStringLiteral("Invalid service result");
    QTest::newRow("negative code") << result(-1) << QStringLiteral("Invalid service result");
    ServiceResult busy = result(ServiceResult::BUSY);
    busy.set_message("Service job is still active");
    QTest::newRow("failure carries its message") << busy << QStringLiteral("Service job is still active");
    // CONFLICT with an empty message yields an empty error text, the same as OK, so the text alone
    // cannot tell it apart from a pass.
    QTest::newRow("failure with an empty message") << result(ServiceResult::CONFLICT) << QString();
}

void tst_ServiceResult::check()
{
    QFETCH(ServiceResult, value);
    QFETCH(QString, error);
    // Only OK with no expected text counts as a pass. Every other row, including the empty-message
    // failure, must also throw; checkError's empty string cannot show that.
    const bool passes = value.code() == ServiceResult::OK && error.isEmpty();
    QCOMPARE(checkError(value), error);
    if (!passes) // a failure with an empty message still throws
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, ipc::checkServiceResult(value));
}

void tst_ServiceResult::makeMarksRetryable_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("retryable");
    // Walks every code from 0 up to VALIDATION_FAILED, so the codes are taken to be contiguous
    // from 0. Each row is named by the protocol's generated code name, and only BUSY and
    // IO_FAILURE are expected to come out retryable.
    for (int code = 0; code <= ServiceResult::VALIDATION_FAILED; ++code) {
        const bool retry = code == ServiceResult::BUSY || code == ServiceResult::IO_FAILURE;
        QTest::addRow("%s", protocol::ServiceResult_Code_Name(static_cast<protocol::ServiceResult_Code>(code)).c_str())
            << code << retry;
    }
}

void tst_ServiceResult::makeMarksRetryable()
{
    QFETCH(int, code);
    QFETCH(bool, retryable);
    // The arguments are code, message, stage; both strings are expected back unchanged in the made
    // result.
    const ServiceResult made = ipc::makeServiceResult(static_cast<protocol::ServiceResult_Code>(code), "why", "service");
    QCOMPARE(made.retryable(), retryable);
    QCOMPARE(made.stage(), std::string("service"));
    QCOMPARE(made.message(), std::string("why"));
}

void tst_ServiceResult::makeCutsLongMessages()
{
    // 4096 UTF-16 code units, not bytes: "é" is one unit and two bytes.
    const ServiceResult made = ipc::makeServiceResult(ServiceResult::IO_FAILURE, QString(5000, QChar(0xE9)), "service");
    // The message is decoded from UTF-8 before comparing. 4096 "é" are 8192 bytes, and a cut
    // inside a two-byte sequence would not decode to the expected text.
    QCOMPARE(QString::fromStdString(made.message()), QString(4096, QChar(0xE9)));
}

// A null expected string means the path must be refused. A non-null one, even empty, is the exact
// accepted result.
void tst_ServiceResult::resourcePath_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("required");
    QTest::addColumn<QString>("result"); // a null string: refused

    // QStringLiteral("") is empty but not null, so an empty optional path is accepted as "", while
    // the same empty path marked required is refused.
    QTest::newRow("empty, optional") << QByteArray() << false << QStringLiteral("");
    QTest::newRow("empty, required") << QByteArray() << true << QString();
    QTest::newRow("relative") << QByteArray("games/x") << false << QString();
    // Cleaning collapses "//", drops ".", resolves "a/.." and removes the trailing slash:
    // "/srv//games/./a/../x/" becomes "/srv/games/x".
    QTest::newRow("cleaned") << QByteArray("/srv//games/./a/../x/") << true << QStringLiteral("/srv/games/x");
    // The explicit length 7 keeps the embedded NUL and the "x" after it; without it the array
    // would stop at "/srv/".
    QTest::newRow("NUL byte") << QByteArray("/srv/\0x", 7) << true << QString();
    QTest::newRow("invalid UTF-8") << QByteArray("/srv/\xff") << true << QString();
    // "/" plus 0x7FFF letters is exactly 32768 bytes and is still accepted; the next row adds one
    // byte and is refused.
    QTest::newRow("32768 bytes") << QByteArray("/") + QByteArray(0x8000 - 1, 'a') << true
                                 << QStringLiteral("/") + QString(0x8000 - 1, QLatin1Char('a'));
    QTest::newRow("32769 bytes") << QByteArray("/") + QByteArray(0x8000, 'a') << true << QString();
}

void tst_ServiceResult::resourcePath()
{
    QFETCH(QByteArray, path);
    QFETCH(bool, required);
    QFETCH(QString, result);
    // QByteArray::toStdString copies by size, so the embedded NUL and the 0xff byte reach the
    // function intact.
    const std::string text = path.toStdString();
    // A refusal must be a std::invalid_argument with this exact text. If no exception is thrown,
    // QFAIL marks the row failed.
    if (result.isNull()) {
        try {
            ipc::serviceResourcePath(text, required);
            QFAIL("accepted");
        } catch (const std::invalid_argument &error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Invalid absolute service resource path"));
        }
    } else {
        QCOMPARE(ipc::serviceResourcePath(text, required), result);
    }
}

QTEST_GUILESS_MAIN(tst_ServiceResult)
#include "tst_serviceresult.moc"
