#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// The game library's user state as the document "library/state" holds it, and the grid zoom
// steps. The document has no upgrade step: every member is read by name with a default, whatever
// "formatVersion" says, and a member of the wrong type reads as its default.
namespace orvanel::librarystate {

inline constexpr char kDocumentKey[] = "library/state";
inline constexpr int kFormatVersion = 2;
inline constexpr int kDefaultGridZoom = 100;

// The zoom value nearest to the value, clamped to 70..160; of two equally near steps the smaller.
int snapGridZoom(qint64 zoom);
// The step number (0 to 4) of the zoom step nearest to the zoom.
int gridZoomStep(int zoom);
// The zoom value of a step, the step clamped to 0..4.
int gridZoomOfStep(int step);

// ISO 8601 with milliseconds in UTC ("…Z"); empty for an invalid time.
QString timeText(const QDateTime &time);
// The time of such a text; invalid for anything that does not parse.
QDateTime parseTime(const QJsonValue &value);

// What the model reads from the document.
struct StoredState
{
    QString lastSelectedGameId;
    QString viewMode = QStringLiteral("list");
    int gridZoom = kDefaultGridZoom;
    QJsonObject variantSelections;
    QString lastPlayedGameId; // derived from "games" when the member is missing or empty
    QJsonObject games;

    static StoredState fromDocument(const QJsonObject &document);

    // The stored favourite flag and play time of one game (false and invalid when it has none).
    bool favorite(const QString &gameId) const;
    QDateTime lastPlayed(const QString &gameId) const;
};

} // namespace orvanel::librarystate
