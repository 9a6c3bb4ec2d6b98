/*
 * Holds three self-test checks that drive the running UI through object names, Qt properties and
 * invokable methods. InstallDialogCheck and GameDirectoryCheck are TimedCheck state machines that
 * read the PackageLinks objects through the anonymous helpers. Those helpers treat a null object
 * as false, empty or zero, so a missing link surfaces as a failed condition rather than a crash in
 * the helper. Each tick waits by returning, advances m_state, or ends the run through pass() or
 * fail(). NetworkProgressCheck instead builds its own QML panel in create(), and start() schedules
 * a single judge() that sets the exit code.
 */
#include "installscenarios.h"

#include "interfaceautomation.h"
#include "selftestexit.h"

#include "commandline.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>

namespace orvanel::selftest {
namespace {

// A null object reads as false, so waits on a missing object end at once and any check needing a
// true flag fails.
bool flag(const QObject *object, const char *name)
{
    return object && object->property(name).toBool();
}

QString text(const QObject *object, const char *name)
{
    return object ? object->property(name).toString() : QString();
}

// A null object gives 0, which satisfies "nothing installed" checks and fails "exactly one" or
// "exactly two" checks.
qsizetype listSize(const QObject *object, const char *name)
{
    return object ? object->property(name).toList().size() : 0;
}

// The call takes no arguments, does nothing for a null object, and its success is not checked.
void call(QObject *object, const char *function)
{
    if (object)
        QMetaObject::invokeMethod(object, function, Qt::DirectConnection);
}

void inspect(QObject *manager, const QString &file)
{
    // An absent value inspects an empty address, which the manager refuses.
    const QUrl url = file.isEmpty() ? QUrl() : QUrl::fromLocalFile(file);
    if (manager)
        QMetaObject::invokeMethod(manager, "inspect", Qt::DirectConnection, Q_ARG(QUrl, url));
}

bool visible(const QQuickItem *item)
{
    return item && item->isVisible();
}

// The main window's install dialog. The shell makes it on first use, through its packageDialog().
QObject *installDialogOf(QObject *window)
{
    // A descendant named installDialog wins. Otherwise the first descendant declaring
    // packageDialog() is asked for the dialog, and its answer is returned even when null, which
    // ends the search.
    if (QObject *dialog = findDescendant(window, QStringLiteral("installDialog")))
        return dialog;
    if (!window)
        return nullptr;
    const QList<QObject *> objects = window->findChildren<QObject *>();
    for (QObject *object : objects) {
        if (object->metaObject()->indexOfMethod("packageDialog()") < 0)
            continue;
        QVariant dialog;
        QMetaObject::invokeMethod(object, "packageDialog", Qt::DirectConnection, Q_RETURN_ARG(QVariant, dialog));
        return dialog.value<QObject *>();
    }
    return nullptr;
}

} // namespace

InstallDialogCheck::InstallDialogCheck(DriverContext context, PackageLinks links, SelfTestExit &exit, QObject *parent)
    : TimedCheck(std::move(context), exit, kIntervalMs, parent)
    , m_links(links)
    , m_core(value(u"--install-dialog-core"))
    , m_folder(value(u"--install-dialog-folder"))
    , m_official(present(u"--install-dialog-official"))
    , m_addon(present(u"--install-dialog-addon"))
{
    // The watchdog ends the run with the same kCode as fail() if the states do not finish within
    // kWatchdogMs.
    setWatchdog(kWatchdogMs, kCode);
}

void InstallDialogCheck::fail(const char *reason)
{
    qCritical().noquote() << "Install dialog:" << reason;
    finish(kCode);
}

bool InstallDialogCheck::busy(bool withFeed) const
{
    // withFeed adds the release feed to the wait; only states 30 and 4 pass true.
    return flag(m_links.manager, "busy") || flag(m_links.manager, "batchActive")
           || (withFeed && flag(m_links.feed, "busy"));
}

QObject *InstallDialogCheck::dialog() const
{
    return installDialogOf(window());
}

void InstallDialogCheck::step()
{
    switch (m_state) {
    case 0: {
        bool accepted = false;
        const QUrl root = QUrl::fromLocalFile(text(m_links.registry, "root"));
        // With any installed package or no manager, the directory is never set and accepted stays
        // false, so the run fails.
        if (listSize(m_links.registry, "installed") == 0 && m_links.manager)
            QMetaObject::invokeMethod(m_links.manager, "setGameInstallDirectory", Qt::DirectConnection,
                                      Q_RETURN_ARG(bool, accepted), Q_ARG(QUrl, root));
        if (!accepted) {
            fail("isolated empty library required");
            return;
        }
        m_state = 1;
        return;
    }
    case 1:
        if (flag(m_links.feed, "busy"))
            return;
        inspect(m_links.manager, m_core);
        m_state = 2;
        return;
    case 2: {
        if (busy(false))
            return;
        // manager is non-null here because state 0 fails without it; the expected status follows
        // m_official.
        const QString status = m_links.manager->property("preview").toMap().value(QStringLiteral("publisherStatus")).toString();
        if (!text(m_links.manager, "error").isEmpty()
            || status != (m_official ? QLatin1String("official") : QLatin1String("unofficial"))) {
            if (!text(m_links.manager, "error").isEmpty())
                qCritical().noquote() << text(m_links.manager, "error");
            fail("local package provenance");
            return;
        }
        call(dialog(), "open");
        m_state = 3;
        return;
    }
    case 3:
        checkProvenance();
        return;
    case 31: {
        QQuickItem *cancel = item(QStringLiteral("cancelUnofficialCore"));
        QQuickItem *confirm = item(QStringLiteral("confirmUnofficialCore"));
        // Focus must rest on cancel while a confirmation is pending and the manager is idle.
        if (!visible(cancel) || !visible(confirm) || !cancel->hasActiveFocus()
            || text(m_links.manager, "pendingUnofficialConfirmation").isEmpty() || busy(false)) {
            fail("explicit unofficial confirmation");
            return;
        }
        if (!click(QStringLiteral("cancelUnofficialCore"))) {
            fail("cancel unofficial core");
            return;
        }
        m_state = 32;
        return;
    }
    case 32:
        // The cancel must have cleared the pending confirmation and installed nothing before the
        // install control is clicked again.
        if (!text(m_links.manager, "pendingUnofficialConfirmation").isEmpty()
            || listSize(m_links.registry, "installed") != 0) {
            fail("cancel must not install");
            return;
        }
        if (!click(QStringLiteral("confirmPackageInstall"))) {
            fail("core install entry");
            return;
        }
        m_state = 33;
        return;
    case 33:
        if (!click(QStringLiteral("confirmUnofficialCore"))) {
            fail("approve unofficial core");
            return;
        }
        m_state = 34;
        return;
    case 34:
        checkInstalled();
        return;
    // The folder is shown as a "package-folder:" prefix followed by its file URL; m_state advances
    // even without a window.
    case 30:
        if (busy(true))
            return;
        if (QObject *w = window()) {
            QMetaObject::invokeMethod(w, "showPage", Qt::DirectConnection,
                                      Q_ARG(QVariant, QStringLiteral("package-folder:")
                                                          + QUrl::fromLocalFile(m_folder).toString()));
        }
        m_state = 4;
        return;
    case 4:
        if (busy(true))
            return;
        // Exactly two files must be found in the folder before its install control is clicked.
        if (listSize(m_links.manager, "batchFiles") != 2 || !click(QStringLiteral("confirmFolderInstall"))) {
            fail("batch installation entry");
            return;
        }
        m_state = 5;
        return;
    case 5:
        checkBatch();
        return;
    // State 6 and any unlisted state land here; the dialog must be hidden by now.
    default:
        if (flag(dialog(), "visible")) {
            fail("completed dialog did not close");
            return;
        }
        pass(QStringLiteral("Install dialog PASS: local provenance %1; no duplicate selector; batch results and close")
                 .arg(m_official ? QStringLiteral("official") : QStringLiteral("unverified")),
             kCode);
        return;
    }
}

void InstallDialogCheck::checkProvenance()
{
    QQuickItem *warning = item(QStringLiteral("unverifiedCoreWarning"));
    QQuickItem *badge = item(QStringLiteral("officialPackageBadge"));
    // The warning and the badge must be exact opposites, selected by m_official, and no package
    // selector may exist.
    if (item(QStringLiteral("choosePackage")) || !warning || !badge || warning->isVisible() == m_official
        || badge->isVisible() != m_official) {
        fail("provenance UI or duplicate selector");
        return;
    }
    QQuickItem *version = item(QStringLiteral("installPackageVersion"));
    // The version label must be hidden for add-ons and visible with text for other packages.
    if (!version || version->isVisible() == m_addon || (!m_addon && version->property("text").toString().isEmpty())) {
        fail("package version presentation");
        return;
    }
    if (!click(QStringLiteral("confirmPackageInstall"))) {
        fail("core install entry");
        return;
    }
    // Official packages skip the consent states 31 to 33.
    m_state = m_official ? 34 : 31;
}

void InstallDialogCheck::checkInstalled()
{
    if (busy(false))
        return;
    // Requires one installed package, no error and no pending consent; the error text is logged
    // even when empty.
    if (!text(m_links.manager, "error").isEmpty() || listSize(m_links.registry, "installed") != 1
        || !text(m_links.manager, "pendingUnofficialConfirmation").isEmpty()) {
        qCritical().noquote() << text(m_links.manager, "error");
        fail("core installation");
        return;
    }
    if (!click(QStringLiteral("closeCompletedInstallation"))) {
        fail("close core installation");
        return;
    }
    // A folder option continues to the batch states; without one, this path is the final pass.
    if (!m_folder.isEmpty()) {
        m_state = 30;
        return;
    }
    pass(QStringLiteral("Offline executable package installation PASS: ")
             + (m_official ? QStringLiteral("official signature") : QStringLiteral("explicit unofficial consent and cancel")),
         kCode);
}

void InstallDialogCheck::checkBatch()
{
    if (busy(false))
        return;
    const QVariantList results = m_links.manager->property("batchResults").toList();
    if (results.size() != 2) {
        fail("batch did not finish");
        return;
    }
    for (const QVariant &result : results) {
        if (!result.toMap().value(QStringLiteral("success")).toBool()) {
            fail("batch installation failed");
            return;
        }
    }
    QQuickItem *summary = item(QStringLiteral("packageSelectionSummary"));
    QQuickItem *close = item(QStringLiteral("closeCompletedInstallation"));
    // Batch results must number two, all successful, before this check of the controls after
    // installation.
    if (item(QStringLiteral("choosePackage")) || !summary || summary->isVisible() || !visible(close)
        || !click(QStringLiteral("closeCompletedInstallation"))) {
        fail("completed installation controls");
        return;
    }
    m_state = 6;
}

// The package and target options are read once; an empty target fails in state 0.
GameDirectoryCheck::GameDirectoryCheck(DriverContext context, PackageLinks links, SelfTestExit &exit, QObject *parent)
    : TimedCheck(std::move(context), exit, kIntervalMs, parent)
    , m_links(links)
    , m_package(value(u"--game-directory-package"))
    , m_target(value(u"--game-directory-target"))
{
    setWatchdog(kWatchdogMs, kCode);
}

void GameDirectoryCheck::fail(const char *reason)
{
    qCritical().noquote() << "Game directory UI:" << reason;
    finish(kCode);
}

QObject *GameDirectoryCheck::folderDialog() const
{
    // Returns the first visible gameInstallDirectoryDialog anywhere under the window; hidden
    // instances count as absent, so states 3, 5 and 7 see null while the dialog is closed.
    QObject *root = window();
    if (!root)
        return nullptr;
    const QList<QObject *> dialogs =
        root->findChildren<QObject *>(QStringLiteral("gameInstallDirectoryDialog"), Qt::FindChildrenRecursively);
    for (QObject *dialog : dialogs) {
        if (dialog->property("visible").toBool())
            return dialog;
    }
    return nullptr;
}

void GameDirectoryCheck::step()
{
    QObject *dialog = folderDialog();
    // The install dialog is looked up only in states 1 and 3, which open and close it; busy is
    // sampled once per tick, before the switch.
    QObject *installDialog = m_state == 1 || m_state == 3 ? installDialogOf(window()) : nullptr;
    const bool busy = flag(m_links.manager, "busy") || flag(m_links.manager, "batchActive");
    switch (m_state) {
    case 0:
        // Needs an unconfirmed game directory, an empty registry and a target that exists as a
        // directory; an empty target fails before QFileInfo is consulted.
        if (flag(m_links.manager, "gameDirectoryConfirmed") || listSize(m_links.registry, "installed") != 0
            || m_target.isEmpty() || !QFileInfo(m_target).isDir()) {
            fail("isolated empty state and existing target required");
            return;
        }
        // With an empty online catalog, the feed must report no core entries at all.
        if (listSize(m_links.feed, "coreCatalog") != 0) {
            fail("empty online catalog contains placeholders");
            return;
        }
        inspect(m_links.manager, m_package);
        m_state = 1;
        return;
    case 1:
        if (busy)
            return;
        // manager is known here only through the earlier checks; the inspected preview must be of
        // kind "game", with no error.
        if (!text(m_links.manager, "error").isEmpty()
            || m_links.manager->property("preview").toMap().value(QStringLiteral("kind")).toString() != QLatin1String("game")) {
            fail("fixture inspection");
            return;
        }
        call(installDialog, "open");
        m_state = 2;
        return;
    case 2: {
        QQuickItem *version = item(QStringLiteral("installPackageVersion"));
        // A game package still has the version item, but it must be hidden.
        if (!version || version->isVisible()) {
            fail("game package displays a version");
            return;
        }
        if (!click(QStringLiteral("confirmPackageInstall"))) {
            fail("install control");
            return;
        }
        m_state = 3;
        return;
    }
    case 3:
        // The install click must have raised the folder dialog in first-install mode. Closing it
        // acts as the cancel, and the state is checked on the same tick, right after close: still
        // unconfirmed, idle and with nothing installed.
        if (!dialog || !dialog->property("firstInstall").toBool()) {
            fail("missing first-install prompt");
            return;
        }
        call(dialog, "close");
        if (flag(m_links.manager, "gameDirectoryConfirmed") || flag(m_links.manager, "busy")
            || listSize(m_links.registry, "installed") != 0) {
            fail("cancel changed installation state");
            return;
        }
        // The install dialog is closed, then settings is opened through its navigation control.
        call(installDialog, "close");
        if (!click(QStringLiteral("navigation:settings"))) {
            fail("settings navigation");
            return;
        }
        m_state = 4;
        return;
    case 4: {
        QQuickItem *updates = item(QStringLiteral("openAppUpdates"));
        QQuickItem *storage = item(QStringLiteral("openStorage"));
        // Storage must sit above the updates entry in scene coordinates: storage at y 120 with
        // updates at y 300 passes, and equal y fails. The directory control must not appear on the
        // settings page itself.
        if (!updates || !storage || storage->mapToScene(QPointF()).y() >= updates->mapToScene(QPointF()).y()
            || item(QStringLiteral("openGameInstallDirectory"))) {
            fail("settings order");
            return;
        }
        if (!click(QStringLiteral("openStorage"))) {
            fail("storage entry");
            return;
        }
        m_state = 40;
        return;
    }
    // No failure is raised here: the state waits until the storage page is active and its overview
    // is idle, so only the watchdog bounds this wait.
    case 40: {
        QObject *page = findDescendant(window(), QStringLiteral("storagePage"));
        if (page && page->property("pageActive").toBool() && !flag(m_links.storageOverview, "busy"))
            m_state = 41;
        return;
    }
    case 41:
        // The overview is checked again because it may have turned busy since state 40 advanced.
        if (flag(m_links.storageOverview, "busy"))
            return;
        if (!click(QStringLiteral("openGameInstallDirectory"))) {
            fail("game directory in storage");
            return;
        }
        m_state = 5;
        return;
    case 5:
        // The dialog opened from Storage must not be in first-install mode; the target is written
        // straight into selectedDirectory rather than chosen through a picker.
        if (!dialog || dialog->property("firstInstall").toBool()) {
            fail("settings dialog");
            return;
        }
        dialog->setProperty("selectedDirectory", QUrl::fromLocalFile(m_target));
        if (!click(QStringLiteral("confirmGameDirectory"))) {
            fail("save control");
            return;
        }
        m_state = 6;
        return;
    case 6: {
        // Checked on the first tick after saving, before any wait on the overview; the comparison
        // is plain text, so m_target must match the manager's form of the path exactly.
        if (!flag(m_links.manager, "gameDirectoryConfirmed") || text(m_links.manager, "gameInstallDirectory") != m_target) {
            fail("saved destination");
            return;
        }
        if (flag(m_links.storageOverview, "busy"))
            return;
        const QString capture = value(u"--game-directory-screenshot");
        // The screenshot is taken only when the option is given, and its success is not checked
        // here.
        if (!capture.isEmpty())
            captureWindow(window(), capture);
        if (!click(QStringLiteral("openGameInstallDirectory"))) {
            fail("reopen settings");
            return;
        }
        m_state = 7;
        return;
    }
    default:
        // State 7 and beyond: the reopened dialog must show the saved target as its local path.
        if (!dialog || dialog->property("selectedDirectory").toUrl().toLocalFile() != m_target) {
            fail("restored destination");
            return;
        }
        pass(QStringLiteral("Game directory UI PASS: first-install prompt, cancellation, Storage entry, updates last, "
                            "save and reopen"),
             kCode);
        return;
    }
}

namespace {

const QByteArray kProgressPanel = R"(
Rectangle {
    width: 600
    height: 180
    color: Theme.panel
    radius: Theme.radius
    border.color: Theme.border
    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 18
        Text { text: qsTranslate("Orvanel", "Downloading update"); color: Theme.text; font.family: Theme.fontFamily }
        OperationProgress { objectName: "knownProgress"; Layout.fillWidth: true; value: 0.42 }
        Text { text: qsTranslate("Orvanel", "Verifying update"); color: Theme.text; font.family: Theme.fontFamily }
        OperationProgress { objectName: "unknownProgress"; Layout.fillWidth: true; indeterminate: true }
    }
}
)";

// Finds the bar by objectName, then the percentage label inside that bar.
QObject *percentage(QObject *panel, const char *bar)
{
    return findDescendant(findDescendant(panel, QString::fromLatin1(bar)), QStringLiteral("operationProgressPercentage"));
}

} // namespace

// No timer or watchdog is set up; nothing runs until create() and start().
NetworkProgressCheck::NetworkProgressCheck(DriverContext context, SelfTestExit &exit, QObject *parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_exit(exit)
{
}

NetworkProgressCheck::~NetworkProgressCheck()
{
    // m_panel is a QPointer, so a panel already destroyed along with the window's content reads as
    // null, and this delete then does nothing.
    delete m_panel;
}

bool NetworkProgressCheck::create(QQmlEngine &engine, const QByteArray &imports)
{
    QQmlComponent component(&engine);
    // A non-empty imports argument replaces the default import lines entirely.
    const QByteArray head = imports.isEmpty() ? QByteArray("import QtQuick\nimport QtQuick.Layouts\nimport Orvanel\n")
                                              : imports;
    component.setData(head + kProgressPanel, QUrl());
    QObject *object = component.create();
    auto *panel = qobject_cast<QQuickItem *>(object);
    auto *quickWindow = qobject_cast<QQuickWindow *>(m_context.window);
    // Needs both a root QQuickItem and a QQuickWindow; on failure the created object is deleted
    // and the component's errors are logged.
    if (!panel || !quickWindow) {
        delete object;
        qCritical().noquote() << component.errorString();
        return false;
    }
    m_panel = panel;
    // The content item makes the panel part of the window scene, and z 100 draws it above the
    // other items. Centering example: a 1000x700 window and the 600x180 panel give x 200 and y
    // 260.
    panel->setParentItem(quickWindow->contentItem());
    panel->setZ(100);
    panel->setX((quickWindow->width() - panel->width()) * 0.5);
    panel->setY((quickWindow->height() - panel->height()) * 0.5);
    return true;
}

void NetworkProgressCheck::start()
{
    // With this as context, the timer is dropped if the check is destroyed first; judge() is
    // skipped if another check has already ended the run.
    QTimer::singleShot(kDelayMs, this, [this] {
        if (!m_exit.finished())
            judge();
    });
}

void NetworkProgressCheck::judge()
{
    QObject *known = percentage(m_panel, "knownProgress");
    QObject *unknown = percentage(m_panel, "unknownProgress");
    QObject *knownBar = findDescendant(m_panel, QStringLiteral("knownProgress"));
    // At first the known label must read "42%", and the indeterminate bar must hide its
    // percentage.
    bool passed = known && unknown && text(known, "text") == QLatin1String("42%") && !flag(unknown, "visible");
    if (passed) {
        // Each text is read right after its value change, which relies on the label's binding
        // updating synchronously: 0 must give "0%" and 1 "100%". The value is then restored to
        // 0.42, so a screenshot shows the panel as declared.
        knownBar->setProperty("value", 0.0);
        passed = text(known, "text") == QLatin1String("0%");
        knownBar->setProperty("value", 1.0);
        passed = passed && text(known, "text") == QLatin1String("100%");
        knownBar->setProperty("value", 0.42);
    }
    const QString capture = optionValue(m_context.arguments, u"--network-progress-screenshot");
    // A requested screenshot that cannot be captured also fails the check.
    if (!capture.isEmpty() && !captureWindow(m_context.window, capture))
        passed = false;
    qInfo().noquote() << "Operation progress UI" << (passed ? "PASS" : "FAIL");
    // Exit 0 needs both a pass and no QML warnings; qmlWarningsSeen is optional and is called only
    // when set.
    const bool warnings = m_context.qmlWarningsSeen && m_context.qmlWarningsSeen();
    m_exit.exit(!passed || warnings ? kCode : 0);
}

} // namespace orvanel::selftest
