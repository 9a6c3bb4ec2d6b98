#include "networkprogresscheck.h"

#include "interfaceautomation.h"
#include "selftestexit.h"
#include "timedcheck.h"

#include "commandline.h"

#include <QDebug>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

namespace orvanel::selftest {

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

QObject *percentage(QObject *panel, const char *bar)
{
    return findDescendant(findDescendant(panel, QString::fromLatin1(bar)), QStringLiteral("operationProgressPercentage"));
}

} // namespace

NetworkProgressCheck::NetworkProgressCheck(DriverContext context, SelfTestExit &exit, QObject *parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_exit(exit)
{
}

NetworkProgressCheck::~NetworkProgressCheck()
{
    delete m_panel;
}

bool NetworkProgressCheck::create(QQmlEngine &engine, const QByteArray &imports)
{
    QQmlComponent component(&engine);
    const QByteArray head = imports.isEmpty() ? QByteArray("import QtQuick\nimport QtQuick.Layouts\nimport Orvanel\n")
                                              : imports;
    component.setData(head + kProgressPanel, QUrl());
    QObject *object = component.create();
    auto *panel = qobject_cast<QQuickItem *>(object);
    auto *quickWindow = qobject_cast<QQuickWindow *>(m_context.window);
    if (!panel || !quickWindow) {
        delete object;
        qCritical().noquote() << component.errorString();
        return false;
    }
    m_panel = panel;
    panel->setParentItem(quickWindow->contentItem());
    panel->setZ(100);
    panel->setX((quickWindow->width() - panel->width()) * 0.5);
    panel->setY((quickWindow->height() - panel->height()) * 0.5);
    return true;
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
    bool passed = known && unknown && propertyText(known, "text") == QLatin1String("42%") && !propertyFlag(unknown, "visible");
    if (passed) {
        knownBar->setProperty("value", 0.0);
        passed = propertyText(known, "text") == QLatin1String("0%");
        knownBar->setProperty("value", 1.0);
        passed = passed && propertyText(known, "text") == QLatin1String("100%");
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
