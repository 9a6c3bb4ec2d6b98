#pragma once

#include <QString>

namespace orvanel::platform {

// Longest socket path the kernel accepts (sun_path holds 108 bytes with the terminator).
constexpr int kMaxLocalSocketPathBytes = 107;

// The per-user folder that holds every local-socket endpoint of the program: "orvanel" in
// XDG_RUNTIME_DIR, else "run" in the state root. It is created with mode 0700 when missing; an
// existing folder must be a real directory owned by this user, and is tightened to 0700.
// Throws std::runtime_error with a user-facing message when no such folder can be had.
QString localSocketDirectory();

// The full endpoint path for a socket name inside localSocketDirectory(). Throws
// std::runtime_error when the path would not fit a socket address.
QString localSocketPath(const QString &name);

} // namespace orvanel::platform
