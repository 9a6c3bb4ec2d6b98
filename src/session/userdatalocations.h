#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QVariantList>

namespace orvanel {

// The check of a core's answer about where a game's user data lives ({"formatVersion": 1,
// "locations": [{"path", "name", "kind"}, ...]}): only named folders inside the state folder pass,
// absolute and cleaned, each as a map of "kind", "name", "path", "url" and "available" (the folder
// exists now, whatever the core said). Anything else gives an empty list or leaves that location out.
QVariantList userDataLocationsFromAnswer(const QJsonObject &answer, const QString &stateDirectory);

// The same for the answer as a probe printed it: exactly one JSON object, white space around it
// allowed; any other text gives an empty list.
QVariantList userDataLocationsFromOutput(const QByteArray &output, const QString &stateDirectory);

} // namespace orvanel
