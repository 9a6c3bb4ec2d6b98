// The package pages in the real program, in process: the back end in the managed mode on
// temporary roots, the real main window, and a feed source that is an empty local folder, so
// that refreshes fail as they do offline. Driven only by object names: an unsigned core made
// from the mock core is installed through the install centre and the consent dialog, verified
// and removed from the package manager page. The program is also run as a child process of this
// test and killed with SIGKILL in the middle of an install; the next start shows what is left.
#include "backend.h"
#include "filepicker.h"
#include "kitfixture.h"
#include "mockcorepackage.h"
#include "registry.h"
#include "singleinstance.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <unistd.h>

using namespace orvanel;
using orvanel::FilePicker;

namespace {

// Warnings of the interface's own QML files, collected for the whole run.
QStringList &qmlWarnings()
{
    static QStringList warnings;
    return warnings;
}

QtMessageHandler previousHandler = nullptr;

void collectQmlWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && message.contains(QLatin1String("qrc:/qt/qml/Orvanel/")))
        qmlWarnings().append(message);
    previousHandler(type, context, message);
}

// The program's storage roots under one folder, for this process and the children it starts;
// the feed's source is an empty folder.
std::unique_ptr<mocktest::MockEnvironment> rootsUnder(const QString &root)
{
    QDir().mkpath(root + "/feed");
    return std::unique_ptr<mocktest::MockEnvironment>(new mocktest::MockEnvironment(
        {{"ORVANEL_CONFIG_ROOT", QFile::encodeName(root + "/config")},
         {"ORVANEL_STATE_ROOT", QFile::encodeName(root + "/state")},
         {"ORVANEL_CACHE_ROOT", QFile::encodeName(root + "/cache")},
         {"ORVANEL_LIBRARY_ROOT", QFile::encodeName(root + "/library")},
         {"ORVANEL_CORE_DATA_ROOT", QFile::encodeName(root + "/cores")},
         {"ORVANEL_RELEASE_SOURCE", QFile::encodeName(root + "/feed")}}));
}

// The unsigned "igspc" core made from the mock core, written as an archive; `runtimeFlags` are
// the behaviour of its runtime program.
QString writeCore(const QString &path, const QStringList &runtimeFlags = {})
{
    const mockpackage::Package core = mockpackage::mockCorePackage({.runtimeFlags = runtimeFlags});
    if (!testkit::writePackage(path, testkit::compact(core.manifest), core.files))
        return {};
    return core.manifest["packageId"].toString();
}

// One start of the program on the roots: the back end and the real main window, driven by
// object names as a user would drive it.
class Program
{
public:
    explicit Program(const QString &root)
        : m_instance(root + "/instance-" + QString::number(QCoreApplication::applicationPid()))
        , m_run(startup::RunContext::fromArguments({QStringLiteral("orvanel")}))
        , m_backend(m_run, m_instance)
    {
    }
    ~Program()
    {
        if (m_window)
            m_window->close();
    }

    bool start()
    {
        if (m_backend.build().has_value())
            return false;
        QQmlApplicationEngine &engine = m_backend.createEngine();
        engine.load(startup::Backend::mainComponentUrl());
        if (engine.rootObjects().isEmpty())
            return false;
        m_engine = &engine;
        m_backend.attachMainWindow(engine.rootObjects().constFirst());
        m_window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        if (!m_window)
            return false;
        m_window->show();
        return shell();
    }

    QQuickWindow *window() const { return m_window; }
    QObject *shell() const { return object("shell"); }
    QObject *registry() const { return m_engine->rootContext()->contextProperty("packageRegistry").value<QObject *>(); }
    QObject *packageManager() const { return m_engine->rootContext()->contextProperty("packageManager").value<QObject *>(); }
    QStringList installedIds() const
    {
        QStringList ids;
        for (const QVariant &entry : registry()->property("installed").toList())
            ids << entry.toMap().value("id").toString();
        return ids;
    }

    QQuickItem *find(const QString &name) const { return itemByName(m_window, name); }
    QObject *object(const QString &name) const { return findByName(m_window, name); }
    // Clicks a visible, enabled control by name, as a user would.
    bool click(const QString &name) const
    {
        QQuickItem *control = find(name);
        return control && control->isVisible() && control->isEnabled() && QMetaObject::invokeMethod(control, "clicked");
    }
    bool waitFor(const std::function<bool()> &condition, int ms = 30000) const { return QTest::qWaitFor(condition, ms); }
    QString text(const QString &name) const
    {
        QQuickItem *item = find(name);
        return item ? item->property("text").toString() : QString();
    }
    // The package manager page's line for this system's own operation: the second line while
    // another object's error holds the first.
    QString systemResult() const
    {
        QQuickItem *own = find("packageOwnStatus");
        QQuickItem *status = find("packageStatus");
        if (!own || !status)
            return {};
        return (own->isVisible() ? own : status)->property("text").toString();
    }

    // The install centre's local package, its picker answered with the archive, up to the
    // preview of the unsigned core.
    bool chooseLocalPackage(const QString &archive) const
    {
        QMetaObject::invokeMethod(shell(), "navigate", Q_ARG(QVariant, "systems"), Q_ARG(QVariant, false));
        QMetaObject::invokeMethod(shell(), "openInstallCenter");
        if (!waitFor([this] { return find("installCenterPage"); }))
            return false;
        // The shell makes its install dialog on first use; its picker is answered here.
        QVariant made;
        QMetaObject::invokeMethod(shell(), "packageDialog", Q_RETURN_ARG(QVariant, made));
        auto *picker = qobject_cast<FilePicker *>(object("installFilePicker"));
        if (!picker)
            return false;
        picker->setPortalRequest([](const FilePicker &) { return true; });
        if (!waitFor([this] { return click("chooseLocalPackage"); }))
            return false;
        const QVariantMap results{{"uris", QStringList{QUrl::fromLocalFile(archive).toString()}}};
        QMetaObject::invokeMethod(picker, "portalResponse", Q_ARG(uint, 0), Q_ARG(QVariantMap, results));
        return waitFor([this] {
            QQuickItem *warning = find("unverifiedCoreWarning");
            return object("installDialog")->property("opened").toBool() && warning && warning->isVisible()
                   && find("confirmPackageInstall") && find("confirmPackageInstall")->isEnabled();
        });
    }

    // Install, then "Install anyway" in the consent dialog, which opens with the focus on Cancel.
    bool confirmUnofficialInstall() const
    {
        if (!click("confirmPackageInstall"))
            return false;
        return waitFor([this] { return object("unofficialCoreDialog")->property("opened").toBool()
                                       && find("cancelUnofficialCore")->hasActiveFocus(); })
               && click("confirmUnofficialCore");
    }

    // The systems page's manage entry of the system.
    bool openManager(const QString &systemId) const
    {
        QMetaObject::invokeMethod(shell(), "navigate", Q_ARG(QVariant, "systems"), Q_ARG(QVariant, false));
        // The tile shows its manage entry on hover; a keyboard user reaches it all the same.
        return waitFor([&] { return find("manageSystem:" + systemId); })
               && QMetaObject::invokeMethod(find("manageSystem:" + systemId), "clicked")
               && waitFor([this] { return find("packageManagerPage"); });
    }

private:
    SingleInstance m_instance;
    const startup::RunContext m_run;
    startup::Backend m_backend;
    QQmlApplicationEngine *m_engine = nullptr;
    QQuickWindow *m_window = nullptr;
};

} // namespace

class tst_PackagePagesEndToEnd : public QObject
{
    Q_OBJECT
public:
    static void initMain() { initKitTestMain(); }

private slots:
    void initTestCase();
    void installVerifyRemove();
    void killedMidInstall_data();
    void killedMidInstall();
};

void tst_PackagePagesEndToEnd::initTestCase()
{
    startup::Backend::registerQmlTypes();
    previousHandler = qInstallMessageHandler(collectQmlWarnings);
}

void tst_PackagePagesEndToEnd::installVerifyRemove()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString root = folder.path();
    const auto environment = rootsUnder(root);
    const QString archive = root + "/mock-core.ocore";
    const QString packageId = writeCore(archive);
    QVERIFY(!packageId.isEmpty());

    Program program(root);
    QVERIFY(program.start());

    // Install: the install centre's local package, answered with the unsigned core.
    QVERIFY(program.chooseLocalPackage(archive));
    QCOMPARE(program.text("unverifiedCoreWarning"), "Non-official build · No official signature");
    QVERIFY(program.confirmUnofficialInstall());
    QTRY_VERIFY_WITH_TIMEOUT(program.text("installStatus") == "Installed", 60000);
    QVERIFY(program.click("closeCompletedInstallation"));
    QTRY_VERIFY(!program.object("installDialog")->property("visible").toBool());

    // Manage: the systems page's entry shows the core with its version and directory.
    QVERIFY(program.openManager("igspc"));
    QTRY_VERIFY(program.find("removePackage:" + packageId));
    QQuickItem *row = program.find("removePackage:" + packageId)->parentItem()->parentItem();
    QCOMPARE(itemByName(row, "packageVersion")->property("text").toString(), "1.2.0");
    QVERIFY(itemByName(row, "packageDirectory")->property("text").toString().startsWith(root + "/library"));
    QQuickItem *verify = program.find("verifyPackage:" + packageId);
    QVERIFY(verify);
    QTRY_VERIFY_WITH_TIMEOUT(verify->isVisible() && verify->isEnabled(), 30000);
    QVERIFY(program.click("verifyPackage:" + packageId));
    // The feed's offline failure holds the first line; this system's result is still shown.
    QTRY_COMPARE_WITH_TIMEOUT(program.systemResult(), QString("Verified"), 60000);
    QVERIFY(!program.text("packageStatus").isEmpty());

    // Remove: confirmed, uninstalled, and the core is gone.
    QTRY_VERIFY(program.click("removePackage:" + packageId));
    QObject *remove = program.object("packageRemoveDialog");
    QTRY_VERIFY(remove->property("opened").toBool());
    QVERIFY(program.click("confirmPackageRemove"));
    QTRY_VERIFY_WITH_TIMEOUT(!program.find("removePackage:" + packageId), 60000);
    QTRY_VERIFY(program.find("coreNotInstalled")->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(program.systemResult(), QString("Uninstalled"), 60000);
    QVERIFY(!program.installedIds().contains(packageId));
    QVERIFY2(qmlWarnings().isEmpty(), qPrintable(qmlWarnings().join('\n')));
}

void tst_PackagePagesEndToEnd::killedMidInstall_data()
{
    QTest::addColumn<QString>("stage");
    QTest::addColumn<bool>("registered");
    // The staged core's self-description never comes, so the program is surely between staging
    // and registering when it is killed.
    QTest::newRow("while the staged core is checked") << "checking" << false;
    QTest::newRow("once the registry names it") << "registered" << true;
}

// SIGKILL to the program in the middle of an install, then the next start: the package manager
// page lists the core only if the registry named it, and what the install left behind shows
// under "Files needing review". A later install of the same core then fails cleanly when its
// core is killed while it is checked (the error on the dialog, nothing registered) and succeeds
// on the next try.
void tst_PackagePagesEndToEnd::killedMidInstall()
{
    QFETCH(QString, stage);
    QFETCH(bool, registered);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString root = folder.path();
    const auto environment = rootsUnder(root);
    const QString archive = root + "/mock-core.ocore";
    const QString hanging = root + "/mock-core-hanging.ocore";
    const QString packageId = writeCore(archive);
    QVERIFY(!packageId.isEmpty());
    QCOMPARE(writeCore(hanging, {"info-hang"}), packageId);

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--child", root, stage == "checking" ? hanging : archive, stage});
    QVERIFY(child.waitForStarted(30000));
    if (stage == "checking") {
        // The staged core has started to describe itself: kill the program, then the core.
        QTRY_VERIFY_WITH_TIMEOUT(!environment->startedProcesses().isEmpty() || child.state() == QProcess::NotRunning, 120000);
        QCOMPARE(child.state(), QProcess::Running);
        ::kill(pid_t(child.processId()), SIGKILL);
        for (const qint64 pid : environment->startedProcesses())
            ::kill(pid_t(pid), SIGKILL);
    }
    QVERIFY(child.waitForFinished(120000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QTRY_VERIFY_WITH_TIMEOUT(environment->allGone(), 30000);

    // The next start.
    {
        Program program(root);
        QVERIFY(program.start());
        QCOMPARE(program.installedIds().contains(packageId), registered);
        QVERIFY(program.openManager("igspc"));
        QTRY_COMPARE(program.find("removePackage:" + packageId) != nullptr, registered);
        QCOMPARE(program.find("coreNotInstalled") && program.find("coreNotInstalled")->isVisible(), !registered);
        const QVariantList review = program.registry()->property("reviewItems").toList();
        if (!registered) {
            QVERIFY(!review.isEmpty());
            bool staged = false;
            for (const QVariant &item : review)
                staged = staged || item.toMap().value("path").toString().startsWith(root + "/library/staging/install-");
            QVERIFY2(staged, qPrintable(QJsonDocument(QJsonArray::fromVariantList(review)).toJson()));
        }
        QQuickItem *heading = program.find("reviewHeading");
        QVERIFY(heading);
        QCOMPARE(heading->isVisible(), !review.isEmpty());
        if (!review.isEmpty()) {
            QCOMPARE(heading->property("text").toString(), QString("Files needing review · %1").arg(review.size()));
            for (int i = 0; i < review.size(); ++i)
                QVERIFY(program.find(QString("reviewItem:%1").arg(i)));
        }
        if (registered) {
            QVERIFY2(qmlWarnings().isEmpty(), qPrintable(qmlWarnings().join('\n')));
            return;
        }

        // Again, with the core killed while it is checked: the dialog shows the failure.
        const QList<qint64> before = environment->startedProcesses();
        QVERIFY(program.chooseLocalPackage(hanging));
        QVERIFY(program.confirmUnofficialInstall());
        QTRY_VERIFY_WITH_TIMEOUT(environment->startedProcesses().size() > before.size(), 60000);
        for (const qint64 pid : environment->startedProcesses()) {
            if (!before.contains(pid))
                ::kill(pid_t(pid), SIGKILL);
        }
        QObject *manager = program.packageManager();
        QTRY_COMPARE_WITH_TIMEOUT(manager->property("phase").toString(), QString("Failed"), 60000);
        const QString failure = manager->property("error").toString();
        QVERIFY(!failure.isEmpty());
        QTRY_COMPARE(program.text("installStatus"), failure);
        QVERIFY(program.object("installDialog")->property("visible").toBool());
        QVERIFY(!program.installedIds().contains(packageId));

        // And once more with a sound core: installed, and listed on the page.
        QVERIFY(program.chooseLocalPackage(archive));
        QVERIFY(program.confirmUnofficialInstall());
        QTRY_VERIFY_WITH_TIMEOUT(program.text("installStatus") == "Installed", 60000);
        QVERIFY(program.installedIds().contains(packageId));
        QVERIFY(program.click("closeCompletedInstallation"));
        QVERIFY(program.openManager("igspc"));
        QTRY_VERIFY(program.find("removePackage:" + packageId));
        QVERIFY2(qmlWarnings().isEmpty(), qPrintable(qmlWarnings().join('\n')));
    }
}

namespace {

// The program as a child of this test ("--child <root> <archive> <stage>"): it installs the
// archive through the install centre and the consent dialog. At the stage "registered" it kills
// itself as soon as the registry names the package; otherwise its parent kills it.
int runChildProgram(int argc, char **argv)
{
    initKitTestMain();
    QTEST_MAIN_SETUP()
    const QStringList arguments = app.arguments().mid(2);
    startup::Backend::registerQmlTypes();
    Program program(arguments.value(0));
    if (!program.start())
        return 3;
    if (arguments.value(2) == u"registered") {
        auto *registry = qobject_cast<packages::Registry *>(program.registry());
        if (!registry)
            return 3;
        const QString packageId = mockpackage::mockCorePackage().manifest["packageId"].toString();
        QObject::connect(registry, &packages::Registry::changed, &app, [&program, packageId] {
            if (program.installedIds().contains(packageId))
                ::kill(::getpid(), SIGKILL);
        });
    }
    if (!program.chooseLocalPackage(arguments.value(1)) || !program.confirmUnofficialInstall())
        return 4;
    QTest::qWait(120000);
    return 5;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0)
        return runChildProgram(argc, argv);
    QTest::Internal::callInitMain<tst_PackagePagesEndToEnd>();
    QTEST_MAIN_SETUP()
    tst_PackagePagesEndToEnd test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_packagepagesendtoend.moc"
