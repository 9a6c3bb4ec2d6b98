#pragma once

#include "corerecords.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>

// The background image of a game family ("title artwork") and its vertical focal point, from the
// release feed's banners, the installed packages' banners or the program's own table,
// ":/qt/qml/Orvanel/resources/game-backgrounds/title-artwork.json" (title key to image, with the
// game the image stands for, and game id to title key).
namespace orvanel::titleartwork {

// The built-in table, read once on first use (also when two threads ask first at the same time);
// empty when the resource is missing or is not a JSON object.
const QJsonObject &builtInTable();

// The title key of a game: the system id, "." and the browser family when the table has such a
// title; else the table's alias row for the game's id; else the id itself.
QString titleKey(const GameDescriptor &game, const QJsonObject &table);

// The family's members in artwork order: the one the title's image stands for first, then by id.
QList<const GameDescriptor *> artworkOrder(QList<const GameDescriptor *> members, const QString &representativeId);

// {"id": title key, "source": image URL or empty, "focalY": 0..1} for the game, whose family
// members are given in library order (the game among them). The first member in artwork order
// with a feed banner wins, then the first with a package banner, then the built-in image.
QVariantMap artworkFor(const GameDescriptor &game, const QList<const GameDescriptor *> &members,
                       const std::function<QString(const QString &gameId)> &feedBanner,
                       const QJsonObject &table = builtInTable());

} // namespace orvanel::titleartwork
