/*
 * Sets up the scratch storage roots of a self-test run. create() picks which root variables to
 * move. makeFolder() either makes a private temporary folder or locks and prepares the shared
 * diagnostics folder. redirect() points each chosen variable at a subfolder and remembers it for
 * log(). For the navigation-state scenario the library state document is written only after the
 * redirection, so it lands in the new configuration root. The folder and the lock are members, so
 * both last exactly as long as the returned object.
 */
#include "scratchroots.h"

#include "commandline.h"
#include "frontenddocumentstore.h"
#include "platform/privatetemporaryfolder.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QStandardPaths>

namespace orvanel::selftest {
namespace {

// Category "orvanel.selftest" carries the informational messages of log(), so they follow that
// category's logging rules.
Q_LOGGING_CATEGORY(lcSelfTest, "orvanel.selftest")

struct Root {
    // The environment variable that names one storage root.
    const char *variable;
    // The subfolder of the scratch folder that the variable points to once moved, e.g. "cache" for
    // ORVANEL_CACHE_ROOT.
    const char *folder;
};

constexpr Root kRoots[] = {
    {"ORVANEL_CONFIG_ROOT", "config"},   {"ORVANEL_STATE_ROOT", "state"},    {"ORVANEL_CACHE_ROOT", "cache"},
    {"ORVANEL_LIBRARY_ROOT", "library"}, {"ORVANEL_CORE_DATA_ROOT", "cores"},
};

// The two roots that the navigation-state scenario moves even when the caller set them, so that
// its document store starts fresh.
bool navigationStateRoot(const char *variable)
{
    return qstrcmp(variable, "ORVANEL_CONFIG_ROOT") == 0 || qstrcmp(variable, "ORVANEL_STATE_ROOT") == 0;
}

} // namespace

// Only the diagnostics pair shares a folder: "--diagnostics-smoke-test" alone gives LeavesForNext,
// and with "--diagnostics-restored-only" added it gives ReadsPrevious.
// "--diagnostics-restored-only" without the smoke test gives None.
ScratchRoots::Sharing ScratchRoots::sharingFor(const QStringList &arguments)
{
    if (!hasOption(arguments, u"--diagnostics-smoke-test"))
        return Sharing::None;
    return hasOption(arguments, u"--diagnostics-restored-only") ? Sharing::ReadsPrevious : Sharing::LeavesForNext;
}

std::unique_ptr<ScratchRoots> ScratchRoots::create(bool navigationState, Sharing sharing)
{
    std::unique_ptr<ScratchRoots> roots(new ScratchRoots);
    // These are pointers into the static kRoots table, so they stay valid for the whole loop.
    QList<const Root *> moved;
    for (const Root &root : kRoots) {
        // A root moves when its variable is unset or empty, or, for the navigation-state scenario,
        // when it is the configuration or state root. With every variable set and no navigation
        // state, nothing moves.
        if (qEnvironmentVariableIsEmpty(root.variable) || (navigationState && navigationStateRoot(root.variable)))
            moved.append(&root);
    }
    // A run on roots the caller chose needs no folder, nor the shared one that another such run
    // may hold.
    if (moved.isEmpty())
        return roots;
    // makeFolder() has already printed why it failed.
    if (!roots->makeFolder(sharing))
        return nullptr;
    // Each moved root becomes a subfolder of the one folder, e.g. ORVANEL_STATE_ROOT becomes
    // <folder>/state. Only the variable is set here; the subfolder itself is not made.
    for (const Root *root : std::as_const(moved))
        roots->redirect(root->variable, QDir(roots->path()).filePath(QLatin1String(root->folder)));
    // No message: the scenario's own exit code says that its fixture failed.
    if (navigationState && !writeNavigationStateFixture())
        return nullptr;
    return roots;
}

bool ScratchRoots::makeFolder(Sharing sharing)
{
    // A run of its own gets a folder that QTemporaryDir removes when m_temporary is destroyed with
    // this object.
    if (sharing == Sharing::None) {
        m_temporary = platform::privateTemporaryFolder(QStringLiteral("orvanel-selftest-XXXXXX"));
        if (!m_temporary || !m_temporary->isValid()) {
            qCritical().noquote() << "Cannot create the scratch storage roots of the self-test run:"
                                  << (m_temporary ? m_temporary->errorString()
                                                  : QStringLiteral("the temporary folder does not exist"));
            return false;
        }
        m_path = m_temporary->path();
        return true;
    }
    // The shared folder lives in the user's cache location so that the reading run finds what the
    // recording run left behind.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !QDir().mkpath(cache)) {
        qCritical().noquote() << "Cannot create the scratch storage roots of the self-test run: no cache folder";
        return false;
    }
    m_path = QDir(cache).filePath(QStringLiteral("orvanel-selftest-diagnostics"));
    // The lock file sits beside the folder, not inside it, so emptying the folder leaves the lock
    // untouched. m_lock keeps the lock held until this object is destroyed.
    m_lock = std::make_unique<platform::FileLock>(m_path + QStringLiteral(".lock"));
    if (const platform::FileLock::Result locked = m_lock->tryLock(); locked != platform::FileLock::Result::Acquired) {
        qCritical().noquote() << "Cannot create the scratch storage roots of the self-test run:" << m_path
                              << (locked == platform::FileLock::Result::Busy ? QStringLiteral("is in use by another run")
                                                                               : m_lock->errorString());
        return false;
    }
    // Only the recording run empties the folder, and only once the lock is held, so no reading run
    // can see it half removed. A folder that does not exist yet counts as removed.
    if (sharing == Sharing::LeavesForNext && !QDir(m_path).removeRecursively()) {
        qCritical().noquote() << "Cannot create the scratch storage roots of the self-test run:" << m_path
                              << "cannot be emptied";
        return false;
    }
    // Recreates the folder after emptying, or makes it on the first run. A reading run with no
    // earlier recording starts on an empty folder.
    if (!QDir().mkpath(m_path)) {
        qCritical().noquote() << "Cannot create the scratch storage roots of the self-test run:" << m_path;
        return false;
    }
    return true;
}

void ScratchRoots::redirect(const char *variable, const QString &folder)
{
    // Set in the process environment in the file-name encoding, so cores started later, and any
    // code that reads the variable, see the scratch path.
    qputenv(variable, QFile::encodeName(folder));
    m_redirected << QLatin1String(variable) + QLatin1Char('=') + folder;
}

void ScratchRoots::log() const
{
    for (const QString &root : m_redirected)
        qCInfo(lcSelfTest).noquote() << "Self-test storage root" << root;
}

bool writeNavigationStateFixture()
{
    const QJsonObject state = QJsonDocument::fromJson(R"({
        "formatVersion": 2,
        "lastSelectedGameId": "igspc.sd1-m112cn",
        "games": {
            "igspc.sd1-m112cn": {"lastPlayed": "2026-09-19T01:00:00Z"},
            "igspc.rf5-m102cn": {"lastPlayed": "2026-09-18T01:00:00Z"}
        }
    })").object();
    // The whole document is replaced, not merged, so any earlier library state in the store is
    // dropped.
    return FrontendDocumentStore().update(QStringLiteral("library/state"),
                                          [&state](QJsonObject &document) { document = state; });
}

} // namespace orvanel::selftest
