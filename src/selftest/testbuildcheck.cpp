/*
 * Checks once, after a fixed delay, that a test build blocks online update work. judge calls the
 * updater's and the feed's operations directly. It then reads their properties, the notice item
 * and the QML warnings flag, and ends the run with 0 or kCode.
 */
#include "testbuildcheck.h"

#include "interfaceautomation.h"
#include "selftestexit.h"

#include <QDebug>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

namespace orvanel::selftest {

TestBuildCheck::TestBuildCheck(DriverContext context, Links links, SelfTestExit &exit, QObject *parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_links(links)
    , m_exit(exit)
{
}

void TestBuildCheck::start()
{
    // The timer is tied to this object as its context, so the lambda does not run if the check is
    // destroyed first. It also skips judging when something else has already ended the run.
    QTimer::singleShot(kDelayMs, this, [this] {
        if (!m_exit.finished())
            judge();
    });
}

void TestBuildCheck::judge()
{
    // Outside a test build the operations would go online and start real update work.
    if (!m_links.testBuild || !m_links.updater || !m_links.feed) {
        // Ending here means the code below can dereference updater and feed without checks.
        m_exit.exit(kCode);
        return;
    }
    // With DirectConnection each operation runs synchronously, so the properties read below show
    // the state after all five calls.
    QMetaObject::invokeMethod(m_links.updater, "check", Qt::DirectConnection);
    QMetaObject::invokeMethod(m_links.updater, "download", Qt::DirectConnection);
    QMetaObject::invokeMethod(m_links.updater, "apply", Qt::DirectConnection);
    QMetaObject::invokeMethod(m_links.feed, "refresh", Qt::DirectConnection);
    QMetaObject::invokeMethod(m_links.feed, "prepare", Qt::DirectConnection,
                              Q_ARG(QString, QStringLiteral("core.orvanel.igspc")));
    auto *quickWindow = qobject_cast<QQuickWindow *>(m_context.window);
    QQuickItem *notice = quickWindow && quickWindow->contentItem()
                             ? findNamedItem(quickWindow->contentItem(), QStringLiteral("testBuildNotice"))
                             : nullptr;
    const bool warnings = m_context.qmlWarningsSeen && m_context.qmlWarningsSeen();
    // Every condition must hold to pass: nothing available, neither object busy, the feed's error
    // exactly this text, the notice found and visible, and no QML warnings.
    const bool passed = !m_links.updater->property("available").toBool() && !m_links.updater->property("busy").toBool()
                        && !m_links.feed->property("busy").toBool()
                        && m_links.feed->property("error").toString()
                               == QLatin1String("Online updates are disabled in test builds")
                        && notice && notice->isVisible() && !warnings;
    if (!passed) {
        m_exit.exit(kCode);
        return;
    }
    qInfo().noquote() << "Test build PASS: startup notice visible and online update operations blocked";
    m_exit.exit(0);
}

} // namespace orvanel::selftest
