/*
 * Runs the feed download layer against real loopback HTTP and HTTPS servers and checks its URL
 * rules, redirects, conditional requests, status handling, retries, time-outs, size limits,
 * cancellation and local-file readers. A fresh LoopbackHttpServer is built before every test
 * function and every data row, and destroyed after it, so routes and recorded requests start empty
 * each time. Most cases pair a _data table with a function that routes a canned HttpResponse, then
 * calls either Transport::get, which retries, or the single-chain fetchFailure helper, which does
 * not. Each case then compares the resulting Failure's message, kind and retryDelayMs, and
 * inspects the requests the server recorded. Timing checks use server receive times or
 * QElapsedTimer with loose bounds.
 */
#include "feed/transport.h"
#include "feed/feedcachefiles.h"
#include "feed/urlredaction.h"

#include "loopbackhttpserver.h"
#include "packagetestkit.h"
#include "transporttestsupport.h"

#include "../support/specialfiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using namespace orvanel;
using feedtest::Failure;
using testkit::HttpResponse;

// Registers HttpResponse with Qt's meta-type system so it can be a QTest::addColumn type and be
// read back with QFETCH in the data-driven cases below.
Q_DECLARE_METATYPE(testkit::HttpResponse)

namespace {

// Formats a time in the fixed HTTP date shape "ddd, dd MMM yyyy hh:mm:ss GMT". QLocale::c() keeps
// the day and month names in English whatever the system locale is, so the transport can parse
// them. The 'GMT' suffix is literal and no conversion happens, so callers must pass a UTC time.
QByteArray httpDate(const QDateTime &utc)
{
    return QLocale::c().toString(utc, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
}

// One request chain, without the retries of get.
Failure fetchFailure(const QUrl &url, qint64 limit, feed::Transport transport = feedtest::loopbackTransport(),
                     std::stop_token stop = {})
{
    // Both validators start empty, so this chain sends no If-None-Match or If-Modified-Since
    // header. fetch takes them as writable byte arrays.
    QByteArray etag;
    QByteArray lastModified;
    // Each helper call starts its own total-time budget here, so a total time-out counts only this
    // single chain.
    QElapsedTimer total;
    total.start();
    // The sink throws the body away. Only the Failure, or an empty one when fetch returns, matters
    // to callers.
    return feedtest::failureOf(
        [&] { feed::fetch(url, limit, transport, stop, [](const QByteArray &) {}, etag, lastModified, total); });
}

} // namespace

// The feed transport against a real HTTP server on 127.0.0.1: URL rules, redirects, validators,
// status classification, retries, time-outs, size limits and cancellation.
class tst_Transport : public QObject
{
    Q_OBJECT

    std::unique_ptr<testkit::LoopbackHttpServer> m_server;

    // Builds an absolute URL on the current test's server. It is only usable between init and
    // cleanup, while m_server exists.
    QUrl url(const QString &path) const { return QUrl(m_server->url(path)); }

private slots:
    // QTest runs init before each test function and before each data row. Every row therefore gets
    // its own port, its own routes and an empty request log, which is what the request-count
    // checks rely on.
    void init()
    {
        m_server = std::make_unique<testkit::LoopbackHttpServer>();
        QVERIFY(m_server->isListening());
    }

    // Destroying the server closes its socket and drops its recorded requests before the next row
    // starts.
    void cleanup() { m_server.reset(); }

    void urlRule_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowLoopbackHttp");
        QTest::addColumn<QString>("error");
        const QString https = "Update URL requires HTTPS (HTTP is only available to loopback tests)";
        QTest::newRow("https") << "https://feeds.example.org/index.json" << false << QString();
        QTest::newRow("http to 127.0.0.1 by default") << "http://127.0.0.1:8080/i.json" << false << https;
        QTest::newRow("http to 127.0.0.1 when allowed") << "http://127.0.0.1:8080/i.json" << true << QString();
        QTest::newRow("http to ::1 when allowed") << "http://[::1]:8080/i.json" << true << QString();
        QTest::newRow("http to ::1 by default") << "http://[::1]:8080/i.json" << false << https;
        QTest::newRow("http to localhost") << "http://localhost:8080/i.json" << true << https;
        QTest::newRow("http to 127.0.0.2") << "http://127.0.0.2/i.json" << true << https;
        QTest::newRow("http to another host") << "http://feeds.example.org/i.json" << true << https;
        QTest::newRow("user information") << "https://user@feeds.example.org/i.json" << false << https;
        QTest::newRow("fragment") << "https://feeds.example.org/i.json#top" << false << https;
        QTest::newRow("ftp") << "ftp://feeds.example.org/i.json" << false << https;
        QTest::newRow("no host") << "https:///i.json" << false << "Invalid update host";
        QTest::newRow("not a URL") << "https://feeds example/" << false << https;
    }

    // An empty expected error means checkUpdateUrl must not throw. Otherwise the thrown text, with
    // its prefix, must match exactly; for example, the "ftp" row expects "Error: " followed by the
    // HTTPS sentence.
    void urlRule()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowLoopbackHttp);
        QFETCH(QString, error);
        // A default-constructed Transport has the loopback flag set per row only, so nothing else
        // in the row alters the URL rule.
        feed::Transport transport;
        transport.allowLoopbackHttp = allowLoopbackHttp;
        QCOMPARE(testkit::failureWithKind([&] { feed::checkUpdateUrl(QUrl(url), transport); }),
                 error.isEmpty() ? error : "Error: " + error);
    }

    // resolve joins a base and a relative path with exactly one slash, whether or not the base
    // ends in one. It percent-encodes the path, so a space becomes %20 and a literal % becomes %25
    // rather than being read as an escape. The result column holds either the fully encoded URL or
    // the expected error text. A base with a query gets its own message, and a fragment, user
    // information or plain http on the base get the HTTPS message. Climbing, absolute,
    // scheme-bearing and query-bearing paths are all "Invalid package path".
    void resolveNetworkSource_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("result");
        QTest::newRow("base without slash") << "https://feeds.example.org/feed" << "index.json"
                                            << "https://feeds.example.org/feed/index.json";
        QTest::newRow("base with slash") << "https://feeds.example.org/feed/" << "a/b.json"
                                         << "https://feeds.example.org/feed/a/b.json";
        QTest::newRow("host only") << "https://feeds.example.org" << "index.json" << "https://feeds.example.org/index.json";
        QTest::newRow("space in the file name") << "https://feeds.example.org/f" << "a b.json"
                                                << "https://feeds.example.org/f/a%20b.json";
        QTest::newRow("percent sign kept literal") << "https://feeds.example.org/f" << "100%.json"
                                                   << "https://feeds.example.org/f/100%25.json";
        QTest::newRow("loopback http in a test") << "http://127.0.0.1:9/f" << "index.json" << "http://127.0.0.1:9/f/index.json";
        QTest::newRow("query") << "https://feeds.example.org/f?key=1" << "index.json"
                               << "Error: Feed base URL cannot contain a query";
        QTest::newRow("fragment") << "https://feeds.example.org/f#x" << "index.json"
                                  << "Error: Update URL requires HTTPS (HTTP is only available to loopback tests)";
        QTest::newRow("user information") << "https://me:pw@feeds.example.org/f" << "index.json"
                                          << "Error: Update URL requires HTTPS (HTTP is only available to loopback tests)";
        QTest::newRow("plain http") << "http://feeds.example.org/f" << "index.json"
                                    << "Error: Update URL requires HTTPS (HTTP is only available to loopback tests)";
        QTest::newRow("climbing path") << "https://feeds.example.org/f" << "../index.json"
                                       << "Error: Invalid package path: ../index.json";
        QTest::newRow("absolute path") << "https://feeds.example.org/f" << "/etc/passwd"
                                       << "Error: Invalid package path: /etc/passwd";
        QTest::newRow("scheme in the path") << "https://feeds.example.org/f" << "https://evil.example/x"
                                            << "Error: Invalid package path: https://evil.example/x";
        QTest::newRow("query in the path") << "https://feeds.example.org/f" << "index.json?x=1"
                                           << "Error: Invalid package path: index.json?x=1";
        QTest::newRow("other scheme") << "ftp://feeds.example.org/f" << "index.json" << "Error: Unsupported feed source";
    }

    // One column serves both outcomes: when resolve throws, the error text is compared; otherwise
    // the encoded URL is.
    void resolveNetworkSource()
    {
        QFETCH(QString, source);
        QFETCH(QString, path);
        QFETCH(QString, result);
        QString got;
        const QString error = testkit::failureWithKind(
            [&] { got = feedtest::loopbackTransport().resolve(source, path).toString(QUrl::FullyEncoded); });
        QCOMPARE(error.isEmpty() ? got : error, result);
    }

    // Builds a feed folder holding a linked folder and a linked file, plus a link elsewhere that
    // points at the feed folder itself. Resolution must stay inside the source folder. The source
    // may itself be reached through a link, but a link anywhere below it is refused as a
    // redirected path.
    void resolveLocalFolder()
    {
        QTemporaryDir temp;
        const QString feedFolder = temp.filePath("feed");
        // mkpath creates both the feed folder and its signatures subfolder in one call.
        QVERIFY(QDir().mkpath(feedFolder + "/signatures"));
        QVERIFY(QDir().mkpath(temp.filePath("elsewhere")));
        // QFile::link creates a symbolic link on Unix. These links are what the last three checks
        // below rely on.
        QVERIFY(QFile::link(temp.filePath("elsewhere"), feedFolder + "/redirected"));
        // elsewhere/x.json is never written, so this link dangles. The refusal below therefore
        // cannot depend on the target existing.
        QVERIFY(QFile::link(temp.filePath("elsewhere/x.json"), feedFolder + "/linked.json"));
        QVERIFY(QFile::link(feedFolder, temp.filePath("feed-link")));
        // A default Transport is enough here: local folders are not subject to the loopback HTTP
        // flag.
        const feed::Transport transport;

        const QUrl plain = transport.resolve(feedFolder, "signatures/a.json");
        QVERIFY(plain.isLocalFile());
        QCOMPARE(plain.toLocalFile(), feedFolder + "/signatures/a.json");
        QCOMPARE(transport.resolve(QUrl::fromLocalFile(feedFolder).toString(), "index.json").toLocalFile(),
                 feedFolder + "/index.json");
        // The source folder itself may be reached through a link.
        QCOMPARE(transport.resolve(temp.filePath("feed-link"), "index.json").toLocalFile(),
                 temp.filePath("feed-link/index.json"));
        QCOMPARE(testkit::failureOf([&] { transport.resolve(feedFolder, "redirected/index.json"); }), "Redirected feed path");
        QCOMPARE(testkit::failureOf([&] { transport.resolve(feedFolder, "linked.json"); }), "Redirected feed path");
        // The ".." segment is refused by the path rule before any link is examined, even though
        // the path would land on linked.json.
        QCOMPARE(testkit::failureOf([&] { transport.resolve(feedFolder, "a/../linked.json"); }),
                 "Invalid package path: a/../linked.json");
    }

    // get hands back the body and both validators byte for byte, including the quotes around the
    // entity tag. The recorded request shows the fixed user agent and "identity" encoding. With no
    // encoding, the bytes counted against the size limit are the stored bytes. With empty
    // validators, no conditional header is sent.
    void getReturnsBodyAndValidators()
    {
        m_server->route("/feed/index.json",
                        HttpResponse{200, {{"ETag", "\"v1\""}, {"Last-Modified", "Wed, 01 Jan 2026 00:00:00 GMT"}}, "{}"});
        const feed::Response response =
            feedtest::loopbackTransport().get(url("/feed/index.json"), 1024, {}, QByteArray(), QByteArray());
        QCOMPARE(response.body, QByteArray("{}"));
        QCOMPARE(response.etag, QByteArray("\"v1\""));
        QCOMPARE(response.lastModified, QByteArray("Wed, 01 Jan 2026 00:00:00 GMT"));
        QVERIFY(!response.notModified);

        // value(0) yields a default HttpRequest if nothing was recorded, so a missing request
        // shows up as failed comparisons rather than an out-of-range access.
        const testkit::HttpRequest request = m_server->requests().value(0);
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.headers.value("user-agent"), QByteArray("Orvanel-updates/1"));
        QCOMPARE(request.headers.value("accept-encoding"), QByteArray("identity"));
        QVERIFY(!request.headers.contains("if-none-match"));
        QVERIFY(!request.headers.contains("if-modified-since"));
    }

    // Each validator alone, or both together, turns a 304 into a not-modified response. With
    // neither, a 304 has nothing to refer to and is an error.
    void conditionalRequests_data()
    {
        QTest::addColumn<QByteArray>("etag");
        QTest::addColumn<QByteArray>("lastModified");
        QTest::addColumn<QString>("error");
        QTest::newRow("entity tag") << QByteArray("\"v1\"") << QByteArray() << QString();
        QTest::newRow("modification time") << QByteArray() << QByteArray("Wed, 01 Jan 2026 00:00:00 GMT") << QString();
        QTest::newRow("both") << QByteArray("\"v1\"") << QByteArray("Wed, 01 Jan 2026 00:00:00 GMT") << QString();
        QTest::newRow("no cached copy") << QByteArray() << QByteArray() << "Unexpected HTTP 304 without a valid cache";
    }

    void conditionalRequests()
    {
        QFETCH(QByteArray, etag);
        QFETCH(QByteArray, lastModified);
        QFETCH(QString, error);
        // The server answers every request with 304 and a fresh entity tag, whatever the request
        // sent.
        m_server->route("/index.json", HttpResponse::withStatus(304, {{"ETag", "\"v1\""}}));
        feed::Response response;
        const Failure failure = feedtest::failureOf(
            [&] { response = feedtest::loopbackTransport().get(url("/index.json"), 1024, {}, etag, lastModified); });
        QCOMPARE(failure.message, error);
        QVERIFY(!failure.downloadError); // a 304 without validators is never retried
        // Exactly one request in every row: the error row is not retried either.
        QCOMPARE(m_server->requests().size(), 1);
        const testkit::HttpRequest request = m_server->requests().value(0);
        // For a row with no entity tag, the missing header reads back as an empty array, so the
        // same comparison also proves the header was absent.
        QCOMPARE(request.headers.value("if-none-match"), etag);
        QCOMPARE(request.headers.value("if-modified-since"), lastModified);
        if (error.isEmpty()) {
            QVERIFY(response.notModified);
            QVERIFY(response.body.isEmpty());
            // The entity tag from the 304 itself is returned, so a caller can refresh what it
            // stores even when the body is unchanged.
            QCOMPARE(response.etag, QByteArray("\"v1\""));
        }
    }

    // Five redirects are followed and a sixth is refused. Both rows make six requests: five
    // redirects plus the final page, or six redirect answers with the last Location never
    // requested.
    void redirectChains_data()
    {
        QTest::addColumn<int>("redirects");
        QTest::addColumn<QString>("error");
        QTest::newRow("five redirects") << 5 << QString();
        QTest::newRow("six redirects") << 6 << "Too many update redirects";
    }

    void redirectChains()
    {
        QFETCH(int, redirects);
        QFETCH(QString, error);
        for (int i = 0; i < redirects; ++i) {
            // Relative and absolute targets, and every redirect status.
            const int status = QList<int>{301, 302, 303, 307, 308}.at(i % 5);
            const QByteArray next = "/hop" + QByteArray::number(i + 1);
            m_server->route("/hop" + QByteArray::number(i),
                            HttpResponse::redirect(status, i % 2 ? m_server->url(QString::fromLatin1(next)).toLatin1() : next));
        }
        // The hop after the last redirect serves the body the success row expects.
        m_server->route("/hop" + QByteArray::number(redirects), HttpResponse::ok("end"));
        feed::Response response;
        const Failure failure = feedtest::failureOf(
            [&] { response = feedtest::loopbackTransport().get(url("/hop0"), 1024, {}, {}, {}); });
        QCOMPARE(failure.message, error);
        QCOMPARE(m_server->requests().size(), 6);
        if (error.isEmpty()) {
            QCOMPARE(response.body, QByteArray("end"));
        } else {
            // Too many redirects is an ArtifactKind failure with no retry delay, so get does not
            // try again.
            QCOMPARE(failure.kind, int(feed::DownloadError::ArtifactKind));
            QCOMPARE(failure.retryDelayMs, -1);
        }
    }

    // A second server on another port is another origin. Following the 302 there drops both
    // validators, so that server's 304 has no valid cache behind it and is rejected. The first
    // request still carried If-None-Match.
    void redirectToAnotherOriginDropsValidators()
    {
        testkit::LoopbackHttpServer other;
        m_server->route("/index.json", HttpResponse::redirect(302, other.url("/index.json").toLatin1()));
        other.route("/index.json", HttpResponse::withStatus(304));
        const Failure failure = feedtest::failureOf(
            [&] { feedtest::loopbackTransport().get(url("/index.json"), 1024, {}, "\"v1\"", "Wed, 01 Jan 2026 00:00:00 GMT"); });
        QCOMPARE(failure.message, "Unexpected HTTP 304 without a valid cache");
        QCOMPARE(m_server->requests().value(0).headers.value("if-none-match"), QByteArray("\"v1\""));
        const testkit::HttpRequest redirected = other.requests().value(0);
        QVERIFY(!redirected.headers.contains("if-none-match"));
        QVERIFY(!redirected.headers.contains("if-modified-since"));
    }

    // A relative Location stays on the same origin, so the entity tag travels with the redirect
    // and the 304 at the new path counts as not modified.
    void redirectOnTheSameOriginKeepsValidators()
    {
        m_server->route("/old/index.json", HttpResponse::redirect(301, "/new/index.json"));
        m_server->route("/new/index.json", HttpResponse::withStatus(304));
        const feed::Response response =
            feedtest::loopbackTransport().get(url("/old/index.json"), 1024, {}, "\"v1\"", QByteArray());
        QVERIFY(response.notModified);
        QCOMPARE(m_server->requestsFor("/new/index.json").value(0).headers.value("if-none-match"), QByteArray("\"v1\""));
    }

    // Drives followRedirect directly, without a network. An HTTPS-to-loopback-HTTP step has its
    // own downgrade message. Redirects to localhost or to user information get the HTTPS message.
    // The origin test treats host letter case as equal, but treats an explicit :443 and a
    // different port as another origin, which drops the validators.
    void redirectTargetsAreChecked_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("validatorsKept");
        const QString https = "Update URL requires HTTPS (HTTP is only available to loopback tests)";
        QTest::newRow("https to plain http elsewhere") << "https://a.example/x" << "http://b.example/x" << https << false;
        QTest::newRow("https to loopback http") << "https://127.0.0.1/x" << "http://127.0.0.1/x"
                                                << "Update redirect downgraded HTTPS" << false;
        QTest::newRow("to localhost") << "http://127.0.0.1:1/x" << "http://localhost:1/x" << https << false;
        QTest::newRow("to user information") << "https://a.example/x" << "https://u:p@a.example/y" << https << false;
        // A relative Location with a query is accepted for a redirect, unlike a feed base URL with
        // a query in resolve.
        QTest::newRow("same host and port") << "https://a.example/x" << "/y?z=1" << QString() << true;
        QTest::newRow("explicit default port counts as other") << "https://a.example/x" << "https://a.example:443/y"
                                                               << QString() << false;
        QTest::newRow("other port") << "http://127.0.0.1:1/x" << "http://127.0.0.1:2/x" << QString() << false;
        QTest::newRow("host in other letter case") << "https://a.example/x" << "https://A.EXAMPLE/y" << QString() << true;
    }

    void redirectTargetsAreChecked()
    {
        QFETCH(QString, current);
        QFETCH(QString, location);
        QFETCH(QString, error);
        QFETCH(bool, validatorsKept);
        // Both validators start non-empty. The value "then" is never parsed here; it only has to
        // be non-empty so that clearing it can be seen.
        QByteArray etag = "\"v1\"";
        QByteArray lastModified = "then";
        const Failure failure = feedtest::failureOf(
            [&] { feed::followRedirect(QUrl(current), QUrl(location), feedtest::loopbackTransport(), etag, lastModified); });
        QCOMPARE(failure.message, error);
        if (!error.isEmpty()) {
            QVERIFY(failure.downloadError);
            QCOMPARE(failure.kind, int(feed::DownloadError::ArtifactKind));
            QCOMPARE(failure.retryDelayMs, -1);
        } else {
            // Validators count as kept only if both survived; clearing either one reads as
            // dropped.
            QCOMPARE(!etag.isEmpty() && !lastModified.isEmpty(), validatorsKept);
        }
    }

    // The same rules over real TLS: a server whose certificate the test trusts, one whose
    // certificate it does not, and a redirect from HTTPS down to the plain loopback server (which
    // this transport would otherwise be allowed to reach).
    void httpsEndToEnd_data()
    {
        // The -2 in the kind column of the success rows is never read, because the test returns
        // before comparing kinds when no error is expected.
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<QByteArray>("redirectTo");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("kind");
        QTest::newRow("trusted certificate") << true << QByteArray() << QString() << -2;
        QTest::newRow("same-origin redirect") << true << QByteArray("/moved.json") << QString() << -2;
        QTest::newRow("redirect down to http") << true << QByteArray("plain") << "Update redirect downgraded HTTPS"
                                               << int(feed::DownloadError::ArtifactKind);
        // A refused certificate fails at the TLS handshake and is reported as HTTP 0 of
        // TransportKind. The message is matched by prefix only, since the rest is the network
        // error text.
        QTest::newRow("untrusted certificate") << false << QByteArray() << "Update request failed (HTTP 0): "
                                               << int(feed::DownloadError::TransportKind);
    }

    void httpsEndToEnd()
    {
        QFETCH(bool, trusted);
        QFETCH(QByteArray, redirectTo);
        QFETCH(QString, error);
        QFETCH(int, kind);
        QTemporaryDir folder;
        std::optional<testkit::TlsIdentity> identity = testkit::makeLoopbackTlsIdentity(folder.path());
        QVERIFY2(identity, "openssl could not make a certificate");
        // Adding the certificate to the process-wide default SSL configuration is what lets the
        // handshake accept the server in the trusted rows; untrusted rows leave it out.
        if (trusted) {
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            configuration.addCaCertificate(identity->certificate);
            QSslConfiguration::setDefaultConfiguration(configuration);
        }
        testkit::LoopbackHttpServer tlsServer(identity);
        QVERIFY(tlsServer.isListening());
        QVERIFY(tlsServer.url("/").startsWith("https://127.0.0.1:"));
        // The plain server gets a route so that any request leaking through to it would be
        // answered and recorded, and then caught by the empty-log check below.
        m_server->route("/index.json", HttpResponse::ok("plain"));
        tlsServer.route("/moved.json", HttpResponse::ok("secure"));
        // The marker "plain" selects a redirect to the plain loopback server, any other non-empty
        // value is used as a same-origin Location, and an empty value serves the body directly.
        if (redirectTo == "plain")
            tlsServer.route("/index.json", HttpResponse::redirect(302, m_server->url("/index.json").toLatin1()));
        else if (!redirectTo.isEmpty())
            tlsServer.route("/index.json", HttpResponse::redirect(302, redirectTo));
        else
            tlsServer.route("/index.json", HttpResponse::ok("secure"));

        feed::Response response;
        const Failure failure = feedtest::failureOf(
            [&] { response = feedtest::loopbackTransport().get(QUrl(tlsServer.url("/index.json")), 1024, {}, {}, {}); });
        QVERIFY2(failure.message.startsWith(error), qPrintable(failure.message));
        // Even in the downgrade row the plain server is never contacted: the redirect is refused
        // before any connection to its target.
        QVERIFY(m_server->requests().isEmpty()); // nothing ever reached the plain server
        if (error.isEmpty()) {
            QCOMPARE(response.body, QByteArray("secure"));
            return;
        }
        QVERIFY(failure.downloadError);
        QCOMPARE(failure.kind, kind);
        QCOMPARE(failure.retryDelayMs, -1);
        // A refused certificate never lets the request through, and neither is retried.
        QCOMPARE(tlsServer.requestsFor("/index.json").size(), trusted ? 1 : 0);
    }

    // 404, 410, 300 and 501 end at once with retryDelayMs -1. 300 is not among the statuses
    // followed as redirects. 500, 502, 504, 408 and a refused 429/503 hint get the default 500 ms
    // delay. Retry-After seconds from 1 to 30 become milliseconds, so 5 gives 5000. Zero,
    // negative, unreadable and negative-overflow values fall back to 500. Above 30 seconds, a
    // positive overflow or a future date over 30 seconds ends with the rate-limit message. A past
    // date falls back to 500.
    void statusClassification_data()
    {
        QTest::addColumn<HttpResponse>("response");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("retryDelayMs");
        const int transport = feed::DownloadError::TransportKind;
        const int artifact = feed::DownloadError::ArtifactKind;
        const QString rateLimited = "Update source is rate limited; retry later";
        QTest::newRow("404") << HttpResponse::withStatus(404) << "Update request failed (HTTP 404): " << artifact << -1;
        QTest::newRow("410") << HttpResponse::withStatus(410) << "Update request failed (HTTP 410): " << artifact << -1;
        QTest::newRow("redirect status 300") << HttpResponse::withStatus(300) << "Update request failed (HTTP 300): "
                                             << artifact << -1;
        QTest::newRow("500") << HttpResponse::withStatus(500) << "Update connection failed (HTTP 500)" << transport << 500;
        QTest::newRow("502") << HttpResponse::withStatus(502) << "Update connection failed (HTTP 502)" << transport << 500;
        QTest::newRow("504") << HttpResponse::withStatus(504) << "Update connection failed (HTTP 504)" << transport << 500;
        QTest::newRow("408") << HttpResponse::withStatus(408) << "Update connection failed (HTTP 408)" << transport << 500;
        QTest::newRow("501") << HttpResponse::withStatus(501) << "Update request failed (HTTP 501): " << transport << -1;
        QTest::newRow("429 without Retry-After") << HttpResponse::withStatus(429) << "HTTP 429" << transport << 500;
        QTest::newRow("503 after 5 seconds") << HttpResponse::withStatus(503, {{"Retry-After", "5"}}) << "HTTP 503" << transport
                                             << 5000;
        QTest::newRow("after 0 seconds") << HttpResponse::withStatus(503, {{"Retry-After", "0"}}) << "HTTP 503" << transport << 500;
        QTest::newRow("after negative seconds") << HttpResponse::withStatus(429, {{"Retry-After", "-7"}}) << "HTTP 429"
                                                << transport << 500;
        QTest::newRow("after 30 seconds") << HttpResponse::withStatus(429, {{"Retry-After", "30"}}) << "HTTP 429" << transport
                                          << 30000;
        QTest::newRow("after 31 seconds") << HttpResponse::withStatus(503, {{"Retry-After", "31"}}) << rateLimited << transport
                                          << -1;
        QTest::newRow("more seconds than 64 bits hold") << HttpResponse::withStatus(429, {{"Retry-After", "99999999999999999999"}})
                                                        << rateLimited << transport << -1;
        QTest::newRow("2^63 seconds") << HttpResponse::withStatus(503, {{"Retry-After", "9223372036854775808"}})
                                      << rateLimited << transport << -1;
        QTest::newRow("more negative seconds than 64 bits hold")
            << HttpResponse::withStatus(503, {{"Retry-After", "-99999999999999999999"}}) << "HTTP 503" << transport << 500;
        QTest::newRow("unreadable Retry-After") << HttpResponse::withStatus(503, {{"Retry-After", "soon"}}) << "HTTP 503"
                                                << transport << 500;
        // The 40-second date is far above the 30-second cut-off, so the time between building the
        // table and running the row cannot move it across.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QTest::newRow("date 40 seconds ahead") << HttpResponse::withStatus(503, {{"Retry-After", httpDate(now.addSecs(40))}})
                                               << rateLimited << transport << -1;
        QTest::newRow("date in the past") << HttpResponse::withStatus(429, {{"Retry-After", httpDate(now.addSecs(-40))}})
                                          << "HTTP 429" << transport << 500;
    }

    void statusClassification()
    {
        QFETCH(HttpResponse, response);
        QFETCH(QString, message);
        QFETCH(int, kind);
        QFETCH(int, retryDelayMs);
        m_server->route("/index.json", response);
        // fetchFailure runs one chain without get's retries, so retryDelayMs here is the
        // classification itself and is never waited out.
        const Failure failure = fetchFailure(url("/index.json"), 1024);
        QVERIFY2(failure.message.startsWith(message), qPrintable(failure.message));
        QVERIFY(failure.downloadError);
        QCOMPARE(failure.kind, kind);
        QCOMPARE(failure.retryDelayMs, retryDelayMs);
    }

    // A Retry-After date gives the time left until it as the delay. The date format drops
    // sub-seconds, so the delay can be up to a second short. The lower bound of 17000 also leaves
    // room for slow test runs; 20000 is the most the date allows.
    void retryAfterDateGivesItsDelay()
    {
        const QDateTime when = QDateTime::currentDateTimeUtc().addSecs(20);
        m_server->route("/index.json", HttpResponse::withStatus(503, {{"Retry-After", httpDate(when)}}));
        const Failure failure = fetchFailure(url("/index.json"), 1024);
        QCOMPARE(failure.message, "HTTP 503");
        QVERIFY2(failure.retryDelayMs > 17000 && failure.retryDelayMs <= 20000, qPrintable(QString::number(failure.retryDelayMs)));
    }

    void errorTextsNameNoSecrets()
    {
        m_server->route("/gone.json", HttpResponse::withStatus(404));
        // The query carries values that must never appear in the error text: neither the parameter
        // value nor its name may survive.
        const Failure failure = fetchFailure(url("/gone.json?token=s3cr3t&sig=abc"), 1024);
        QVERIFY2(failure.message.startsWith("Update request failed (HTTP 404): "), qPrintable(failure.message));
        QVERIFY2(!failure.message.contains("s3cr3t") && !failure.message.contains("sig="), qPrintable(failure.message));
    }

    // redactUrls drops the query, the fragment and the user information from each URL in free
    // text, keeps the scheme, host, port and path, and leaves text without a URL unchanged.
    void redaction_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("redacted");
        QTest::newRow("query") << "Error transferring https://cdn.example/a.ocore?X-Sig=abc - server replied: Forbidden"
                               << "Error transferring https://cdn.example/a.ocore - server replied: Forbidden";
        QTest::newRow("user information") << "at https://me:pw@cdn.example:8443/a" << "at https://cdn.example:8443/a";
        QTest::newRow("two URLs") << "http://a.example/x?t=1 then http://b.example/y#f"
                                  << "http://a.example/x then http://b.example/y";
        QTest::newRow("no URL") << "Connection refused" << "Connection refused";
    }

    void redaction()
    {
        QFETCH(QString, text);
        QFETCH(QString, redacted);
        QCOMPARE(feed::redactUrls(text), redacted);
    }

    void getRetriesWithGrowingWaits()
    {
        // Retry-After 1 s, waited at a tenth: 100 ms before the second attempt, 200 ms before the third.
        m_server->route("/index.json", {HttpResponse::withStatus(503, {{"Retry-After", "1"}}),
                                        HttpResponse::withStatus(503, {{"Retry-After", "1"}}), HttpResponse::ok("{}")});
        // The first two attempts are refused and the third succeeds, so get returns the body
        // without throwing.
        const feed::Response response = feedtest::loopbackTransport().get(url("/index.json"), 1024, {}, {}, {});
        QCOMPARE(response.body, QByteArray("{}"));
        const QList<testkit::HttpRequest> requests = m_server->requests();
        QCOMPARE(requests.size(), 3);
        // atMs are the times the server received each request, so these differences are the waits
        // get inserted between attempts, plus connection time. The upper bound is loose.
        const qint64 firstWait = requests[1].atMs - requests[0].atMs;
        const qint64 secondWait = requests[2].atMs - requests[1].atMs;
        QVERIFY2(firstWait >= 100 && secondWait >= 200 && secondWait < 2000,
                 qPrintable(QStringLiteral("%1 %2").arg(firstWait).arg(secondWait)));
    }

    // maxRetries 2 means up to three requests for retryable answers and 0 means one. A 404 and a
    // Retry-After of 120 seconds end after one request. The error thrown is the last attempt's.
    void retriesEndWithTheLastError_data()
    {
        QTest::addColumn<HttpResponse>("response");
        QTest::addColumn<int>("maxRetries");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("message");
        QTest::newRow("429 three times") << HttpResponse::withStatus(429) << 2 << 3 << "HTTP 429";
        QTest::newRow("500 three times") << HttpResponse::withStatus(500) << 2 << 3 << "Update connection failed (HTTP 500)";
        QTest::newRow("no retries configured") << HttpResponse::withStatus(500) << 0 << 1
                                               << "Update connection failed (HTTP 500)";
        QTest::newRow("404 never retried") << HttpResponse::withStatus(404) << 2 << 1 << "Update request failed (HTTP 404): ";
        QTest::newRow("rate limit never retried") << HttpResponse::withStatus(429, {{"Retry-After", "120"}}) << 2 << 1
                                                  << "Update source is rate limited; retry later";
    }

    void retriesEndWithTheLastError()
    {
        QFETCH(HttpResponse, response);
        QFETCH(int, maxRetries);
        QFETCH(int, requests);
        QFETCH(QString, message);
        m_server->route("/index.json", response);
        feed::Transport transport = feedtest::loopbackTransport();
        // loopbackTransport returns a value, so changing this copy leaves other cases untouched.
        transport.maxRetries = maxRetries;
        const Failure failure = feedtest::failureOf([&] { transport.get(url("/index.json"), 1024, {}, {}, {}); });
        QVERIFY2(failure.message.startsWith(message), qPrintable(failure.message));
        QVERIFY(failure.downloadError);
        QCOMPARE(m_server->requests().size(), requests);
    }

    void refusedConnections()
    {
        // closedPort gives a loopback port nothing listens on, so the connection is refused before
        // any HTTP exchange.
        const QUrl refused(QStringLiteral("http://127.0.0.1:%1/index.json").arg(testkit::LoopbackHttpServer::closedPort()));
        const Failure failure = feedtest::failureOf([&] { feedtest::loopbackTransport().get(refused, 1024, {}, {}, {}); });
        // A refused connection reads as HTTP 0 of TransportKind. The Failure from get's final
        // attempt still carries the 500 ms retry delay.
        QCOMPARE(failure.message, "Update connection failed (HTTP 0)");
        QCOMPARE(failure.kind, int(feed::DownloadError::TransportKind));
        QCOMPARE(failure.retryDelayMs, 500);
    }

    // The total time limit covers attempts and back-off waits together. It ends the call inside
    // the 500 ms wait with its own message and no retry delay. Finishing in under 450 ms shows the
    // wait was cut short rather than served in full.
    void totalTimeoutEndsABackOff()
    {
        const QUrl refused(QStringLiteral("http://127.0.0.1:%1/index.json").arg(testkit::LoopbackHttpServer::closedPort()));
        feed::Transport transport = feedtest::loopbackTransport();
        transport.retryWaitPercent = 100; // a 500 ms wait that the 150 ms limit cuts short
        transport.totalTimeoutMs = 150;
        QElapsedTimer timer;
        timer.start();
        const Failure failure = feedtest::failureOf([&] { transport.get(refused, 1024, {}, {}, {}); });
        QCOMPARE(failure.message, "Download total timeout");
        QCOMPARE(failure.retryDelayMs, -1);
        QVERIFY2(timer.elapsed() < 450, qPrintable(QString::number(timer.elapsed())));
    }

    // The idle limit applies to the transfer. With no retries, one chain fails as TransportKind
    // with a 500 ms retry delay. With maxRetries set to 1, get tries twice before giving up.
    void idleTimeout()
    {
        m_server->route("/index.json", HttpResponse{200, {}, QByteArray(100, 'x'), -2, 0, 0, 10});
        feed::Transport transport = feedtest::loopbackTransport();
        transport.idleTimeoutMs = 150;
        const Failure single = fetchFailure(url("/index.json"), 1024, transport);
        QCOMPARE(single.message, "Download idle timeout");
        QCOMPARE(single.kind, int(feed::DownloadError::TransportKind));
        QCOMPARE(single.retryDelayMs, 500);

        transport.maxRetries = 1;
        // The single-chain call above already logged a request, so only the requests made by get
        // are counted.
        const int before = m_server->requests().size();
        QCOMPARE(feedtest::failureOf([&] { transport.get(url("/index.json"), 1024, {}, {}, {}); }).message,
                 "Download idle timeout");
        QCOMPARE(m_server->requests().size() - before, 2); // retried once
    }

    // A server that stays silent before sending its headers trips the same idle limit as one that
    // stalls mid-body.
    void idleTimeoutBeforeTheHeaders()
    {
        m_server->route("/index.json", HttpResponse{200, {}, "{}", -2, 0, 0, -1, 5000});
        feed::Transport transport = feedtest::loopbackTransport();
        transport.idleTimeoutMs = 150;
        QCOMPARE(fetchFailure(url("/index.json"), 1024, transport).message, "Download idle timeout");
    }

    void totalTimeoutDuringASlowTransfer()
    {
        // A byte every 20 ms never trips the idle limit, but the whole call has 200 ms.
        m_server->route("/index.json", HttpResponse{200, {}, QByteArray(200, 'x'), -2, 1, 20});
        feed::Transport transport = feedtest::loopbackTransport();
        transport.idleTimeoutMs = 1000;
        transport.totalTimeoutMs = 200;
        // The total timer starts inside fetchFailure just before the call, so the 200 ms covers
        // the whole chain.
        const Failure failure = fetchFailure(url("/index.json"), 1024, transport);
        QCOMPARE(failure.message, "Download total timeout");
        QCOMPARE(failure.retryDelayMs, -1);
    }

    // bytesTaken is what the sink received; -1 means only the final cap is checked. An announced
    // length over the limit is refused before any byte reaches the sink. Without an announced
    // length, bytes may already have been passed on before the excess is seen. A body shorter than
    // announced is an interrupted, retryable transfer. Exceeding the limit is IntegrityKind and
    // not retried.
    void sizeLimits_data()
    {
        QTest::addColumn<HttpResponse>("response");
        QTest::addColumn<QString>("error");
        QTest::addColumn<qint64>("bytesTaken");
        const QByteArray limit(1000, 'x');
        const QByteArray over(1001, 'x');
        QTest::newRow("exactly the limit") << HttpResponse::ok(limit) << QString() << qint64(1000);
        QTest::newRow("announced a byte over") << HttpResponse::ok(over) << "Download exceeds size limit" << qint64(0);
        QTest::newRow("announced over, sent nothing")
            << HttpResponse{200, {}, {}, 5000000} << "Download exceeds size limit" << qint64(0);
        QTest::newRow("unannounced, a byte over") << HttpResponse{200, {}, over, -1} << "Download exceeds size limit"
                                                  << qint64(-1);
        QTest::newRow("unannounced, in slow chunks")
            << HttpResponse{200, {}, QByteArray(3000, 'x'), -1, 700, 5} << "Download exceeds size limit" << qint64(-1);
        QTest::newRow("unannounced within the limit") << HttpResponse{200, {}, limit, -1} << QString() << qint64(1000);
        QTest::newRow("body cut short") << HttpResponse{200, {}, QByteArray(500, 'x'), 1000} << "Download was interrupted"
                                        << qint64(-1);
    }

    void sizeLimits()
    {
        QFETCH(HttpResponse, response);
        QFETCH(QString, error);
        QFETCH(qint64, bytesTaken);
        m_server->route("/index.json", response);
        QByteArray etag;
        QByteArray lastModified;
        QElapsedTimer total;
        total.start();
        qint64 taken = 0;
        const Failure failure = feedtest::failureOf([&] {
            // The limit here is 1000 bytes, and the sink only adds up chunk sizes so the test can
            // see how much was handed on.
            feed::fetch(url("/index.json"), 1000, feedtest::loopbackTransport(), {},
                        [&taken](const QByteArray &chunk) { taken += chunk.size(); }, etag, lastModified, total);
        });
        QCOMPARE(failure.message, error);
        if (!error.isEmpty()) {
            const bool interrupted = error == u"Download was interrupted";
            QCOMPARE(failure.kind, int(interrupted ? feed::DownloadError::TransportKind : feed::DownloadError::IntegrityKind));
            QCOMPARE(failure.retryDelayMs, interrupted ? 500 : -1);
        }
        if (bytesTaken >= 0)
            QCOMPARE(taken, bytesTaken);
        // In every row, successful or not, the sink never receives more than the limit.
        QVERIFY(taken <= 1000);
    }

    // An exception thrown by the sink leaves fetch with its own text and is not turned into a
    // download error, so it is not classified for retrying.
    void sinkFailureLeavesUnchanged()
    {
        m_server->route("/index.json", HttpResponse::ok("{}"));
        QByteArray etag;
        QByteArray lastModified;
        QElapsedTimer total;
        total.start();
        const Failure failure = feedtest::failureOf([&] {
            feed::fetch(url("/index.json"), 1000, feedtest::loopbackTransport(), {},
                        [](const QByteArray &) { throw std::runtime_error("disk full"); }, etag, lastModified, total);
        });
        QCOMPARE(failure.message, "disk full");
        QVERIFY(!failure.downloadError);
    }

    void cancellation_data()
    {
        QTest::addColumn<bool>("duringBackOff");
        QTest::newRow("during a transfer") << false;
        QTest::newRow("during a back-off wait") << true;
    }

    // A full 100 percent back-off wait makes the refused-port row be inside a 500 ms wait when the
    // stop arrives. The other row is mid-transfer on a stalled response. Either way, get must end
    // within 100 ms of the stop with "Operation cancelled", which is not a download error.
    void cancellation()
    {
        QFETCH(bool, duringBackOff);
        feed::Transport transport = feedtest::loopbackTransport();
        transport.retryWaitPercent = 100;
        QUrl target = url("/index.json");
        if (duringBackOff)
            target = QUrl(QStringLiteral("http://127.0.0.1:%1/i").arg(testkit::LoopbackHttpServer::closedPort()));
        else
            m_server->route("/index.json", HttpResponse{200, {}, QByteArray(100, 'x'), -2, 0, 0, 10});
        std::stop_source stop;
        // stopAt is taken before the DelayedStop starts its own timer, so lateness is measured
        // from the moment the stop is due.
        const auto stopAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
        const feedtest::DelayedStop guard(stop, std::chrono::milliseconds(150));
        const Failure failure = feedtest::failureOf([&] { transport.get(target, 1024, stop.get_token(), {}, {}); });
        const auto late = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stopAt);
        QCOMPARE(failure.message, "Operation cancelled");
        QVERIFY(!failure.downloadError);
        QVERIFY2(late.count() < 100, qPrintable(QString::number(late.count())));
    }

    void stoppedBeforeStartSendsNothing()
    {
        std::stop_source stop;
        // The stop is requested before get runs, so get must bail out before opening any
        // connection, as the empty request log then proves.
        stop.request_stop();
        QCOMPARE(feedtest::failureOf([&] { feedtest::loopbackTransport().get(url("/index.json"), 10, stop.get_token(), {}, {}); })
                     .message,
                 "Operation cancelled");
        QVERIFY(m_server->requests().isEmpty());
    }

    // A file URL is read directly against the limit of 100 bytes: exactly 100 passes, 101 fails,
    // and a missing file fails with the same message. An empty file is a valid, empty body.
    void localFiles_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("error");
        QTest::newRow("within the limit") << qint64(10) << QString();
        QTest::newRow("exactly the limit") << qint64(100) << QString();
        QTest::newRow("a byte over") << qint64(101) << "Cannot read local release data";
        QTest::newRow("missing") << qint64(-1) << "Cannot read local release data";
        QTest::newRow("empty") << qint64(0) << QString();
    }

    void localFiles()
    {
        QFETCH(qint64, size);
        QFETCH(QString, error);
        QTemporaryDir temp;
        const QString path = temp.filePath("index.json");
        if (size >= 0)
            QVERIFY(testkit::writeFile(path, QByteArray(size, 'j')));
        feed::Response response;
        // The validators "e" and "l" are passed but play no part for a local file: the response
        // carries none and is never not-modified.
        QCOMPARE(testkit::failureOf([&] { response = feed::Transport().get(QUrl::fromLocalFile(path), 100, {}, "e", "l"); }),
                 error);
        if (error.isEmpty()) {
            QCOMPARE(response.body.size(), size);
            QVERIFY(response.etag.isEmpty() && response.lastModified.isEmpty() && !response.notModified);
        }
    }

    // Every reader of a local feed file answers at once, with its own message, when a FIFO, socket,
    // folder or dangling link stands where the file belongs; a reader that waited would hang here.
    void localReadersRefuseWhatIsNotAFile_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        const QList<std::pair<const char *, const char *>> readers{
            {"release data", "Cannot read local release data"},
            {"release index", "Cannot read local release index"},
            {"artifact copy", "Release artifact is missing or unreadable"},
            {"artifact check", "not verified"},
            {"banner image", "Banner image cannot be decoded"},
        };
        for (const auto &[reader, message] : readers) {
            for (const QString &kind : testkit::notAFileKinds())
                QTest::addRow("%s, %s", reader, qPrintable(kind)) << reader << kind << message;
        }
    }

    void localReadersRefuseWhatIsNotAFile()
    {
        QFETCH(QString, reader);
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QTemporaryDir temp;
        const QString path = temp.filePath("feed/file");
        QVERIFY(testkit::makeNotAFile(kind, path));
        // The entry's size and digest describe the four bytes "data", so it is well formed and any
        // failure comes from what stands at the path.
        const QJsonObject entry{{"size", 4}, {"sha256", QString::fromLatin1(testkit::sha256Hex("data"))}};

        QElapsedTimer timer;
        timer.start();
        // Each row calls one reader. verifyArtifactFile returns a flag instead of throwing, so a
        // false result is turned into the "not verified" message.
        const QString failure = testkit::failureOf([&] {
            if (reader == u"release data")
                feed::Transport().get(QUrl::fromLocalFile(path), 100, {}, {}, {});
            else if (reader == u"release index")
                feed::readLocalIndex(path, 100);
            else if (reader == u"artifact copy")
                feed::Transport().artifact(QUrl::fromLocalFile(path), temp.filePath("cache/artifact"), entry, {}, {});
            else if (reader == u"artifact check" && !feed::verifyArtifactFile(path, entry, {}))
                throw std::runtime_error("not verified");
            else if (reader == u"banner image")
                feed::checkBannerImage(path);
        });
        QVERIFY(timer.elapsed() < 5000); // generous: a blocked open never returns at all
        QCOMPARE(failure, message);
    }

    // get must work on a plain std::thread. Exceptions are caught inside the thread because one
    // escaping it would call std::terminate. Their text goes into body, so a failure shows up in
    // the comparison.
    void worksOnAWorkerThread()
    {
        m_server->route("/index.json", HttpResponse::ok("from a worker"));
        QByteArray body;
        std::thread worker([&] {
            try {
                body = feedtest::loopbackTransport().get(url("/index.json"), 100, {}, {}, {}).body;
            } catch (const std::exception &error) {
                body = error.what();
            }
        });
        worker.join();
        QCOMPARE(body, QByteArray("from a worker"));
    }

    void loopbackBypassesTheSystemProxy()
    {
        // A proxy that refuses every connection: a loopback request must not go through it.
        const QByteArray saved = qgetenv("http_proxy");
        // http_proxy is pointed at a port where nothing listens, so any request sent through the
        // proxy would be refused.
        qputenv("http_proxy", QStringLiteral("http://127.0.0.1:%1").arg(testkit::LoopbackHttpServer::closedPort()).toLatin1());
        m_server->route("/index.json", HttpResponse::ok("direct"));
        QByteArray body;
        const QString error = testkit::failureOf(
            [&] { body = feedtest::loopbackTransport().get(url("/index.json"), 100, {}, {}, {}).body; });
        // isNull separates an unset variable from one set to empty, and the restore runs before
        // the comparisons, because a failing QCOMPARE returns early.
        saved.isNull() ? qunsetenv("http_proxy") : qputenv("http_proxy", saved);
        QCOMPARE(error, QString());
        QCOMPARE(body, QByteArray("direct"));
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(tst_Transport)
#include "tst_transport.moc"
