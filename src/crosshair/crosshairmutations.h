#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

// The edits that change the stored crosshair library. Each runs inside one transaction of the
// document store on the document as stored, so the checks it makes (a name still free, a profile
// still present, a profile still referenced) hold for exactly what is then written. A refusal is
// thrown as std::runtime_error carrying the user-facing message; the store then writes nothing.
namespace orvanel::crosshair {

// Adds a new custom profile under id after checking its name against this document. No upgrade.
void crosshairInsertProfile(QJsonObject &document, const QString &id, QJsonObject profile, const QString &name);

// Writes values (names and appearance keys) into the stored profile id and stores its name trimmed
// in form NFC. Players assigned the profile keep their look: the document is upgraded first.
// found stays false, and nothing changes, when the profile no longer exists.
void crosshairEditProfile(QJsonObject &document, const QString &id, const QVariantMap &values, bool &found);

// Deletes profile id. While an assignment names it and confirm is false, blocked is set and only
// the upgrade is kept; with confirm those assignments fall back to "builtin-cross".
void crosshairRemoveProfile(QJsonObject &document, const QString &id, bool confirm, bool &blocked);

// Stores each entry (player key -> game entry) and its template id as the player's assignment.
// previousGames receives the saved crosshairs as they were before this edit.
void crosshairSaveGame(QJsonObject &document, const QJsonObject &entries, QJsonObject &previousGames);

// Gives profile id the image of a new store ("style", "sha256", "pixels"); found as for an edit.
void crosshairReplaceImage(QJsonObject &document, const QString &id, const QJsonObject &image, bool &found);

} // namespace orvanel::crosshair
