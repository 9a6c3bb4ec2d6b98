#pragma once

#include <QString>
#include <QtGlobal>

// The offscreen platform has no notification area and cannot raise windows or pass size hints
// on, and Qt says so on every tray icon shown, every raise and every dialog laid out. Those lines are dropped; every other message still
// reaches the test log (and QTest::ignoreMessage). Call it from initTestCase, after QtTest has
// installed its own handler.
inline void dropOffscreenPlatformNoise()
{
    static QtMessageHandler next = nullptr;
    next = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &message) {
        if (message.startsWith(QLatin1String("This plugin does not support "))
            || message.contains(QLatin1String("QPlatformNativeInterface::systemTrayWindowChanged")))
            return;
        next(type, context, message);
    });
}
