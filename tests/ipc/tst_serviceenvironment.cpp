// What a core in service mode is given: its environment and its set-up.

#include "serviceenvironment.h"

#include <QDir>
#include <QtTest>

using namespace orvanel;

namespace {

// Every variable the front end gives a core process, whichever way it starts it.
const QStringList kChildVariables = {
    "ORVANEL_GAME_ENDPOINT",    "ORVANEL_GAME_TOKEN",       "ORVANEL_GAME_PACKAGE",     "ORVANEL_GAME_WORK",
    "ORVANEL_GAME_STATE",       "ORVANEL_GAME_PROVIDERS",   "ORVANEL_INPUT_ENDPOINT",   "ORVANEL_INPUT_TOKEN",
    "ORVANEL_INPUT_PACKAGE",    "ORVANEL_INPUT_STATE",      "ORVANEL_INPUT_CONTEXT",    "ORVANEL_SESSION_ENDPOINT",
    "ORVANEL_SESSION_TOKEN",    "ORVANEL_SERVICE_ENDPOINT", "ORVANEL_SERVICE_TOKEN",    "ORVANEL_CORE_ID",
    "ORVANEL_CORE_NAME",        "ORVANEL_PROTOCOL_VERSION", "ORVANEL_OVERLAY_FILE",     "ORVANEL_CAPTURE_DIR",
    "ORVANEL_DIAGNOSTIC_SESSION", "ORVANEL_DIAGNOSTIC_ROOT", "ORVANEL_DIAGNOSTIC_DIR",
};

// The 21 a service never inherits.
const QStringList kServiceRemoved = {
    "ORVANEL_GAME_ENDPOINT",   "ORVANEL_GAME_TOKEN",       "ORVANEL_GAME_PACKAGE",    "ORVANEL_GAME_WORK",
    "ORVANEL_GAME_STATE",      "ORVANEL_GAME_PROVIDERS",   "ORVANEL_INPUT_ENDPOINT",  "ORVANEL_INPUT_TOKEN",
    "ORVANEL_INPUT_PACKAGE",   "ORVANEL_INPUT_STATE",      "ORVANEL_INPUT_CONTEXT",   "ORVANEL_SESSION_ENDPOINT",
    "ORVANEL_SESSION_TOKEN",   "ORVANEL_CORE_ID",          "ORVANEL_CORE_NAME",       "ORVANEL_PROTOCOL_VERSION",
    "ORVANEL_CAPTURE_DIR",     "ORVANEL_OVERLAY_FILE",     "ORVANEL_DIAGNOSTIC_ROOT", "ORVANEL_DIAGNOSTIC_SESSION",
    "ORVANEL_DIAGNOSTIC_DIR",
};

// The 18 the front end drops from its own environment.
const QStringList kSessionCleared = {
    "ORVANEL_GAME_ENDPOINT",   "ORVANEL_GAME_TOKEN",     "ORVANEL_GAME_PACKAGE",       "ORVANEL_GAME_WORK",
    "ORVANEL_GAME_STATE",      "ORVANEL_GAME_PROVIDERS", "ORVANEL_INPUT_ENDPOINT",     "ORVANEL_INPUT_TOKEN",
    "ORVANEL_INPUT_PACKAGE",   "ORVANEL_INPUT_STATE",    "ORVANEL_INPUT_CONTEXT",      "ORVANEL_SESSION_ENDPOINT",
    "ORVANEL_SESSION_TOKEN",   "ORVANEL_OVERLAY_FILE",   "ORVANEL_CAPTURE_DIR",        "ORVANEL_DIAGNOSTIC_ROOT",
    "ORVANEL_DIAGNOSTIC_SESSION", "ORVANEL_DIAGNOSTIC_DIR",
};

QStringList sorted(QStringList names)
{
    // Sorts a copy taken by value, so the caller's list is left unchanged; sorting lets the tests
    // compare sets of names regardless of their order.
    names.sort();
    return names;
}

// Which of the variables set by EveryChildVariable an environment holds, sorted.
QStringList orvanelVariables(const QProcessEnvironment &environment)
{
    QStringList present;
    // ORVANEL_UNRELATED is checked as well, so the result shows whether a variable the front end
    // does not know passes through, not only which known ones survive.
    for (const QString &name : kChildVariables + QStringList{QStringLiteral("ORVANEL_UNRELATED")}) {
        if (environment.contains(name))
            present << name;
    }
    // Sorted so it can be compared with an expected list built from sorted(); for example, a
    // service environment yields ORVANEL_SERVICE_ENDPOINT, ORVANEL_SERVICE_TOKEN,
    // ORVANEL_UNRELATED.
    return sorted(present);
}

// Sets every variable a child may get, plus one the program does not know, for a test's lifetime.
class EveryChildVariable
{
public:
    // Every value is the same placeholder, so the tests only check whether a name is present, not
    // what it holds.
    EveryChildVariable()
    {
        // qputenv takes a char pointer, so each name is converted to Latin-1; all the names here
        // are plain ASCII.
        for (const QString &name : kChildVariables + QStringList{QStringLiteral("ORVANEL_UNRELATED")})
            qputenv(name.toLatin1().constData(), "inherited");
    }
    // The destructor runs even when a QCOMPARE returns early from a test, so later tests do not
    // start with these variables already set.
    ~EveryChildVariable()
    {
        for (const QString &name : kChildVariables + QStringList{QStringLiteral("ORVANEL_UNRELATED")})
            qunsetenv(name.toLatin1().constData());
    }
};

// removeAll drops every copy of each removed name, so a duplicate in either list cannot leave a
// stray entry behind.
QStringList without(QStringList names, const QStringList &removed)
{
    for (const QString &name : removed)
        names.removeAll(name);
    return names;
}

} // namespace

// Each slot changes the real process environment, so each one restores what it set before it ends.
class tst_ServiceEnvironment : public QObject
{
    Q_OBJECT

private slots:
    void environmentDropsSessionVariables();
    void serviceEnvironmentRemovesExactlyItsList();
    void initializeNamesRuntimeAndContent();
    void emptyPathsAddNothing();
    void clearSessionEnvironmentKeepsCoreIdentity();
    void clearSessionEnvironmentClearsExactlyItsList();
};

void tst_ServiceEnvironment::environmentDropsSessionVariables()
{
    qputenv("ORVANEL_GAME_TOKEN", "secret");
    qputenv("ORVANEL_CORE_ID", "igspc");
    qputenv("ORVANEL_SERVICE_TOKEN", "stale");
    qputenv("ORVANEL_UNRELATED", "kept");
    // The service environment is built from the current process, so the stale
    // ORVANEL_SERVICE_TOKEN set above must be replaced by the given "fresh" rather than carried
    // over.
    const QProcessEnvironment environment = ipc::serviceEnvironment(QStringLiteral("/run/x/ipc"), QStringLiteral("fresh"));
    QVERIFY(!environment.contains(QStringLiteral("ORVANEL_GAME_TOKEN")));
    QVERIFY(!environment.contains(QStringLiteral("ORVANEL_CORE_ID")));
    QCOMPARE(environment.value(QStringLiteral("ORVANEL_SERVICE_TOKEN")), QStringLiteral("fresh"));
    QCOMPARE(environment.value(QStringLiteral("ORVANEL_SERVICE_ENDPOINT")), QStringLiteral("/run/x/ipc"));
    QCOMPARE(environment.value(QStringLiteral("ORVANEL_UNRELATED")), QStringLiteral("kept"));
    // PATH is compared with the process's own value to show that variables outside the ORVANEL set
    // are inherited unchanged.
    QCOMPARE(environment.value(QStringLiteral("PATH")), qEnvironmentVariable("PATH"));
    for (const char *name : {"ORVANEL_GAME_TOKEN", "ORVANEL_CORE_ID", "ORVANEL_SERVICE_TOKEN", "ORVANEL_UNRELATED"})
        qunsetenv(name);
}

// Of every variable a child may get, the service keeps only what the front end does not know and
// its own two, which it is given afresh.
void tst_ServiceEnvironment::serviceEnvironmentRemovesExactlyItsList()
{
    // Pins the list's length, so adding or removing a name without also updating this count makes
    // the test fail.
    QCOMPARE(kServiceRemoved.size(), 21);
    const EveryChildVariable inherited;
    const QProcessEnvironment environment = ipc::serviceEnvironment(QStringLiteral("/run/x/ipc"), QStringLiteral("fresh"));
    // Derived check: kChildVariables holds 23 names and 21 are removed, which leaves the two
    // ORVANEL_SERVICE_ variables, plus the unknown one.
    QCOMPARE(orvanelVariables(environment),
             sorted(without(kChildVariables, kServiceRemoved) << QStringLiteral("ORVANEL_UNRELATED")));
    // Spells out the same result as literal names, so a matching edit to both lists above cannot
    // hide a change in behaviour.
    QCOMPARE(orvanelVariables(environment),
             sorted({"ORVANEL_SERVICE_ENDPOINT", "ORVANEL_SERVICE_TOKEN", "ORVANEL_UNRELATED"}));
    QCOMPARE(environment.value(QStringLiteral("ORVANEL_SERVICE_TOKEN")), QStringLiteral("fresh"));
}

void tst_ServiceEnvironment::initializeNamesRuntimeAndContent()
{
    // Relative paths are resolved against the current directory, and the absolute content path is
    // normalised, so "/games/x/../y" is expected back as "/games/y".
    const protocol::ServiceInitialize initialize = ipc::makeServiceInitialize(
        protocol::ServiceInitialize::VALIDATION, QStringLiteral("runtime-dir"), QStringLiteral("/games/x/../y"),
        QStringLiteral("state"), QStringLiteral("tmp"), true);
    const QString here = QDir::currentPath();
    QCOMPARE(initialize.usage(), protocol::ServiceInitialize::VALIDATION);
    QVERIFY(initialize.input_providers());
    QCOMPARE(QString::fromStdString(initialize.temporary_root()), here + QStringLiteral("/tmp"));
    QCOMPARE(QString::fromStdString(initialize.state_root()), here + QStringLiteral("/state"));
    // Two resources are expected because both a runtime path and a content path are given; capture
    // root, overlay file and surface version are left at their empty or zero defaults.
    QCOMPARE(initialize.resources_size(), 2);
    QCOMPARE(initialize.resources(0).id(), std::string("runtime"));
    QCOMPARE(initialize.resources(0).kind(), protocol::ServiceResource::CORE_RUNTIME);
    QCOMPARE(QString::fromStdString(initialize.resources(0).path_utf8()), here + QStringLiteral("/runtime-dir"));
    QCOMPARE(initialize.resources(1).id(), std::string("content"));
    QCOMPARE(initialize.resources(1).kind(), protocol::ServiceResource::CONTENT);
    QCOMPARE(initialize.resources(1).path_utf8(), std::string("/games/y"));
    QVERIFY(initialize.capture_root().empty());
    QVERIFY(initialize.overlay_file().empty());
    QCOMPARE(initialize.presentation_surface_version(), 0u);
}

void tst_ServiceEnvironment::emptyPathsAddNothing()
{
    protocol::ServiceInitialize initialize = ipc::makeServiceInitialize(
        protocol::ServiceInitialize::MAINTENANCE, QStringLiteral("/core"), QString(), QString(), QString(), false);
    QCOMPARE(initialize.resources_size(), 1);
    QCOMPARE(initialize.resources(0).id(), std::string("runtime"));
    QVERIFY(initialize.state_root().empty());
    QVERIFY(initialize.temporary_root().empty());

    // An empty package path makes addServiceResource add nothing, even though a definition is
    // given.
    ipc::addServiceResource(initialize, QStringLiteral("game"), protocol::ServiceResource::GAME_PACKAGE, QString(),
                            QStringLiteral("game.json"));
    QCOMPARE(initialize.resources_size(), 1);
    ipc::addServiceResource(initialize, QStringLiteral("game"), protocol::ServiceResource::GAME_PACKAGE,
                            QStringLiteral("/pkg"), QStringLiteral("game.json"));
    // With a path, the resource is appended after the runtime one at index 1 and carries the
    // definition.
    QCOMPARE(initialize.resources(1).definition(), std::string("game.json"));
}

void tst_ServiceEnvironment::clearSessionEnvironmentKeepsCoreIdentity()
{
    const char *const cleared[] = {"ORVANEL_GAME_ENDPOINT", "ORVANEL_INPUT_CONTEXT", "ORVANEL_SESSION_TOKEN",
                                   "ORVANEL_OVERLAY_FILE", "ORVANEL_DIAGNOSTIC_DIR"};
    // The core identity and protocol version survive clearSessionEnvironment, because the core
    // still needs them after the session variables are dropped.
    const char *const kept[] = {"ORVANEL_CORE_ID", "ORVANEL_CORE_NAME", "ORVANEL_PROTOCOL_VERSION"};
    for (const char *name : cleared)
        qputenv(name, "x");
    for (const char *name : kept)
        qputenv(name, "x");
    ipc::clearSessionEnvironment();
    // The cleared names need no unsetting afterwards, because the call under test has already
    // removed them.
    for (const char *name : cleared)
        QVERIFY2(!qEnvironmentVariableIsSet(name), name);
    for (const char *name : kept) {
        QVERIFY2(qEnvironmentVariableIsSet(name), name);
        // Only the kept names are still set at this point, so only they need restoring.
        qunsetenv(name);
    }
}

void tst_ServiceEnvironment::clearSessionEnvironmentClearsExactlyItsList()
{
    // Pins the list's length, so an edit to the list must also update this count.
    QCOMPARE(kSessionCleared.size(), 18);
    const EveryChildVariable inherited;
    ipc::clearSessionEnvironment();
    // Reads the live process environment. 23 names minus the 18 cleared leaves five: the two
    // ORVANEL_SERVICE_ names, ORVANEL_CORE_ID, ORVANEL_CORE_NAME and ORVANEL_PROTOCOL_VERSION.
    // ORVANEL_UNRELATED is expected too.
    QCOMPARE(orvanelVariables(QProcessEnvironment::systemEnvironment()),
             sorted(without(kChildVariables, kSessionCleared) << QStringLiteral("ORVANEL_UNRELATED")));
}

// Runs the tests with a QCoreApplication and no GUI, since only environments and protocol messages
// are exercised.
QTEST_GUILESS_MAIN(tst_ServiceEnvironment)
#include "tst_serviceenvironment.moc"
