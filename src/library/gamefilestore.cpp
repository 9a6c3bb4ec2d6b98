/*
 * Keeps the library roots as a list model over one stored JSON document: the constructor loads it
 * and checks each folder, and each edit (add, remove, switch) updates the list, notifies views,
 * records a change and saves. record keeps a change only after a failed read; save then reads the
 * document again, replays those changes over it, adopts the merged list with a model reset, and
 * only then writes the whole list. Availability is never written; refreshAvailability recomputes
 * it at start and when the scan timer fires after rescan. scanning stays true from rescan until
 * that timer's single run.
 */
#include "gamefilestore.h"

#include "frontenddocumentstore.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QUuid>

namespace orvanel {
namespace {

Q_LOGGING_CATEGORY(lcRoots, "orvanel.library")

constexpr int kScanDelayMs = 350;
// Written into the document on each save; rootsOf does not read it back.
constexpr int kFormatVersion = 1;

QString rootsKey()
{
    return QStringLiteral("library/roots");
}

// A folder counts when it is a directory at an absolute path: a relative one would depend on
// the program's working folder.
bool folderAvailable(const QString &path)
{
    if (path.isEmpty() || QDir::isRelativePath(path))
        return false;
    return QFileInfo(path).isDir();
}

QString textMember(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

QList<GameFileStore::Root> rootsOf(const QJsonObject &document)
{
    QList<GameFileStore::Root> roots;
    for (const QJsonValue value : document.value(QLatin1StringView("roots")).toArray()) {
        const QJsonObject object = value.toObject();
        GameFileStore::Root root;
        root.rootId = textMember(object, QLatin1StringView("id"));
        root.path = textMember(object, QLatin1StringView("path")); // as stored, not cleaned again
        const QJsonValue enabled = object.value(QLatin1StringView("enabled"));
        // A missing or non-boolean "enabled" counts as on, so only an explicit false turns a root
        // off.
        root.enabled = !enabled.isBool() || enabled.toBool();
        root.systemFilter = textMember(object, QLatin1StringView("systemFilter"));
        // Entries without an id or a path are dropped, as are non-object array items, whose
        // members all read empty.
        if (!root.rootId.isEmpty() && !root.path.isEmpty())
            roots.append(root);
    }
    return roots;
}

bool isDuplicate(const QList<GameFileStore::Root> &roots, const QString &path, const QString &systemFilter)
{
    // A stored path may not be clean; it is compared in its cleaned form.
    return std::any_of(roots.cbegin(), roots.cend(), [&](const GameFileStore::Root &root) {
        // E.g. a stored "/games/./snes/" cleans to "/games/snes" and matches only with the same
        // system filter; the same folder with another filter is not a duplicate.
        return QDir::cleanPath(root.path) == path && root.systemFilter == systemFilter;
    });
}

} // namespace

GameFileStore::GameFileStore(QObject *parent)
    : QAbstractListModel(parent)
{
    m_scanTimer.setSingleShot(true);
    m_scanTimer.setTimerType(Qt::PreciseTimer);
    m_scanTimer.setInterval(kScanDelayMs);
    connect(&m_scanTimer, &QTimer::timeout, this, [this] {
        refreshAvailability();
        // Cleared only after the refresh, so a rescan call during the wait is ignored rather than
        // starting a second check.
        m_scanning = false;
        emit scanningChanged();
    });
    load();
    // Loaded roots carry available false since it is never stored; this first check sets it per
    // root.
    refreshAvailability();
}

int GameFileStore::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_roots.size());
}

QVariant GameFileStore::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this || index.row() >= m_roots.size())
        return {};
    const Root &root = m_roots[index.row()];
    switch (role) {
    case RootIdRole:
        return root.rootId;
    case PathRole:
        // Stored paths use "/"; views get native separators, e.g. "C:\Games" on Windows, while
        // stored paths keep "/".
        return QDir::toNativeSeparators(root.path);
    case RootEnabledRole:
        return root.enabled;
    case AvailableRole:
        return root.available;
    case SystemFilterRole:
        return root.systemFilter;
    default:
        return {};
    }
}

bool GameFileStore::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.model() != this || index.row() >= m_roots.size() || role != RootEnabledRole)
        return false;
    // storeEnabled ignores a value equal to the current one, yet setData still reports success.
    storeEnabled(index.row(), value.toBool());
    return true;
}

Qt::ItemFlags GameFileStore::flags(const QModelIndex &index) const
{
    // Only a root is editable; the list itself is not an item.
    return index.isValid() ? QAbstractListModel::flags(index) | Qt::ItemIsEditable : QAbstractListModel::flags(index);
}

QHash<int, QByteArray> GameFileStore::roleNames() const
{
    return {{RootIdRole, "rootId"},
            {PathRole, "path"},
            {RootEnabledRole, "rootEnabled"},
            {AvailableRole, "available"},
            {SystemFilterRole, "systemFilter"}};
}

void GameFileStore::addRoot(const QUrl &folder, const QString &systemFilter)
{
    const QString path = QDir::cleanPath(folder.isLocalFile() ? folder.toLocalFile() : folder.toString());
    if (path.isEmpty() || QDir::isRelativePath(path))
        return;
    if (isDuplicate(m_roots, path, systemFilter))
        return;
    // A new root starts enabled, with a braceless UUID as its id and availability checked at once.
    const Root root{QUuid::createUuid().toString(QUuid::WithoutBraces), path, true, folderAvailable(path), systemFilter};
    const int row = int(m_roots.size());
    beginInsertRows(QModelIndex(), row, row);
    m_roots.append(root);
    endInsertRows();
    record(PendingChange{PendingChange::Add, root});
    emit rootsChanged();
    save();
}

void GameFileStore::removeRoot(int row)
{
    if (row < 0 || row >= m_roots.size())
        return;
    // Copied before removal so the recorded change still holds the removed root's id.
    const Root root = m_roots[row];
    beginRemoveRows(QModelIndex(), row, row);
    m_roots.removeAt(row);
    endRemoveRows();
    record(PendingChange{PendingChange::Remove, root});
    emit rootsChanged();
    save();
}

void GameFileStore::setRootEnabled(int row, bool enabled)
{
    if (row < 0 || row >= m_roots.size())
        return;
    storeEnabled(row, enabled);
}

void GameFileStore::storeEnabled(int row, bool enabled)
{
    // An unchanged switch neither notifies views, nor records a change, nor saves.
    if (m_roots[row].enabled == enabled)
        return;
    m_roots[row].enabled = enabled;
    emit dataChanged(index(row), index(row), {RootEnabledRole});
    record(PendingChange{PendingChange::Enable, m_roots[row]});
    save();
}

void GameFileStore::rescan()
{
    // A request while a check is pending is dropped; the timer's one run refreshes every root
    // anyway.
    if (m_scanning)
        return;
    m_scanning = true;
    emit scanningChanged();
    m_scanTimer.start();
}

void GameFileStore::load()
{
    QString error;
    const QJsonObject document = FrontendDocumentStore().read(rootsKey(), &error);
    // Any error text marks the read as failed; the roots are still taken from whatever document
    // read returned.
    m_readFailed = !error.isEmpty();
    if (m_readFailed)
        qCWarning(lcRoots).noquote() << "Cannot read library roots:" << error;
    m_roots = rootsOf(document);
}

void GameFileStore::refreshAvailability()
{
    for (int row = 0; row < m_roots.size(); ++row) {
        const bool available = folderAvailable(m_roots[row].path);
        // Only roots whose availability flipped are reported, with one dataChanged per row.
        if (available == m_roots[row].available)
            continue;
        m_roots[row].available = available;
        emit dataChanged(index(row), index(row), {AvailableRole});
    }
}

void GameFileStore::record(PendingChange change)
{
    // With a readable document the whole current list is saved each time, so nothing needs
    // replaying.
    if (m_readFailed)
        m_pending.append(std::move(change));
}

bool GameFileStore::replay(QList<Root> &roots, const PendingChange &change) const
{
    // Changes match stored roots by id only; paths matter only for refusing a duplicate add.
    const auto same = [&](const Root &root) { return root.rootId == change.root.rootId; };
    switch (change.kind) {
    case PendingChange::Add:
        // An add whose cleaned path and filter are already stored is dropped, keeping the stored
        // root and its id.
        if (isDuplicate(roots, change.root.path, change.root.systemFilter))
            return false;
        roots.append(change.root);
        return true;
    case PendingChange::Remove:
        // Removing an id that is not stored changes nothing and returns false; save ignores the
        // result.
        return roots.removeIf(same) > 0;
    case PendingChange::Enable:
        // Sets the switch on every stored root with the id; an unknown id changes nothing yet
        // returns true.
        for (Root &root : roots) {
            if (same(root))
                root.enabled = change.root.enabled;
        }
        return true;
    }
    // Reached only for a kind outside the three enumerators.
    return false;
}

void GameFileStore::save()
{
    const FrontendDocumentStore store;
    QString error;
    if (m_readFailed) {
        // Saving the list as it is would drop every stored root: read them again first, then
        // apply what changed since; write nothing while they still cannot be read.
        const QJsonObject document = store.read(rootsKey(), &error);
        // On a second failed read the pending changes and m_readFailed stay as they are, so the
        // next save tries the merge again.
        if (!error.isEmpty()) {
            qCWarning(lcRoots).noquote() << "Cannot save library roots:" << error;
            return;
        }
        QList<Root> roots = rootsOf(document);
        for (const PendingChange &change : std::as_const(m_pending))
            replay(roots, change);
        // Stored roots come without availability, so it is checked here before the comparison with
        // the shown list.
        for (Root &root : roots)
            root.available = folderAvailable(root.path);
        m_readFailed = false;
        m_pending.clear();
        // Whole Roots are compared, availability included, so an unchanged merge causes no reset
        // of the views.
        if (roots != m_roots) {
            beginResetModel();
            m_roots = roots;
            endResetModel();
            emit rootsChanged();
        }
    }

    // The written objects have no "available" member; after a load it starts false until checked.
    QJsonArray array;
    for (const Root &root : std::as_const(m_roots)) {
        array.append(QJsonObject{{QStringLiteral("id"), root.rootId},
                                 {QStringLiteral("path"), root.path},
                                 {QStringLiteral("enabled"), root.enabled},
                                 {QStringLiteral("systemFilter"), root.systemFilter}});
    }
    // The callback sets only "formatVersion" and "roots" in the document it receives.
    const bool saved = store.update(
        rootsKey(),
        [&](QJsonObject &document) {
            document.insert(QStringLiteral("formatVersion"), kFormatVersion);
            document.insert(QStringLiteral("roots"), array);
        },
        &error);
    // A failed write is only logged; the next save rebuilds the array from m_roots and so writes
    // this change too.
    if (!saved)
        qCWarning(lcRoots).noquote() << "Cannot save library roots:" << error;
}

} // namespace orvanel
