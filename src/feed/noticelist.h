#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QString>
#include <QVariantList>

namespace orvanel::feed {

// The notice records of a feed or of the built-in news as the flat rows QML shows ("id", "title",
// "description", "summary", "date", "publishedAt", "kind", "pinned", "plain", "component",
// "version"): only those valid at `now` (published, not expired) and with a title or a text in the
// locale, newest first, notices published together by id. Records are read leniently: a missing
// or mistyped member takes its default.
QVariantList noticeList(const QJsonArray &records, const QDateTime &now, const QString &locale);

} // namespace orvanel::feed
