/*
 * Builds a list of connected displays from each screen's identity, name and geometry, and rebuilds
 * it whenever a screen is added, removed, resized or changes its DPI, announcing each rebuild
 * through changed. Placement choices live in one JSON document: "default" holds the front end's
 * choice, and "games" maps a game id to an object keyed by the screen numbers "0" to "3". Reads go
 * straight to the store every time; writes pass an editing callback to the store's update. resolve
 * and effectiveDisplay combine the stored choices with the live display list, and fall back to the
 * display the main window is on.
 */
#include "windowplacement.h"

#include "displaylist.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace orvanel {
namespace {

const QString kDocumentKey = QStringLiteral("window-placement");
const QString kDefault = QStringLiteral("default");
const QString kGames = QStringLiteral("games");
const QString kFollow = QStringLiteral("follow");
const QString kOverrides = QStringLiteral("overrides");
const QString kInherit = QStringLiteral("inherit");

// Screens are stored under their decimal number, so screen 2 uses the key "2".
QString screenKey(int screen)
{
    return QString::number(screen);
}

// Length is counted in UTF-16 code units; a NUL anywhere rejects the text.
bool isStorableChoice(const QString &text)
{
    return text.size() <= WindowPlacement::kMaxChoiceLength && !text.contains(QChar(u'\0'));
}

// A missing "games" member or game entry becomes an empty object, so callers see every screen as
// absent.
QJsonObject gameEntry(const QJsonObject &document, const QString &game)
{
    return document.value(kGames).toObject().value(game).toObject();
}

} // namespace

WindowPlacement::WindowPlacement(QObject *parent, QString storePath, DisplayIdentityProvider identities)
    : QObject(parent)
    , m_store(std::move(storePath))
    , m_identities(identities ? std::move(identities) : DisplayIdentityProvider(screenDisplayIdentity))
{
    // Without a GUI application there are no screens to watch, and the list stays empty.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        for (QScreen *screen : QGuiApplication::screens())
            watchScreen(screen);
        // A new screen is watched first, and then the list is rebuilt so the new display appears
        // at once.
        connect(app, &QGuiApplication::screenAdded, this, [this](QScreen *screen) {
            watchScreen(screen);
            refresh();
        });
        connect(app, &QGuiApplication::screenRemoved, this, &WindowPlacement::refresh);
    }
    refresh();
}

void WindowPlacement::watchScreen(QScreen *screen)
{
    connect(screen, &QScreen::geometryChanged, this, &WindowPlacement::refresh);
    connect(screen, &QScreen::logicalDotsPerInchChanged, this, &WindowPlacement::refresh);
}

QList<QPair<QScreen *, QString>> WindowPlacement::displayIdentity() const
{
    QList<QPair<QScreen *, QString>> pairs;
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return pairs;
    // m_identities is called for every screen on each call, so no identity is reused from an
    // earlier call.
    for (QScreen *screen : QGuiApplication::screens())
        pairs.append({screen, m_identities(screen)});
    return pairs;
}

void WindowPlacement::refresh()
{
    QList<ScreenSnapshot> snapshots;
    for (const auto &[screen, identity] : displayIdentity())
        snapshots.append({identity, screen->name(), screen->geometry()});
    m_displays = buildDisplayList(snapshots);
    emit changed();
}

bool WindowPlacement::windowedPlacementSupported() const
{
    return windowedPlacementSupportedOn(QGuiApplication::platformName());
}

QString WindowPlacement::selection(const QString &game, int screen) const
{
    const QJsonObject document = m_store.read(kDocumentKey);
    if (game.isEmpty())
        return document.value(kDefault).toString();
    // An empty game reads the default with no fallback, giving "" when it is unset; a game reads
    // its screen's entry and gives "inherit" when that entry is absent or not a string.
    return gameEntry(document, game).value(screenKey(screen)).toString(kInherit);
}

bool WindowPlacement::setSelection(const QString &game, int screen, const QString &display)
{
    if (screen < 0 || screen >= kScreenCount || game.size() > kMaxChoiceLength || !isStorableChoice(display))
        return false;
    const bool stored = m_store.update(
        kDocumentKey,
        [&](QJsonObject &document) {
            if (game.isEmpty()) {
                // For the default, "inherit" is stored as "" since the default has nothing to
                // inherit from; a game's entry stores the text as given, "inherit" included.
                document.insert(kDefault, display == kInherit ? QString() : display);
                return;
            }
            // Each nested object is read, changed and written back, because toObject returns
            // copies and editing those alone would leave the document unchanged.
            QJsonObject games = document.value(kGames).toObject();
            QJsonObject entry = games.value(game).toObject();
            entry.insert(screenKey(screen), display);
            games.insert(game, entry);
            document.insert(kGames, games);
        },
        &m_error);
    // changed is emitted whether or not the store succeeded, so error is read again after a
    // failure too.
    emit changed();
    return stored;
}

void WindowPlacement::importLegacy(const QString &game, const QJsonObject &legacy)
{
    // The early read spares a write for games that already have an entry.
    if (game.isEmpty() || m_store.read(kDocumentKey).value(kGames).toObject().contains(game))
        return;
    m_store.update(
        kDocumentKey,
        [&](QJsonObject &document) {
            QJsonObject games = document.value(kGames).toObject();
            // Another instance may have written the game's entry since the read above; this check
            // runs under the store's write lock.
            if (games.contains(game))
                return;
            QJsonObject entry;
            // Only screens 0 to 3 whose values are strings that pass the storability check are
            // copied. The entry is written even when nothing passes, so the import is not tried
            // again for that game.
            for (int screen = 0; screen < kScreenCount; ++screen) {
                const QJsonValue value = legacy.value(screenKey(screen));
                if (value.isString() && isStorableChoice(value.toString()))
                    entry.insert(screenKey(screen), value);
            }
            games.insert(game, entry);
            document.insert(kGames, games);
        },
        &m_error);
    emit changed();
}

QString WindowPlacement::followDisplay() const
{
    // The main window's screen is preferred, then the primary screen; with neither, only the
    // fallback loop below runs.
    QScreen *reference = m_mainWindow ? m_mainWindow->screen() : QGuiApplication::primaryScreen();
    QString follow;
    if (reference) {
        // The loop does not break, so when several available displays match the name, the last one
        // wins.
        for (const QVariant &entry : m_displays) {
            const QVariantMap display = entry.toMap();
            if (display.value(QStringLiteral("available")).toBool()
                && display.value(QStringLiteral("name")).toString() == reference->name())
                follow = display.value(QStringLiteral("id")).toString();
        }
    }
    // With no match, the first available display in list order is taken; with none available the
    // result is empty.
    if (follow.isEmpty()) {
        for (const QVariant &entry : m_displays) {
            const QVariantMap display = entry.toMap();
            if (display.value(QStringLiteral("available")).toBool()) {
                follow = display.value(QStringLiteral("id")).toString();
                break;
            }
        }
    }
    return follow;
}

QJsonObject WindowPlacement::resolve(const QString &game) const
{
    const QJsonObject document = m_store.read(kDocumentKey);
    QJsonObject overrides = gameEntry(document, game);
    // Every screen key is filled in, so a core always sees four overrides; any other stored keys
    // pass through unchanged.
    for (int screen = 0; screen < kScreenCount; ++screen) {
        if (!overrides.contains(screenKey(screen)))
            overrides.insert(screenKey(screen), kInherit);
    }
    return {
        {kDefault, document.value(kDefault).toString()},
        {kFollow, followDisplay()},
        {kOverrides, overrides},
    };
}

QString WindowPlacement::effectiveDisplay(const QString &game, int screen) const
{
    const QJsonObject resolved = resolve(game);
    // Example: an override of "inherit" with a default of "X" gives "X"; if no available display
    // has the id "X" now, the follow display is returned instead.
    QString choice = resolved.value(kOverrides).toObject().value(screenKey(screen)).toString(kInherit);
    if (choice == kInherit)
        choice = resolved.value(kDefault).toString();
    for (const QVariant &entry : m_displays) {
        const QVariantMap display = entry.toMap();
        if (display.value(QStringLiteral("available")).toBool() && display.value(QStringLiteral("id")).toString() == choice)
            return choice;
    }
    return resolved.value(kFollow).toString();
}

bool WindowPlacement::identify(QObject *window, const QString &display) const
{
    auto *target = qobject_cast<QWindow *>(window);
    if (!target || display.isEmpty())
        return false;
    // Counting matches rejects an identity shared by two screens, so the window never lands on an
    // arbitrary one of them.
    QScreen *match = nullptr;
    int matches = 0;
    for (const auto &[screen, identity] : displayIdentity()) {
        if (identity == display) {
            match = screen;
            ++matches;
        }
    }
    if (matches != 1)
        return false;
    target->setScreen(match);
    // The whole screen, not its available part: the badge covers panels and task bars too.
    target->setGeometry(match->geometry());
    target->setWindowState(Qt::WindowFullScreen);
    target->setVisible(true);
    return true;
}

void WindowPlacement::setMainWindow(QObject *window)
{
    // qobject_cast gives null for anything that is not a window, which clears the main window; the
    // QPointer also clears itself when the window is destroyed.
    m_mainWindow = qobject_cast<QWindow *>(window);
}

} // namespace orvanel
