#pragma once

#include "appupdaterprivate.h"
#include "appupdatersetup.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <stop_token>

// The update source the application hands to the updater framework: the framework asks it for the
// release list and for package files, and it fetches both through the GitHub release adapter with
// the worker's stop token, so that a cancel interrupts the framework's network work too. Nothing
// it does is trusted by itself; the updater holds every result against the signed release index.
namespace orvanel {

// A new manager of the framework over a new source for the application update source and channel,
// built with the installation's locator; the private state's source result is replaced by the new
// source's. Throws packages::Error with the source rule's refusal or the framework's reason.
std::unique_ptr<platform::UpdateManager> createManager(AppUpdaterPrivate &state, const AppUpdaterSetup &setup,
                                                       const QString &source, const QString &channel,
                                                       std::stop_token stop);

// The one package of a release list that the GitHub adapter built from the latest release.
// Throws "GitHub Latest did not select one full application package" for anything else: no JSON
// object, no "Assets" array, not exactly one element, an element that is not an object.
QJsonObject discoveredGitHubAsset(const QByteArray &releaseList);

} // namespace orvanel
