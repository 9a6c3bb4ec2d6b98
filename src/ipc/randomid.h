#pragma once

#include <QString>

namespace orvanel::ipc {

// A new random UUID as 32 lowercase hexadecimal digits, without braces or hyphens: the form of
// service context, job and lease ids and of each half of a session token.
QString randomHexId();

} // namespace orvanel::ipc
