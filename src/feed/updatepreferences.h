#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace orvanel {

// The user's choice of update source ("github", the primary one, or "backup") and the one question
// the rest of the program asks of it: from which address application updates ("app"), the release
// feed ("feed") and core artifact mirrors ("artifacts") come. The choice lives in the document
// "updates/preferences"; this object mirrors it. Published to QML as "updatePreferences"; the
// release feed and the application updater build short-lived instances of their own when they
// reload. GUI thread only.
class UpdatePreferences : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString source READ source NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool testBuild READ testBuild CONSTANT)
    Q_PROPERTY(bool backupOptionVisible READ backupOptionVisible NOTIFY changed)

public:
    explicit UpdatePreferences(QObject *parent = nullptr);

    // Asked before a new source is stored: an empty text lets the change proceed, any other text is
    // the reason to wait. Start-up installs one that answers while packages, the release feed or
    // the updater are busy.
    std::function<QString()> busyGuard;

    QString source() const { return m_source; }
    QString error() const { return m_error; }

    // Builds of this program never count as test builds here: that would turn off the automatic
    // update check and the feed's start-up refresh. (Test builds only allow loopback HTTP and
    // test seams; they do not change what the user sees.)
    static bool testBuild() { return false; }
    // The update page offers no backup switch; selectSource still accepts "backup" once configured.
    bool backupOptionVisible() const { return false; }

    // Reads "updates/preferences" again; a store failure lands in error. Emits nothing.
    void load();

    // Stores the preference. True when the value is (now) the stored one; otherwise the reason is in
    // error ("Unknown update preference", "Backup source is not configured", the busy guard's text
    // or the store's failure) and changed() is emitted.
    Q_INVOKABLE bool selectSource(const QString &value);

    // True when the backup source resolves to an address for application updates and the feed.
    static bool backupConfigured();

    // The address of a kind ("app", "feed", "artifacts") for a preference, or an empty text: the
    // environment variable first, then (not for "artifacts") the sources recorded in "updates/app"
    // or "updates/core", then the built-in ":/updates/sources.json".
    static QString sourceFor(const QString &preference, const QString &kind);
    // Records address as the source of a kind ("app", "feed") for a scope (the release feed's
    // "primary/stable", the updater's "github/stable"), where sourceFor finds it: in "sources" of
    // "updates/app" or "updates/core". Everything else in the document stays. False with the
    // store's failure in error when it cannot be written.
    static bool recordSource(const QString &kind, const QString &scope, const QString &address, QString *error);

    // The channel of the application's release index on this host, e.g. "linux-x64-stable".
    QString updateChannel() const;
    // The channel for a platform and processor architecture as the system names them.
    static QString updateChannelFor(const QString &platform, const QString &architecture);

    // "primary/stable" for "github", "backup/stable" for "backup": the release feed's spelling.
    QString scope() const;

signals:
    void changed();

private:
    QString m_source = QStringLiteral("github");
    QString m_error;
};

} // namespace orvanel
