// What a core in service mode is given: its environment and its set-up.

#include "serviceenvironment.h"

#include <QDir>
#include <QtTest>

using namespace orvanel;

class tst_ServiceEnvironment : public QObject
{
    Q_OBJECT

private slots:
    void environmentDropsSessionVariables();
    void initializeNamesRuntimeAndContent();
    void emptyPathsAddNothing();
    void clearSessionEnvironmentKeepsCoreIdentity();
};

void tst_ServiceEnvironment::environmentDropsSessionVariables()
{
    qputenv("ORVANEL_GAME_TOKEN", "secret");
    qputenv("ORVANEL_CORE_ID", "igspc");
    qputenv("ORVANEL_SERVICE_TOKEN", "stale");
    qputenv("ORVANEL_UNRELATED", "kept");
    const QProcessEnvironment environment = ipc::serviceEnvironment(QStringLiteral("/run/x/ipc"), QStringLiteral("fresh"));
    QVERIFY(!environment.contains(QStringLiteral("ORVANEL_GAME_TOKEN")));
    QVERIFY(!environment.contains(QStringLiteral("ORVANEL_CORE_ID")));
    QCOMPARE(environment.value(QStringLiteral("ORVANEL_SERVICE_TOKEN")), QStringLiteral("fresh"));
    QCOMPARE(environment.value(QStringLiteral("ORVANEL_SERVICE_ENDPOINT")), QStringLiteral("/run/x/ipc"));
    QCOMPARE(environment.value(QStringLiteral("ORVANEL_UNRELATED")), QStringLiteral("kept"));
    QCOMPARE(environment.value(QStringLiteral("PATH")), qEnvironmentVariable("PATH"));
    for (const char *name : {"ORVANEL_GAME_TOKEN", "ORVANEL_CORE_ID", "ORVANEL_SERVICE_TOKEN", "ORVANEL_UNRELATED"})
        qunsetenv(name);
}

void tst_ServiceEnvironment::initializeNamesRuntimeAndContent()
{
    const protocol::ServiceInitialize initialize = ipc::makeServiceInitialize(
        protocol::ServiceInitialize::VALIDATION, QStringLiteral("runtime-dir"), QStringLiteral("/games/x/../y"),
        QStringLiteral("state"), QStringLiteral("tmp"), true);
    const QString here = QDir::currentPath();
    QCOMPARE(initialize.usage(), protocol::ServiceInitialize::VALIDATION);
    QVERIFY(initialize.input_providers());
    QCOMPARE(QString::fromStdString(initialize.temporary_root()), here + QStringLiteral("/tmp"));
    QCOMPARE(QString::fromStdString(initialize.state_root()), here + QStringLiteral("/state"));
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

    ipc::addServiceResource(initialize, QStringLiteral("game"), protocol::ServiceResource::GAME_PACKAGE, QString(),
                            QStringLiteral("game.json"));
    QCOMPARE(initialize.resources_size(), 1);
    ipc::addServiceResource(initialize, QStringLiteral("game"), protocol::ServiceResource::GAME_PACKAGE,
                            QStringLiteral("/pkg"), QStringLiteral("game.json"));
    QCOMPARE(initialize.resources(1).definition(), std::string("game.json"));
}

void tst_ServiceEnvironment::clearSessionEnvironmentKeepsCoreIdentity()
{
    const char *const cleared[] = {"ORVANEL_GAME_ENDPOINT", "ORVANEL_INPUT_CONTEXT", "ORVANEL_SESSION_TOKEN",
                                   "ORVANEL_OVERLAY_FILE", "ORVANEL_DIAGNOSTIC_DIR"};
    const char *const kept[] = {"ORVANEL_CORE_ID", "ORVANEL_CORE_NAME", "ORVANEL_PROTOCOL_VERSION"};
    for (const char *name : cleared)
        qputenv(name, "x");
    for (const char *name : kept)
        qputenv(name, "x");
    ipc::clearSessionEnvironment();
    for (const char *name : cleared)
        QVERIFY2(!qEnvironmentVariableIsSet(name), name);
    for (const char *name : kept) {
        QVERIFY2(qEnvironmentVariableIsSet(name), name);
        qunsetenv(name);
    }
}

QTEST_GUILESS_MAIN(tst_ServiceEnvironment)
#include "tst_serviceenvironment.moc"
