// One request chain of the feed transport: a GET and the redirects the transport follows itself,
// streamed to a sink under an idle and a total time-out, with every failure classified.

#include "downloaderror.h"
#include "transport.h"
#include "urlredaction.h"

#include "packages/packageerror.h"

#include <QDateTime>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <memory>

namespace orvanel::feed {

namespace {

constexpr int kHopBudget = 7; // the first request and five redirects
constexpr qint64 kReadBufferBytes = 1024 * 1024;
constexpr qint64 kChunkBytes = 256 * 1024;
constexpr int kWatchdogIntervalMs = 25;
constexpr int kBaseRetryDelayMs = 500;
constexpr int kLongestRetryAfterSeconds = 30;

// Loopback requests never go through a proxy (the system's proxy cannot reach our own machine);
// everything else uses what the system's proxy settings say for it.
class UpdateProxyFactory : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        const QString host = query.peerHostName();
        QHostAddress address;
        if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
            || (address.setAddress(host) && address.isLoopback()))
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(query);
        if (proxies.isEmpty())
            proxies.append(QNetworkProxy(QNetworkProxy::NoProxy));
        return proxies;
    }
};

[[noreturn]] void fail(const QString &message, int kind, int retryDelayMs)
{
    throw DownloadError(message, kind, retryDelayMs);
}

// HTTP dates end in "GMT" (RFC 9110), an obsolete RFC 2822 zone that Qt 6.4's parser refuses;
// written as the numeric zone it means, the date reads as intended.
QString rfc2822Text(const QByteArray &httpDate)
{
    QString text = QString::fromLatin1(httpDate.trimmed());
    for (QLatin1String zone : {QLatin1String(" GMT"), QLatin1String(" UT")}) {
        if (text.endsWith(zone, Qt::CaseInsensitive))
            return text.chopped(zone.size()) + QStringLiteral(" +0000");
    }
    return text;
}

// The wait a 429 or 503 asks for, from its Retry-After header (seconds or an HTTP date); a wait
// longer than half a minute means the source is rate limited and the call gives up.
[[noreturn]] void failRateLimited(int status, const QByteArray &retryAfter)
{
    qint64 delayMs = 0;
    const QByteArray value = retryAfter.trimmed();
    const bool negative = value.startsWith('-');
    const QByteArray digits = negative || value.startsWith('+') ? value.mid(1) : value;
    const bool isInteger = !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
    if (isInteger) {
        // Digits too many for 64 bits are still a number: a wait far beyond the limit, or, with a
        // minus sign, no wait at all.
        bool fits = false;
        const qint64 seconds = value.toLongLong(&fits);
        if (!negative && (!fits || seconds > kLongestRetryAfterSeconds))
            fail(QStringLiteral("Update source is rate limited; retry later"), DownloadError::TransportKind, -1);
        delayMs = negative ? 0 : seconds * 1000;
    } else {
        const QDateTime when = QDateTime::fromString(rfc2822Text(retryAfter), Qt::RFC2822Date);
        if (when.isValid())
            delayMs = QDateTime::currentDateTimeUtc().msecsTo(when);
        if (delayMs > kLongestRetryAfterSeconds * 1000)
            fail(QStringLiteral("Update source is rate limited; retry later"), DownloadError::TransportKind, -1);
    }
    fail(QStringLiteral("HTTP %1").arg(status), DownloadError::TransportKind,
         int(std::max<qint64>(delayMs, kBaseRetryDelayMs)));
}

bool isConnectionFailure(QNetworkReply::NetworkError error)
{
    return error == QNetworkReply::ConnectionRefusedError || error == QNetworkReply::RemoteHostClosedError
        || error == QNetworkReply::HostNotFoundError || error == QNetworkReply::TemporaryNetworkFailureError;
}

struct ReplyDeleter
{
    void operator()(QNetworkReply *reply) const { delete reply; }
};

// One hop: runs the reply to its end on a local event loop, moving its body to the sink and
// recording the first thing that went wrong.
class Hop
{
public:
    Hop(QNetworkReply *reply, qint64 maxBytes, const Transport &transport, std::stop_token stop,
        const std::function<void(const QByteArray &)> &sink, const QElapsedTimer &total)
        : m_reply(reply), m_maxBytes(maxBytes), m_transport(transport), m_stop(std::move(stop)), m_sink(sink),
          m_total(total)
    {
    }

    void run()
    {
        QEventLoop loop;
        QTimer watchdog;
        watchdog.setInterval(kWatchdogIntervalMs);
        m_idle.start();
        QObject::connect(m_reply, &QNetworkReply::readyRead, &loop, [this] { takeData(); });
        QObject::connect(m_reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QObject::connect(&watchdog, &QTimer::timeout, &loop, [this] { watch(); });
        watchdog.start();
        if (!m_reply->isFinished())
            loop.exec();
        watchdog.stop();
        takeData(); // what is still buffered after the reply finished
    }

    // True when the response announced a length that did not arrive. Qt 6.4 sometimes finishes a
    // reply whose connection closed early without an error; a short body is never a whole one.
    bool endedShort() const { return m_announced >= 0 && m_received != m_announced; }

    // Rethrows what ended the transfer early, if anything did.
    void throwRecorded() const
    {
        packages::throwIfCancelled(m_stop);
        if (m_sinkFailure)
            std::rethrow_exception(m_sinkFailure);
        if (m_error.isEmpty())
            return;
        const int kind = m_error.contains(QLatin1String("size limit")) ? DownloadError::IntegrityKind
                                                                         : DownloadError::TransportKind;
        fail(m_error, kind, m_error == QLatin1String("Download idle timeout") ? kBaseRetryDelayMs : -1);
    }

private:
    int status() const { return m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }

    void record(const QString &error)
    {
        if (!m_error.isEmpty())
            return;
        m_error = error;
        m_reply->abort();
    }

    void takeData()
    {
        if (!m_error.isEmpty())
            return;
        if (status() != 200) {
            m_reply->readAll(); // redirect bodies and error pages are not the resource
            return;
        }
        if (!m_lengthChecked) {
            m_lengthChecked = true;
            bool isNumber = false;
            const QByteArray header = m_reply->rawHeader("Content-Length");
            const qint64 announced = header.trimmed().toLongLong(&isNumber);
            if (!header.isEmpty() && isNumber && (announced < 0 || announced > m_maxBytes))
                return record(QStringLiteral("Download exceeds size limit"));
            if (!header.isEmpty() && isNumber)
                m_announced = announced;
        }
        while (m_reply->bytesAvailable() > 0) {
            const QByteArray chunk = m_reply->read(kChunkBytes);
            if (chunk.isEmpty())
                return;
            m_idle.restart();
            m_received += chunk.size();
            if (m_received > m_maxBytes)
                return record(QStringLiteral("Download exceeds size limit"));
            try {
                packages::throwIfCancelled(m_stop);
                m_sink(chunk);
            } catch (const std::exception &error) {
                m_sinkFailure = std::current_exception();
                return record(QString::fromUtf8(error.what()));
            }
        }
    }

    void watch()
    {
        if (m_stop.stop_requested())
            record(QStringLiteral("Operation cancelled"));
        else if (m_total.elapsed() >= m_transport.totalTimeoutMs)
            record(QStringLiteral("Download total timeout"));
        else if (m_idle.elapsed() >= m_transport.idleTimeoutMs)
            record(QStringLiteral("Download idle timeout"));
    }

    QNetworkReply *m_reply;
    qint64 m_maxBytes;
    const Transport &m_transport;
    std::stop_token m_stop;
    const std::function<void(const QByteArray &)> &m_sink;
    const QElapsedTimer &m_total;
    QElapsedTimer m_idle;
    qint64 m_received = 0;
    bool m_lengthChecked = false;
    qint64 m_announced = -1;
    QString m_error;
    std::exception_ptr m_sinkFailure;
};

QNetworkRequest requestFor(const QUrl &url, const QByteArray &etag, const QByteArray &lastModified)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // "identity" keeps the byte counts equal to the sizes the limits and digests refer to (and
    // turns off Qt's transparent decompression).
    request.setRawHeader("Accept-Encoding", "identity");
    request.setRawHeader("User-Agent", "Orvanel-updates/1");
    if (!etag.isEmpty())
        request.setRawHeader("If-None-Match", etag);
    if (!lastModified.isEmpty())
        request.setRawHeader("If-Modified-Since", lastModified);
    return request;
}

QString replyErrorText(const QNetworkReply &reply)
{
    // Qt's error texts quote the URL, which may be a redirect target carrying a signed token.
    return redactUrls(reply.errorString());
}

} // namespace

QUrl followRedirect(const QUrl &current, const QUrl &location, const Transport &transport, QByteArray &etag,
                    QByteArray &lastModified)
{
    const QUrl next = current.resolved(location);
    try {
        checkUpdateUrl(next, transport);
    } catch (const packages::Error &error) {
        fail(QString::fromUtf8(error.what()), DownloadError::ArtifactKind, -1);
    }
    if (current.scheme() == u"https" && next.scheme() != u"https")
        fail(QStringLiteral("Update redirect downgraded HTTPS"), DownloadError::ArtifactKind, -1);
    // Validators belong to the origin that issued them; another origin must send the full body.
    if (next.host(QUrl::FullyDecoded) != current.host(QUrl::FullyDecoded) || next.port() != current.port()) {
        etag.clear();
        lastModified.clear();
    }
    return next;
}

Response fetch(const QUrl &url, qint64 maxBytes, const Transport &transport, std::stop_token stop,
               const std::function<void(const QByteArray &)> &sink, QByteArray &etag, QByteArray &lastModified,
               const QElapsedTimer &total)
{
    QNetworkAccessManager manager;
    manager.setProxyFactory(new UpdateProxyFactory); // the manager owns it
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QUrl current = url;
    for (int hopsLeft = kHopBudget;;) {
        packages::throwIfCancelled(stop);
        checkUpdateUrl(current, transport);
        if (--hopsLeft == 0)
            fail(QStringLiteral("Too many update redirects"), DownloadError::ArtifactKind, -1);

        std::unique_ptr<QNetworkReply, ReplyDeleter> reply(manager.get(requestFor(current, etag, lastModified)));
        reply->setReadBufferSize(kReadBufferBytes);
        Hop hop(reply.get(), maxBytes, transport, stop, sink, total);
        hop.run();
        hop.throwRecorded();

        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QNetworkReply::NetworkError networkError = reply->error();
        switch (status) {
        case 301: case 302: case 303: case 307: case 308:
            current = followRedirect(current, QUrl::fromEncoded(reply->rawHeader("Location").trimmed()), transport,
                                     etag, lastModified);
            continue;
        case 200:
            if (networkError != QNetworkReply::NoError || hop.endedShort())
                fail(QStringLiteral("Download was interrupted"), DownloadError::TransportKind, kBaseRetryDelayMs);
            return Response{{}, reply->rawHeader("ETag"), reply->rawHeader("Last-Modified"), false};
        case 304:
            packages::require(!etag.isEmpty() || !lastModified.isEmpty(),
                              QStringLiteral("Unexpected HTTP 304 without a valid cache"));
            return Response{{}, reply->rawHeader("ETag"), reply->rawHeader("Last-Modified"), true};
        case 429: case 503:
            failRateLimited(status, reply->rawHeader("Retry-After"));
        case 408: case 500: case 502: case 504:
            fail(QStringLiteral("Update connection failed (HTTP %1)").arg(status), DownloadError::TransportKind,
                 kBaseRetryDelayMs);
        default:
            break;
        }
        if (status == 0 && isConnectionFailure(networkError))
            fail(QStringLiteral("Update connection failed (HTTP 0)"), DownloadError::TransportKind, kBaseRetryDelayMs);
        const int kind = status >= 1 && status <= 499 ? DownloadError::ArtifactKind : DownloadError::TransportKind;
        fail(QStringLiteral("Update request failed (HTTP ") + QString::number(status) + QStringLiteral("): ")
                 + replyErrorText(*reply),
             kind, -1);
    }
}

} // namespace orvanel::feed
