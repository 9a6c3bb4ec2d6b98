#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>

// Texts of the release feed and of game information come in several languages: a plain string
// serves every language, an object maps language tags ("en", "zh-CN") to strings. These pick the
// one for the interface language.
namespace orvanel::feed {

// The tags to try for a locale, most specific first: the locale with "_" written as "-", then each
// shorter prefix cut at a "-", then "en"; no tag twice (letter case ignored). An empty locale gives
// only "en".
QStringList languageCandidates(const QString &locale);

// A plain string as it is; for an object, the value of the first key (in key order) that equals a
// candidate of the locale, letter case ignored, or an empty text when that value is not a string.
// A null text when nothing matches or the value is neither.
QString localizedText(const QJsonValue &value, const QString &locale);

} // namespace orvanel::feed
