/*
 * Tests Transport::artifact, feed::artifactTotalTimeoutMs and feed::verifyArtifactFile against a
 * loopback HTTP server and against local file URLs. init gives every test a fresh server and
 * temporary cache. Many tests place an old target first, so they can show that a refused, failed
 * or cancelled download leaves it byte for byte and that the downloads folder holds nothing else.
 * A path is routed to one response, or to a list served to successive requests. The server's
 * request log counts attempts and shows request headers. feedtest::failureOf captures message,
 * kind and retry delay; testkit::failureOf is used where only the message is compared.
 */
#include "feed/transport.h"

#include "loopbackhttpserver.h"
#include "packagetestkit.h"
#include "transporttestsupport.h"

#include <QDir>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel;
using feedtest::Failure;
using testkit::HttpResponse;

// Needed so HttpResponse can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(testkit::HttpResponse)

namespace {

// 22 characters repeated 100 times gives 2200 bytes, large enough for progress to arrive in
// several reports.
const QByteArray kContent = QByteArray("orvanel core artifact ").repeated(100);
const QByteArray kOldTarget = QByteArrayLiteral("the copy that was here before");

// The announced size and the digest of the given bytes. verifyArtifactFile accepts the digest as
// produced here but refuses it in upper case, so the comparison is case-sensitive.
QJsonObject entryFor(const QByteArray &content)
{
    return QJsonObject{{"size", content.size()}, {"sha256", QString::fromLatin1(testkit::sha256Hex(content))}};
}

} // namespace

// Artifact downloads into the download cache: the target holds exactly the announced bytes or
// stays as it was, and nothing else is left behind.
class tst_ArtifactDownload : public QObject
{
    Q_OBJECT

    std::unique_ptr<testkit::LoopbackHttpServer> m_server;
    // Replaced in init and reset in cleanup, so no file survives from one test to the next.
    std::unique_ptr<QTemporaryDir> m_cache;

    // Lies in a downloads subfolder that does not exist until placeOldTarget or the transport
    // creates it.
    QString target() const { return m_cache->filePath("downloads/artifact.ocore"); }
    QUrl url(const QString &path) const { return QUrl(m_server->url(path)); }

    // The target's folder holds the target (if any) and nothing else: no save-file leftovers.
    QStringList downloadsFolder() const { return QDir(m_cache->filePath("downloads")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }

    // Creates the downloads folder and a target whose bytes differ from kContent, so a later read
    // shows whether the target was replaced.
    void placeOldTarget()
    {
        QVERIFY(QDir().mkpath(m_cache->filePath("downloads")));
        QVERIFY(testkit::writeFile(target(), kOldTarget));
    }

private slots:
    // A server that failed to listen or a cache folder that could not be made fails the test here,
    // before any request.
    void init()
    {
        m_server = std::make_unique<testkit::LoopbackHttpServer>();
        m_cache = std::make_unique<QTemporaryDir>();
        QVERIFY(m_server->isListening() && m_cache->isValid());
    }

    void cleanup()
    {
        m_server.reset();
        m_cache.reset();
    }

    // Progress arrives as (received, announced size) pairs. The first is (0, 2200) and the last is
    // (2200, 2200), with at least one report between them.
    void downloadsAndReportsProgress()
    {
        m_server->route("/core.ocore", HttpResponse{200, {}, kContent, -2, 600, 30});
        placeOldTarget();
        QList<QPair<long long, long long>> progress;
        feedtest::loopbackTransport().artifact(url("/core.ocore"), target(), entryFor(kContent), {},
                                               [&](long long received, long long size) { progress.append({received, size}); });
        QCOMPARE(testkit::readFile(target()), kContent);
        QCOMPARE(downloadsFolder(), QStringList{"artifact.ocore"});
        QCOMPARE(progress.first(), qMakePair(0LL, (long long)kContent.size()));
        QCOMPARE(progress.last(), qMakePair((long long)kContent.size(), (long long)kContent.size()));
        QVERIFY(progress.size() > 2);
        // QPair compares received first, and size is the same in every pair, so this requires the
        // received counts never to go down.
        QVERIFY(std::is_sorted(progress.begin(), progress.end()));
        QVERIFY(verifyFile(target(), entryFor(kContent)));
        // The transport must ask for the body without content encoding, so the bytes it counts and
        // hashes are the ones the entry announces.
        QCOMPARE(m_server->requests().value(0).headers.value("accept-encoding"), QByteArray("identity"));
    }

    // Each row gives a response, the digest to announce, the expected message prefix and the
    // DownloadError kind.
    void refusedDownloadsLeaveTheTarget_data()
    {
        QTest::addColumn<HttpResponse>("response");
        QTest::addColumn<QString>("sha256");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("kind");
        const QString digest = QString::fromLatin1(testkit::sha256Hex(kContent));
        const int integrity = feed::DownloadError::IntegrityKind;
        // A body one byte short is reported as a checksum mismatch, not a size error, whether its
        // length was announced or the body ended at the close.
        QTest::newRow("a byte short, a complete response") << HttpResponse::ok(kContent.chopped(1)) << digest
                                                           << "Release artifact checksum mismatch" << integrity;
        QTest::newRow("a byte short, closed normally")
            << HttpResponse{200, {}, kContent.chopped(1), -1} << digest << "Release artifact checksum mismatch" << integrity;
        // One byte over the announced 2200 is refused as over the size limit, with or without a
        // length header.
        QTest::newRow("a byte more, announced") << HttpResponse::ok(kContent + "x") << digest
                                                << "Download exceeds size limit" << integrity;
        QTest::newRow("a byte more, unannounced") << HttpResponse{200, {}, kContent + "x", -1} << digest
                                                  << "Download exceeds size limit" << integrity;
        QTest::newRow("other bytes of the same size")
            << HttpResponse::ok(QByteArray(kContent.size(), 'z')) << digest << "Release artifact checksum mismatch" << integrity;
        QTest::newRow("digest in upper case") << HttpResponse::ok(kContent) << digest.toUpper()
                                              << "Release artifact checksum mismatch" << integrity;
        // HTTP errors carry ArtifactKind and a message starting with the status. The rows before
        // this one carry IntegrityKind.
        QTest::newRow("not found") << HttpResponse::withStatus(404) << digest << "Update request failed (HTTP 404): "
                                   << int(feed::DownloadError::ArtifactKind);
    }

    // The entry is built from the row's digest, so the upper-case row announces the right bytes
    // with a case-changed digest.
    void refusedDownloadsLeaveTheTarget()
    {
        QFETCH(HttpResponse, response);
        QFETCH(QString, sha256);
        QFETCH(QString, error);
        QFETCH(int, kind);
        m_server->route("/core.ocore", response);
        placeOldTarget();
        const QJsonObject entry{{"size", kContent.size()}, {"sha256", sha256}};
        const Failure failure =
            feedtest::failureOf([&] { feedtest::loopbackTransport().artifact(url("/core.ocore"), target(), entry, {}, {}); });
        QVERIFY2(failure.message.startsWith(error), qPrintable(failure.message));
        QCOMPARE(failure.kind, kind);
        // A retry delay of -1 marks the failure as one the caller should not retry.
        QCOMPARE(failure.retryDelayMs, -1);
        // None of these is retried. (When the body ends at the close, Qt itself may send the request
        // again if the close overtakes the status line, so only delimited bodies are counted.)
        if (response.contentLength != -1)
            QCOMPARE(m_server->requests().size(), 1);
        QCOMPARE(testkit::readFile(target()), kOldTarget);
        QCOMPARE(downloadsFolder(), QStringList{"artifact.ocore"});
    }

    // After each failure the transport starts over at zero bytes rather than resuming. The wait
    // before each retry doubles.
    void retriesRestartFromZero()
    {
        // Two retryable failures, the first after part of the file had arrived, then the whole file.
        const HttpResponse stalled{200, {}, kContent, -2, 0, 0, 100};
        // The routed responses are served in order: the stalled one on the first request, 500 on
        // the second and the full file on the third.
        m_server->route("/core.ocore", {stalled, HttpResponse::withStatus(500), HttpResponse::ok(kContent)});
        QElapsedTimer clock;
        clock.start();
        QList<qint64> starts;
        feed::Transport transport = feedtest::loopbackTransport();
        transport.idleTimeoutMs = 100;
        QList<long long> reports;
        transport.artifact(url("/core.ocore"), target(), entryFor(kContent), {}, [&](long long received, long long) {
            reports.append(received);
            if (received == 0)
                starts.append(clock.elapsed());
        });
        // A report of 0 received opens each attempt, so three zeros mean three attempts, the 500
        // one included.
        QCOMPARE(starts.size(), 3);
        QCOMPARE(reports.mid(0, 3), QList<long long>({0, 100, 0})); // the stalled attempt had 100 bytes
        QCOMPARE(testkit::readFile(target()), kContent);
        // 500 ms and 1000 ms, waited at a tenth.
        QVERIFY2(starts[1] - starts[0] >= 50 && starts[2] - starts[1] >= 100,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(starts[0]).arg(starts[1]).arg(starts[2])));
    }

    // A 502 on every attempt ends with that failure thrown to the caller after the retries are
    // spent.
    void lastRetryableFailureReachesTheCaller()
    {
        m_server->route("/core.ocore", HttpResponse::withStatus(502));
        placeOldTarget();
        const Failure failure = feedtest::failureOf(
            [&] { feedtest::loopbackTransport().artifact(url("/core.ocore"), target(), entryFor(kContent), {}, {}); });
        QCOMPARE(failure.message, "Update connection failed (HTTP 502)");
        // The error carries 500, the unscaled first retry wait, even though this transport's waits
        // run at a tenth.
        QCOMPARE(failure.retryDelayMs, 500);
        // One request plus the retries the default transport allows.
        QCOMPARE(m_server->requests().size(), 3);
        QCOMPARE(testkit::readFile(target()), kOldTarget);
        QCOMPARE(downloadsFolder(), QStringList{"artifact.ocore"});
    }

    // Zero, negative, absent and string sizes must all be refused.
    void invalidSizeTouchesNothing_data()
    {
        QTest::addColumn<QJsonValue>("size");
        QTest::newRow("zero") << QJsonValue(0);
        QTest::newRow("negative") << QJsonValue(-5);
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("text") << QJsonValue("12");
    }

    // QJsonObject::insert replaces the size from entryFor, and remove drops it for the missing
    // row.
    void invalidSizeTouchesNothing()
    {
        QFETCH(QJsonValue, size);
        QJsonObject entry = entryFor(kContent);
        if (size.isUndefined())
            entry.remove("size");
        else
            entry.insert("size", size);
        QCOMPARE(testkit::failureOf([&] { feedtest::loopbackTransport().artifact(url("/core.ocore"), target(), entry, {}, {}); }),
                 "Invalid artifact size");
        // The size check comes before the downloads folder is created and before any request is
        // sent.
        QVERIFY(!QFileInfo::exists(m_cache->filePath("downloads")));
        QVERIFY(m_server->requests().isEmpty());
    }

    // An entry of 1e15 bytes is refused by the space check before any request.
    void notEnoughSpaceIsRefusedBeforeTheSource()
    {
        // Far more than any test volume holds.
        const QJsonObject entry{{"size", 1e15}, {"sha256", QString(64, u'0')}};
        QCOMPARE(testkit::failureOf([&] { feedtest::loopbackTransport().artifact(url("/core.ocore"), target(), entry, {}, {}); }),
                 "Not enough space in the download cache");
        QVERIFY(m_server->requests().isEmpty());
    }

    // Local file URLs go through the same checks, but an oversized source gives "size mismatch"
    // instead of the HTTP path's size-limit message.
    void localSources_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<bool>("missing");
        QTest::addColumn<QString>("error");
        QTest::newRow("exact copy") << kContent << false << QString();
        QTest::newRow("a byte longer") << kContent + "x" << false << "Release artifact size mismatch";
        QTest::newRow("same size, other bytes") << QByteArray(kContent.size(), 'q') << false
                                                << "Release artifact checksum mismatch";
        QTest::newRow("missing") << QByteArray() << true << "Release artifact is missing or unreadable";
    }

    // An empty error string means the copy is expected to succeed and replace the target.
    void localSources()
    {
        QFETCH(QByteArray, source);
        QFETCH(bool, missing);
        QFETCH(QString, error);
        const QString sourcePath = m_cache->filePath("feed/core.ocore");
        QVERIFY(QDir().mkpath(m_cache->filePath("feed")));
        if (!missing)
            QVERIFY(testkit::writeFile(sourcePath, source));
        placeOldTarget();
        int progressCalls = 0;
        const Failure failure = feedtest::failureOf([&] {
            // A default Transport is used here, without the loopback settings, since no network is
            // involved.
            feed::Transport().artifact(QUrl::fromLocalFile(sourcePath), target(), entryFor(kContent), {},
                                       [&](long long, long long) { ++progressCalls; });
        });
        QCOMPARE(failure.message, error);
        QCOMPARE(testkit::readFile(target()), error.isEmpty() ? kContent : kOldTarget);
        QCOMPARE(downloadsFolder(), QStringList{"artifact.ocore"});
        if (!error.isEmpty())
            QCOMPARE(failure.retryDelayMs, -1);
        if (error.contains("size mismatch"))
            QCOMPARE(progressCalls, 1); // refused before a byte was copied
    }

    // The response stalls after 100 bytes. Because the idle timeout here is 3000 ms, the stop
    // requested at 100 ms ends the download first.
    void cancellationLeavesTheTarget()
    {
        m_server->route("/core.ocore", HttpResponse{200, {}, kContent, -2, 0, 0, 100});
        placeOldTarget();
        std::stop_source stop;
        const feedtest::DelayedStop guard(stop, std::chrono::milliseconds(100));
        const Failure failure = feedtest::failureOf(
            [&] { feedtest::loopbackTransport().artifact(url("/core.ocore"), target(), entryFor(kContent), stop.get_token(), {}); });
        QCOMPARE(failure.message, "Operation cancelled");
        // Cancellation is thrown as a plain std::exception, not as a DownloadError, so it carries
        // no kind or retry delay.
        QVERIFY(!failure.downloadError);
        QCOMPARE(testkit::readFile(target()), kOldTarget);
        QCOMPARE(downloadsFolder(), QStringList{"artifact.ocore"});
    }

    // With a 100 ms transport total, the size decides the deadline. 96 KiB at 128 KiB/s gives 750
    // ms, which outlasts the transfer.
    void largeArtifactsGetMoreTime_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("error");
        // The transport allows 100 ms in all; the transfer takes about 300 ms.
        QTest::newRow("96 KiB: 750 ms at the floor rate") << qint64(96 * 1024) << QString();
        // 8 KiB at 128 KiB/s is 62.5 ms, below the transport's 100 ms, so 100 ms applies and the
        // transfer runs out of time.
        QTest::newRow("8 KiB: the transport's own limit") << qint64(8 * 1024) << "Download total timeout";
    }

    // maxRetries is 0, so a timeout surfaces at once instead of after retries.
    void largeArtifactsGetMoreTime()
    {
        QFETCH(qint64, size);
        QFETCH(QString, error);
        const QByteArray content(size, 'c');
        m_server->route("/core.ocore", HttpResponse{200, {}, content, -2, int(size / 8), 40});
        feed::Transport transport = feedtest::loopbackTransport();
        transport.totalTimeoutMs = 100;
        transport.maxRetries = 0;
        QCOMPARE(feedtest::failureOf([&] { transport.artifact(url("/core.ocore"), target(), entryFor(content), {}, {}); }).message,
                 error);
    }

    // The total timeout is the larger of the transport's own total and the declared size at 128
    // KiB/s, in milliseconds.
    void totalTimeoutGrowsWithTheDeclaredSize_data()
    {
        QTest::addColumn<int>("transportTotalMs");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("totalMs");
        // 100 MiB at 128 KiB/s is 800000 ms, less than the 1800000 ms the transport already
        // allows.
        QTest::newRow("small file keeps 30 minutes") << 1800000 << qint64(100 * 1024 * 1024) << 1800000;
        // 2 GiB divided by 128 KiB is 16384 seconds, which is 16384000 ms.
        QTest::newRow("2 GiB at 128 KiB/s") << 1800000 << qint64(2) * 1024 * 1024 * 1024 << 16384000;
        // 2097152000 ms still fits below the int maximum of 2147483647.
        QTest::newRow("256 GiB still fits") << 1800000 << qint64(256) * 1024 * 1024 * 1024 << 2097152000;
        // 192 KiB at 128 KiB/s is 1.5 s, so 1500 ms, which exceeds the transport total of 0.
        QTest::newRow("rounds down within a second") << 0 << qint64(128 * 1024 + 64 * 1024) << 1500;
    }

    void totalTimeoutGrowsWithTheDeclaredSize()
    {
        QFETCH(int, transportTotalMs);
        QFETCH(qint64, size);
        QFETCH(int, totalMs);
        feed::Transport transport;
        transport.totalTimeoutMs = transportTotalMs;
        QCOMPARE(feed::artifactTotalTimeoutMs(transport, size), totalMs);
    }

    // A file matches only when both its size and its lower-case digest equal the entry's.
    void verifyArtifactFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QJsonObject>("entry");
        QTest::addColumn<bool>("matches");
        QTest::newRow("exact file") << kContent << entryFor(kContent) << true;
        QTest::newRow("one byte changed") << QByteArray(kContent).replace(5, 1, "X") << entryFor(kContent) << false;
        QTest::newRow("other size") << kContent + "x" << entryFor(kContent) << false;
        QJsonObject upper = entryFor(kContent);
        upper.insert("sha256", upper["sha256"].toString().toUpper());
        QTest::newRow("digest in upper case") << kContent << upper << false;
        // An empty file matches an entry built from empty content, although a size of 0 is refused
        // for a download.
        QTest::newRow("empty file, empty entry") << QByteArray() << entryFor(QByteArray()) << true;
    }

    void verifyArtifactFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QJsonObject, entry);
        QFETCH(bool, matches);
        const QString path = m_cache->filePath("any-name.bin");
        QVERIFY(testkit::writeFile(path, content));
        QCOMPARE(verifyFile(path, entry), matches);
        // A missing file gives false rather than an exception.
        QVERIFY(!verifyFile(m_cache->filePath("missing"), entry));
    }

    // A stop already requested makes verification throw, even for a file that would match.
    void verifyArtifactFileObservesTheStopToken()
    {
        const QString path = m_cache->filePath("a.bin");
        QVERIFY(testkit::writeFile(path, kContent));
        std::stop_source stop;
        stop.request_stop();
        QCOMPARE(testkit::failureOf([&] { feed::verifyArtifactFile(path, entryFor(kContent), stop.get_token()); }),
                 "Operation cancelled");
    }

private:
    // Passes a default stop token, which can never be stopped.
    static bool verifyFile(const QString &path, const QJsonObject &entry)
    {
        return feed::verifyArtifactFile(path, entry, {});
    }
};

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(tst_ArtifactDownload)
#include "tst_artifactdownload.moc"
