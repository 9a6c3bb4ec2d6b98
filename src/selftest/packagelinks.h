#pragma once

#include <QString>

class QObject;

namespace orvanel::selftest {

// The package manager, registry, release feed and storage overview, as the install scenarios read
// them: through their properties and invokable functions only.
struct PackageLinks {
    QObject *manager = nullptr;
    QObject *registry = nullptr;
    QObject *feed = nullptr;
    QObject *storageOverview = nullptr;
};

// Package scenario steps shared by the install dialog and game folder checks.
// The main window's install dialog; the shell makes it on first use, through its packageDialog().
QObject *installDialogOf(QObject *window);
// Calls the manager's inspect() with the file's local address (an empty address for no file).
void inspectPackage(QObject *manager, const QString &file);
// Calls a function without arguments on an object that may be null.
void callFunction(QObject *object, const char *function);

} // namespace orvanel::selftest
