#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

namespace orvanel::packages {
class Registry;
}

namespace orvanel::feed {

// The verdicts the package pages show for the core releases of a loaded feed: per system the best
// release this host can install with its status, or why nothing can be installed; the release
// offered for a package; updates, listing status and release notes. A value built for one call:
// it reads the feed, the host and the installed packages at that moment and stores nothing.
class CoreCatalog
{
public:
    struct Inputs
    {
        QJsonArray releases;           // the loaded feed's "releases"
        QString channel;               // "stable" skips pre-releases
        bool testBuild = false;        // online updates are off
        bool staleSource = false;      // the feed came from another source than the selected one
        bool authenticated = false;    // the feed carries a verified publisher signature
        const packages::Registry *registry = nullptr; // installed packages; may be null
        std::function<QString(const QJsonValue &)> localize;
        QString hostPlatform;
        QString hostArchitecture;
    };

    explicit CoreCatalog(Inputs inputs);

    // One row per system, in feed order: the best compatible release's members, its localized
    // "name" and "notes", "installedVersion", perhaps "newerBlockedVersion" and
    // "newerBlockedReason", and "status"; or, without one, exactly "systemId", "installedVersion",
    // "name", "status", "reason" and "packageVersion".
    QVariantList rows() const;

    // The rows a user can install or has installed.
    QVariantList releases() const;

    // The feed's entry of the release offered for the package on this host; empty when none.
    QJsonObject releaseFor(const QString &packageId) const;

    // The offered release when it is newer than the installed version (name and notes
    // localized); empty otherwise.
    QVariantMap updateFor(const QString &packageId, const QString &installedVersion) const;

    // {"status", "reason"} of the listed release for this host, or {"status": "notListed"}.
    QVariantMap statusFor(const QString &packageId, const QString &version) const;

    // The localized notes of the core release, whatever its target; a null text when unlisted.
    QString notesFor(const QString &packageId, const QString &version) const;

    // Why this front end and the installed packages cannot take the release; empty when they can.
    QString compatibilityReason(const QJsonObject &release) const;

private:
    bool counts(const QJsonObject &release) const;
    bool targetsHost(const QJsonObject &release) const;
    QVariantMap rowFor(const QString &systemId) const;

    Inputs m_inputs;
};

} // namespace orvanel::feed
