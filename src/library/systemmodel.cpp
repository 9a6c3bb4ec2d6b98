/*
 * Builds one row per core of the core manager and serves it to QML by role or, through systemById,
 * as a map keyed by field name. The constructor fills the rows once, and each later coresChanged
 * refills them through reload, which resets the whole model, raises revision and emits changed.
 * Bindings on revision can therefore re-read systemById after every rebuild. Without a core
 * manager the model stays empty.
 */
#include "systemmodel.h"

#include "coremanager.h"
#include "variantfields.h"

#include <QSet>

namespace orvanel {

SystemModel::SystemModel(CoreManager *coreManager, QObject *parent)
    : QAbstractListModel(parent)
{
    // A null manager leaves the model with no rows and no connection that could fill it later.
    if (!coreManager)
        return;
    // The connection is the model's only hold on the manager; it runs inside the manager's
    // emission, so the rows are current before coresChanged returns.
    connect(coreManager, &CoreManager::coresChanged, this, [this, coreManager] { reload(*coreManager); });
    // Fills the rows now, because the connection only covers changes after this point.
    reload(*coreManager);
}

int SystemModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has children, so any valid parent gets no rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SystemModel::data(const QModelIndex &index, int role) const
{
    // Rejects an index of another model or a stale row past the end. A valid index never has a
    // negative row, so only the upper bound needs a check.
    if (!index.isValid() || index.model() != this || index.row() >= m_rows.size())
        return {};
    const System &row = m_rows[index.row()];
    switch (role) {
    case SystemIdRole:
        return row.id;
    case NameRole:
        return row.name;
    case ManufacturerRole:
        return row.manufacturer;
    case CpuRole:
        return row.cpu;
    case GraphicsRole:
        return row.graphics;
    case StorageRole:
        return row.storage;
    case IoRole:
        return row.io;
    case SecurityRole:
        return row.security;
    case StatusRole:
        return row.status;
    case CoreNameRole:
        return row.coreName;
    case DescriptionRole:
        return row.description;
    case GameCountRole:
        return row.gameCount;
    case PlaceholderRole:
        return row.placeholder;
    case CoreVersionRole:
        return row.coreVersion;
    case CoreInstalledRole:
        return row.coreInstalled;
    case CoreManagedRole:
        return row.coreManaged;
    case CorePackageIdRole:
        return row.corePackageId;
    // Qt::DisplayRole and any other unnamed role give an invalid QVariant, so a delegate has to
    // read the named roles.
    default:
        return {};
    }
}

QHash<int, QByteArray> SystemModel::roleNames() const
{
    return {{SystemIdRole, "systemId"},       {NameRole, "name"},
            {ManufacturerRole, "manufacturer"}, {CpuRole, "cpu"},
            {GraphicsRole, "graphics"},       {StorageRole, "storage"},
            {IoRole, "io"},                   {SecurityRole, "security"},
            {StatusRole, "status"},           {CoreNameRole, "coreName"},
            {DescriptionRole, "description"}, {GameCountRole, "gameCount"},
            {PlaceholderRole, "placeholder"}, {CoreVersionRole, "coreVersion"},
            {CoreInstalledRole, "coreInstalled"}, {CoreManagedRole, "coreManaged"},
            {CorePackageIdRole, "corePackageId"}};
}

// A linear scan where the first match wins, so a duplicate id among the cores hides the later rows
// from this lookup.
QVariantMap SystemModel::systemById(const QString &systemId) const
{
    for (const System &row : m_rows) {
        if (row.id != systemId)
            continue;
        // The keys follow roleNames except for "id" in place of "systemId". A new field has to be
        // added to System, data, roleNames and this map alike.
        return QVariantMap{{QStringLiteral("id"), row.id},
                           {QStringLiteral("name"), row.name},
                           {QStringLiteral("manufacturer"), row.manufacturer},
                           {QStringLiteral("cpu"), row.cpu},
                           {QStringLiteral("graphics"), row.graphics},
                           {QStringLiteral("storage"), row.storage},
                           {QStringLiteral("io"), row.io},
                           {QStringLiteral("security"), row.security},
                           {QStringLiteral("status"), row.status},
                           {QStringLiteral("coreName"), row.coreName},
                           {QStringLiteral("description"), row.description},
                           {QStringLiteral("gameCount"), row.gameCount},
                           {QStringLiteral("placeholder"), row.placeholder},
                           {QStringLiteral("coreVersion"), row.coreVersion},
                           {QStringLiteral("coreInstalled"), row.coreInstalled},
                           {QStringLiteral("coreManaged"), row.coreManaged},
                           {QStringLiteral("corePackageId"), row.corePackageId}};
    }
    return {};
}

void SystemModel::reload(const CoreManager &coreManager)
{
    // A reset instead of row-by-row changes keeps the row order identical to cores() and makes
    // every view re-read all rows.
    beginResetModel();
    m_rows.clear();
    for (const CoreDescriptor &core : coreManager.cores()) {
        // Counted per core and by the browser family alone: regional versions of one title count
        // once, a game without a family on its own. Games of a system without a core package
        // count here although the library cannot list them.
        QSet<QString> families;
        for (const GameDescriptor &game : core.games) {
            const QString family = fields::text(game.browser.value(QStringLiteral("family")));
            // For example, three games of family "x" and one game without a family give the set
            // {"x", that game's id}, so the count is 2.
            families.insert(family.isEmpty() ? game.id : family);
        }
        const SystemDescriptor &system = core.system;
        // The order follows System's fields, not the roles: placeholder comes before gameCount,
        // and the package id comes before the installed flag. A mock core shows as not installed
        // even when installed is set.
        m_rows.append(System{system.id, system.name, system.manufacturer, system.cpu, system.graphics, system.storage,
                             system.io, system.security, system.status, system.coreName, system.description,
                             system.placeholder, int(families.size()), core.version, core.packageId,
                             core.installed && !core.mock, core.managed});
    }
    endResetModel();
    // Raised after endResetModel, so a handler of changed already sees the new rows. This is the
    // only place the counter changes.
    ++m_revision;
    emit changed();
}

} // namespace orvanel
