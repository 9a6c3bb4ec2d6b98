#include "contentprotection.h"

#include "harlix/host_path.h"
#include "packageerror.h"

#include <QStringList>

#include <filesystem>
#include <system_error>
#include <vector>

namespace orvanel::packages {

namespace fs = std::filesystem;
namespace hp = harlix::host_path;

namespace {

QString display(const fs::path &path)
{
    return QString::fromStdString(hp::to_utf8(path));
}

bool isMissing(const std::error_code &error)
{
    return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
}

} // namespace

void protectContent(const QString &root, bool release, std::stop_token stop, qsizetype entryLimit)
{
    const fs::path base = hp::resolve(hp::from_utf8(root.toStdString()));
    std::error_code error;
    const fs::file_status rootStatus = fs::symlink_status(base, error);
    if (error && !isMissing(error))
        hp::throw_on_error("cannot inspect directory", base, error);
    require(!error && fs::is_directory(rootStatus), QStringLiteral("Content permissions require an owned directory"));

    // Check the whole tree before changing anything. The iterator never follows links.
    std::vector<fs::path> entries;
    fs::recursive_directory_iterator walk(base, fs::directory_options::none, error);
    hp::throw_on_error("cannot enumerate directory", base, error);
    for (; walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        hp::throw_on_error("cannot enumerate directory", base, error);
        throwIfCancelled(stop);
        require(qsizetype(entries.size()) < entryLimit, QStringLiteral("Content permission entry limit exceeded"));
        const fs::path &path = walk->path();
        const fs::file_status status = fs::symlink_status(path, error);
        if (error || fs::is_symlink(status))
            throw Error(QStringLiteral("Content permissions reject a redirected or inaccessible entry: ") + display(path));
        if (!fs::is_directory(status)) {
            if (!fs::is_regular_file(status))
                throw Error(QStringLiteral("Content permissions reject an unsupported entry: ") + display(path));
            const auto links = fs::hard_link_count(path, error);
            require(!error, QStringLiteral("Cannot inspect owned content"));
            if (links != 1)
                throw Error(QStringLiteral("Content permissions reject a multiply linked file: ") + display(path));
        }
        entries.push_back(path);
    }
    hp::throw_on_error("cannot enumerate directory", base, error);

    // Protecting clears every write bit; releasing gives the owner write access back, which is all
    // the library needs to remove the content again.
    constexpr fs::perms writeBits = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    for (const fs::path &path : entries) {
        throwIfCancelled(stop);
        const fs::file_status status = fs::symlink_status(path, error);
        if (error && isMissing(error))
            continue; // gone since the walk
        if (error)
            hp::throw_on_error("cannot inspect file", path, error);
        require(!fs::is_symlink(status), QStringLiteral("Cannot protect package content on this volume"));
        if (release)
            fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, error);
        else
            fs::permissions(path, writeBits, fs::perm_options::remove, error);
        require(!error, QStringLiteral("Cannot protect package content on this volume"));
    }
}

} // namespace orvanel::packages
