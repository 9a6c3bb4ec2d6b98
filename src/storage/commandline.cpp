/*
 * Finds options by exact match, skipping the program path, and takes a value as the next argument.
 */
#include "commandline.h"

namespace orvanel {

qsizetype optionIndex(const QStringList &arguments, QStringView name)
{
    return arguments.indexOf(name, 1);
}

bool hasOption(const QStringList &arguments, QStringView name)
{
    return optionIndex(arguments, name) >= 0;
}

QString optionValue(const QStringList &arguments, QStringView name)
{
    const qsizetype at = optionIndex(arguments, name);
    // An option that is last has no value.
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
}

} // namespace orvanel
