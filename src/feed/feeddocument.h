#pragma once

#include <QByteArray>
#include <QJsonObject>

// The release feed document "orvanel-feed" version 1: core releases, notices and game information,
// as the publisher serves and signs it.
namespace orvanel::feed {

// Validates the whole document and returns its top-level object exactly as parsed (nothing added,
// defaulted or removed). Refuses the whole document with one packages::Error on the first rule broken.
QJsonObject parseFeed(const QByteArray &document);

// The lower-case hex SHA-256 of the object's compact JSON text: keys in order, no white space, so
// it depends only on the content. Never throws.
QByteArray contentDigest(const QJsonObject &object);

} // namespace orvanel::feed
