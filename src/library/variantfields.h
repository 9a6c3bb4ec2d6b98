#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

// Typed reads of the maps that cores hand over (browser, gallery and catalogue maps). A core is
// outside input: a value of the wrong type reads as the type's empty value, never as a converted
// one ("5" is no number and 5 is no text).
namespace orvanel::fields {

// The text of a string value; empty for anything else.
QString text(const QVariant &value);
// A map value (a QVariantMap or QVariantHash); empty for anything else.
QVariantMap map(const QVariant &value);
// A list value (a QVariantList or QStringList); empty for anything else.
QVariantList list(const QVariant &value);
// A bool value; false for anything else.
bool flag(const QVariant &value);
// A number value, rounded to an integer; 0 for anything else.
qint64 integer(const QVariant &value);

} // namespace orvanel::fields
