#pragma once

#include "library.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariantList>

namespace orvanel::packages {

// The read-only view of the installed packages of one library root, for the pages and the other
// long-lived objects. It keeps the last registry document that read successfully and turns it into
// rows; it never writes to the library (the package manager does, and asks it to reload). Lives on
// the GUI thread and reads "registry.json" there without the lock: the file is only ever replaced
// whole.
class Registry : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList installed READ installed NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString root READ root CONSTANT)
    Q_PROPERTY(bool managed READ managed NOTIFY changed)
    Q_PROPERTY(QVariantList reviewItems READ reviewItems NOTIFY changed)

public:
    // An empty root stands for the platform library root. Loads the pinned publisher keys (their
    // failure propagates) and reads the registry once.
    explicit Registry(const QString &root = {}, QObject *parent = nullptr);

    Library library; // other objects resolve package directories and find the state root through it

    // Rereads "registry.json". A failure becomes `error` and keeps the last good rows; `changed`
    // follows every failure and every success that changes the document or clears the error.
    Q_INVOKABLE void reload();

    // One row per active package, in identifier order: the manifest's members, "id", "version",
    // "directory" and "directoryUrl" (or "error"), "installedAt".
    QVariantList installed() const;

    // The rows of `installed` whose "systemId" is the given one.
    Q_INVOKABLE QVariantList packagesForSystem(const QString &system) const;

    QString error() const { return errorText; }
    QString root() const { return library.root; }
    bool managed() const { return true; }

    // Content under "objects" and "staging" that needs the user's review, computed at every read.
    QVariantList reviewItems() const;

    // The record of the first core package, in identifier order, of the system; empty when none.
    QJsonObject installedCore(const QString &system) const;

    // The "packages" object of the last good document.
    QJsonObject packages() const;

signals:
    void changed();

private:
    QJsonObject document; // the last registry document that read successfully
    QString errorText;    // the message of the last failed reload; empty after a good one
};

} // namespace orvanel::packages
