// Crosshair delivery to the core: one appearance per player and each distinct image in pieces,
// before START, and again while a game runs when the crosshair library changes and the core takes
// live updates. Each request waits for the reply to the one before.
#include "gamecoreclient.h"

#include "crosshairappearance.h"
#include "crosshairprofiles.h"

#include "packages/sha256.h"

#include <QColor>
#include <QImage>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace orvanel {

using protocol::GameRequest;

namespace {

// Players are numbered 1 to 4 here and sent as 0 to 3.
constexpr int kPlayers = 4;
constexpr int kMinImageSide = 16;
constexpr int kMaxImageSide = 512;
// Example: a 512-pixel RGBA image is 1,048,576 bytes, sent as 17 full pieces of 61,440 bytes and
// one last piece of 4,096.
constexpr qsizetype kPieceBytes = 61440;

// A number of the profile, else the fallback; never outside low..high.
double boundedNumber(const QVariantMap &profile, const char *key, double fallback, double low, double high)
{
    // Example: size "300" clamps to 128, a missing or non-numeric size gives 24, and an infinite
    // value also falls back to 24.
    bool ok = false;
    const double value = profile.value(QLatin1String(key)).toDouble(&ok);
    return std::clamp(ok && std::isfinite(value) ? value : fallback, low, high);
}

quint32 packedColor(const QColor &color)
{
    // Packs the colour as red, green, blue, alpha from the high byte down. Example: opaque red
    // gives 0xFF0000FF.
    return quint32(color.red()) << 24 | quint32(color.green()) << 16 | quint32(color.blue()) << 8 | quint32(color.alpha());
}

} // namespace

void GameCoreClient::setCrosshairProfiles(CrosshairProfiles *profiles)
{
    // The previous library's connection is dropped first, so only the current library triggers
    // live updates; a null library leaves none.
    disconnect(crosshairProfilesConnection);
    crosshairProfiles = profiles;
    if (profiles)
        crosshairProfilesConnection =
            connect(profiles, &CrosshairProfiles::changed, this, &GameCoreClient::crosshairLibraryChanged);
}

void GameCoreClient::prepareCrosshairs()
{
    crosshairsPrepared = true;
    crosshairAppearances.clear();
    crosshairAssetQueue.clear();
    // The first request of a delivery tells the core to forget the images of the previous one.
    GameRequest reset;
    reset.mutable_crosshair_asset()->set_reset(true);
    crosshairAssetQueue.push_back(std::move(reset));
    if (!crosshairProfiles)
        return;

    QSet<QString> queued;
    for (int player = 1; player <= kPlayers; ++player) {
        const QVariantMap profile = crosshairProfiles->gameProfile(attemptGameId, player);
        const QString visibility = profile.value(QStringLiteral("visibility"), QStringLiteral("always")).toString();
        protocol::CrosshairAppearance appearance;
        appearance.set_player(quint32(player - 1));
        appearance.set_size(quint32(std::lround(boundedNumber(profile, "size", 24, 8, 128))));
        appearance.set_opacity(quint32(std::lround(boundedNumber(profile, "opacity", 100, 0, 100))));
        QColor color = crosshair::defaultColor(player);
        // The colour field is read only when colorMode is "custom"; any other mode keeps the
        // player's default colour.
        if (profile.value(QStringLiteral("colorMode")).toString() == QLatin1String("custom")) {
            // A colour that does not parse keeps the player's own.
            if (const QColor custom = QColor::fromString(profile.value(QStringLiteral("color")).toString()); custom.isValid())
                color = custom;
        }
        appearance.set_color(packedColor(color));
        const bool image = profile.value(QStringLiteral("style")).toString() == QLatin1String("png");
        // The hotspot is read from the profile only for the png style; every other style is
        // centred at 0.5, 0.5.
        appearance.set_hotspot_x(float(image ? boundedNumber(profile, "hotspotX", 0.5, 0, 1) : 0.5));
        appearance.set_hotspot_y(float(image ? boundedNumber(profile, "hotspotY", 0.5, 0, 1) : 0.5));
        appearance.set_visibility(visibility.toStdString());

        // Only visibility "off" skips rendering; every other value, including a missing one that
        // reads as "always", is drawn as an image.
        QString kind = visibility == QLatin1String("off") ? QStringLiteral("off") : QStringLiteral("png");
        if (kind == QLatin1String("png")) {
            const QImage rendered = crosshairProfiles->renderImage(profile, player);
            const QImage pixels = rendered.isNull() ? QImage() : rendered.convertToFormat(QImage::Format_RGBA8888);
            const int side = pixels.width();
            // The image is accepted only if it is square, 16 to 512 pixels per side, and tightly
            // packed at 4 bytes per pixel, so offsets into constBits match pixel rows exactly.
            if (!pixels.isNull() && side >= kMinImageSide && side <= kMaxImageSide && pixels.height() == side
                && pixels.sizeInBytes() == qsizetype(side) * side * 4) {
                // Hashed and cut straight from the image's pixels: a delivery is a few MiB at most,
                // and a launch waits for it.
                const char *bytes = reinterpret_cast<const char *>(pixels.constBits());
                const qsizetype size = pixels.sizeInBytes();
                packages::Sha256 hash;
                hash.add(bytes, size);
                const QString digest = QString::fromLatin1(hash.hexResult());
                appearance.set_digest(digest.toStdString());
                // Images are uploaded once per digest: two players with identical pixels share one
                // upload, and each appearance still names the digest.
                if (!queued.contains(digest)) {
                    queued.insert(digest);
                    for (qsizetype offset = 0; offset < size; offset += kPieceBytes) {
                        GameRequest piece;
                        protocol::CrosshairAsset *asset = piece.mutable_crosshair_asset();
                        asset->set_digest(digest.toStdString());
                        asset->set_width(quint32(side));
                        asset->set_height(quint32(side));
                        asset->set_offset(quint32(offset));
                        // The last piece carries only the remaining bytes; every earlier piece
                        // carries kPieceBytes.
                        asset->set_data(bytes + offset, size_t(qMin(kPieceBytes, size - offset)));
                        crosshairAssetQueue.push_back(std::move(piece));
                    }
                }
            } else {
                // An image that fails to render or fails the checks falls back to the "cross"
                // style with no upload, and a recorded attempt logs the fallback.
                kind = QStringLiteral("cross");
                if (recordedAttempt())
                    diagnostics.appendEvent(QStringLiteral("crosshair-fallback"), QStringLiteral("asset-unavailable"),
                                            {{QStringLiteral("player"), player},
                                             {QStringLiteral("profile"), profile.value(QStringLiteral("templateId"))}});
            }
        }
        appearance.set_style(kind.toStdString());
        crosshairAppearances.push_back(std::move(appearance));
    }
}

void GameCoreClient::crosshairLibraryChanged()
{
    // Library changes matter only while a game runs on a core that takes live crosshair updates.
    if (!active() || !liveCrosshairCapable)
        return;
    crosshairFlushPending = true;
    flushCrosshairs();
}

void GameCoreClient::flushCrosshairs()
{
    // When any guard holds, crosshairFlushPending and the queue stay as they are, so a later call
    // continues where this one stopped.
    if (!active() || launchPending || startPending || outstandingCommandId != 0 || opening || releasing
        || deferredRequest || !crosshairCapable || !liveCrosshairCapable || stopSent)
        return;
    if (crosshairAssetQueue.empty()) {
        // A change that came during a delivery is prepared once the delivery has drained.
        if (!crosshairFlushPending)
            return;
        crosshairFlushPending = false;
        prepareCrosshairs();
        // The appearances go at the back, after the reset and every image piece that
        // prepareCrosshairs queued, so the core has all images before any appearance names them.
        GameRequest appearances;
        for (const protocol::CrosshairAppearance &appearance : crosshairAppearances)
            *appearances.add_crosshair_appearances() = appearance;
        crosshairAssetQueue.push_back(std::move(appearances));
    }
    GameRequest queued = std::move(crosshairAssetQueue.front());
    crosshairAssetQueue.pop_front();
    GameRequest next = request(GameRequest::CROSSHAIR_ASSET);
    if (queued.has_crosshair_asset())
        *next.mutable_crosshair_asset() = std::move(*queued.mutable_crosshair_asset());
    // Swap moves the appearance list out of the queued request without copying; for a piece the
    // list is empty.
    next.mutable_crosshair_appearances()->Swap(queued.mutable_crosshair_appearances());
    send(next, false);
}

} // namespace orvanel
