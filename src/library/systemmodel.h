#pragma once

#include "corerecords.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace orvanel {

class CoreManager;

// The emulated systems (the root-context property "systemModel"): one row per core the core
// manager knows, in its order, with the core's system description, the number of game families
// it offers and the state of the core. Read-only; every coresChanged rebuilds it as a whole with
// one model reset. The core manager must outlive it. GUI thread only.
class SystemModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int revision READ revision NOTIFY changed)

public:
    enum Role {
        SystemIdRole = Qt::UserRole + 1, // the system id ("igspc")
        NameRole,
        ManufacturerRole,
        CpuRole,
        GraphicsRole,
        StorageRole,
        IoRole,
        SecurityRole,
        StatusRole,          // the core's status text, untranslated ("Core Ready")
        CoreNameRole,
        DescriptionRole,
        GameCountRole,       // distinct game families of the core
        PlaceholderRole,
        CoreVersionRole,
        CoreInstalledRole,   // installed and not a sample core
        CoreManagedRole,     // from the package library
        CorePackageIdRole,
    };
    Q_ENUM(Role)

    // One row: the core's system description, then the facts about the core and its games.
    struct System
    {
        QString id;
        QString name;
        QString manufacturer;
        QString cpu;
        QString graphics;
        QString storage;
        QString io;
        QString security;
        QString status;
        QString coreName;
        QString description;
        bool placeholder = false;
        int gameCount = 0;
        QString coreVersion;
        QString corePackageId;
        bool coreInstalled = false;
        bool coreManaged = false;

        friend bool operator==(const System &, const System &) = default;
    };

    explicit SystemModel(CoreManager *coreManager, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int revision() const { return m_revision; }

signals:
    void changed();

public:
    // The first row with exactly this system id, its fields by name ("id", not "systemId"); empty
    // when none.
    Q_INVOKABLE QVariantMap systemById(const QString &systemId) const;

private:
    void reload(const CoreManager &coreManager);

    QList<System> m_rows;
    int m_revision = 0;
};

} // namespace orvanel
