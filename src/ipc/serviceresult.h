#pragma once

#include "orvanel_protocol.pb.h"

#include <QString>

#include <string>

// Building and checking the outcome of service requests, shared by both ends of a service
// connection.
namespace orvanel::ipc {

inline constexpr qsizetype kMaxResultMessageBytes = 0x4000;
inline constexpr qsizetype kMaxResultMetadataBytes = 0x40000;
inline constexpr qsizetype kMaxWrittenMessageUnits = 4096;

// Returns only for a valid OK result. Throws std::runtime_error "Invalid service result" for an
// undeclared code, a message over 16 KiB or metadata over 256 KiB, and the result's own message
// (possibly empty) for any other code than OK.
void checkServiceResult(const protocol::ServiceResult &result);

// A result with the message cut to its first 4096 UTF-16 code units; retryable exactly for BUSY
// and IO_FAILURE.
protocol::ServiceResult makeServiceResult(protocol::ServiceResult_Code code, const QString &message, const char *stage);

// The cleaned form of an absolute path given as UTF-8 (1 to 32768 bytes, no NUL). An empty text
// that is not required gives an empty string. Throws std::invalid_argument
// "Invalid absolute service resource path" otherwise.
QString serviceResourcePath(const std::string &pathUtf8, bool required);

} // namespace orvanel::ipc
