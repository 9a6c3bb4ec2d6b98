/*
 * Moves a staged package directory into place, retrying only transient refusals until the retry
 * window runs out. A non-empty rename argument replaces the platform call. Each attempt is
 * preceded by a cancellation check, so a stop request ends the loop between retries.
 */
#include "publishpackagedirectory.h"

#include "packageerror.h"
#include "platform/directorypublish.h"

#include <QElapsedTimer>
#include <QLoggingCategory>

#include <thread>

Q_DECLARE_LOGGING_CATEGORY(lcPackages)

namespace orvanel::packages {

void publishPackageDirectory(const QString &staging, const QString &target, std::stop_token stop, const DirectoryRename &rename,
                      std::chrono::milliseconds retryWindow, std::chrono::milliseconds retryDelay)
{
    // An empty rename falls back to the platform publish, which reports through an error_code
    // instead of throwing.
    const DirectoryRename &move = rename ? rename : DirectoryRename([](const QString &from, const QString &to) {
        std::error_code error;
        platform::publishDirectory(from, to, error);
        return error;
    });
    QElapsedTimer elapsed;
    elapsed.start();
    while (true) {
        throwIfCancelled(stop);
        const std::error_code error = move(staging, target);
        if (!error)
            return;
        // With the defaults (4999 ms window, 50 ms delay) a busy folder gets roughly a hundred
        // attempts; a transient error after the window is thrown like any other.
        if (platform::isTransientPublishError(error) && elapsed.elapsed() <= retryWindow.count()) {
            std::this_thread::sleep_for(retryDelay);
            continue;
        }
        const QString message = QStringLiteral("Cannot publish package directory (error %1: %2).\nFrom: %3\nTo: %4")
                                    .arg(error.value())
                                    .arg(platform::systemErrorText(error), staging, target);
        qCWarning(lcPackages).noquote() << message;
        throw Error(message);
    }
}

} // namespace orvanel::packages
