#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

// The value rules of the release feed document, shared by its sections and by the publisher trust
// state. Each returns only for a valid value and otherwise throws packages::Error with the whole
// user-facing message (which never says where in the document the value was).
namespace orvanel::feed {

// "Unknown feed field: <key>" for the first key (in ascending order) that is not allowed.
void rejectUnknownFields(const QJsonObject &object, const QStringList &allowed);

// A UTC timestamp "YYYY-MM-DDTHH:MM:SS[.f{1,3}]Z": "Feed timestamps must use UTC (Z)" when the form
// is wrong, "Invalid feed timestamp" when the form is right but the date or time does not exist.
QDateTime parseTimestamp(const QJsonValue &value);

// An integral JSON number from 1 to 2147483647, else "Invalid feed revision".
qint64 parseRevision(const QJsonValue &value);

// A string, not blank after trimming, of at most maxLength UTF-16 units, else "Invalid feed text".
void requireText(const QJsonValue &value, int maxLength);

// "^[a-z]{2,3}(-[A-Za-z0-9]{2,8})*$", else "Invalid feed language".
void checkLanguage(const QString &tag);

// A text, or an object of 1 to 16 language tags to texts ("Invalid localized text").
void parseLocalizedText(const QJsonValue &value, int maxLength);

// An object of at most 64 identifier keys to integral numbers 1..65535 ("Invalid <name>").
void parseNumberMap(const QJsonValue &value, const QString &name);

// A year 1900..2100, or "YYYY/YYYY" with the first strictly below the second.
void parseReleaseYear(const QJsonValue &value);

// A JSON number with an integral value within [minimum, maximum].
bool isIntegralNumber(const QJsonValue &value, double minimum, double maximum);

// The value as text; absent or not a string reads as the empty text.
QString textOf(const QJsonValue &value);

} // namespace orvanel::feed
