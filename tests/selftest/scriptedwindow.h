#pragma once

// Shared by the self-test tests: an off-screen Qt Quick window whose step functions play a
// script, the messages logged meanwhile, and the exit codes a driver asks for.

#include <QObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QStringList>

#include <memory>

namespace selftesttest {

// Every message logged while the object lives, as "<kind>: <text>" with the kinds "debug",
// "info", "warning", "critical".
class MessageLog
{
public:
    MessageLog();
    ~MessageLog();
    MessageLog(const MessageLog &) = delete;
    MessageLog &operator=(const MessageLog &) = delete;

    QStringList lines() const;
    QStringList lines(const QString &kind) const;
};

// A window from QML source (the body of a Window item: properties and functions), shown off
// screen. The engine's warnings are counted.
class ScriptedWindow
{
public:
    explicit ScriptedWindow(const QByteArray &body, const QByteArray &imports = "import QtQuick\n");
    ~ScriptedWindow();

    QQuickWindow *window() const { return m_window.get(); }
    QQmlEngine &engine() { return m_engine; }
    QString errors() const { return m_errors; }
    int warnings() const { return m_warnings; }

private:
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QString m_errors;
    int m_warnings = 0;
};

} // namespace selftesttest
