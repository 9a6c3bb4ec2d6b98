/*
 * Shared helpers for service results and resource paths. checkServiceResult turns a received
 * result into success or an exception. makeServiceResult builds outgoing results with a capped
 * message and a retryable flag. serviceResourcePath validates and cleans absolute UTF-8 paths.
 */
#include "serviceresult.h"

#include "harlix/host_path.h"

#include <QDir>

#include <stdexcept>

namespace orvanel::ipc {
namespace {

constexpr size_t kMaxResourcePathBytes = 0x8000;

} // namespace

void checkServiceResult(const protocol::ServiceResult &result)
{
    // Code and size checks come first, so a malformed result throws the generic message while a
    // well-formed non-OK result throws its own message.
    if (!protocol::ServiceResult_Code_IsValid(result.code()) || qsizetype(result.message().size()) > kMaxResultMessageBytes
        || qsizetype(result.metadata_json().size()) > kMaxResultMetadataBytes)
        throw std::runtime_error("Invalid service result");
    if (result.code() != protocol::ServiceResult::OK)
        throw std::runtime_error(result.message());
}

protocol::ServiceResult makeServiceResult(protocol::ServiceResult_Code code, const QString &message, const char *stage)
{
    protocol::ServiceResult result;
    result.set_code(code);
    // The message is cut to kMaxWrittenMessageUnits UTF-16 units before conversion; only BUSY and
    // IO_FAILURE are marked retryable.
    result.set_message(message.left(kMaxWrittenMessageUnits).toStdString());
    result.set_stage(stage);
    result.set_retryable(code == protocol::ServiceResult::BUSY || code == protocol::ServiceResult::IO_FAILURE);
    return result;
}

QString serviceResourcePath(const std::string &pathUtf8, bool required)
{
    if (pathUtf8.empty() && !required)
        return {};
    // A required or non-empty path must be absolute, valid UTF-8, NUL-free and within
    // kMaxResourcePathBytes. The result is cleaned, e.g. "/a/./b/../c" becomes "/a/c".
    if (pathUtf8.empty() || pathUtf8.size() > kMaxResourcePathBytes || pathUtf8.find('\0') != std::string::npos
        || !harlix::host_path::is_valid_utf8(pathUtf8))
        throw std::invalid_argument("Invalid absolute service resource path");
    const QString path = QString::fromStdString(pathUtf8);
    if (!QDir::isAbsolutePath(path))
        throw std::invalid_argument("Invalid absolute service resource path");
    return QDir::cleanPath(path);
}

} // namespace orvanel::ipc
