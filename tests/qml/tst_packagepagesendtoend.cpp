// The package pages in the real program, in process: the back end in the managed mode on
// temporary roots, the real main window, and a feed source that is an empty local folder, so
// that refreshes fail as they do offline. Driven only by object names: an unsigned core made
// from the mock core is installed through the install centre and the consent dialog, verified
// and removed from the package manager page.
#include "backend.h"
#include "filepicker.h"
#include "kitfixture.h"
#include "mockcorepackage.h"
#include "singleinstance.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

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

} // namespace

class tst_PackagePagesEndToEnd : public QObject
{
    Q_OBJECT
public:
    static void initMain() { initKitTestMain(); }

private slots:
    void initTestCase();
    void installVerifyRemove();

private:
    QQuickItem *find(const QString &name) const
    {
        QQuickItem *found = itemByName(m_window->contentItem(), name);
        if (!found && m_window->property("contentItem").isValid())
            found = itemByName(m_window, name);
        return found;
    }
    QObject *object(const QString &name) const { return findByName(m_window, name); }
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
    // Clicks a visible, enabled control by name, as a user would.
    bool click(const QString &name) const
    {
        QQuickItem *control = find(name);
        if (!control || !control->isVisible() || !control->isEnabled()) {
            return false;
        }
        return QMetaObject::invokeMethod(control, "clicked");
    }

    QTemporaryDir m_folder;
    QQuickWindow *m_window = nullptr;
};

void tst_PackagePagesEndToEnd::initTestCase()
{
    startup::Backend::registerQmlTypes();
    previousHandler = qInstallMessageHandler(collectQmlWarnings);
}

void tst_PackagePagesEndToEnd::installVerifyRemove()
{
    QVERIFY(m_folder.isValid());
    const QString root = m_folder.path();
    QDir().mkpath(root + "/feed");
    mocktest::MockEnvironment environment({{"ORVANEL_CONFIG_ROOT", QFile::encodeName(root + "/config")},
                                           {"ORVANEL_STATE_ROOT", QFile::encodeName(root + "/state")},
                                           {"ORVANEL_CACHE_ROOT", QFile::encodeName(root + "/cache")},
                                           {"ORVANEL_LIBRARY_ROOT", QFile::encodeName(root + "/library")},
                                           {"ORVANEL_CORE_DATA_ROOT", QFile::encodeName(root + "/cores")},
                                           {"ORVANEL_RELEASE_SOURCE", QFile::encodeName(root + "/feed")}});
    const mockpackage::Package core = mockpackage::mockCorePackage();
    const QString archive = root + "/mock-core.ocore";
    QVERIFY(testkit::writePackage(archive, testkit::compact(core.manifest), core.files));
    const QString packageId = core.manifest["packageId"].toString();

    SingleInstance instance(root + "/instance");
    const startup::RunContext run = startup::RunContext::fromArguments({QStringLiteral("orvanel")});
    startup::Backend backend(run, instance);
    QVERIFY(!backend.build().has_value());
    QQmlApplicationEngine &engine = backend.createEngine();
    engine.load(startup::Backend::mainComponentUrl());
    QVERIFY(!engine.rootObjects().isEmpty());
    backend.attachMainWindow(engine.rootObjects().constFirst());
    m_window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    QVERIFY(m_window);
    m_window->show();
    QObject *shell = object("shell");
    QVERIFY(shell);

    // Install: the install centre's local package, answered with the unsigned core.
    QMetaObject::invokeMethod(shell, "navigate", Q_ARG(QVariant, "systems"), Q_ARG(QVariant, false));
    QMetaObject::invokeMethod(shell, "openInstallCenter");
    QTRY_VERIFY(find("installCenterPage"));
    // The shell makes its install dialog on first use; its picker is answered here.
    QVariant made;
    QVERIFY(QMetaObject::invokeMethod(shell, "packageDialog", Q_RETURN_ARG(QVariant, made)));
    auto *picker = qobject_cast<FilePicker *>(object("installFilePicker"));
    QVERIFY(picker);
    picker->setPortalRequest([](const FilePicker &) { return true; });
    QTRY_VERIFY(click("chooseLocalPackage"));
    const QVariantMap results{{"uris", QStringList{QUrl::fromLocalFile(archive).toString()}}};
    QVERIFY(QMetaObject::invokeMethod(picker, "portalResponse", Q_ARG(uint, 0), Q_ARG(QVariantMap, results)));
    QObject *dialog = object("installDialog");
    QTRY_VERIFY(dialog->property("opened").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(find("unverifiedCoreWarning") && find("unverifiedCoreWarning")->isVisible(), 30000);
    QCOMPARE(find("unverifiedCoreWarning")->property("text").toString(), "Non-official build · No official signature");
    QVERIFY(click("confirmPackageInstall"));
    QObject *consent = object("unofficialCoreDialog");
    QTRY_VERIFY(consent->property("opened").toBool());
    QTRY_VERIFY(find("cancelUnofficialCore")->hasActiveFocus());
    QVERIFY(click("confirmUnofficialCore"));
    QTRY_VERIFY_WITH_TIMEOUT(find("installStatus") && find("installStatus")->property("text").toString() == "Installed", 60000);
    QVERIFY(click("closeCompletedInstallation"));
    QTRY_VERIFY(!dialog->property("visible").toBool());

    // Manage: the systems page's entry shows the core with its version and directory.
    QMetaObject::invokeMethod(shell, "navigate", Q_ARG(QVariant, "systems"), Q_ARG(QVariant, false));
    QTRY_VERIFY(find("manageSystem:igspc"));
    QMetaObject::invokeMethod(find("manageSystem:igspc"), "clicked");
    QTRY_VERIFY(find("packageManagerPage"));
    QTRY_VERIFY(find("removePackage:" + packageId));
    QQuickItem *row = find("removePackage:" + packageId)->parentItem()->parentItem();
    QCOMPARE(itemByName(row, "packageVersion")->property("text").toString(), "1.2.0");
    QVERIFY(itemByName(row, "packageDirectory")->property("text").toString().startsWith(root + "/library"));
    QQuickItem *verify = find("verifyPackage:" + packageId);
    QVERIFY(verify);
    QTRY_VERIFY_WITH_TIMEOUT(verify->isVisible() && verify->isEnabled(), 30000);
    QVERIFY(click("verifyPackage:" + packageId));
    // The feed's offline failure holds the first line; this system's result is still shown.
    QTRY_COMPARE_WITH_TIMEOUT(systemResult(), QString("Verified"), 60000);
    QVERIFY(!find("packageStatus")->property("text").toString().isEmpty());

    // Remove: confirmed, uninstalled, and the core is gone.
    QTRY_VERIFY(click("removePackage:" + packageId));
    QObject *remove = object("packageRemoveDialog");
    QTRY_VERIFY(remove->property("opened").toBool());
    QVERIFY(click("confirmPackageRemove"));
    QTRY_VERIFY_WITH_TIMEOUT(!find("removePackage:" + packageId), 60000);
    QTRY_VERIFY(find("coreNotInstalled")->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(systemResult(), QString("Uninstalled"), 60000);
    QObject *registry = engine.rootContext()->contextProperty("packageRegistry").value<QObject *>();
    for (const QVariant &entry : registry->property("installed").toList())
        QVERIFY(entry.toMap().value("id").toString() != packageId);
    m_window->close();
    QVERIFY2(qmlWarnings().isEmpty(), qPrintable(qmlWarnings().join('\n')));
}

QTEST_MAIN(tst_PackagePagesEndToEnd)
#include "tst_packagepagesendtoend.moc"
