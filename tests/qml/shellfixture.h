#pragma once

// Shared by the shell's tests: the main window loaded over the kit fixture, stand-ins for the
// back-end objects the shell talks to (each published only when a test asks for it, since the
// shell must also work without them), and small helpers to call QML functions.

#include "kitfixture.h"

#include <QQmlComponent>
#include <QVariantList>

#include <memory>

namespace standins {
// The notification-area controller: records calls in `calls` ("requestClose", "cancel",
// "tray:false", "quit:true", "requestQuit", "gameEntered", "showMainWindow"); `storeFails` makes
// a close choice fail to store.
extern const QByteArray tray;
// The game library model: view mode, zoom step, games by id (`games`), the selected variant by
// game id (`variants`).
extern const QByteArray library;
// The core manager: `settingsCores`, `runtimes` (system id to a client object).
extern const QByteArray cores;
// First-use hints: `due` (hint name to bool), `shown` (names marked).
extern const QByteArray startup;
// The input binding model: `listening`, `deviceLearning`, `realCore`, `opened` (previews, which
// make it `available` unless `previewOpens` is false), `busy`, `coreError`, `serviceMissing`, `closed` (editor
// closes), `supportsPreview` (the built-in preview's game only), the signal `changed`.
extern const QByteArray input;
// The session manager: `states` by game id (setState also bumps `revision` and emits
// sessionsChanged), `calls` ("stop:" and the id), the signals gameStarted and foregroundRequested.
extern const QByteArray sessions;
// External links: `failed(url)`, `displayTarget`, `copied`.
extern const QByteArray links;
// The release feed: `coreCatalog` and the signal `packageReady(archive, releaseToken)`.
extern const QByteArray feed;
// A dialog of a later capability: records `begin`, `open`, `openFolder` calls in `calls`.
extern const QByteArray dialog;
}

class ShellFixture
{
public:
    ShellFixture();

    KitFixture &kit() { return *m_kit; }

    // Publishes a stand-in (one of `standins`) under its root-context name; before load().
    QObject *publish(const QString &name, const QByteArray &qml) { return m_kit->publish(name, qml); }
    void setFlag(const QString &name, bool value);

    // Loads the main window; null (with a warning) when it fails.
    QQuickWindow *load();
    QQuickWindow *window() const { return m_window; }
    QQuickItem *shell() const { return m_shell; }

    // The item with this object name in the window, its popup layer included.
    QQuickItem *item(const QString &name) const;
    // Any object with this name in the window, popups included (they are not items).
    QObject *object(const QString &name) const;

    // Puts a `standins::dialog` where the shell keeps a dialog of a later capability
    // ("installDialog", "addGameDialog", "reportDialog") and returns it.
    QObject *attachDialog(const char *property);

    // A page component made from QML, kept for the fixture's life.
    QObject *component(const QByteArray &qml);
    // Pushes a page through the shell's own push (immediate unless told otherwise).
    QQuickItem *push(QObject *component, const QVariantMap &properties = {}, bool immediate = true);

    QString section() const;
    int depth() const;
    QQuickItem *currentPage() const;
    QString title() const;

private:
    std::unique_ptr<KitFixture> m_kit;
    std::vector<std::unique_ptr<QQmlComponent>> m_components;
    QQuickWindow *m_window = nullptr;
    QQuickItem *m_shell = nullptr;
};

// Calls a QML function with up to three arguments and returns its result.
QVariant call(QObject *object, const char *function, const QVariantList &arguments = {});
// A JavaScript value read from QML (arrays, objects) as plain variants.
QVariant plain(const QVariant &value);
// The `kind` of a guarded page's (or a binding surface's) pending route; empty when none is pending.
QString routeKind(const QObject *page);
