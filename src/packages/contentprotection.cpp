#include "contentprotection.h"

#include "harlix/host_path.h"
#include "packageerror.h"

#include <QStringList>

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// One entry the pre-walk admitted, relative to the root.
struct CheckedEntry
{
    fs::path relative;
    bool directory = false;
};

// An open descriptor, closed with its owner.
class Descriptor
{
public:
    explicit Descriptor(int descriptor = -1) : m_descriptor(descriptor) {}
    Descriptor(Descriptor &&other) noexcept : m_descriptor(std::exchange(other.m_descriptor, -1)) {}
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        std::swap(m_descriptor, other.m_descriptor);
        return *this;
    }
    ~Descriptor()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    int get() const { return m_descriptor; }

private:
    int m_descriptor;
};

// Opens one entry inside an opened folder, never following a link in its place. An entry its
// owner may not read is opened as a bare reference instead (enough to change its mode).
Descriptor openEntry(int folder, const fs::path &name, bool directory)
{
    const int common = O_CLOEXEC | O_NOFOLLOW | (directory ? O_DIRECTORY : 0);
    int descriptor = ::openat(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | common);
    if (descriptor < 0 && errno == EACCES)
        descriptor = ::openat(folder, name.c_str(), O_PATH | common);
    return Descriptor(descriptor);
}

// True when `folder` is `path` or one of its ancestors (the empty path being the root's).
bool isSelfOrAncestor(const fs::path &folder, const fs::path &path)
{
    auto step = path.begin();
    for (const fs::path &part : folder) {
        if (step == path.end() || *step != part)
            return false;
        ++step;
    }
    return true;
}

bool changeMode(int descriptor, mode_t mode)
{
    if (::fchmod(descriptor, mode) == 0)
        return true;
    if (errno != EBADF)
        return false;
    // A bare reference cannot be changed directly; its name under /proc leads to exactly the entry
    // it was opened on, which was checked to be no link.
    const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
    return ::chmod(self.c_str(), mode) == 0;
}

} // namespace

void protectContent(const QString &root, bool release, std::stop_token stop, qsizetype entryLimit,
                    const std::function<void()> &checked)
{
    const fs::path base = hp::resolve(hp::from_utf8(root.toStdString()));
    std::error_code error;
    const fs::file_status rootStatus = fs::symlink_status(base, error);
    if (error && !isMissing(error))
        hp::throw_on_error("cannot inspect directory", base, error);
    require(!error && fs::is_directory(rootStatus), QStringLiteral("Content permissions require an owned directory"));

    // Check the whole tree before changing anything. The iterator never follows links and yields
    // every folder before its contents.
    std::vector<CheckedEntry> entries;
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
        entries.push_back({path.lexically_relative(base), fs::is_directory(status)});
    }
    hp::throw_on_error("cannot enumerate directory", base, error);
    if (checked)
        checked();

    // Protecting clears every write bit; releasing gives the owner write access back, which is all
    // the library needs to remove the content again. Each change goes through a descriptor whose
    // entry was opened inside its already opened folder without following links, and is checked
    // again there, so nothing swapped in since the walk is changed.
    const QString unsupported = QStringLiteral("Cannot protect package content on this volume");
    Descriptor rootFolder(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    require(rootFolder.get() >= 0, unsupported);
    std::vector<std::pair<fs::path, Descriptor>> openFolders; // the chain from the root to the current folder
    openFolders.emplace_back(fs::path(), std::move(rootFolder));
    for (const CheckedEntry &entry : entries) {
        throwIfCancelled(stop);
        const fs::path parent = entry.relative.parent_path();
        while (openFolders.size() > 1 && !isSelfOrAncestor(openFolders.back().first, parent))
            openFolders.pop_back();
        if (openFolders.back().first != parent)
            continue; // its folder is gone since the walk

        Descriptor opened = openEntry(openFolders.back().second.get(), entry.relative.filename(), entry.directory);
        if (opened.get() < 0 && errno == ENOENT)
            continue; // gone since the walk
        require(opened.get() >= 0, unsupported);
        struct stat info {};
        require(::fstat(opened.get(), &info) == 0
                    && (entry.directory ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode) && info.st_nlink == 1),
                unsupported);
        const mode_t mode = release ? (info.st_mode | S_IWUSR) : (info.st_mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH));
        require(changeMode(opened.get(), mode & 07777), unsupported);
        if (entry.directory)
            openFolders.emplace_back(entry.relative, std::move(opened));
    }
}

} // namespace orvanel::packages
