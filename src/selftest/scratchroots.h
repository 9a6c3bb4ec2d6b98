#pragma once

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace orvanel::selftest {

// The storage roots of a self-test run. Scenarios rewrite settings, record launch attempts and
// save cards and bindings; none of that may reach the user's own data. Every root variable
// ("ORVANEL_CONFIG_ROOT", "ORVANEL_STATE_ROOT", "ORVANEL_CACHE_ROOT", "ORVANEL_LIBRARY_ROOT",
// "ORVANEL_CORE_DATA_ROOT") that the caller left unset points into one temporary folder, which is
// removed with this object; roots the caller set stay as they are. The variables are set in the
// process environment, so cores started later inherit them.
//
// The navigation-state scenario needs a fresh document store whatever the caller set: its
// configuration and state roots always move into the folder, and the store there starts with the
// scenario's library state.
class ScratchRoots
{
public:
    // Null when the folder or the navigation-state document cannot be made.
    static std::unique_ptr<ScratchRoots> create(bool navigationState);

    ScratchRoots(const ScratchRoots &) = delete;
    ScratchRoots &operator=(const ScratchRoots &) = delete;

    QString path() const { return m_folder.path(); }
    // The variables set here, each as "NAME=value".
    QStringList redirected() const { return m_redirected; }
    // Says where the roots went; called once the run journal records messages.
    void log() const;

private:
    ScratchRoots() = default;
    void redirect(const char *variable, const QString &folder);

    QTemporaryDir m_folder{QDir::tempPath() + QStringLiteral("/orvanel-selftest-XXXXXX")};
    QStringList m_redirected;
};

// Replaces the library state in the document store at the current configuration root with the
// navigation-state scenario's: two played games, the later one selected. False when it cannot be
// written.
bool writeNavigationStateFixture();

} // namespace orvanel::selftest
