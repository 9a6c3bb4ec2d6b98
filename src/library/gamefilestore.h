#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QTimer>
#include <QUrl>

namespace orvanel {

// The user's game directories, the library roots (the root-context property "gameFileStore"):
// folders named for game discovery, each with an on/off switch and an optional system, kept in
// the document "library/roots" and checked for presence. A list model for the settings panel.
//
// Every change is written at once. A change that could not be written stays in memory and is
// written with the next save. While the last read of the document failed, a save reads it first
// and applies the changes made since to the stored roots, so that no stored root is lost.
// GUI thread only.
class GameFileStore : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int rootCount READ rootCount NOTIFY rootsChanged)
    Q_PROPERTY(bool scanning READ scanning NOTIFY scanningChanged)

public:
    enum Role {
        RootIdRole = Qt::UserRole + 1, // the root's identifier, a UUID without braces
        PathRole,                      // the folder with the platform's separators
        RootEnabledRole,               // the on/off switch; the one editable role
        AvailableRole,                 // the folder was a directory at the last check
        SystemFilterRole,              // the system the root is meant for; empty for all
    };
    Q_ENUM(Role)

    // One library root.
    struct Root
    {
        QString rootId;
        QString path;        // cleaned: "/" separators, no "." or ".." parts, no trailing "/"
        bool enabled = true;
        bool available = false; // never stored
        QString systemFilter;

        friend bool operator==(const Root &, const Root &) = default;
    };

    explicit GameFileStore(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

    int rootCount() const { return int(m_roots.size()); }
    bool scanning() const { return m_scanning; }
    const QList<Root> &roots() const { return m_roots; }

    // Adds the folder unless it is empty, relative, or already a root with the same system.
    Q_INVOKABLE void addRoot(const QUrl &folder, const QString &systemFilter = QString());
    Q_INVOKABLE void removeRoot(int row);
    Q_INVOKABLE void setRootEnabled(int row, bool enabled);
    // Checks every folder again after a short pause that lets the panel show the check.
    Q_INVOKABLE void rescan();

signals:
    void rootsChanged();
    void scanningChanged();

private:
    // A change made while the stored roots could not be read, replayed over them once they can.
    struct PendingChange
    {
        enum Kind { Add, Remove, Enable } kind;
        Root root; // the root added, or the id (and switch) of the one changed
    };

    void load();
    void refreshAvailability();
    void save();
    void record(PendingChange change);
    bool replay(QList<Root> &roots, const PendingChange &change) const;
    void storeEnabled(int row, bool enabled);

    QList<Root> m_roots;
    bool m_scanning = false;
    bool m_readFailed = false;
    QList<PendingChange> m_pending;
    QTimer m_scanTimer;
};

} // namespace orvanel
