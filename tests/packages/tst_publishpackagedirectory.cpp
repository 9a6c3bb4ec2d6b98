/*
 * Tests publishPackageDirectory, which moves a staging folder to its place in the library. The
 * tests use real temporary folders and an injected rename callable that returns std::error_code.
 * The two trailing durations are the retry window and the pause between attempts: busy and
 * access-denied results are retried within that window. Other errors and a stop request end the
 * call at once. Each failure message carries the error number and text, then "From:" and "To:"
 * lines with both paths, and testkit::failureOf returns that text so the tests can compare it.
 */
#include "packages/publishpackagedirectory.h"

#include "packagetestkit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel::packages;
using namespace std::chrono_literals;

class tst_PublishPackageDirectory : public QObject
{
    Q_OBJECT

private slots:
    // Only the parent "objects/id" exists, so the call creates "v1" from the staging folder; the
    // staging path is gone afterwards, which shows a move and not a copy.
    void movesTheFolder()
    {
        QTemporaryDir work;
        QVERIFY(testkit::writeFile(work.filePath("staging/file"), "x"));
        QVERIFY(QDir().mkpath(work.filePath("objects/id")));
        publishPackageDirectory(work.filePath("staging"), work.filePath("objects/id/v1"), {});
        QCOMPARE(testkit::readFile(work.filePath("objects/id/v1/file")), QByteArray("x"));
        QVERIFY(!QFileInfo::exists(work.filePath("staging")));
    }

    // A target that already exists is refused even when it is empty: the message embeds the OS
    // error and both paths, and neither folder is changed.
    void neverReplacesAnEmptyFolder()
    {
        QTemporaryDir work;
        QVERIFY(testkit::writeFile(work.filePath("staging/file"), "x"));
        QVERIFY(QDir().mkpath(work.filePath("target")));
        QCOMPARE(testkit::failureOf([&] { publishPackageDirectory(work.filePath("staging"), work.filePath("target"), {}); }),
                 QString("Cannot publish package directory (error 17: File exists).\nFrom: %1\nTo: %2")
                     .arg(work.filePath("staging"), work.filePath("target")));
        QVERIFY(QFile::exists(work.filePath("staging/file")));
        QVERIFY(QDir(work.filePath("target")).isEmpty());
    }

    // The rename reports busy on attempts 1 to 3 and succeeds on attempt 4, so the call returns
    // normally after exactly four attempts, well inside the 1000 ms window.
    void retriesBusyFolders()
    {
        int attempts = 0;
        publishPackageDirectory("/from", "/to", {}, [&](const QString &, const QString &) {
            return ++attempts < 4 ? std::make_error_code(std::errc::device_or_resource_busy) : std::error_code();
        }, 1000ms, 1ms);
        QCOMPARE(attempts, 4);
    }

    // Both errors are retried until the window runs out, so each row must end with the same kind
    // of failure.
    void givesUpAfterTheRetryWindow_data()
    {
        QTest::addColumn<int>("error");
        QTest::newRow("busy") << int(EBUSY);
        QTest::newRow("access denied") << int(EACCES);
    }

    // The rename fails every time, so the call keeps trying for at least the 100 ms window; with a
    // 5 ms pause the exact count depends on timing, so only a lower bound on attempts is checked.
    void givesUpAfterTheRetryWindow()
    {
        QFETCH(int, error);
        int attempts = 0;
        QElapsedTimer elapsed;
        elapsed.start();
        const QString message = testkit::failureOf([&] {
            publishPackageDirectory("/from", "/to", {}, [&](const QString &, const QString &) {
                ++attempts;
                return std::error_code(error, std::generic_category());
            }, 100ms, 5ms);
        });
        QVERIFY(elapsed.elapsed() >= 100);
        QVERIFY(attempts > 2);
        QVERIFY2(message.startsWith(QString("Cannot publish package directory (error %1: ").arg(error)), qPrintable(message));
        QVERIFY(message.endsWith("\nFrom: /from\nTo: /to"));
    }

    // A full device is not retried: one attempt, and the default window and pause never come into
    // play.
    void otherErrorsFailAtOnce()
    {
        int attempts = 0;
        const QString message = testkit::failureOf([&] {
            publishPackageDirectory("/from", "/to", {}, [&](const QString &, const QString &) {
                ++attempts;
                return std::make_error_code(std::errc::no_space_on_device);
            });
        });
        QCOMPARE(attempts, 1);
        QVERIFY(message.startsWith(QString("Cannot publish package directory (error %1: ").arg(ENOSPC)));
    }

    // The rename requests a stop during the first attempt, so the retry sees the token and fails
    // with "Operation cancelled" instead of the busy error, long before the 5000 ms window.
    void stopEndsTheAttempts()
    {
        std::stop_source stop;
        int attempts = 0;
        QCOMPARE(testkit::failureOf([&] {
                     publishPackageDirectory("/from", "/to", stop.get_token(), [&](const QString &, const QString &) {
                         ++attempts;
                         stop.request_stop();
                         return std::make_error_code(std::errc::device_or_resource_busy);
                     }, 5000ms, 1ms);
                 }),
                 "Operation cancelled");
        QCOMPARE(attempts, 1);
    }
};

// Runs with a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(tst_PublishPackageDirectory)
#include "tst_publishpackagedirectory.moc"
