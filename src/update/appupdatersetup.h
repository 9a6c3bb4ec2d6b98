#pragma once

#include "feed/transport.h"
#include "platform/updatemanager.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace orvanel {

// Builds the updater framework's manager for a source, with the signature of
// platform::createUpdateManager: null, with the reason in *error, when it cannot.
using UpdateFramework = std::function<std::unique_ptr<platform::UpdateManager>(
    std::shared_ptr<platform::UpdateSource> source, const platform::UpdateOptions &options,
    const std::optional<platform::UpdateLocator> &locator, QString *error)>;

// What the application updater works with: the updater framework, the publisher keys it trusts,
// the transport of its queries and the running application. Fixed for the updater's life, so the
// worker reads it without a lock.
struct AppUpdaterSetup
{
    UpdateFramework framework;
    QJsonObject trustedKeys;
    feed::Transport transport; // HTTPS only, the standard time-outs and retries
    QString applicationDirectory;
    QString applicationFile;
    QString applicationVersion;

    // The program's own: the platform's framework, the compiled-in publisher keys and the running
    // executable. Test builds trust the key set of the file named by "ORVANEL_TEST_APP_UPDATE_KEYS"
    // instead when that variable is set, so that an end-to-end test can publish a release signed
    // with a key made for the run; release builds never read it.
    static AppUpdaterSetup forRunningProgram();
};

} // namespace orvanel
