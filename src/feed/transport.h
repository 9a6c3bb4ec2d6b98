#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <stop_token>

// The only road by which the program fetches release data: feed documents, their signatures,
// application release indexes and artifacts. Sources are HTTPS servers or local folders (and, in
// test builds only, plain HTTP to a literal loopback address). Every call blocks its (worker)
// thread, honours a stop token and ends with a result or an exception.
namespace orvanel::feed {

// The result of one successful fetch.
struct Response
{
    QByteArray body;         // empty for "not modified"
    QByteArray etag;         // response header "ETag"
    QByteArray lastModified; // response header "Last-Modified"
    bool notModified = false;
};

// Settings of one transport. A plain value; nothing survives between calls.
struct Transport
{
    // Permits "http" to the literal hosts 127.0.0.1 and ::1. Honoured only by test builds: a
    // release build refuses plain HTTP whatever this says.
    bool allowLoopbackHttp = false;
    int idleTimeoutMs = 15000;    // abort a request when no data arrived for this long
    int totalTimeoutMs = 1800000; // one whole call, every attempt and back-off wait included
    int maxRetries = 2;           // retries after the first attempt for retryable failures
    // Share of every computed retry wait that is really waited, in percent. The program always
    // waits the full delay; tests shrink it so back-off paths run in milliseconds.
    int retryWaitPercent = 100;

    // The URL of the file at `relativePath` inside a feed source (an HTTPS base URL or a local
    // folder). Sends nothing. Throws packages::Error.
    QUrl resolve(const QString &source, const QString &relativePath) const;

    // Fetches a feed file into memory (at most maxBytes): a local file is read directly; over the
    // network a conditional request carries the cached copy's validators, failures with a retry
    // delay are retried, and the call has at most 60 seconds. Throws DownloadError for network
    // failures and packages::Error for the rest.
    Response get(const QUrl &url, qint64 maxBytes, std::stop_token stop, const QByteArray &etag,
                        const QByteArray &lastModified) const;

    // Downloads one artifact ({"size", "sha256"}) to the target path: the target is replaced only
    // when exactly the announced bytes arrived; on any failure it stays as it was and no temporary
    // file is left. Progress gets (received, size), restarting at (0, size) on every attempt.
    // Throws DownloadError for the source and the data, packages::Error for local failures.
    void artifact(const QUrl &url, const QString &target, const QJsonObject &entry, std::stop_token stop,
                  const std::function<void(long long, long long)> &progress) const;
};

// Throws packages::Error unless the URL may be fetched: https (or loopback http where allowed),
// no user information, no fragment, a host.
void checkUpdateUrl(const QUrl &url, const Transport &transport);

// One request chain (the request and up to five redirects). The body goes chunk by chunk to the
// sink; the returned response carries the validators only. A cross-origin redirect clears the
// caller's validators. `total` is the caller's started timer for the whole call.
Response fetch(const QUrl &url, qint64 maxBytes, const Transport &transport, std::stop_token stop,
               const std::function<void(const QByteArray &)> &sink, QByteArray &etag, QByteArray &lastModified,
               const QElapsedTimer &total);

// The next URL of a redirect from `current` to `location`, or a DownloadError (kind artifact) when
// the chain may not go there. Clears the validators when the redirect leaves host and port.
QUrl followRedirect(const QUrl &current, const QUrl &location, const Transport &transport, QByteArray &etag,
                    QByteArray &lastModified);

// Waits `delayMs` before a retry, checking the stop token and the call's total time-out.
void backoff(qint64 delayMs, std::stop_token stop, const QElapsedTimer &total, qint64 totalTimeoutMs);

// The wait before retry number `retry` of a failure with the given base delay (retry x delay,
// scaled by the transport's retryWaitPercent).
qint64 retryWaitMs(const Transport &transport, int retry, int retryDelayMs);

// The slowest transfer rate an artifact download is allowed to finish at: the total time-out of
// a large artifact is raised so that it can arrive at this rate.
inline constexpr qint64 kArtifactFloorBytesPerSecond = 128 * 1024;

// The total time-out of one artifact download: the transport's own, or the time the declared size
// takes at kArtifactFloorBytesPerSecond when that is longer.
int artifactTotalTimeoutMs(const Transport &transport, qint64 size);

// True when the path names exactly the announced artifact (size and SHA-256). Throws only
// "Operation cancelled".
bool verifyArtifactFile(const QString &path, const QJsonObject &entry, std::stop_token stop);

} // namespace orvanel::feed
