/*
 * MessageLog captures every Qt message into one shared, mutex-guarded list and passes each message
 * on to the handler that was installed before it. ScriptedWindow wraps a QML body in a 640 x 480
 * Window, creates it with its own engine, and keeps the component's error text and a count of
 * engine warnings.
 */
#include "scriptedwindow.h"

#include <QMutex>
#include <QQmlError>

namespace selftesttest {
namespace {

QMutex logMutex;
QStringList logged;
QtMessageHandler previousHandler = nullptr;

void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Indexed by QtMsgType, whose values 0 to 4 are debug, warning, critical, fatal and info in
    // that order.
    static const char *const kinds[] = {"debug", "warning", "critical", "fatal", "info"};
    {
        QMutexLocker lock(&logMutex);
        logged << QString::fromLatin1(kinds[type]) + QStringLiteral(": ") + text;
    }
    if (previousHandler)
        previousHandler(type, context, text);
}

} // namespace

MessageLog::MessageLog()
{
    QMutexLocker lock(&logMutex);
    // The list is shared, so a new log drops lines earlier logs kept.
    logged.clear();
    previousHandler = qInstallMessageHandler(recordMessage);
}

MessageLog::~MessageLog()
{
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
}

QStringList MessageLog::lines() const
{
    QMutexLocker lock(&logMutex);
    return logged;
}

QStringList MessageLog::lines(const QString &kind) const
{
    QStringList kept;
    // For kind "warning", the line "warning: x" yields "x".
    const QString prefix = kind + QStringLiteral(": ");
    for (const QString &line : lines()) {
        if (line.startsWith(prefix))
            kept << line.mid(prefix.size());
    }
    return kept;
}

ScriptedWindow::ScriptedWindow(const QByteArray &body, const QByteArray &imports)
{
    // Connected before the component is created, so warnings raised during creation are counted
    // too.
    QObject::connect(&m_engine, &QQmlEngine::warnings, [this](const QList<QQmlError> &list) { m_warnings += int(list.size()); });
    QQmlComponent component(&m_engine);
    component.setData(imports + "Window {\n width: 640\n height: 480\n visible: true\n" + body + "\n}\n", QUrl());
    // This is null when creation fails or the root is not a QQuickWindow; errors() then tells why.
    m_window.reset(qobject_cast<QQuickWindow *>(component.create()));
    m_errors = component.errorString();
}

ScriptedWindow::~ScriptedWindow() = default;

} // namespace selftesttest
