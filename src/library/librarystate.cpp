#include "librarystate.h"

#include <QJsonValue>

#include <algorithm>
#include <array>
#include <cmath>

namespace orvanel::librarystate {
namespace {

constexpr std::array<int, 5> kZoomSteps{70, 85, 100, 125, 160};

int nearestStep(qint64 zoom)
{
    const qint64 clamped = std::clamp<qint64>(zoom, kZoomSteps.front(), kZoomSteps.back());
    int best = 0;
    // A later step wins only when it is strictly nearer: 77 stays at 70 and 92 at 85.
    for (int step = 1; step < int(kZoomSteps.size()); ++step) {
        if (std::abs(kZoomSteps[step] - clamped) < std::abs(kZoomSteps[best] - clamped))
            best = step;
    }
    return best;
}

QString textMember(const QJsonObject &document, QLatin1StringView key)
{
    const QJsonValue value = document.value(key);
    return value.isString() ? value.toString() : QString();
}

} // namespace

int snapGridZoom(qint64 zoom)
{
    return kZoomSteps[nearestStep(zoom)];
}

int gridZoomStep(int zoom)
{
    return nearestStep(zoom);
}

int gridZoomOfStep(int step)
{
    return kZoomSteps[qBound(0, step, int(kZoomSteps.size()) - 1)];
}

QString timeText(const QDateTime &time)
{
    return time.isValid() ? time.toUTC().toString(Qt::ISODateWithMs) : QString();
}

QDateTime parseTime(const QJsonValue &value)
{
    if (!value.isString() || value.toString().isEmpty())
        return QDateTime();
    return QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
}

StoredState StoredState::fromDocument(const QJsonObject &document)
{
    StoredState state;
    state.lastSelectedGameId = textMember(document, QLatin1StringView("lastSelectedGameId"));
    if (document.value(QLatin1StringView("viewMode")) == QJsonValue(QStringLiteral("grid")))
        state.viewMode = QStringLiteral("grid");
    const QJsonValue zoom = document.value(QLatin1StringView("gridZoom"));
    // Only an integral number counts: 85.5 reads as the default, not as 85 or 86.
    if (zoom.isDouble() && std::isfinite(zoom.toDouble()) && std::trunc(zoom.toDouble()) == zoom.toDouble())
        state.gridZoom = snapGridZoom(qint64(qBound(-1e15, zoom.toDouble(), 1e15)));
    state.variantSelections = document.value(QLatin1StringView("variantSelections")).toObject();
    state.games = document.value(QLatin1StringView("games")).toObject();
    state.lastPlayedGameId = textMember(document, QLatin1StringView("lastPlayedGameId"));
    if (state.lastPlayedGameId.isEmpty()) {
        // Older documents only kept the times: the latest one names the game. Members come in key
        // order, and only a strictly later time replaces the one kept, so a tie keeps the first key.
        QDateTime latest;
        for (auto it = state.games.constBegin(); it != state.games.constEnd(); ++it) {
            const QDateTime played = parseTime(it.value().toObject().value(QLatin1StringView("lastPlayed")));
            if (played.isValid() && (!latest.isValid() || played > latest)) {
                latest = played;
                state.lastPlayedGameId = it.key();
            }
        }
    }
    return state;
}

bool StoredState::favorite(const QString &gameId) const
{
    const QJsonValue value = games.value(gameId).toObject().value(QLatin1StringView("favorite"));
    return value.isBool() && value.toBool();
}

QDateTime StoredState::lastPlayed(const QString &gameId) const
{
    return parseTime(games.value(gameId).toObject().value(QLatin1StringView("lastPlayed")));
}

} // namespace orvanel::librarystate
