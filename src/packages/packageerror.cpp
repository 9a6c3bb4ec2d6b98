/*
 * Defines the package code's exception type and its small throw helpers; Error stores its message
 * as UTF-8, and errorText decodes it back.
 */
#include "packageerror.h"

namespace orvanel::packages {

Error::Error(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

void require(bool condition, const QString &message)
{
    if (!condition)
        throw Error(message);
}

void requireArgument(bool condition, const QString &message)
{
    if (!condition)
        throw std::invalid_argument(message.toStdString());
}

void throwIfCancelled(const std::stop_token &stop)
{
    if (stop.stop_requested())
        throw Error(QStringLiteral("Operation cancelled"));
}

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace orvanel::packages
