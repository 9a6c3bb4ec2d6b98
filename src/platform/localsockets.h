#pragma once

#include <QString>

namespace orvanel::platform {

// Longest socket path the kernel accepts (sun_path holds 108 bytes with the terminator).
constexpr int kMaxLocalSocketPathBytes = 107;

// Longest endpoint name the program places in the private folder: the single-instance server,
// "orvanel-launcher-" and 32 hexadecimal digits. A folder without room for it is not used.
constexpr int kLongestLocalSocketNameBytes = 49;

// The private folder that holds every local-socket endpoint of this process (cores, the input
// service, the single-instance activation server). It never depends on the storage roots:
// "orvanel" in XDG_RUNTIME_DIR when that is set to a folder of this user, else a folder made
// fresh by mkdtemp in the temporary folder ("orvanel-XXXXXX"), never a fixed name that another
// user could make first. The fresh folder is made once per process and temporary folder, and
// removed when the process ends if nothing is left in it. A candidate whose path leaves no room
// for the longest endpoint name is passed over. A folder is used only when it is a real directory
// owned by this user with mode 0700 (isPrivateFolder). Throws std::runtime_error with a
// user-facing message when no such folder can be had.
QString localSocketDirectory();

// Whether the path is a directory, not a link, owned by this user, that nobody else may enter or
// change (mode 0700).
bool isPrivateFolder(const QString &path);

// The full endpoint path for a socket name inside localSocketDirectory(). Throws
// std::runtime_error when the path would not fit a socket address.
QString localSocketPath(const QString &name);

// The same for a socket name inside the given folder.
QString localSocketPathIn(const QString &folder, const QString &name);

} // namespace orvanel::platform
