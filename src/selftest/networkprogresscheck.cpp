/*
 * Judges a panel of progress bars once, a fixed delay after start(). The known bar's percentage
 * label must read 42%, the unknown bar's label must be hidden, and the known label must follow its
 * bar to 0% and 100%. A screenshot is taken when asked for. The exit code is kCode on any failure
 * or QML warning, else 0.
 */
#include "networkprogresscheck.h"

#include "interfaceautomation.h"
#include "selftestexit.h"
#include "timedcheck.h"

#include "commandline.h"

#include <QDebug>
#include <QQuickItem>
#include <QTimer>

namespace orvanel::selftest {

namespace {

QObject *percentage(QObject *panel, const char *bar)
{
    // The label is looked up inside the named bar, so each bar is judged by its own percentage
    // label.
    return findDescendant(findDescendant(panel, QString::fromLatin1(bar)), QStringLiteral("operationProgressPercentage"));
}

} // namespace

NetworkProgressCheck::NetworkProgressCheck(DriverContext context, QQuickItem *panel, SelfTestExit &exit,
                                           QObject *parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_exit(exit)
    , m_panel(panel)
{
}

void NetworkProgressCheck::start()
{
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
    // Finding known also means knownBar exists below, since the label was found inside it.
    bool passed = known && unknown && propertyText(known, "text") == QLatin1String("42%") && !propertyFlag(unknown, "visible");
    if (passed) {
        knownBar->setProperty("value", 0.0);
        passed = propertyText(known, "text") == QLatin1String("0%");
        knownBar->setProperty("value", 1.0);
        passed = passed && propertyText(known, "text") == QLatin1String("100%");
        // Restores 0.42 so a later screenshot shows the panel as it was judged.
        knownBar->setProperty("value", 0.42);
    }
    const QString capture = optionValue(m_context.arguments, u"--network-progress-screenshot");
    if (!capture.isEmpty() && !captureWindow(m_context.window, capture))
        passed = false;
    qInfo().noquote() << "Operation progress UI" << (passed ? "PASS" : "FAIL");
    const bool warnings = m_context.qmlWarningsSeen && m_context.qmlWarningsSeen();
    m_exit.exit(!passed || warnings ? kCode : 0);
}

} // namespace orvanel::selftest
