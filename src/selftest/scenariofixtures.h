#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

#include <memory>
#include <optional>

class QObject;

class QQuickItem;

namespace orvanel {
class GameCoreClient;
class InputBindingModel;
class OverlayController;
class SettingsModel;
} // namespace orvanel

// The self-test fixtures applied after the main window has loaded, each just before its
// scenario's driver starts.
namespace orvanel::selftest {

// Library fixture games for the "konami-viper" catalogue: ids and titles with "%1" replaced by 0
// to count - 1, region "JA".
QVariantList numberedFixtureGames(const QString &idPattern, const QString &titlePattern, int count);

// "--screenshot-library-check": the capture folder of "--screenshot-library-directory", the dark
// theme with "--screenshot-library-dark", and the window size of "--screenshot-library-size" (two
// whole numbers joined by "x"; nothing else is checked, unlike "--screenshot-size").
// The window size of "--screenshot-library-size": split at every "x", empty parts kept; exactly two
// parts give the width and height, a part that is no whole number reading as 0. Nothing otherwise.
std::optional<QSize> screenshotLibrarySize(const QString &value);

void applyScreenshotLibraryFixture(const QStringList &arguments, SettingsModel &settings, QObject *window);

// "ORVANEL_STATS_SMOKE": the statistics panel in the window title, panel style, top right, size 16.
void seedStatisticsFixture(SettingsModel &settings);

// "--overlay-stop-smoke-test": the test game starts on the core of "ORVANEL_TEST_OVERLAY_CORE"
// (or the configured one, when "ORVANEL_TEST_OVERLAY_GAME" and "ORVANEL_TEST_OVERLAY_PAUSED" name
// a game that is expected to start paused), in a temporary folder and with "ORVANEL_STOP_FIXTURE"
// "hang" for the core. A value ends the run (1: nothing to start, or the start was refused).
struct OverlayStopFixture {
    GameCoreClient *client = nullptr;
    QString game;
    QString core;
    QString paused;
    std::shared_ptr<QTemporaryDir> folder;
};
std::optional<int> startOverlayStopFixture(GameCoreClient &igsCore, GameCoreClient &viperCore,
                                           OverlayStopFixture &fixture);

// "--network-progress-ui-check": a panel of a known and an indeterminate operation progress
// ("knownProgress", "unknownProgress"), built from inline QML in the window's engine and centred
// over the window's content. Null, after a critical message with the component's errors, when it
// cannot be built.
QQuickItem *createNetworkProgressFixture(QObject *window);

// "--overlay-dialog-check" without a game and "--overlay-surface-smoke-test": the client's overlay
// file "surface" in a temporary folder, and the overlay controller bound to that client for the
// fixture game, so that the overlay opens without a running game. A value ends the run (1: the
// folder or the file could not be made).
struct OverlayFixture {
    GameCoreClient *client = nullptr;
    QString game;
    std::shared_ptr<QTemporaryDir> folder;
};
std::optional<int> openOverlayFixture(GameCoreClient &client, OverlayController &overlay, OverlayFixture &fixture);

// "--overlay-dialog-check": the game of "--overlay-dialog-game" on the client of its family. Without
// a game the overlay runs alone: the main window hides, active no more, and the overlay fixture
// opens on the IGS client; with one, nothing more is prepared (the step works with a real session).
std::optional<int> prepareOverlayDialogFixture(const QString &game, GameCoreClient &igsCore, GameCoreClient &viperCore,
                                               OverlayController &overlay, QObject *window, OverlayFixture &fixture);

// "--session-settings-smoke-test" with "ORVANEL_SESSION_SMOKE_GAME": the game's client (IGS for an
// "igspc." id, else Viper) opens its tools for the game, and `controlsActionSeen` turns true
// when the client asks for the controls action 1 (the in-game settings) of the session.
struct NativeSessionFixture {
    GameCoreClient *client = nullptr;
    QString game;
    std::shared_ptr<bool> controlsActionSeen;
    InputBindingModel *inputBindingModel = nullptr;
};
NativeSessionFixture startNativeSessionFixture(const QString &game, GameCoreClient &igsCore, GameCoreClient &viperCore,
                                               InputBindingModel *inputBindingModel);

} // namespace orvanel::selftest
