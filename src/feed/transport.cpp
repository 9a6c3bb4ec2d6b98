/*
 * Finds where feed files live and fetches them, either by reading a local file or by running
 * network request chains with retries. Transport::resolve builds a URL from an HTTPS base or a
 * local folder, using checkUpdateUrl for network bases and refusing links below a local folder.
 * Transport::get starts one timer per call and hands it to both fetch and backoff, so every
 * attempt and every wait count against the same total time-out. Retry waits come from retryWaitMs,
 * and artifactTotalTimeoutMs stretches the time-out for large artifacts.
 */
#include "transport.h"

#include "downloaderror.h"
#include "packages/packageerror.h"
#include "packages/validation.h"
#include "platform/safeopen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <thread>

namespace orvanel::feed {

using packages::require;

namespace {

bool isLiteralLoopbackHost(const QString &host)
{
    // Only the two literal forms count: "localhost" can be resolved anywhere by a hostile resolver.
    return host == u"127.0.0.1" || host == u"::1";
}

bool loopbackHttpAllowed(const Transport &transport)
{
#if defined(ORVANEL_TEST_BUILD) && ORVANEL_TEST_BUILD
    return transport.allowLoopbackHttp;
#else
    // Release builds have no way to reach plain HTTP, whatever a caller sets.
    Q_UNUSED(transport);
    return false;
#endif
}

QUrl resolveLocalSource(const QString &source, const QUrl &sourceUrl, const QString &relativePath)
{
    // The path starts from the file URL's local path, or else the raw source string. Segments are
    // appended one at a time so each step is checked: "a/b" checks source/a and then source/a/b.
    QString path = QDir::cleanPath(sourceUrl.isLocalFile() ? sourceUrl.toLocalFile() : source);
    // The source folder itself may be reached through a link; nothing below it may redirect.
    for (const QString &segment : relativePath.split(u'/')) {
        path += u'/' + segment;
        require(!QFileInfo(path).isSymLink(), QStringLiteral("Redirected feed path"));
    }
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
}

} // namespace

void checkUpdateUrl(const QUrl &url, const Transport &transport)
{
    const QString scheme = url.scheme();
    // Plain http needs all three conditions: the http scheme, a test build with the flag set, and
    // a literal loopback host.
    const bool plainHttpToLoopback =
        scheme == u"http" && loopbackHttpAllowed(transport) && isLiteralLoopbackHost(url.host());
    require(url.isValid() && url.userInfo().isEmpty() && !url.hasFragment() && (scheme == u"https" || plainHttpToLoopback),
            QStringLiteral("Update URL requires HTTPS (HTTP is only available to loopback tests)"));
    require(!url.host().isEmpty(), QStringLiteral("Invalid update host"));
}

QUrl Transport::resolve(const QString &source, const QString &relativePath) const
{
    packages::normalizePackagePath(relativePath);
    QUrl base(source, QUrl::TolerantMode);
    const QString scheme = base.scheme();
    if (scheme == u"https" || scheme == u"http") {
        checkUpdateUrl(base, *this);
        require(!base.hasQuery(), QStringLiteral("Feed base URL cannot contain a query"));
        if (!base.path(QUrl::FullyDecoded).endsWith(u'/'))
            base.setPath(base.path(QUrl::FullyEncoded) + u'/', QUrl::TolerantMode);
        QUrl relative;
        relative.setPath(relativePath, QUrl::DecodedMode);
        return base.resolved(relative);
    }
    require(scheme.isEmpty() || base.isLocalFile() || QDir::isAbsolutePath(source),
            QStringLiteral("Unsupported feed source"));
    return resolveLocalSource(source, base, relativePath);
}

Response Transport::get(const QUrl &url, qint64 maxBytes, std::stop_token stop, const QByteArray &etag,
                        const QByteArray &lastModified) const
{
    if (url.isLocalFile()) {
        packages::throwIfCancelled(stop);
        QFile file;
        // The size check refuses an oversized file before reading. Reading maxBytes + 1 bytes then
        // catches a file that grew after the check, because such a body fails the next require.
        require(platform::openFileForReading(file, url.toLocalFile(), platform::FinalLink::Refuse) && file.size() <= maxBytes,
                QStringLiteral("Cannot read local release data"));
        Response response;
        response.body = file.read(maxBytes + 1);
        require(response.body.size() <= maxBytes && file.error() == QFileDevice::NoError,
                QStringLiteral("Cannot read release data"));
        return response;
    }

    // The copy lets the one-minute cap apply to this call only, since get is const.
    Transport call = *this;
    // A feed document is small: one minute bounds every attempt and wait of the call together.
    call.totalTimeoutMs = std::min(call.totalTimeoutMs, 60000);
    QElapsedTimer total;
    total.start();
    for (int attempt = 0;; ) {
        QByteArray body;
        // Fresh copies are made on each attempt because fetch clears the validators on a
        // cross-origin redirect; every retry must start again with the caller's validators.
        QByteArray sentEtag = etag;
        QByteArray sentLastModified = lastModified;
        try {
            // The sink appends chunks to body, which is new on each attempt, so a partial body
            // from a failed attempt is never returned.
            Response response = fetch(url, maxBytes, call, stop, [&body](const QByteArray &chunk) { body += chunk; },
                                      sentEtag, sentLastModified, total);
            response.body = body;
            return response;
        } catch (const DownloadError &error) {
            // A negative delay marks a failure that is not retried. After maxRetries retries (two
            // by default, so three attempts in all) the last error is rethrown.
            if (error.retryDelayMs < 0 || attempt >= call.maxRetries)
                throw;
            ++attempt;
            // With a base delay of 500 ms at 100 percent, the first retry waits 500 ms and the
            // second waits 1000 ms.
            backoff(retryWaitMs(call, attempt, error.retryDelayMs), stop, total, call.totalTimeoutMs);
        }
    }
}

void backoff(qint64 delayMs, std::stop_token stop, const QElapsedTimer &total, qint64 totalTimeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    // Sleeping in 20 ms steps means cancellation and the total time-out are noticed within about
    // one step; the wait can overrun delayMs by up to one step.
    while (waited.elapsed() < delayMs) {
        packages::throwIfCancelled(stop);
        if (total.elapsed() >= totalTimeoutMs)
            throw DownloadError(QStringLiteral("Download total timeout"), DownloadError::TransportKind, -1);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

qint64 retryWaitMs(const Transport &transport, int retry, int retryDelayMs)
{
    // Multiplying before dividing keeps precision: retry 2, delay 500 and 50 percent give
    // 2*500*50/100 = 500. The clamp keeps the share between none and the full delay.
    return qint64(retry) * retryDelayMs * std::clamp(transport.retryWaitPercent, 0, 100) / 100;
}

int artifactTotalTimeoutMs(const Transport &transport, qint64 size)
{
    // Splitting the size into quotient and remainder avoids overflowing size*1000. For 200000
    // bytes at 131072 bytes per second this gives 1*1000 + 68928*1000/131072 = 1525 ms.
    const qint64 atFloorRate = size > 0 ? size / kArtifactFloorBytesPerSecond * 1000
                                              + size % kArtifactFloorBytesPerSecond * 1000 / kArtifactFloorBytesPerSecond
                                        : 0;
    // The result is never below the transport's own total time-out. With the default of 1800000
    // ms, only sizes above 225 MiB raise it.
    return int(std::clamp<qint64>(atFloorRate, transport.totalTimeoutMs, INT_MAX));
}

} // namespace orvanel::feed
