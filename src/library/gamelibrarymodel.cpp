// The game library's rows, filters and user state. The family, variant and record operations are
// in gamelibrarymodel_records.cpp.
#include "gamelibrarymodel.h"

#include "coremanager.h"
#include "frontenddocumentstore.h"
#include "libraryresources.h"
#include "librarystate.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QSet>

#include <algorithm>

namespace orvanel {
namespace {

// Only warnings are logged here: failed reads and writes of the library state, and failed saves of
// the selection.
Q_LOGGING_CATEGORY(lcLibrary, "orvanel.library")

const QString kAllStatus = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "All status"));
// The name of the first system option. Its id is empty, so choosing it clears the system filter,
// which applyFilters skips when empty.
const QString kAllSystems = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "All systems"));

// The key of the library state document in FrontendDocumentStore. Every read and update in this
// model goes through it.
QString stateKey()
{
    return QString::fromLatin1(librarystate::kDocumentKey);
}

// An invalid time, meaning never played, gives "Never". A valid UTC time is shown in local time to
// the minute, and the seconds are dropped.
QString playedText(const QDateTime &time)
{
    // Neither text is translated: pages show them as they are.
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QStringLiteral("Never");
}

// True when no required boot file is unavailable. Missing optional files do not block, and a game
// with no boot files at all counts as ready.
bool bootFilesReady(const GameDescriptor &game)
{
    return std::none_of(game.bootFiles.cbegin(), game.bootFiles.cend(),
                        [](const BootFileSpec &file) { return file.required && !file.mockAvailable; });
}

} // namespace

// A set optional counts as pending even when it equals the stored value. The state is empty only
// when nothing at all waits to be written.
bool GameLibraryModel::UnsavedChanges::isEmpty() const
{
    return favorites.isEmpty() && plays.isEmpty() && variantSelections.isEmpty() && !viewMode && !gridZoom
           && !lastPlayedGameId;
}

// The default clock is the real UTC time. setClock can replace it later, and markPlayed reads it
// on each call.
GameLibraryModel::GameLibraryModel(CoreManager *coreManager, QObject *parent)
    : QAbstractListModel(parent)
    , m_coreManager(coreManager)
    , m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
    // The records name built-in backgrounds by "qrc:" URL; QML may load them at any time after.
    library::registerLibraryResources();
    // With no core manager the library stays empty, and every later use of m_coreManager checks it
    // for null.
    if (m_coreManager)
        connect(m_coreManager, &CoreManager::coresChanged, this, &GameLibraryModel::rebuild);
    // Rows and the stored user state exist before any view reads the model.
    rebuild();
}

GameLibraryModel::~GameLibraryModel() = default;

int GameLibraryModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: any valid parent has no children.
    return parent.isValid() ? 0 : int(m_visibleRows.size());
}

QVariant GameLibraryModel::data(const QModelIndex &index, int role) const
{
    // A valid index already has a row of at least 0. The upper bound and the owning model are
    // checked because an index can outlive a reset.
    if (!index.isValid() || index.model() != this || index.row() >= m_visibleRows.size())
        return {};
    // Rows map to entry indexes through m_visibleRows, which holds only each family's first entry.
    const int entryIndex = m_visibleRows[index.row()];
    const Entry &entry = m_entries[entryIndex];
    const GameDescriptor &game = entry.game;
    switch (role) {
    case GameIdRole:
        return game.id;
    case TitleRole:
        return displayTitle(entry);
    case SystemIdRole:
        return game.systemId;
    case SystemNameRole:
        return game.systemName;
    case CoreIdRole:
        return game.coreId;
    case CoreNameRole:
        return game.coreName;
    case RegionRole:
        return game.region;
    case VersionRole:
        return game.version;
    case CompatibilityRole:
        return game.compatibility;
    case DescriptionRole:
        return game.description;
    case FavoriteRole: {
        // The row stands for the whole family, so the flag is true when any member is a favourite.
        const QList<int> &members = m_families.familyMembers(entryIndex);
        return std::any_of(members.cbegin(), members.cend(), [this](int member) { return m_entries[member].favorite; });
    }
    case LastPlayedRole: {
        // The latest valid time over all members. Members never played are skipped, and if none
        // was played the text is "Never".
        QDateTime latest;
        for (int member : m_families.familyMembers(entryIndex)) {
            const QDateTime &played = m_entries[member].lastPlayed;
            if (played.isValid() && (!latest.isValid() || played > latest))
                latest = played;
        }
        return playedText(latest);
    }
    case MediaRole:
        return bootFileStatus(entry);
    case MediaSummaryRole: {
        // Optional files count as well. For example, 2 of 3 files available gives "2/3 ready", and
        // a game with no boot files gives "0/0 ready".
        const auto available = std::count_if(game.bootFiles.cbegin(), game.bootFiles.cend(),
                                             [](const BootFileSpec &file) { return file.mockAvailable; });
        return QStringLiteral("%1/%2 ready").arg(available).arg(game.bootFiles.size());
    }
    case ReadyRole:
        // The same four conditions as the "ready" key of gameDetails.
        return !game.placeholder && game.coreAvailable && game.error.isEmpty() && bootFilesReady(game);
    case PlaceholderRole:
        return game.placeholder;
    case SearchTitleRole:
        // Served from the per-entry cache that searchTitle fills.
        return searchTitle(entryIndex);
    default:
        return {};
    }
}

QString GameLibraryModel::searchTitle(int entryIndex) const
{
    // The first call after the cache is cleared, or after the entries change in number, resets
    // every slot to a null string.
    if (m_searchTitles.size() != m_entries.size())
        m_searchTitles = QList<QString>(m_entries.size());
    QString &cached = m_searchTitles[entryIndex];
    // A built title always holds at least the separating blanks, so only a slot not built yet is
    // null.
    if (!cached.isNull())
        return cached;
    const QString title = displayTitle(m_entries[entryIndex]);
    // Search then matches both the source title and its translation. When no translation exists,
    // the title simply appears twice.
    QString text = title + u' ' + QCoreApplication::translate("Orvanel", title.toUtf8().constData());
    // The ids and regions of every member are appended. For example, a family with a Japanese and
    // a European member can be found by either region.
    for (int member : m_families.familyMembers(entryIndex)) {
        const GameDescriptor &game = m_entries[member].game;
        text += u' ' + game.title + u' ' + game.id + u' ' + game.region;
    }
    cached = text;
    return text;
}

QHash<int, QByteArray> GameLibraryModel::roleNames() const
{
    // These names are the role names the QML delegates bind to.
    return {{GameIdRole, "gameId"},
            {TitleRole, "title"},
            {SystemIdRole, "systemId"},
            {SystemNameRole, "systemName"},
            {CoreIdRole, "coreId"},
            {CoreNameRole, "coreName"},
            {RegionRole, "region"},
            {VersionRole, "version"},
            {CompatibilityRole, "compatibility"},
            {DescriptionRole, "description"},
            {FavoriteRole, "favorite"},
            {LastPlayedRole, "lastPlayed"},
            {MediaRole, "media"},
            {MediaSummaryRole, "mediaSummary"},
            {ReadyRole, "ready"},
            {PlaceholderRole, "placeholder"},
            {SearchTitleRole, "searchTitle"}};
}

void GameLibraryModel::setSearchText(const QString &text)
{
    // The same text emits nothing and keeps the rows, so repeated writes do not reset the view.
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
    applyFilters();
}

void GameLibraryModel::setSystemFilter(const QString &systemId)
{
    if (systemId == m_systemFilter)
        return;
    m_systemFilter = systemId;
    emit systemFilterChanged();
    applyFilters();
}

void GameLibraryModel::setCompatibilityFilter(const QString &compatibility)
{
    // An empty filter means no status filter. "All status" is mapped to it, so both ways of
    // clearing compare equal.
    const QString value = compatibility == kAllStatus ? QString() : compatibility;
    if (value == m_compatibilityFilter)
        return;
    m_compatibilityFilter = value;
    emit compatibilityFilterChanged();
    applyFilters();
}

QVariantList GameLibraryModel::systemOptions() const
{
    // The empty id clears the system filter when chosen.
    QVariantList options{QVariantMap{{QStringLiteral("id"), QString()}, {QStringLiteral("name"), kAllSystems}}};
    QSet<QString> listed;
    if (m_coreManager) {
        // Every core's system, repeated ids included; a core the library skips is still listed.
        for (const CoreDescriptor &core : m_coreManager->cores()) {
            options.append(QVariantMap{{QStringLiteral("id"), core.system.id}, {QStringLiteral("name"), core.system.name}});
            listed.insert(core.system.id);
        }
    }
    // Systems of games that no core's system names, such as games of a skipped core's entries. The
    // name of the first such entry is used, and entries without a system are left out.
    for (const Entry &entry : m_entries) {
        const QString &system = entry.game.systemId;
        if (system.isEmpty() || listed.contains(system))
            continue;
        listed.insert(system);
        options.append(QVariantMap{{QStringLiteral("id"), system}, {QStringLiteral("name"), entry.game.systemName}});
    }
    return options;
}

QStringList GameLibraryModel::compatibilityOptions() const
{
    QStringList options{kAllStatus};
    // kAllStatus is pre-listed so an entry whose compatibility text happens to equal it is not
    // added twice.
    QSet<QString> listed{kAllStatus};
    for (const Entry &entry : m_entries) {
        if (!listed.contains(entry.game.compatibility)) {
            listed.insert(entry.game.compatibility);
            options.append(entry.game.compatibility);
        }
    }
    return options;
}

void GameLibraryModel::setViewMode(const QString &mode)
{
    // Checked before the comparison, so an invalid mode neither changes the value nor marks
    // anything unsaved.
    if (mode != QLatin1StringView("list") && mode != QLatin1StringView("grid"))
        return;
    if (mode == m_viewMode)
        return;
    m_viewMode = mode;
    // Recorded as unsaved before the write, so a failed save keeps the mode over the stored value
    // at the next rebuild.
    m_unsaved.viewMode = mode;
    saveUserState();
    emit viewModeChanged();
}

void GameLibraryModel::setGridZoom(int zoom)
{
    // The snapped value is compared. For example, 110 snaps to 100, so when the zoom is already
    // 100 nothing changes and no signal is sent.
    const int snapped = librarystate::snapGridZoom(zoom);
    if (snapped == m_gridZoom)
        return;
    // Emitted while m_gridZoom still holds the old value, so listeners can read the zoom from
    // before the change.
    emit gridZoomAboutToChange();
    m_gridZoom = snapped;
    m_unsaved.gridZoom = snapped;
    saveUserState();
    emit gridZoomChanged();
}

int GameLibraryModel::gridZoomStep() const
{
    return librarystate::gridZoomStep(m_gridZoom);
}

void GameLibraryModel::setGridZoomStep(int step)
{
    // A step goes through the same snapping, unsaved recording and save as a direct zoom.
    setGridZoom(librarystate::gridZoomOfStep(step));
}

void GameLibraryModel::rememberSelection(const QString &gameId)
{
    // Unknown ids are ignored, so no id of a vanished game is stored.
    if (gameId.isEmpty() || !findGame(gameId))
        return;
    // The family's browser id is stored, so choosing any member selects the same row.
    const QString browserId = browserGameId(gameId);
    if (browserId == m_lastSelectedGameId)
        return;
    QString error;
    // The selection is written straight to the document, not through m_unsaved. A failed write is
    // logged only and is not retried by later saves.
    const bool saved = FrontendDocumentStore().update(
        stateKey(), [&](QJsonObject &document) { document.insert(QStringLiteral("lastSelectedGameId"), browserId); },
        &error);
    if (!saved) {
        qCWarning(lcLibrary).noquote() << "Cannot save library selection:" << error;
        return;
    }
    // The member and the signal change only after the write succeeded.
    m_lastSelectedGameId = browserId;
    emit selectionChanged();
}

void GameLibraryModel::toggleFavorite(const QString &gameId)
{
    const int entryIndex = m_families.firstWithId(gameId);
    if (entryIndex < 0 || m_entries[entryIndex].game.placeholder)
        return;
    // Favourites belong to the family: one member's flag sets or clears all of them.
    const QList<int> &members = m_families.familyMembers(entryIndex);
    // If any member is a favourite, all of them are cleared; otherwise all are set. For example,
    // members {true, false} both become false.
    const bool favorite =
        !std::any_of(members.cbegin(), members.cend(), [this](int member) { return m_entries[member].favorite; });
    for (int member : members) {
        m_entries[member].favorite = favorite;
        // Each member's own id is recorded, because the document stores favourites per game id.
        m_unsaved.favorites.insert(m_entries[member].game.id, favorite);
    }
    // Only the family's visible row is refreshed, if it is shown at all.
    notifyFamily(entryIndex, FavoriteRole);
    saveUserState();
    raiseRevision();
}

void GameLibraryModel::markPlayed(const QString &gameId)
{
    const int entryIndex = m_families.firstWithId(gameId);
    if (entryIndex < 0 || m_entries[entryIndex].game.placeholder)
        return;
    // Converted to UTC in case a test clock returns another time zone, since the document and
    // comparisons use UTC.
    const QDateTime now = m_clock().toUTC();
    // Only this entry's time changes. The family row shows the latest member's time, so it can
    // still show another member's play.
    m_entries[entryIndex].lastPlayed = now;
    m_lastPlayedGameId = gameId;
    m_unsaved.plays.insert(gameId, now);
    m_unsaved.lastPlayedGameId = gameId;
    notifyFamily(entryIndex, LastPlayedRole);
    saveUserState();
    raiseRevision();
}

void GameLibraryModel::notifyFamily(int entryIndex, int role)
{
    // The family shows in the row of the entry that browserGameId names.
    const int shown = m_families.firstWithId(browserGameId(m_entries[entryIndex].game.id));
    // m_visibleRows is in ascending entry order, so a binary search finds the row.
    const auto row = std::lower_bound(m_visibleRows.cbegin(), m_visibleRows.cend(), shown);
    // A family hidden by the filters has no row, and no signal is sent.
    if (row == m_visibleRows.cend() || *row != shown)
        return;
    // The position in m_visibleRows is the model row.
    const QModelIndex changed = index(int(row - m_visibleRows.cbegin()));
    emit dataChanged(changed, changed, {role});
}

void GameLibraryModel::refreshRows()
{
    // The search titles carry the display titles in the interface language.
    m_searchTitles.clear();
    // Skipped when empty, since index(-1) would be invalid. An empty roles list tells views that
    // every role may have changed.
    if (!m_visibleRows.isEmpty())
        emit dataChanged(index(0), index(int(m_visibleRows.size()) - 1), {});
    raiseRevision();
}

void GameLibraryModel::raiseRevision()
{
    // QML bindings on the Q_INVOKABLE results listen to changed, which this revision raises, so
    // they evaluate again.
    ++m_revision;
    emit changed();
}

void GameLibraryModel::rebuild()
{
    // The reset spans emptying and refilling m_entries, so no view reads an entry index that no
    // longer exists.
    beginResetModel();
    m_entries.clear();
    m_visibleRows.clear();
    m_searchTitles.clear();
    if (m_coreManager) {
        for (const CoreDescriptor &core : m_coreManager->cores()) {
            // A system of the package library without an installed core has nothing to start.
            if (core.managed && core.packageId.isEmpty())
                continue;
            for (const GameDescriptor &game : core.games)
                m_entries.append(Entry{game, false, QDateTime()});
        }
    }
    // The family index is rebuilt on the new entries before anything looks up a family or id.
    m_families.rebuild(m_entries);
    loadUserState();
    endResetModel();
    // applyFilters makes its own reset, so the visible rows are empty between the two resets.
    applyFilters();
    raiseRevision();
}

void GameLibraryModel::loadUserState()
{
    // Cleared first, so a read failure leaves defaults and not the values of the previous rows.
    m_lastPlayedGameId.clear();
    m_variantSelections = QJsonObject();
    QString error;
    QJsonObject document = FrontendDocumentStore().read(stateKey(), &error);
    // A non-empty error marks the read as failed. saveUserState then reads the document again
    // before writing.
    m_stateReadFailed = !error.isEmpty();
    if (m_stateReadFailed) {
        qCWarning(lcLibrary).noquote() << "Cannot read library state:" << error;
        // An empty document gives the stored defaults, and applyStoredState still lays the unsaved
        // changes over them.
        document = QJsonObject();
    }
    applyStoredState(document);
}

void GameLibraryModel::applyStoredState(const QJsonObject &document)
{
    const librarystate::StoredState stored = librarystate::StoredState::fromDocument(document);
    // The selection has no unsaved copy, because rememberSelection writes it at once.
    if (stored.lastSelectedGameId != m_lastSelectedGameId) {
        m_lastSelectedGameId = stored.lastSelectedGameId;
        emit selectionChanged();
    }
    // What the user changed and could not save yet stands over the stored values.
    const QString viewMode = m_unsaved.viewMode.value_or(stored.viewMode);
    if (viewMode != m_viewMode) {
        m_viewMode = viewMode;
        emit viewModeChanged();
    }
    const int gridZoom = m_unsaved.gridZoom.value_or(stored.gridZoom);
    if (gridZoom != m_gridZoom) {
        m_gridZoom = gridZoom;
        emit gridZoomChanged();
    }
    // Stored choices come first; each unsaved family key then overwrites its stored choice.
    m_variantSelections = stored.variantSelections;
    for (auto it = m_unsaved.variantSelections.constBegin(); it != m_unsaved.variantSelections.constEnd(); ++it)
        m_variantSelections.insert(it.key(), it.value());
    m_lastPlayedGameId = m_unsaved.lastPlayedGameId.value_or(stored.lastPlayedGameId);
    for (Entry &entry : m_entries) {
        const QString &id = entry.game.id;
        // Entries are looked up by their own id, so entries sharing an id get the same favourite
        // and time.
        entry.favorite = m_unsaved.favorites.contains(id) ? m_unsaved.favorites.value(id) : stored.favorite(id);
        entry.lastPlayed = m_unsaved.plays.contains(id) ? m_unsaved.plays.value(id) : stored.lastPlayed(id);
    }
}

void GameLibraryModel::applyFilters()
{
    beginResetModel();
    m_visibleRows.clear();
    // The trimmed text only decides whether to search; a text of blanks alone shows every row.
    const bool searching = !m_searchText.trimmed().isEmpty();
    for (int i = 0; i < m_entries.size(); ++i) {
        // A family shows as its first entry, and is hidden when that entry fails a filter, even
        // when a later member would pass.
        if (m_families.familyMembers(i).constFirst() != i)
            continue;
        // Only a family's first entry reaches here, and its fields alone decide whether the family
        // is shown.
        const Entry &entry = m_entries[i];
        const GameDescriptor &game = entry.game;
        if (searching) {
            // The untrimmed text: a leading blank must occur in the text too.
            const auto has = [this](const QString &text) { return text.contains(m_searchText, Qt::CaseInsensitive); };
            // The game id is not searched here, unlike the text that searchTitle builds.
            if (!has(displayTitle(entry)) && !has(game.title) && !has(game.systemName) && !has(game.region))
                continue;
        }
        // An empty filter, such as the "All systems" option, lets every system pass.
        if (!m_systemFilter.isEmpty() && game.systemId != m_systemFilter)
            continue;
        if (!m_compatibilityFilter.isEmpty() && game.compatibility != m_compatibilityFilter)
            continue;
        m_visibleRows.append(i);
    }
    endResetModel();
}

void GameLibraryModel::saveUserState()
{
    // One store serves both the reread and the update of this save.
    const FrontendDocumentStore store;
    QString error;
    if (m_stateReadFailed) {
        // Writing now would put defaults over every stored value the user has not touched: read
        // the document again first, and write nothing while it still cannot be read.
        const QJsonObject stored = store.read(stateKey(), &error);
        if (!error.isEmpty()) {
            qCWarning(lcLibrary).noquote() << "Cannot save library state:" << error;
            return;
        }
        m_stateReadFailed = false;
        // Stored values, with unsaved changes laid over them, replace the defaults. Favourites and
        // times may change on rows already shown, so those rows are refreshed.
        applyStoredState(stored);
        if (!m_visibleRows.isEmpty())
            emit dataChanged(index(0), index(int(m_visibleRows.size()) - 1), {FavoriteRole, LastPlayedRole});
    }

    // update reads, changes and writes the whole document. Members this lambda does not insert
    // stay as another writer left them.
    const bool saved = store.update(
        stateKey(),
        [this](QJsonObject &document) {
            // Starting from the stored games keeps the records of ids that no current entry has,
            // such as games of cores not loaded now.
            QJsonObject games = document.value(QLatin1StringView("games")).toObject();
            for (const Entry &entry : std::as_const(m_entries)) {
                // Every entry is written, not just the changed ones. When two entries share an id,
                // the later one's values win.
                games.insert(entry.game.id,
                             QJsonObject{{QStringLiteral("favorite"), entry.favorite},
                                         {QStringLiteral("lastPlayed"), librarystate::timeText(entry.lastPlayed)}});
            }
            document.insert(QStringLiteral("formatVersion"), librarystate::kFormatVersion);
            document.insert(QStringLiteral("viewMode"), m_viewMode);
            document.insert(QStringLiteral("gridZoom"), m_gridZoom);
            document.insert(QStringLiteral("variantSelections"), m_variantSelections);
            document.insert(QStringLiteral("games"), games);
            document.insert(QStringLiteral("lastPlayedGameId"), m_lastPlayedGameId);
        },
        &error);
    if (!saved) {
        qCWarning(lcLibrary).noquote() << "Cannot save library state:" << error;
        return;
    }
    // Cleared only after a successful write, so every failed change is carried into the next save.
    m_unsaved = UnsavedChanges();
}

const GameLibraryModel::Entry *GameLibraryModel::findGame(const QString &gameId) const
{
    const int entryIndex = m_families.firstWithId(gameId);
    // The pointer points into m_entries and stays valid only until the next rebuild.
    return entryIndex < 0 ? nullptr : &m_entries[entryIndex];
}

int GameLibraryModel::indexOf(const Entry *entry) const
{
    // Pointer arithmetic, so it holds only for pointers into m_entries, like those findGame and
    // visibleGameEntry return.
    return entry ? int(entry - m_entries.constData()) : -1;
}

const GameLibraryModel::Entry *GameLibraryModel::visibleGameEntry(int row) const
{
    // Negative and too-large rows both give null.
    return row >= 0 && row < m_visibleRows.size() ? &m_entries[m_visibleRows[row]] : nullptr;
}

int GameLibraryModel::visibleRowOf(const QString &gameId) const
{
    const int entryIndex = m_families.firstWithId(gameId);
    if (entryIndex < 0)
        return -1;
    // The visible rows keep the entries' order.
    const auto row = std::lower_bound(m_visibleRows.cbegin(), m_visibleRows.cend(), entryIndex);
    // The id's first entry must itself be a family's first visible entry; a later family member
    // never matches.
    return row != m_visibleRows.cend() && *row == entryIndex ? int(row - m_visibleRows.cbegin()) : -1;
}

QVariantList GameLibraryModel::bootFileStatus(const Entry &entry) const
{
    QVariantList rows;
    for (const BootFileSpec &file : entry.game.bootFiles) {
        // Availability wins over the required flag: an available optional file is "OK", and an
        // unavailable required one is "Missing".
        const QString status = file.mockAvailable ? QStringLiteral("OK")
                               : file.required    ? QStringLiteral("Missing")
                                                  : QStringLiteral("Not configured");
        rows.append(QVariantMap{{QStringLiteral("id"), file.id},
                                {QStringLiteral("name"), file.name},
                                {QStringLiteral("role"), file.role},
                                {QStringLiteral("required"), file.required},
                                {QStringLiteral("status"), status},
                                {QStringLiteral("validation"), file.validationMode},
                                {QStringLiteral("enforcement"), file.enforcement}});
    }
    return rows;
}

} // namespace orvanel
