#pragma once

#include "platform/filelock.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace orvanel::selftest {

// The storage roots of a self-test run. Scenarios rewrite settings, record launch attempts and
// save cards and bindings; none of that may reach the user's own data. Every root variable
// ("ORVANEL_CONFIG_ROOT", "ORVANEL_STATE_ROOT", "ORVANEL_CACHE_ROOT", "ORVANEL_LIBRARY_ROOT",
// "ORVANEL_CORE_DATA_ROOT") that the caller left unset points into one temporary folder, which is
// removed with this object; roots the caller set stay as they are, and when the caller set every
// root no folder is made (path() is empty). The temporary folder is made only in the system's
// temporary folder (platform::privateTemporaryFolder). The variables are set in the process
// environment, so cores started later inherit them.
//
// The navigation-state scenario needs a fresh document store whatever the caller set: its
// configuration and state roots always move into the folder, and the store there starts with the
// scenario's library state.
//
// The diagnostics scenario comes in a pair: "--diagnostics-smoke-test" records launch failures,
// and a later run with "--diagnostics-restored-only" must find them again. Both runs use one
// folder of the user's cache ("orvanel-selftest-diagnostics") instead of a temporary one: the
// recording run empties it first, the reading run starts on what it holds, and neither removes
// it. One run at a time holds it (a lock file beside it); another run that wants it is refused.
class ScratchRoots
{
public:
    enum class Sharing {
        None,          // a temporary folder of the run's own
        LeavesForNext, // the diagnostics folder, emptied first and kept
        ReadsPrevious, // the diagnostics folder as the last run left it
    };

    // Which folder a run with these arguments uses.
    static Sharing sharingFor(const QStringList &arguments);

    // Null when a needed folder or the navigation-state document cannot be made, or when another
    // run holds the shared folder.
    static std::unique_ptr<ScratchRoots> create(bool navigationState, Sharing sharing = Sharing::None);

    ScratchRoots(const ScratchRoots &) = delete;
    ScratchRoots &operator=(const ScratchRoots &) = delete;

    QString path() const { return m_path; }
    // The variables set here, each as "NAME=value".
    QStringList redirected() const { return m_redirected; }
    // Says where the roots went; called once the run journal records messages.
    void log() const;

private:
    ScratchRoots() = default;
    bool makeFolder(Sharing sharing);
    void redirect(const char *variable, const QString &folder);

    std::unique_ptr<QTemporaryDir> m_temporary;
    std::unique_ptr<platform::FileLock> m_lock;
    QString m_path;
    QStringList m_redirected;
};

// Replaces the library state in the document store at the current configuration root with the
// navigation-state scenario's: two played games, the later one selected. False when it cannot be
// written.
bool writeNavigationStateFixture();

} // namespace orvanel::selftest
