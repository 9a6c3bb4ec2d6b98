#pragma once

#include <QString>

#include <stdexcept>
#include <stop_token>

namespace orvanel::packages {

// The failure of every package check: a finished, user-facing sentence. what() returns it as UTF-8.
class Error : public std::runtime_error
{
public:
    explicit Error(const QString &message);
};

// Throws Error(message) when the condition is false.
void require(bool condition, const QString &message);

// Throws std::invalid_argument(message) when the condition is false; the AOT readers use it.
void requireArgument(bool condition, const QString &message);

// Throws Error("Operation cancelled") once a stop was requested; a token without stop state never throws.
void throwIfCancelled(const std::stop_token &stop);

// The message of any exception thrown by the package code, decoded from UTF-8.
QString errorText(const std::exception &error);

} // namespace orvanel::packages
