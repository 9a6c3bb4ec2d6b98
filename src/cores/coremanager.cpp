/*
 * Builds the manager's list of cores and games and answers lookups over it for QML and the back
 * end. A rescan first drops catalogue errors and adopted native catalogues whose system's
 * installed-content key has changed. It then clears the list, adds the compiled-in sample cores,
 * and fills the list from the package registry or from core folders on disk. Last, it hands each
 * surviving native catalogue back to useNativeSystem and emits its two signals. Lookups walk the
 * list in order and return pointers into it, so a rescan leaves them dangling. Runtimes are kept
 * per system, and a game reaches its runtime through the system prefix of its id.
 */
#include "coremanager.h"

#include "builtingametables.h"
#include "coremanifestreader.h"
#include "coreresources.h"
#include "feed/localizedgameinformation.h"
#include "feed/releasefeed.h"
#include "packages/externalcontent.h"
#include "packages/registry.h"
#include "platform/hostplatform.h"
#include "platform/storageroots.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace orvanel {
namespace {

// The cores compiled into the program, listed first and without replacement, so a folder core of
// the same id takes their place. Their manifests cannot change during a run, so they are read once,
// not at every rescan.
const QList<CoreDescriptor> &mockCores()
{
    // A function-local static, so the lambda runs once, on the first call, under C++'s thread-safe
    // static initialisation; later rescans reuse the same list.
    static const QList<CoreDescriptor> cores = [] {
        QList<CoreDescriptor> read;
        for (const QString &path : {QStringLiteral(":/qt/qml/Orvanel/resources/mock/cores/igspc/core.json"),
                                    QStringLiteral(":/qt/qml/Orvanel/resources/mock/cores/viper/core.json")}) {
            // A manifest that yields no descriptor is skipped, so the list can hold fewer than the
            // two paths named.
            if (std::optional<CoreDescriptor> core = cores::readCoreManifest(path))
                read.append(std::move(*core));
        }
        return read;
    }();
    return cores;
}

// The system of a game id: the text before its first ".", or the whole id.
QString systemOfGame(const QString &gameId)
{
    // For "igspc.title" the dot is at 5, giving "igspc"; for "viper" there is no dot (-1), so the
    // whole id is the system.
    const qsizetype dot = gameId.indexOf(u'.');
    return dot < 0 ? gameId : gameId.left(dot);
}

// Only the fields the settings model needs through SettingsCoreLookup: core id, system id and
// name, and the core's settings schema.
SettingsCoreInfo settingsInfo(const CoreDescriptor &core)
{
    return SettingsCoreInfo{core.id, core.system.id, core.system.name, core.settings};
}

} // namespace

// applicationDirPath needs an existing QCoreApplication, so this constructor must run after the
// application object is created.
CoreManager::CoreManager(QObject *parent)
    : CoreManager(QCoreApplication::applicationDirPath(), parent)
{
}

CoreManager::CoreManager(const QString &programDirectory, QObject *parent)
    : QObject(parent)
    , m_programDirectory(programDirectory)
{
    // Called before the first rescan, which reads the sample manifests from Qt resource paths.
    cores::registerCoreResources();
    // No registry is attached yet, so this first rescan always takes the core-folder path.
    rescan();
}

CoreManager::~CoreManager() = default;

void CoreManager::setRegistry(packages::Registry *registry)
{
    // Drops every connection from the old registry to this manager, so a detached registry's
    // changes no longer trigger rescans; a null registry just detaches.
    if (m_registry)
        disconnect(m_registry, nullptr, this, nullptr);
    m_registry = registry;
    if (m_registry)
        connect(m_registry, &packages::Registry::changed, this, &CoreManager::rescan);
    // Rescans even when the same registry is set again, since hasPackageRegistry decides which
    // mode builds the list.
    rescan();
}

QVariantMap CoreManager::coreInfo(const QString &coreId) const
{
    const CoreDescriptor *core = findCore(coreId);
    // An unknown id gives an empty map rather than a map of empty values, so QML can test it with
    // isEmpty.
    if (!core)
        return {};
    return QVariantMap{{QStringLiteral("id"), core->id},
                       {QStringLiteral("name"), core->name},
                       {QStringLiteral("version"), core->version},
                       {QStringLiteral("system"), core->system.name},
                       {QStringLiteral("mock"), core->mock},
                       {QStringLiteral("installed"), core->installed},
                       {QStringLiteral("managed"), core->managed},
                       {QStringLiteral("packageId"), core->packageId}};
}

QVariantList CoreManager::developerPanels(const QString &coreId) const
{
    QVariantList panels;
    // Panels come in the core's manifest order; an unknown core gives an empty list.
    if (const CoreDescriptor *core = findCore(coreId)) {
        for (const DeveloperPanel &panel : core->developerPanels) {
            panels.append(QVariantMap{{QStringLiteral("id"), panel.id},
                                      {QStringLiteral("name"), panel.name},
                                      {QStringLiteral("category"), panel.category},
                                      {QStringLiteral("type"), panel.type},
                                      {QStringLiteral("service"), panel.service},
                                      {QStringLiteral("description"), panel.description}});
        }
    }
    return panels;
}

void CoreManager::rescan()
{
    // Catalogue errors and adopted catalogues hold only while the system's installed content is
    // what it was when they were recorded. An error recorded without a key is left alone.
    for (auto it = m_catalogErrorKeys.begin(); it != m_catalogErrorKeys.end();) {
        // For example, an error recorded with key K for "viper" is dropped once a new viper game
        // package changes the key. Without a registry every key is empty, so keys recorded then
        // still match.
        if (installedContentKey(it.key()) != it.value()) {
            m_catalogErrors.remove(it.key());
            // erase returns the next iterator, so the loop does not advance past the removed
            // entry.
            it = m_catalogErrorKeys.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_nativeCatalogs.begin(); it != m_nativeCatalogs.end();) {
        // A catalogue with no recorded key compares against an empty array, so it survives only
        // while the current key is empty too, that is, while no registry is attached.
        if (installedContentKey(it.key()) != m_nativeCatalogKeys.value(it.key())) {
            m_nativeCatalogKeys.remove(it.key());
            it = m_nativeCatalogs.erase(it);
        } else {
            ++it;
        }
    }

    // From here every CoreDescriptor or GameDescriptor pointer handed out earlier is invalid.
    m_cores.clear();
    loadMockManifests();
    // In registry mode the list holds only the sample descriptors at this point, and
    // collectInstalledGames turns those into the library's core slots; no folder is read.
    if (hasPackageRegistry())
        collectInstalledGames();
    else
        scanCoreDirectories();

    // useNativeSystem writes to the catalogues itself; each touches only its own system's core.
    const QHash<QString, QVariantList> adopted = m_nativeCatalogs;
    for (auto it = adopted.cbegin(); it != adopted.cend(); ++it)
        useNativeSystem(it.key(), it.value());

    // coresChanged comes first so QML re-reads the cores before it re-reads the catalogue state.
    emit coresChanged();
    emit catalogStateChanged();
}

QObject *CoreManager::diagnosticsForGame(const QString &game) const
{
    // A system with no runtime, or whose runtime has been destroyed, gives a null QPointer and so
    // a null result.
    CoreRuntime *runtime = m_runtimes.value(systemOfGame(game));
    return runtime ? runtime->launchDiagnostics() : nullptr;
}

QObject *CoreManager::runtimeForGame(const QString &game) const
{
    return runtimeForSystem(systemOfGame(game));
}

QObject *CoreManager::runtimeForSystem(const QString &system) const
{
    // The QPointer turns null once the runtime object is destroyed, even if its entry is still in
    // the hash.
    return m_runtimes.value(system).data();
}

bool CoreManager::catalogPending() const
{
    // Pending means some live runtime's system has neither an adopted catalogue nor a non-empty
    // error. For example, a live igspc runtime with neither gives true; a destroyed runtime is
    // skipped.
    for (auto it = m_runtimes.cbegin(); it != m_runtimes.cend(); ++it) {
        if (it.value() && !m_nativeCatalogs.contains(it.key())
            && m_catalogErrors.value(it.key()).toString().isEmpty())
            return true;
    }
    return false;
}

QVariantList CoreManager::coreOptions() const
{
    QVariantList options;
    for (const CoreDescriptor &core : m_cores) {
        options.append(QVariantMap{{QStringLiteral("id"), core.id},
                                   {QStringLiteral("name"), core.name},
                                   {QStringLiteral("system"), core.system.name},
                                   {QStringLiteral("mock"), core.mock}});
    }
    return options;
}

QVariantList CoreManager::settingsCores() const
{
    QVariantList list;
    for (const CoreDescriptor &core : m_cores) {
        // Sample cores and cores without their files are left out of the settings page.
        if (core.mock || !core.installed)
            continue;
        // A core with an adopted native catalogue counts as configurable even with an empty
        // settings schema.
        const bool configurable = m_nativeCatalogs.contains(core.system.id) || !core.settings.isEmpty();
        list.append(QVariantMap{{QStringLiteral("id"), core.id},
                                {QStringLiteral("systemId"), core.system.id},
                                {QStringLiteral("name"), core.name},
                                {QStringLiteral("configurable"), configurable}});
    }
    return list;
}

const CoreDescriptor *CoreManager::findCore(const QString &coreId) const
{
    // addCore keeps ids unique, so the first match is the only one.
    for (const CoreDescriptor &core : m_cores) {
        if (core.id == coreId)
            return &core;
    }
    return nullptr;
}

const CoreDescriptor *CoreManager::findCoreForSystem(const QString &systemId) const
{
    for (const CoreDescriptor &core : m_cores) {
        // Several cores may serve one system; the earliest in list order wins, so a sample core
        // comes before folder cores of other ids.
        if (core.system.id == systemId)
            return &core;
    }
    return nullptr;
}

CoreDescriptor *CoreManager::coreForSystem(const QString &systemId)
{
    // The const lookup does the search; casting the result back is allowed because this overload
    // is called on a non-const manager.
    return const_cast<CoreDescriptor *>(std::as_const(*this).findCoreForSystem(systemId));
}

const GameDescriptor *CoreManager::findGame(const QString &gameId) const
{
    for (const CoreDescriptor &core : m_cores) {
        // Searches every core's games in list order and returns the first game with the id.
        for (const GameDescriptor &game : core.games) {
            if (game.id == gameId)
                return &game;
        }
    }
    return nullptr;
}

QString CoreManager::coreExecutablePath(const QString &coreId) const
{
    const CoreDescriptor *core = findCore(coreId);
    if (!core || core->executable.isEmpty())
        return {};
    // Checked before the mock case, so an absolute executable is used as it stands.
    if (QDir::isAbsolutePath(core->executable))
        return core->executable;
    // A sample core always runs the mock core beside the program, whatever its manifest names.
    if (core->mock)
        return QDir(m_programDirectory).filePath(QStringLiteral("orvanel_mock_core") + platform::executableSuffix());
    // A relative executable is resolved against the manifest's folder; "bin/core" in
    // "/x/cores/a/core.json" gives "/x/cores/a/bin/core".
    return QFileInfo(core->manifestPath).dir().filePath(core->executable);
}

QList<SettingDefinition> CoreManager::coreSettings(const QString &systemId) const
{
    const CoreDescriptor *core = findCoreForSystem(systemId);
    // An unknown system gives an empty schema, not an error.
    return core ? core->settings : QList<SettingDefinition>();
}

QString CoreManager::presentationBanner(const QString &gameId) const
{
    return m_releaseFeed ? m_releaseFeed->banner(gameId) : QString();
}

QVariantMap CoreManager::informationForGame(const GameDescriptor &game) const
{
    // Without a release feed the text falls back to the "en" locale.
    const QString locale = m_releaseFeed ? m_releaseFeed->locale() : QStringLiteral("en");
    const QVariantMap builtIn = gameInformationFromCatalog(game, locale);
    // With a feed, the feed merges its corrections over the game's own texts and the built-in map.
    if (m_releaseFeed)
        return m_releaseFeed->presentationFor(game.id, game.information, builtIn);
    QVariantMap result = builtIn;
    const QVariantMap own = localizedGameInformation(game.information, locale);
    // Without a feed the game's own texts override built-in keys: built-in {title "A", year 1990}
    // and own {title "B"} give {title "B", year 1990}.
    for (auto it = own.cbegin(); it != own.cend(); ++it)
        result.insert(it.key(), it.value());
    return result;
}

QByteArray CoreManager::installedContentKey(const QString &systemId) const
{
    // Without a registry every system's key is the same empty array.
    if (!m_registry)
        return {};
    QJsonObject installed;
    const QJsonObject packages = m_registry->packages();
    // Takes every package of any kind whose manifest names the system, core packages included, so
    // installing or removing the core also changes the key.
    for (auto it = packages.constBegin(); it != packages.constEnd(); ++it) {
        const QJsonValue system = it.value().toObject().value(QLatin1StringView("manifest")).toObject().value(
            QLatin1StringView("systemId"));
        if (system.isString() && system.toString() == systemId)
            installed.insert(it.key(), it.value());
    }
    QJsonArray external;
    if (m_externalContent) {
        const QJsonObject games = m_externalContent->registeredGames();
        for (auto it = games.constBegin(); it != games.constEnd(); ++it) {
            // Comparing QJsonValues means a record whose systemId is not that string never
            // matches.
            if (it.value().toObject().value(QLatin1StringView("systemId")) == QJsonValue(systemId))
                external.append(it.value());
        }
    }
    // Qt writes object members in key order, so equal content always gives equal bytes.
    return QJsonDocument(QJsonObject{{QStringLiteral("external"), external}, {QStringLiteral("installed"), installed}})
        .toJson(QJsonDocument::Compact);
}

bool CoreManager::hasPackageRegistry() const
{
    // A registry that is attached but not managed still sends rescans down the core-folder path.
    return m_registry && m_registry->managed();
}

std::optional<SettingsCoreInfo> CoreManager::lookupCoreForSystem(const QString &systemId) const
{
    const CoreDescriptor *core = findCoreForSystem(systemId);
    return core ? std::optional(settingsInfo(*core)) : std::nullopt;
}

std::optional<SettingsCoreInfo> CoreManager::lookupCore(const QString &coreId) const
{
    const CoreDescriptor *core = findCore(coreId);
    return core ? std::optional(settingsInfo(*core)) : std::nullopt;
}

std::optional<SettingsGameInfo> CoreManager::lookupGame(const QString &gameId) const
{
    const GameDescriptor *game = findGame(gameId);
    if (!game)
        return std::nullopt;
    return SettingsGameInfo{game->id, game->title, game->systemId, game->coreId};
}

void CoreManager::loadMockManifests()
{
    for (const CoreDescriptor &core : mockCores())
        addCore(core, false);
}

void CoreManager::scanCoreDirectories()
{
    // Roots in priority order: the program's "cores" folder, the core data root, then the
    // environment entries.
    QStringList roots{QDir(m_programDirectory).filePath(QStringLiteral("cores")), platform::coreDataRoot()};
    // ";"-separated on every platform, as on the one the program was designed for.
    roots += qEnvironmentVariable("ORVANEL_CORE_PATH").split(u';', Qt::SkipEmptyParts);

    QSet<QString> scanned;
    for (const QString &root : std::as_const(roots)) {
        // A folder that does not exist canonicalises to empty and is skipped; two roots reaching
        // one folder through links are scanned once.
        const QString canonical = QFileInfo(root).canonicalFilePath();
        if (canonical.isEmpty() || scanned.contains(canonical))
            continue;
        scanned.insert(canonical);
        // In name order, so that which of two cores of one id wins is the same on every file system.
        const QDir folder(canonical);
        const QStringList subfolders =
            folder.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        // Replacing means a later folder core overrides an earlier one, or a sample core, of the
        // same id while keeping its place; a subfolder whose manifest yields no descriptor adds
        // nothing.
        for (const QString &subfolder : subfolders)
            loadCoreManifest(folder.filePath(subfolder + QStringLiteral("/core.json")), true);
    }
}

bool CoreManager::loadCoreManifest(const QString &path, bool replaceExisting)
{
    std::optional<CoreDescriptor> core = cores::readCoreManifest(path);
    return core && addCore(std::move(*core), replaceExisting);
}

bool CoreManager::addCore(CoreDescriptor core, bool replaceExisting)
{
    // Linear search by id; with replaceExisting false the first core of an id stays and the new
    // one is refused.
    for (CoreDescriptor &listed : m_cores) {
        if (listed.id != core.id)
            continue;
        if (!replaceExisting)
            return false;
        listed = std::move(core); // the replacement keeps the listed core's place
        return true;
    }
    m_cores.append(std::move(core));
    return true;
}

QString CoreManager::captureFolder() const
{
    // The captures root is asked for at each call rather than stored.
    return m_captureDirectory.isEmpty() ? platform::capturesRoot() : m_captureDirectory;
}

} // namespace orvanel
