#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace orvanel {

// The main function's option rules, in one place. The first element of the arguments is the
// program path and is never taken as an option. An option is one whole argument, matched exactly
// and case-sensitively ("--theme=dark" and "--Theme" are not "--theme").

// Position of the first occurrence of the option, or -1 when it is absent.
qsizetype optionIndex(const QStringList &arguments, QStringView name);

// Whether the option occurs.
bool hasOption(const QStringList &arguments, QStringView name);

// The argument after the first occurrence of the option, even when it looks like an option
// itself; a null string when the option is absent or is the last argument. Callers treat an
// empty value as an absent option, so a later occurrence never stands in for an empty first one.
QString optionValue(const QStringList &arguments, QStringView name);

} // namespace orvanel
