#include "scenariofixtures.h"

#include "commandline.h"
#include "gamecoreclient.h"
#include "settingsmodel.h"

#include <QObject>
#include <QUrl>
#include <QVariantMap>

namespace orvanel::selftest {
namespace {

constexpr int kOverlayStopFailure = 1;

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

    fixture.folder = std::make_shared<QTemporaryDir>();
    if (!fixture.folder->isValid())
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

} // namespace orvanel::selftest
