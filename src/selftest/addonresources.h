#pragma once

#include "orvanel_protocol.pb.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace orvanel::selftest {

// The largest add-on resource fixture that is read.
constexpr qint64 kAddonResourcesMaxBytes = 1024 * 1024;

// The add-on resources of a JSON array whose objects give "id", "path" and "manifestDigest" (an
// "unofficialConsent" flag has no place in the resource and is not carried): every other document
// gives an empty list, and elements that are no objects are skipped.
QList<protocol::ServiceResource> parseAddonResources(const QByteArray &bytes);

// The add-on resources of the backend check's fixture file. Nothing when the file cannot be opened
// as a regular file (missing, a folder, a FIFO) or holds more than kAddonResourcesMaxBytes.
std::optional<QList<protocol::ServiceResource>> readAddonResources(const QString &path);

} // namespace orvanel::selftest
