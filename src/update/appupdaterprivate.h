#pragma once

#include "platform/updatemanager.h"
#include "sourceresult.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

namespace orvanel {

// The application updater's working state: what the framework found and downloaded and the signed
// index that vouches for it. Written by the update worker only while the updater is busy; the GUI
// thread touches it only while no worker runs.
struct AppUpdaterPrivate
{
    // The framework's manager for the current source; it owns that source, which goes with it.
    // Replaced by every check and download.
    std::unique_ptr<platform::UpdateManager> manager;
    // What the last check found.
    std::optional<platform::UpdateInfo> candidate;
    // The downloaded package waiting for a restart.
    std::optional<platform::UpdaterAsset> pendingAsset;
    // Where the installation lives, handed to the framework.
    std::optional<platform::UpdateLocator> locator;
    QString packagesDirectory;
    // The verified release index of the last check, the signed full entry matching the candidate,
    // and the exact bytes of the index and its signature.
    QJsonObject signedIndex;
    QJsonObject signedAsset;
    QByteArray indexBytes;
    QByteArray signatureBytes;
    // Failures and the discovered package of the current source.
    std::shared_ptr<SourceResult> sourceResult = std::make_shared<SourceResult>();
};

} // namespace orvanel
