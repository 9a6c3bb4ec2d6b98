#pragma once

#include "input_profile.h"

#include <QJsonObject>
#include <QSet>
#include <QString>

#include <vector>

// The optional sections of a game's action catalogue: "presentation" (cabinet layout, zones and
// keypads), "aim" (screens, aim-test geometry and light-gun players) and "position" (head-position
// groups). Each check yields the section to keep, empty when the catalogue has none of that
// version, or false with the message that stops loading the document.
namespace orvanel::inputsections {

bool checkPresentation(const QJsonObject &catalog, const QSet<QString> &actionIds, QJsonObject &section,
                       QString &error);

bool checkAim(const QJsonObject &catalog, const std::vector<harlix::catalog_action> &actions, QJsonObject &section,
              QString &error);

bool checkPosition(const QJsonObject &catalog, const std::vector<harlix::catalog_action> &actions,
                   QJsonObject &section, QString &error);

// "p1" to "p4".
bool isPlayerId(const QString &text);

} // namespace orvanel::inputsections
