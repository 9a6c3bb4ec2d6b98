/*
 * Applies the library edits to a document passed by reference: each section is read with
 * crosshairSection, changed as a copy and inserted back. Name checks go through crosshairNameError
 * and throw before anything changes. Edits that can alter what an assigned player sees first call
 * crosshairGames, so those players' looks are saved into "games". The bool out-parameters are only
 * ever set to true, so when the condition is not met a caller sees its own starting value.
 */
#include "crosshairmutations.h"

#include "crosshairlibrary.h"
#include "crosshairnames.h"

#include <QJsonValue>

#include <stdexcept>

namespace orvanel::crosshair {
namespace {

void refuseTakenName(const QString &name, const QJsonObject &document, const QString &exceptId)
{
    // An empty text means the name is acceptable; any other text becomes the exception message,
    // converted by toStdString as UTF-8.
    const QString error = crosshairNameError(name, document, exceptId);
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
}

QString storedName(const QString &name)
{
    // Surrounding spaces are removed and the text composed to NFC, so "  Red " is stored as "Red".
    // Collisions are judged by the looser crosshairNameKey, so names differing only in case still
    // collide.
    return name.trimmed().normalized(QString::NormalizationForm_C);
}

} // namespace

void crosshairInsertProfile(QJsonObject &document, const QString &id, QJsonObject profile, const QString &name)
{
    // No profile is excepted from the name check, and id is inserted unchecked, so an existing
    // profile with that id is replaced whole.
    refuseTakenName(name, document, QString());
    profile.insert(QStringLiteral("name"), storedName(name));
    QJsonObject profiles = crosshairSection(document, "profiles");
    profiles.insert(id, profile);
    document.insert(QStringLiteral("profiles"), profiles);
    document.insert(QStringLiteral("schema"), 2);
}

void crosshairEditProfile(QJsonObject &document, const QString &id, const QVariantMap &values, bool &found)
{
    QJsonObject profiles = crosshairSection(document, "profiles");
    if (!profiles.contains(id))
        return;
    QJsonObject profile = profiles.value(id).toObject();
    const QString name = values.contains(QStringLiteral("name")) ? values.value(QStringLiteral("name")).toString()
                                                                  : profile.value(QLatin1String("name")).toString();
    // The name checked is the new one when values carries "name", otherwise the stored one. The
    // profile's own id is excepted, so keeping its current name passes.
    refuseTakenName(name, document, id);
    // Runs after the name check, so a refused name throws before any section changes, and before
    // the profile changes, so players resolving through it keep the look they had.
    crosshairGames(document);
    found = true;
    // Each value is converted to JSON and overwrites the stored member; keys absent from values
    // are kept, so an edit may be partial.
    for (auto it = values.begin(); it != values.end(); ++it)
        profile.insert(it.key(), QJsonValue::fromVariant(it.value()));
    profile.insert(QStringLiteral("name"), storedName(name));
    profiles.insert(id, profile);
    document.insert(QStringLiteral("profiles"), profiles);
}

void crosshairRemoveProfile(QJsonObject &document, const QString &id, bool confirm, bool &blocked)
{
    // The upgrade is written into the document even when the loop below sets blocked and returns;
    // in that case only the upgrade is kept.
    crosshairGames(document);
    QJsonObject assignments = crosshairSection(document, "assignments");
    for (auto it = assignments.begin(); it != assignments.end(); ++it) {
        if (it.value().toString() != id)
            continue;
        if (!confirm) {
            blocked = true;
            return;
        }
        // Writes through the iterator into the local copy, which is stored back below together
        // with the profile removal.
        it.value() = QString::fromLatin1(kDefaultTemplateId);
    }
    QJsonObject profiles = crosshairSection(document, "profiles");
    profiles.remove(id);
    document.insert(QStringLiteral("profiles"), profiles);
    document.insert(QStringLiteral("assignments"), assignments);
}

void crosshairSaveGame(QJsonObject &document, const QJsonObject &entries, QJsonObject &previousGames)
{
    // Read before the upgrade, so previousGames lacks the entries crosshairGames is about to add.
    previousGames = crosshairSection(document, "games");
    crosshairGames(document);
    QJsonObject games = crosshairSection(document, "games");
    QJsonObject assignments = crosshairSection(document, "assignments");
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        const QJsonObject entry = it.value().toObject();
        // Each entry replaces the player's saved crosshair whole; a missing or non-string
        // templateId assigns "builtin-cross".
        games.insert(it.key(), entry);
        const QJsonValue templateId = entry.value(QLatin1String("templateId"));
        assignments.insert(it.key(), templateId.isString() ? templateId.toString()
                                                           : QString::fromLatin1(kDefaultTemplateId));
    }
    document.insert(QStringLiteral("games"), games);
    document.insert(QStringLiteral("assignments"), assignments);
}

void crosshairReplaceImage(QJsonObject &document, const QString &id, const QJsonObject &image, bool &found)
{
    // Runs before the presence check, so the upgrade is kept even when the profile is missing and
    // found stays false.
    crosshairGames(document);
    QJsonObject profiles = crosshairSection(document, "profiles");
    if (!profiles.contains(id))
        return;
    found = true;
    QJsonObject profile = profiles.value(id).toObject();
    for (const char *key : {"style", "sha256", "pixels"})
        profile.insert(QLatin1String(key), image.value(QLatin1String(key)));
    profiles.insert(id, profile);
    document.insert(QStringLiteral("profiles"), profiles);
}

} // namespace orvanel::crosshair
