#pragma once

#include <QString>

namespace orvanel::platform {

// Longest socket path the kernel accepts (sun_path holds 108 bytes with the terminator).
constexpr int kMaxLocalSocketPathBytes = 107;

// Longest endpoint name the program places in the per-user folder: the single-instance server,
// "orvanel-launcher-" and 32 hexadecimal digits. A folder without room for it is not used.
constexpr int kLongestLocalSocketNameBytes = 49;

// The per-user folder that holds every local-socket endpoint of the program and the
// single-instance lock. It never depends on the storage roots, so every copy of the program
// (installed or portable) finds the same one: "orvanel" in XDG_RUNTIME_DIR, else
// "orvanel-<user id>" in the temporary folder. A candidate whose path leaves no room for the
// longest endpoint name is passed over. A missing folder is created with mode 0700; an existing
// one is used only when it is a real directory owned by this user with mode 0700 (one made by
// another user in a shared temporary folder, or opened to others, could be watched or swapped).
// Throws std::runtime_error with a user-facing message when no such folder can be had.
QString localSocketDirectory();

// The full endpoint path for a socket name inside localSocketDirectory(). Throws
// std::runtime_error when the path would not fit a socket address.
QString localSocketPath(const QString &name);

// The same for a socket name inside the given folder.
QString localSocketPathIn(const QString &folder, const QString &name);

} // namespace orvanel::platform
