/*
 * Checks a fresh library in stages on timers that are all started together. After pageMs the
 * systems page is shown. After judgeMs, judgeSystems checks that page and moves on to the storage
 * page, and the storage overview's changed signal then calls judgeStorage, which ends the check.
 * The single-shot watchdog ends with kCode if no stage has ended the check by then. The timer
 * callbacks and judgeStorage first check m_exit.finished(), so a watchdog exit stops the later
 * stages.
 */
#include "freshlibrarycheck.h"

#include "interfaceautomation.h"
#include "selftestexit.h"
#include "timedcheck.h"

#include <QAbstractItemModel>
#include <QDebug>
#include <QQuickItem>
#include <QQuickWindow>

namespace orvanel::selftest {

namespace {

// The rows of a model, or the "count" of another object.
int rowsOf(QObject *object)
{
    // Only top-level rows are counted; a null object gives 0.
    if (auto *model = qobject_cast<QAbstractItemModel *>(object))
        return model->rowCount();
    return object ? object->property("count").toInt() : 0;
}

} // namespace

FreshLibraryCheck::FreshLibraryCheck(DriverContext context, Links links, SelfTestExit &exit, QObject *parent,
                                     Timings timings)
    : QObject(parent)
    , m_context(std::move(context))
    , m_links(std::move(links))
    , m_exit(exit)
    , m_timings(timings)
{
    // Single-shot: it fires once, watchdogMs after start, and is handed to the exit with track.
    m_watchdog.setSingleShot(true);
    m_watchdog.setTimerType(Qt::CoarseTimer);
    connect(&m_watchdog, &QTimer::timeout, this, [this] { m_exit.exit(kCode); });
    m_exit.track(&m_watchdog);
}

void FreshLibraryCheck::start()
{
    QTimer::singleShot(m_timings.pageMs, this, [this] {
        if (!m_exit.finished())
            callOnWindow(m_context.window, "showPage", QStringLiteral("systems"));
    });
    QTimer::singleShot(m_timings.judgeMs, this, [this] {
        if (!m_exit.finished())
            judgeSystems();
    });
    m_watchdog.start(m_timings.watchdogMs);
}

void FreshLibraryCheck::judgeSystems()
{
    auto *quickWindow = qobject_cast<QQuickWindow *>(m_context.window);
    QQuickItem *root = quickWindow ? quickWindow->contentItem() : nullptr;
    // Fresh means an empty installed list, a library with no rows and coresFresh returning true. A
    // missing registry, library or callback makes it false.
    const bool fresh = m_links.registry && m_links.registry->property("installed").toList().isEmpty() && m_links.library
                       && rowsOf(m_links.library) == 0 && m_links.coresFresh
                       && m_links.coresFresh();
    QQuickItem *card = root ? findNamedItem(root, QStringLiteral("systemInstallCard")) : nullptr;
    bool passed = fresh && card && card->isVisible();
    // Every listed system's card must exist and be hidden; a missing card fails just as a visible
    // one does.
    for (const QString &system : std::as_const(m_links.systemIds)) {
        QQuickItem *systemCard = root ? findNamedItem(root, QStringLiteral("systemCard:") + system) : nullptr;
        if (!systemCard || systemCard->isVisible())
            passed = false;
    }
    if (!passed) {
        qCritical() << "Fresh library exposed uninstalled content or hid its installation entry";
        m_exit.exit(kCode);
        return;
    }
    if (m_links.storageOverview) {
        // Without an overview nothing here calls judgeStorage, so only the watchdog can end the
        // check.
        connect(m_links.storageOverview, SIGNAL(changed()), this, SLOT(judgeStorage()));
    }
    callOnWindow(m_context.window, "showPage", QStringLiteral("storage"));
    // refresh is requested after the connect, so the changed signal it leads to is not missed.
    if (m_links.storageOverview)
        QMetaObject::invokeMethod(m_links.storageOverview, "refresh", Qt::DirectConnection);
}

void FreshLibraryCheck::judgeStorage()
{
    if (m_exit.finished())
        return;
    QObject *overview = m_links.storageOverview;
    // Changed signals that arrive while the overview is busy are ignored; the first one after it
    // is no longer busy decides the result.
    if (overview->property("busy").toBool())
        return;
    const QVariantList locations = overview->property("locations").toList();
    const QVariantMap first = locations.isEmpty() ? QVariantMap() : locations.first().toMap();
    // Passes only with no error and a first location named "Application".
    const bool passed = overview->property("error").toString().isEmpty() && !locations.isEmpty()
                        && first.value(QStringLiteral("name")).toString() == QLatin1String("Application");
    const int rows = rowsOf(m_links.library);
    const qsizetype packages = m_links.registry ? m_links.registry->property("installed").toList().size() : 0;
    const QString root = m_links.registry ? m_links.registry->property("root").toString() : QString();
    qInfo().nospace() << "Fresh library " << rows << " games; installed packages " << packages << "; application "
                      << first.value(QStringLiteral("path")).toString() << "; library " << root;
    // QML warnings turn a pass into kCode.
    m_exit.exit(passed && !(m_context.qmlWarningsSeen && m_context.qmlWarningsSeen()) ? 0 : kCode);
}

} // namespace orvanel::selftest
