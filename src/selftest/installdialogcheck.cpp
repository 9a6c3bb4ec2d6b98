/*
 * Drives the install dialog through a local core package and, optionally, a package folder. Each
 * tick of the TimedCheck timer runs one state of step(), and m_state is the only progress kept
 * between ticks. A waiting state returns without changing m_state until busy() clears; every other
 * state advances m_state, calls pass(), or calls fail(), which logs and finishes with kCode. The
 * core path runs 0, 1, 2 and 3, then 31 to 34 for an unofficial package or straight to 34 for an
 * official one. A non-empty folder option continues through 30, 4 and 5 to 6, whose default branch
 * passes once the dialog has closed.
 */
#include "installdialogcheck.h"

#include "selftestexit.h"

#include <QDebug>
#include <QQuickItem>
#include <QUrl>

namespace orvanel::selftest {

namespace {

// A null item counts as hidden, so callers can test lookups that found nothing without a separate
// null check.
bool visible(const QQuickItem *item)
{
    return item && item->isVisible();
}

} // namespace

// All options are read once here; later ticks never consult the command line again.
InstallDialogCheck::InstallDialogCheck(DriverContext context, PackageLinks links, SelfTestExit &exit, QObject *parent)
    : TimedCheck(std::move(context), exit, kIntervalMs, parent)
    , m_links(links)
    , m_core(value(u"--install-dialog-core"))
    , m_folder(value(u"--install-dialog-folder"))
    , m_official(present(u"--install-dialog-official"))
    , m_addon(present(u"--install-dialog-addon"))
{
    setWatchdog(kWatchdogMs, kCode);
}

void InstallDialogCheck::fail(const char *reason)
{
    qCritical().noquote() << "Install dialog:" << reason;
    finish(kCode);
}

// A running batch counts as busy even when "busy" is false; withFeed also waits on the release
// feed, which only states 30 and 4 ask for.
bool InstallDialogCheck::busy(bool withFeed) const
{
    return propertyFlag(m_links.manager, "busy") || propertyFlag(m_links.manager, "batchActive")
           || (withFeed && propertyFlag(m_links.feed, "busy"));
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
        const QUrl root = QUrl::fromLocalFile(propertyText(m_links.registry, "root"));
        // The directory is set only when the registry lists no installed packages and a manager
        // exists; otherwise accepted stays false, so a library holding even one package fails
        // here.
        if (propertyListSize(m_links.registry, "installed") == 0 && m_links.manager)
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
        if (propertyFlag(m_links.feed, "busy"))
            return;
        inspectPackage(m_links.manager, m_core);
        m_state = 2;
        return;
    case 2: {
        if (busy(false))
            return;
        // manager is non-null here, since state 0 fails without it. The status must read
        // "official" with --install-dialog-official and "unofficial" without it, and any manager
        // error fails after its text is logged.
        const QString status = m_links.manager->property("preview").toMap().value(QStringLiteral("publisherStatus")).toString();
        if (!propertyText(m_links.manager, "error").isEmpty()
            || status != (m_official ? QLatin1String("official") : QLatin1String("unofficial"))) {
            if (!propertyText(m_links.manager, "error").isEmpty())
                qCritical().noquote() << propertyText(m_links.manager, "error");
            fail("local package provenance");
            return;
        }
        // Opening is only requested; the dialog's contents are checked on the next tick, in state
        // 3.
        callFunction(dialog(), "open");
        m_state = 3;
        return;
    }
    case 3:
        checkProvenance();
        return;
    case 31: {
        QQuickItem *cancel = item(QStringLiteral("cancelUnofficialCore"));
        QQuickItem *confirm = item(QStringLiteral("confirmUnofficialCore"));
        // The consent prompt must show both buttons with focus on cancel, while the manager holds
        // a pending confirmation and is idle.
        if (!visible(cancel) || !visible(confirm) || !cancel->hasActiveFocus()
            || propertyText(m_links.manager, "pendingUnofficialConfirmation").isEmpty() || busy(false)) {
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
    // After the cancel, the pending confirmation must be gone and nothing installed; then the
    // install control is clicked again to bring the prompt back for state 33.
    case 32:
        if (!propertyText(m_links.manager, "pendingUnofficialConfirmation").isEmpty()
            || propertyListSize(m_links.registry, "installed") != 0) {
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
        // The folder must yield exactly two batch files before its install control is clicked.
        if (propertyListSize(m_links.manager, "batchFiles") != 2 || !click(QStringLiteral("confirmFolderInstall"))) {
            fail("batch installation entry");
            return;
        }
        m_state = 5;
        return;
    case 5:
        checkBatch();
        return;
    // Reached as state 6 after checkBatch; the dialog must already be hidden on this tick.
    default:
        if (propertyFlag(dialog(), "visible")) {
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
    // choosePackage must not exist at all; the warning must show exactly when the package is not
    // official, and the badge exactly when it is.
    if (item(QStringLiteral("choosePackage")) || !warning || !badge || warning->isVisible() == m_official
        || badge->isVisible() != m_official) {
        fail("provenance UI or duplicate selector");
        return;
    }
    QQuickItem *version = item(QStringLiteral("installPackageVersion"));
    // The version label must be hidden for an add-on, and visible with non-empty text for anything
    // else.
    if (!version || version->isVisible() == m_addon || (!m_addon && version->property("text").toString().isEmpty())) {
        fail("package version presentation");
        return;
    }
    if (!click(QStringLiteral("confirmPackageInstall"))) {
        fail("core install entry");
        return;
    }
    m_state = m_official ? 34 : 31;
}

void InstallDialogCheck::checkInstalled()
{
    if (busy(false))
        return;
    // Requires exactly one installed package, no error and no pending consent; the error text is
    // logged even when empty.
    if (!propertyText(m_links.manager, "error").isEmpty() || propertyListSize(m_links.registry, "installed") != 1
        || !propertyText(m_links.manager, "pendingUnofficialConfirmation").isEmpty()) {
        qCritical().noquote() << propertyText(m_links.manager, "error");
        fail("core installation");
        return;
    }
    if (!click(QStringLiteral("closeCompletedInstallation"))) {
        fail("close core installation");
        return;
    }
    if (!m_folder.isEmpty()) {
        m_state = 30;
        return;
    }
    // Without a folder option the run passes here, and the message names the provenance path that
    // was taken.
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
    // After the batch, no package selector may exist, and the selection summary must exist but be
    // hidden; the close control must be visible and must accept the click.
    if (item(QStringLiteral("choosePackage")) || !summary || summary->isVisible() || !visible(close)
        || !click(QStringLiteral("closeCompletedInstallation"))) {
        fail("completed installation controls");
        return;
    }
    m_state = 6;
}

} // namespace orvanel::selftest
