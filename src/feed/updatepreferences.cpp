/*
 * Keeps the user's choice between the "github" and "backup" update sources and finds the address
 * of each source. The choice is read from the preferences document on construction and again after
 * each successful change. selectSource checks the value, asks the optional busyGuard, writes the
 * document, reloads and emits changed; it also emits changed on refusal so listeners see the error
 * text. sourceFor resolves an address in order: environment variable, then an address recorded in
 * the app or core sources document, then the built-in resource. recordSource writes into that same
 * document.
 */
#include "updatepreferences.h"

#include "packages/compatibility.h"
#include "storage/frontenddocumentstore.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>

namespace orvanel {
namespace {

const QString kGitHub = QStringLiteral("github");
const QString kBackup = QStringLiteral("backup");
const QString kPreferencesKey = QStringLiteral("updates/preferences");
constexpr qint64 kMaxSourcesResourceBytes = 16384;

bool isKnownPreference(const QString &preference)
{
    return preference == kGitHub || preference == kBackup;
}

QString environmentSource(const QString &preference, const QString &kind)
{
    // For example, "backup" with kind "app" reads ORVANEL_BACKUP_APP_UPDATE_SOURCE, and "github"
    // with any kind other than app or artifacts reads ORVANEL_RELEASE_SOURCE.
    const QString prefix = preference == kBackup ? QStringLiteral("ORVANEL_BACKUP_") : QStringLiteral("ORVANEL_");
    QString suffix = QStringLiteral("RELEASE_SOURCE");
    if (kind == u"app")
        suffix = QStringLiteral("APP_UPDATE_SOURCE");
    else if (kind == u"artifacts")
        suffix = QStringLiteral("CORE_ARTIFACT_SOURCE");
    return QProcessEnvironment::systemEnvironment().value(prefix + suffix);
}

// The document that records the sources of a kind: the application updater's for "app", the
// release feed's for the rest.
QString sourcesDocument(const QString &kind)
{
    return kind == u"app" ? QStringLiteral("updates/app") : QStringLiteral("updates/core");
}

QString recordedSource(const QString &preference, const QString &kind)
{
    const bool app = kind == u"app";
    // A store that cannot be read counts as one without recorded sources.
    const QJsonObject document = FrontendDocumentStore().read(sourcesDocument(kind));
    // The release feed spells the primary source "primary"; the application updater keeps "github".
    const QString sourceKey = !app && preference == kGitHub ? QStringLiteral("primary") : preference;
    // For the feed, "github" gives the key "primary/stable" and "backup" gives "backup/stable";
    // for "app", "github" gives "github/stable".
    const QString scopeKey = sourceKey + QStringLiteral("/stable");
    // "sources" is checked before "localSources", so an address present in both is taken from
    // "sources". recordSource writes only "sources".
    for (const char *member : {"sources", "localSources"}) {
        const QString address = document.value(QLatin1String(member)).toObject().value(scopeKey).toString();
        if (!address.isEmpty())
            return address;
    }
    return QString();
}

QString builtInSource(const QString &preference, const QString &kind)
{
    QFile file(QStringLiteral(":/updates/sources.json"));
    // A missing resource, or one larger than 16384 bytes, gives an empty address, which callers
    // treat as not configured.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxSourcesResourceBytes)
        return QString();
    // Invalid JSON parses to an empty object, so a malformed resource also yields an empty
    // address.
    const QJsonObject sources = QJsonDocument::fromJson(file.readAll()).object();
    return sources.value(preference).toObject().value(kind).toString();
}

} // namespace

UpdatePreferences::UpdatePreferences(QObject *parent)
    : QObject(parent)
{
    load();
}

void UpdatePreferences::load()
{
    const QJsonObject document = FrontendDocumentStore().read(kPreferencesKey, &m_error);
    // Any value other than the exact string "backup", whether missing, misspelled or not a string,
    // falls back to github. The store's read error goes to m_error.
    m_source = document.value(QLatin1String("source")) == QJsonValue(kBackup) ? kBackup : kGitHub;
}

bool UpdatePreferences::selectSource(const QString &value)
{
    // Each refusal stores its reason and emits changed so listeners can show it.
    const auto refuse = [this](const QString &reason) {
        m_error = reason;
        emit changed();
        return false;
    };
    if (!isKnownPreference(value))
        return refuse(QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Unknown update preference")));
    // Choosing the current source succeeds without writing anything; it only clears a leftover
    // error.
    if (value == m_source) {
        if (!m_error.isEmpty()) {
            m_error.clear();
            emit changed();
        }
        return true;
    }
    if (value == kBackup && !backupConfigured())
        return refuse(QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Backup source is not configured")));
    // The guard returns an error text when the source must not change now; an empty text means go
    // ahead. Because its result is assigned to m_error, an allowed change also clears any earlier
    // error.
    if (busyGuard) {
        m_error = busyGuard();
        if (!m_error.isEmpty()) {
            emit changed();
            return false;
        }
    }
    // The store reads, modifies and writes the document inside update, and reports failure through
    // m_error.
    const bool stored = FrontendDocumentStore().update(
        kPreferencesKey,
        [&value](QJsonObject &document) {
            document.insert(QStringLiteral("source"), value);
            // Left by earlier versions, which chose channels here.
            document.remove(QStringLiteral("appChannel"));
            document.remove(QStringLiteral("coreChannel"));
        },
        &m_error);
    if (!stored) {
        emit changed();
        return false;
    }
    // Reloading instead of assigning value makes m_source follow what the store now holds.
    load();
    emit changed();
    return true;
}

bool UpdatePreferences::backupConfigured()
{
    // Backup counts as configured only when both the app and the feed addresses exist; artifacts
    // are not checked.
    return !sourceFor(kBackup, QStringLiteral("app")).isEmpty() && !sourceFor(kBackup, QStringLiteral("feed")).isEmpty();
}

QString UpdatePreferences::sourceFor(const QString &preference, const QString &kind)
{
    if (!isKnownPreference(preference))
        return QString();
    if (const QString fromEnvironment = environmentSource(preference, kind); !fromEnvironment.isEmpty())
        return fromEnvironment;
    // Artifact sources never come from recorded documents, only from the environment or the
    // built-in resource.
    if (kind != u"artifacts") {
        if (const QString recorded = recordedSource(preference, kind); !recorded.isEmpty())
            return recorded;
    }
    return builtInSource(preference, kind);
}

bool UpdatePreferences::recordSource(const QString &kind, const QString &scope, const QString &address,
                                     QString *error)
{
    return FrontendDocumentStore().update(
        sourcesDocument(kind),
        [&](QJsonObject &document) {
            // Only the "sources" member is rewritten, and other scopes inside it are kept. Kind
            // "app" goes to updates/app and any other kind goes to updates/core.
            QJsonObject sources = document.value(QLatin1String("sources")).toObject();
            sources.insert(scope, address);
            document.insert(QStringLiteral("sources"), sources);
        },
        error);
}

QString UpdatePreferences::updateChannel() const
{
    return updateChannelFor(packages::hostPlatform(), packages::hostArchitecture());
}

QString UpdatePreferences::updateChannelFor(const QString &platform, const QString &architecture)
{
    // For example, "windows" and "x86_64" give "win-x64-stable"; other platforms and architectures
    // pass through unchanged, as in "linux-arm64-stable".
    const QString system = platform == u"windows" ? QStringLiteral("win") : platform;
    QString processor = architecture;
    if (architecture == u"x86_64")
        processor = QStringLiteral("x64");
    else if (architecture == u"i386")
        processor = QStringLiteral("x86");
    return system + u'-' + processor + QStringLiteral("-stable");
}

QString UpdatePreferences::scope() const
{
    // github maps to "primary/stable", the key the release feed uses; backup gives
    // "backup/stable".
    return (m_source == kGitHub ? QStringLiteral("primary") : m_source) + QStringLiteral("/stable");
}

} // namespace orvanel
