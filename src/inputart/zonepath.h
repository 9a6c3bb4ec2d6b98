#pragma once

#include <QPainterPath>
#include <QStringView>

namespace orvanel::inputart {

// The outline of one clickable zone of a cabinet drawing, read from a path's "d" attribute.
// Only the absolute commands M (two numbers), L (two), C (six) and Z are read, with plain decimal
// numbers ("-12", "3.5") separated by white space or commas. Anything else (relative commands,
// other commands, exponents, numbers starting with ".", a command short of numbers, a number
// where a command belongs) gives an empty path: a zone that is never hit and never drawn, rather
// than one drawn somewhere else than the artwork shows it.
QPainterPath zonePath(QStringView data);

} // namespace orvanel::inputart
