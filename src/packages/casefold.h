#pragma once

#include <QString>

namespace orvanel::packages {

// Full Unicode case folding (ICU, default folding rules): the one folding every case-insensitive
// name comparison of the package code goes through, so "STRASSE" and "straße" collide everywhere.
QString foldCase(const QString &text);

} // namespace orvanel::packages
