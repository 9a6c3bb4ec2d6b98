#include "inputbindingmodel.h"

#include "crosshairprofiles.h"

#include <QCoreApplication>

// Crosshair sizes changed on the aim pages belong to the input draft: they are staged per player
// and reach the crosshair library only after the bindings themselves were saved.

namespace orvanel {

namespace {

constexpr int kMinimumCrosshairSize = 8;
constexpr int kMaximumCrosshairSize = 128;

} // namespace

int InputBindingModel::draftCrosshairSize(int player)
{
    return stagedCrosshairSizes.value(player, 0);
}

bool InputBindingModel::stageCrosshairSize(int size)
{
    if (!crosshairProfiles || busy())
        return false;
    if (realCore() ? !session.isRunning() : rowsList.isEmpty())
        return false;
    if (size < kMinimumCrosshairSize || size > kMaximumCrosshairSize)
        return false;
    if (aimPlayer().isEmpty())
        return false;
    bool ok = false;
    int player = m_group.mid(1).toInt(&ok);
    if (!ok)
        player = 0;
    // The library's own size is no change: staging it drops an earlier staged size instead.
    const int librarySize = crosshairProfiles->gameProfile(m_gameId, player).value(QStringLiteral("size")).toInt();
    if (size == librarySize)
        stagedCrosshairSizes.remove(player);
    else
        stagedCrosshairSizes.insert(player, size);
    emit changed();
    return true;
}

void InputBindingModel::acknowledgeCrosshairEditor(const QString &game, const QVariantList &players)
{
    if (game != m_gameId)
        return;
    for (const QVariant &entry : players)
        stagedCrosshairSizes.remove(entry.toMap().value(QStringLiteral("player")).toInt());
    emit changed();
}

bool InputBindingModel::commitCrosshairSizes()
{
    if (stagedCrosshairSizes.isEmpty())
        return true;
    if (!crosshairProfiles) {
        errorText = QCoreApplication::translate("Orvanel", "Crosshair settings are unavailable.");
        emit changed();
        return false;
    }
    QVariantList players;
    for (auto it = stagedCrosshairSizes.constBegin(); it != stagedCrosshairSizes.constEnd(); ++it) {
        QVariantMap profile = crosshairProfiles->gameProfile(m_gameId, it.key());
        profile.insert(QStringLiteral("player"), it.key());
        profile.insert(QStringLiteral("size"), it.value());
        players.append(profile);
    }
    // A failed save keeps every staged size, so that the next save tries again.
    if (!crosshairProfiles->saveGame(m_gameId, players)) {
        errorText = crosshairProfiles->error();
        emit changed();
        return false;
    }
    stagedCrosshairSizes.clear();
    errorText.clear();
    emit changed();
    return true;
}

} // namespace orvanel
