#include "scenariofixtures.h"

#include "commandline.h"
#include "gamecoreclient.h"
#include "settingsmodel.h"

#include "overlaycontroller.h"
#include "platform/privatetemporaryfolder.h"

#include <QDebug>
#include <QDir>
#include <QGuiApplication>
#include <QObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <QVariantMap>

namespace orvanel::selftest {
namespace {

constexpr int kOverlayStopFailure = 1;
constexpr int kOverlayFailure = 1;

const QString kOverlayGame = QStringLiteral("igspc.pm2008-m203cn");

// A fixture's own private folder in the system's temporary folder; null when it cannot be made.
std::shared_ptr<QTemporaryDir> fixtureFolder()
{
    std::shared_ptr<QTemporaryDir> folder = platform::privateTemporaryFolder(QStringLiteral("orvanel-fixture-XXXXXX"));
    return folder && folder->isValid() ? folder : nullptr;
}

// The download and verification progress of a network operation, known and unknown in amount.
constexpr const char kNetworkProgressSource[] = R"(
import QtQuick
import QtQuick.Layouts
import Orvanel 1.0

Rectangle {
    width: 600
    height: 180
    color: Theme.panel
    radius: Theme.radius
    border.color: Theme.border

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 18

        Text {
            text: qsTranslate("Orvanel", "Downloading update")
            color: Theme.text
            font.family: Theme.fontFamily
        }
        OperationProgress {
            objectName: "knownProgress"
            Layout.fillWidth: true
            value: 0.42
        }
        Text {
            text: qsTranslate("Orvanel", "Verifying update")
            color: Theme.text
            font.family: Theme.fontFamily
        }
        OperationProgress {
            objectName: "unknownProgress"
            Layout.fillWidth: true
            indeterminate: true
        }
    }
}
)";

} // namespace

QVariantList numberedFixtureGames(const QString &idPattern, const QString &titlePattern, int count)
{
    QVariantList games;
    games.reserve(count);
    for (int i = 0; i < count; ++i) {
        games.append(QVariantMap{{QStringLiteral("id"), idPattern.arg(i)},
                                 {QStringLiteral("title"), titlePattern.arg(i)},
                                 {QStringLiteral("region"), QStringLiteral("JA")}});
    }
    return games;
}

void applyScreenshotLibraryFixture(const QStringList &arguments, SettingsModel &settings, QObject *window)
{
    const QString directory = optionValue(arguments, u"--screenshot-library-directory");
    if (!directory.isEmpty())
        settings.setCaptureDirectoryUrl(QUrl::fromLocalFile(directory));
    if (hasOption(arguments, u"--screenshot-library-dark")) {
        settings.configureFrontend();
        settings.setSettingValue(QStringLiteral("interface.theme"), QStringLiteral("Graphite"));
    }
    const std::optional<QSize> size = screenshotLibrarySize(optionValue(arguments, u"--screenshot-library-size"));
    if (size && window) {
        window->setProperty("width", size->width());
        window->setProperty("height", size->height());
    }
}

std::optional<QSize> screenshotLibrarySize(const QString &value)
{
    const QStringList parts = value.split(QLatin1Char('x'));
    if (parts.size() != 2)
        return std::nullopt;
    return QSize(parts.at(0).toInt(), parts.at(1).toInt());
}

void seedStatisticsFixture(SettingsModel &settings)
{
    settings.setStatistics(QStringLiteral("mode"), QStringLiteral("Window title"));
    settings.setStatistics(QStringLiteral("style"), QStringLiteral("Panel"));
    settings.setStatistics(QStringLiteral("corner"), QStringLiteral("Top right"));
    settings.setStatistics(QStringLiteral("size"), 16);
}

std::optional<int> startOverlayStopFixture(GameCoreClient &igsCore, GameCoreClient &viperCore,
                                           OverlayStopFixture &fixture)
{
    fixture.core = qEnvironmentVariable("ORVANEL_TEST_OVERLAY_CORE");
    const QString namedGame = qEnvironmentVariable("ORVANEL_TEST_OVERLAY_GAME");
    fixture.paused = qEnvironmentVariable("ORVANEL_TEST_OVERLAY_PAUSED");
    fixture.game = namedGame.isEmpty() ? QStringLiteral("igspc.pm2008-m203cn") : namedGame;
    fixture.client = fixture.game.startsWith(QLatin1String("konami-viper.")) ? &viperCore : &igsCore;
    if (fixture.core.isEmpty() && (namedGame.isEmpty() || fixture.paused.isEmpty()))
        return kOverlayStopFailure;

    fixture.folder = fixtureFolder();
    if (!fixture.folder)
        return kOverlayStopFailure;
    // Inherited by the core started below; the scenario's steps change it before a restart.
    qputenv("ORVANEL_STOP_FIXTURE", "hang");
    if (!fixture.core.isEmpty()) {
        const QString folder = fixture.folder->path();
        // The client keeps its own family, so that a Viper game stays with the Viper system.
        fixture.client->configure(fixture.core, folder, folder, folder, false, fixture.client->systemId());
    }
    if (!fixture.client->start(fixture.game))
        return kOverlayStopFailure;
    return std::nullopt;
}

QQuickItem *createNetworkProgressFixture(QObject *window)
{
    auto *quickWindow = qobject_cast<QQuickWindow *>(window);
    QQmlEngine *engine = window ? qmlEngine(window) : nullptr;
    if (!quickWindow || !engine) {
        qCritical() << "Network progress fixture: no main window";
        return nullptr;
    }
    QQmlComponent component(engine);
    component.setData(QByteArray(kNetworkProgressSource), QUrl());
    QObject *object = component.create();
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        qCritical() << "Network progress fixture:" << component.errors();
        delete object;
        return nullptr;
    }
    item->setParent(quickWindow);
    item->setParentItem(quickWindow->contentItem());
    item->setZ(100);
    item->setX((quickWindow->width() - item->width()) / 2);
    item->setY((quickWindow->height() - item->height()) / 2);
    return item;
}

std::optional<int> openOverlayFixture(GameCoreClient &client, OverlayController &overlay, OverlayFixture &fixture)
{
    fixture.client = &client;
    fixture.game = kOverlayGame;
    fixture.folder = fixtureFolder();
    if (!fixture.folder)
        return kOverlayFailure;
    const QString surface = QDir(fixture.folder->path()).filePath(QStringLiteral("surface"));
    if (!client.surface().open(surface.toStdString(), true)) {
        qCritical().noquote() << "Overlay fixture: the overlay file could not be created:" << surface;
        return kOverlayFailure;
    }
    overlay.testCore = &client;
    overlay.testGameId = fixture.game;
    return std::nullopt;
}

namespace {

// A running game's window has the keyboard, so no window of ours is active while its overlay is
// shown, or Qt Quick gives the overlay's off-screen scene none of the keys. The game here has no
// window of its own: a stand-in takes the activation from the main window, which stays shown, and
// is released with it.
void handActivationToGame(QObject *window)
{
    auto *mainWindow = qobject_cast<QWindow *>(window);
    if (!mainWindow)
        return;
    auto *standIn = new QWindow(mainWindow->screen());
    standIn->setGeometry(0, 0, 1, 1);
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, standIn, [standIn](QWindow *focused) {
        if (focused == standIn)
            standIn->deleteLater();
    }, Qt::QueuedConnection);
    standIn->show();
    standIn->requestActivate();
}

} // namespace

std::optional<int> prepareOverlayDialogFixture(const QString &game, GameCoreClient &igsCore, GameCoreClient &viperCore,
                                               OverlayController &overlay, QObject *window, OverlayFixture &fixture)
{
    GameCoreClient &client = game.startsWith(QLatin1String("konami-viper.")) ? viperCore : igsCore;
    if (!game.isEmpty()) {
        fixture.client = &client;
        fixture.game = game;
        fixture.folder = fixtureFolder();
        if (!fixture.folder)
            return kOverlayFailure;
        handActivationToGame(window);
        return std::nullopt;
    }
    if (window)
        window->setProperty("visible", false);
    // The overlay is shown in a core's window, which has the keyboard: no window of ours is
    // active, or Qt Quick gives the overlay's scene none of the keys. Desktop platforms take the
    // activation from a window as it hides; the offscreen one leaves it, or gives it later, until
    // the window's platform resources are released.
    if (auto *hidden = qobject_cast<QWindow *>(window)) {
        const auto release = [hidden] {
            if (QGuiApplication::focusWindow() == hidden && !hidden->isVisible())
                hidden->destroy();
        };
        release();
        QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, hidden, release, Qt::QueuedConnection);
    }
    return openOverlayFixture(client, overlay, fixture);
}

NativeSessionFixture startNativeSessionFixture(const QString &game, GameCoreClient &igsCore, GameCoreClient &viperCore,
                                               InputBindingModel *inputBindingModel)
{
    NativeSessionFixture fixture;
    fixture.client = game.startsWith(QLatin1String("igspc.")) ? &igsCore : &viperCore;
    fixture.game = game;
    fixture.controlsActionSeen = std::make_shared<bool>(false);
    fixture.inputBindingModel = inputBindingModel;
    QObject::connect(fixture.client, &GameCoreClient::controlsActionRequested, fixture.client,
                     [seen = fixture.controlsActionSeen](const QString &, int action) {
                         if (action == 1)
                             *seen = true;
                     });
    fixture.client->openTools(game);
    return fixture;
}

} // namespace orvanel::selftest
