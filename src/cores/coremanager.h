#pragma once

#include "corerecords.h"
#include "coreruntime.h"
#include "settingscorelookup.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace orvanel {

class ReleaseFeed;
namespace packages {
class ExternalContent;
class Registry;
} // namespace packages

// The back end's catalogue of cores (the root-context property "coreManager"): every core the
// front end can use, the system each one emulates, the games each one offers with their install
// state, each core's settings schema and developer panels, and per system the runtime that answers
// for it. It rebuilds all of that from nothing whenever one of its inputs changes (a rescan) and
// ends every rescan with coresChanged, then catalogStateChanged.
//
// Two modes, decided at every rescan: without a package registry the cores are the two sample
// cores followed by the folder cores found beside the program, under the core data root and in
// "ORVANEL_CORE_PATH"; with one they are the package library's core slots with the installed games
// and external content, and no core folder is read. Native catalogues that running cores validate
// update the games and are remembered, with their verdicts, in "library/support-status".
//
// Lives on the GUI thread. Nothing here throws into QML: bad files give fewer records, storage
// failures are logged and the manager keeps working on what it has. Pointers the lookups hand out
// point into the core list and are valid until it next changes.
class CoreManager : public QObject, public SettingsCoreLookup
{
    Q_OBJECT
    Q_PROPERTY(bool catalogPending READ catalogPending NOTIFY catalogStateChanged)
    Q_PROPERTY(QVariantMap catalogErrors READ catalogErrors NOTIFY catalogStateChanged)
    Q_PROPERTY(int coreCount READ coreCount NOTIFY coresChanged)
    Q_PROPERTY(QVariantList coreOptions READ coreOptions NOTIFY coresChanged)
    Q_PROPERTY(QVariantList settingsCores READ settingsCores NOTIFY coresChanged)

public:
    // Registers the compiled-in sample cores and game tables, then rescans: the first list is
    // built without a registry, before any QML engine exists.
    explicit CoreManager(QObject *parent = nullptr);
    // The same, with the folder that stands for the program's own folder (its "cores" subfolder
    // and the sample cores' program); tests use a folder of their own.
    CoreManager(const QString &programDirectory, QObject *parent);
    ~CoreManager() override;

    CoreManager(const CoreManager &) = delete;
    CoreManager &operator=(const CoreManager &) = delete;

    // Attachments. None is owned; each outlives the manager's use of it. Every one rescans.
    void setRegistry(packages::Registry *registry);
    void setReleaseFeed(ReleaseFeed *feed);
    void setExternalContent(packages::ExternalContent *content);
    // The screenshot folder; empty stands for the default captures folder. An equal folder does
    // nothing.
    void setCaptureDirectory(const QString &folder);

    Q_INVOKABLE void retryCatalog(const QString &system);
    // {"id", "name", "version", "system", "mock", "installed", "managed", "packageId"}; empty for
    // an unknown id.
    Q_INVOKABLE QVariantMap coreInfo(const QString &coreId) const;
    Q_INVOKABLE QVariantList developerPanels(const QString &coreId) const;
    Q_INVOKABLE void rescan();
    // The launch diagnostics of the runtime that serves the game's system; null without one.
    Q_INVOKABLE QObject *diagnosticsForGame(const QString &game) const;
    Q_INVOKABLE QObject *runtimeForGame(const QString &game) const;
    // The runtime registered for the system while it still exists.
    Q_INVOKABLE QObject *runtimeForSystem(const QString &system) const;

    bool catalogPending() const;
    QVariantMap catalogErrors() const { return m_catalogErrors; }
    int coreCount() const { return int(m_cores.size()); }
    QVariantList coreOptions() const;
    QVariantList settingsCores() const;

    // Every core in list order, for the game library and the systems model.
    const QList<CoreDescriptor> &cores() const { return m_cores; }

    // Lookups for the back end; ids are compared exactly.
    const CoreDescriptor *findCore(const QString &coreId) const;
    const CoreDescriptor *findCoreForSystem(const QString &systemId) const;
    const GameDescriptor *findGame(const QString &gameId) const;
    // The absolute path of the core's program; empty for an unknown core or an empty executable.
    QString coreExecutablePath(const QString &coreId) const;
    QList<SettingDefinition> coreSettings(const QString &systemId) const;
    QString presentationBanner(const QString &gameId) const;
    // The game's information map in the interface language: the built-in tables, the game's own
    // texts and the release feed's corrections.
    QVariantMap informationForGame(const GameDescriptor &game) const;
    // Changes whenever the installed packages or external content of the system change; only ever
    // compared with other results.
    QByteArray installedContentKey(const QString &systemId) const;
    bool hasPackageRegistry() const;

    // Native catalogues, runtimes and catalogue errors.
    void useNativeSystem(const QString &system, const QVariantList &games);
    void useNativeIgsCatalog(const QVariantList &games);
    void registerRuntime(CoreRuntime *runtime);
    void unregisterRuntime(const QString &system);
    void setCatalogError(const QString &system, const QString &error);

    // SettingsCoreLookup: the settings model's view of the cores.
    std::optional<SettingsCoreInfo> lookupCoreForSystem(const QString &systemId) const override;
    std::optional<SettingsCoreInfo> lookupCore(const QString &coreId) const override;
    std::optional<SettingsGameInfo> lookupGame(const QString &gameId) const override;

signals:
    void coresChanged();
    void catalogStateChanged();
    // Asks the package side to rebuild the system's catalogue.
    void catalogRefreshRequested(const QString &system);

private:
    void loadMockManifests();
    void scanCoreDirectories();
    bool loadCoreManifest(const QString &path, bool replaceExisting);
    bool addCore(CoreDescriptor core, bool replaceExisting);
    void collectInstalledGames();
    void fillCoreSlot(CoreDescriptor &core) const;
    void addPackageGames(const QJsonObject &supportStatus);
    void addExternalGames();
    void saveSupportStatus(const QString &system, const CoreDescriptor &core) const;
    CoreDescriptor *coreForSystem(const QString &systemId);
    void dropConnections(const QString &system);
    QString captureFolder() const;

    QString m_programDirectory;
    QList<CoreDescriptor> m_cores;
    QHash<QString, QVariantList> m_nativeCatalogs;
    QVariantMap m_catalogErrors;
    QHash<QString, QByteArray> m_catalogErrorKeys;
    QHash<QString, QByteArray> m_nativeCatalogKeys;
    QHash<QString, QPointer<CoreRuntime>> m_runtimes;
    QHash<QString, QMetaObject::Connection> m_catalogConnections;
    QHash<QString, QMetaObject::Connection> m_catalogStateConnections;
    packages::Registry *m_registry = nullptr;
    packages::ExternalContent *m_externalContent = nullptr;
    ReleaseFeed *m_releaseFeed = nullptr;
    QString m_captureDirectory;
};

} // namespace orvanel
