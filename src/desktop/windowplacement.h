#pragma once

#include "displayidentity.h"

#include "storage/frontenddocumentstore.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVariantList>

class QScreen;
class QWindow;

namespace orvanel {

// Which display each screen of each game starts on. Keeps the list of connected displays with
// their stable identities, stores the user's choices in the document "window-placement" (a
// front-end default and per-game, per-screen overrides) and turns them into the small JSON object
// a core receives when a game starts. Published to QML as "windowPlacement". GUI thread only.
//
// Nothing is cached: every read goes to the document store again, so choices made by another
// instance are seen at once.
class WindowPlacement : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList displays READ displays NOTIFY changed)
    Q_PROPERTY(bool windowedPlacementSupported READ windowedPlacementSupported CONSTANT)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    static constexpr int kScreenCount = 4;      // a game has at most four emulated screens
    static constexpr int kMaxChoiceLength = 256; // UTF-16 code units of a game id or choice

    // storePath: the document database; empty selects the front end's default. identities: how a
    // screen's display identity is found; empty selects screenDisplayIdentity. Wires screen
    // changes (when an application object exists) and builds the display list before returning.
    explicit WindowPlacement(QObject *parent = nullptr, QString storePath = QString(),
                             DisplayIdentityProvider identities = {});

    QVariantList displays() const { return m_displays; }
    bool windowedPlacementSupported() const;
    QString error() const { return m_error; }

    // The stored choice of one screen of a game: a display identity, "" (follow the main window),
    // "inherit" (use the default, also when nothing is stored) or any other stored text. An empty
    // game gives the default, "" when none is set.
    Q_INVOKABLE QString selection(const QString &game, int screen) const;
    Q_INVOKABLE QString selection(const QString &game) const { return selection(game, 0); }
    Q_INVOKABLE QString selection() const { return selection(QString(), 0); }

    // Stores a choice (the default when game is empty; "inherit" then means "") and emits changed.
    // Refuses, without writing or signalling, a screen outside 0..3, a game id or a choice longer
    // than 256 code units, and a choice with a NUL. False also when the store fails (see error).
    Q_INVOKABLE bool setSelection(const QString &game, int screen, const QString &display);

    // Shows window full screen on the one display with that identity. False, leaving the window
    // alone, for anything that is not a QWindow and for an identity that names no display or
    // more than one.
    Q_INVOKABLE bool identify(QObject *window, const QString &display) const;

    // The main window, whose display "follow the main window" means. Anything but a QWindow
    // clears it.
    Q_INVOKABLE void setMainWindow(QObject *window);

    // Rebuilds the display list and emits changed, also when nothing differs.
    Q_INVOKABLE void refresh();

    // Adopts a game's choices from an older placement once: only while the game has no entry at
    // all, and only the members "0".."3" that are valid choices. Emits changed when it wrote or
    // tried to.
    void importLegacy(const QString &game, const QJsonObject &legacy);

    // What a core is told when the game starts: {"default", "follow", "overrides"}, with
    // "overrides" holding the game's entry and "inherit" for each of "0".."3" it lacks.
    QJsonObject resolve(const QString &game) const;

    // The display identity one screen of the game will use: its choice (or the default for
    // "inherit") when that display is available now, else the display the main window is on.
    QString effectiveDisplay(const QString &game, int screen) const;

signals:
    void changed();

private:
    // (screen, identity) for every screen, in the application's order, computed afresh.
    QList<QPair<QScreen *, QString>> displayIdentity() const;
    void watchScreen(QScreen *screen);
    QString followDisplay() const;

    QVariantList m_displays;
    FrontendDocumentStore m_store;
    QPointer<QWindow> m_mainWindow;
    QString m_error;
    DisplayIdentityProvider m_identities;
};

} // namespace orvanel
