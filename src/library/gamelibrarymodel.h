#pragma once

#include "gamefamilyindex.h"
#include "libraryentry.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace orvanel {

class CoreManager;

// The game library (the root-context property "gameLibraryModel"): every game the core manager
// offers, one row per family of regional and edition variants, with the user's favourites, play
// times, view mode, grid zoom and variant choices, and its own search, system and status filters.
// Pages read a game through gameById, its variants through variantsForGame and selectedVariant,
// and the screenshot pages the gallery sources.
//
// The rows are rebuilt from scratch on every coresChanged, and the user's state is then read again
// from the document "library/state": the document, not the previous rows, is the source. Every
// change of a stored value is written at once, as one read-modify-write of the whole document
// that leaves members of other writers alone. A change that could not be written stays in memory
// (and over the stored values at the next rebuild) until a save succeeds; while the last read of
// the document failed, a save reads it first, so that defaults never overwrite the stored state.
//
// GUI thread only; nothing here throws. The rows keep the core manager's order.
class GameLibraryModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString systemFilter READ systemFilter WRITE setSystemFilter NOTIFY systemFilterChanged)
    Q_PROPERTY(QString compatibilityFilter READ compatibilityFilter WRITE setCompatibilityFilter
                   NOTIFY compatibilityFilterChanged)
    Q_PROPERTY(QVariantList systemOptions READ systemOptions NOTIFY changed)
    Q_PROPERTY(QStringList compatibilityOptions READ compatibilityOptions NOTIFY changed)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY changed)
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(QString lastSelectedGameId READ lastSelectedGameId NOTIFY selectionChanged)
    Q_PROPERTY(QString lastPlayedGameId READ lastPlayedGameId NOTIFY changed)
    Q_PROPERTY(QString viewMode READ viewMode WRITE setViewMode NOTIFY viewModeChanged)
    Q_PROPERTY(int gridZoom READ gridZoom WRITE setGridZoom NOTIFY gridZoomChanged)
    Q_PROPERTY(int gridZoomStep READ gridZoomStep WRITE setGridZoomStep NOTIFY gridZoomChanged)

public:
    // "Family" below means every entry whose family key equals the row's.
    enum Role {
        GameIdRole = Qt::UserRole + 1, // the game's id
        TitleRole,                     // the display title (the browser's title, else the game's)
        SystemIdRole,
        SystemNameRole,
        CoreIdRole,
        CoreNameRole,
        RegionRole,
        VersionRole,
        CompatibilityRole,             // the core's wording ("Playable", "Checking")
        DescriptionRole,
        FavoriteRole,                  // any entry of the family is a favourite
        LastPlayedRole,                // the family's latest play, local "yyyy-MM-dd HH:mm", or "Never"
        MediaRole,                     // the boot-file status rows of the entry
        MediaSummaryRole,              // "%1/%2 ready"
        ReadyRole,                     // the game can start as it is
        PlaceholderRole,
        SearchTitleRole,               // the texts the browser's search looks in, the family's included
    };
    Q_ENUM(Role)

    using Entry = LibraryEntry;
    // The current time in UTC; markPlayed stamps it. Tests pass a fixed clock.
    using Clock = std::function<QDateTime()>;

    explicit GameLibraryModel(CoreManager *coreManager, QObject *parent = nullptr);
    ~GameLibraryModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    QString systemFilter() const { return m_systemFilter; }
    void setSystemFilter(const QString &systemId);
    QString compatibilityFilter() const { return m_compatibilityFilter; }
    // "All status" stands for no filter and is stored as the empty text.
    void setCompatibilityFilter(const QString &compatibility);
    // {"id", "name"}: all systems, every core's system, then the systems of games not yet listed.
    QVariantList systemOptions() const;
    // "All status", then each compatibility text of the entries once.
    QStringList compatibilityOptions() const;
    // The number of families, whatever the filters.
    int totalCount() const { return m_families.familyCount(); }
    int revision() const { return m_revision; }
    QString lastSelectedGameId() const { return m_lastSelectedGameId; }
    QString lastPlayedGameId() const { return m_lastPlayedGameId; }
    QString viewMode() const { return m_viewMode; }
    // "list" or "grid"; anything else is ignored.
    void setViewMode(const QString &mode);
    int gridZoom() const { return m_gridZoom; }
    // Clamped to 70..160 and snapped to the nearest of 70, 85, 100, 125 and 160.
    void setGridZoom(int zoom);
    int gridZoomStep() const;
    void setGridZoomStep(int step);

    // Stores the family's browser game id as the game last selected in the browser.
    Q_INVOKABLE void rememberSelection(const QString &gameId);
    // {"id", "title"} per family, in library order of the family's first entry.
    Q_INVOKABLE QVariantList reportGameOptions() const;
    // {"id", "title", "browserTitle", "systemId", "gallery"} per entry, every entry.
    Q_INVOKABLE QVariantList gallerySources() const;
    // The game's record of 34 keys; empty when no core offers the game.
    Q_INVOKABLE QVariantMap gameById(const QString &gameId) const;
    // The three keys of that record a grid card shows: "id", "background" and "error". A grid
    // reads it for every card it brings into view, so it builds nothing else.
    Q_INVOKABLE QVariantMap cardRecord(const QString &gameId) const;
    // The id of the entry whose row stands for the game's family; the id itself when unknown.
    Q_INVOKABLE QString browserGameId(const QString &gameId) const;
    Q_INVOKABLE QVariantList variantsForGame(const QString &gameId) const;
    Q_INVOKABLE QVariantMap selectedVariant(const QString &gameId) const;
    // Records the family's choice; false (and nothing stored) for a key the family does not offer.
    Q_INVOKABLE bool selectVariant(const QString &gameId, const QString &key);
    // Sets or clears the favourite on every entry of the game's family.
    Q_INVOKABLE void toggleFavorite(const QString &gameId);
    // Stamps the game (its own id, not the family's) as played now.
    Q_INVOKABLE void markPlayed(const QString &gameId);

    // Reports every visible row changed, for texts that follow the interface language.
    void refreshRows();
    void rebuild();
    void loadUserState();
    void applyFilters();
    void saveUserState();

    // The first entry with the id; null when none.
    const Entry *findGame(const QString &gameId) const;
    // One status row per boot file of the entry: "id", "name", "role", "required", "status",
    // "validation", "enforcement".
    QVariantList bootFileStatus(const Entry &entry) const;
    // The entry shown at a visible row; null outside the rows.
    const Entry *visibleGameEntry(int row) const;
    // The visible row of the first entry with the id; -1 when the id is unknown or that entry is
    // not a row (a later member of its family, or hidden by the filters). Found through the id
    // index, so the browser can look up its selection on every filter change.
    int visibleRowOf(const QString &gameId) const;
    // Every entry in library order.
    const QList<Entry> &entries() const { return m_entries; }
    // The family's artwork: {"id", "source", "focalY"}.
    QVariantMap titleArtwork(const Entry &entry) const;

    void setClock(Clock clock) { m_clock = std::move(clock); }

signals:
    void changed();
    void selectionChanged();
    void viewModeChanged();
    void gridZoomAboutToChange();
    void gridZoomChanged();
    void searchTextChanged();
    void systemFilterChanged();
    void compatibilityFilterChanged();

private:
    // Changes of stored values not yet written, kept over the stored state until a save succeeds.
    struct UnsavedChanges
    {
        QHash<QString, bool> favorites;
        QHash<QString, QDateTime> plays;
        QJsonObject variantSelections;
        std::optional<QString> viewMode;
        std::optional<int> gridZoom;
        std::optional<QString> lastPlayedGameId;

        bool isEmpty() const;
    };

    int indexOf(const Entry *entry) const;
    QList<const GameDescriptor *> familyGames(int entry) const;
    void applyStoredState(const QJsonObject &document);
    void applyUnsaved();
    void notifyFamily(int entry, int role);
    void raiseRevision();
    QVariantMap gameDetails(const Entry &entry) const;
    QString searchTitle(int entry) const;

    QPointer<CoreManager> m_coreManager;
    QList<Entry> m_entries;
    // Each entry's search title, made on first request. The browser's search reads it for every
    // row on every keystroke; it changes only with the entries (rebuild) and with the language
    // (refreshRows), which both clear it.
    mutable QList<QString> m_searchTitles;
    QList<int> m_visibleRows;
    GameFamilyIndex m_families;
    QString m_searchText;
    QString m_systemFilter;
    QString m_compatibilityFilter;
    QString m_lastPlayedGameId;
    QString m_lastSelectedGameId;
    QString m_viewMode = QStringLiteral("list");
    int m_gridZoom = 100;
    int m_revision = 0;
    QJsonObject m_variantSelections;
    bool m_stateReadFailed = false;
    UnsavedChanges m_unsaved;
    Clock m_clock;
};

} // namespace orvanel
