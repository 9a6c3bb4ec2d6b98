/*
 * Chooses the Qt Quick style and the application identity, loads the main QML window from the
 * module resources compiled into the binary and runs the event loop. A main window that fails to
 * load ends the run with exit code 1 before the loop starts.
 */
#include "qmain.h"

#include <QApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

// Static QML plugins must be imported by name so that their modules are available to the engine in
// this binary.
Q_IMPORT_QML_PLUGIN(OrvanelPlugin)
Q_IMPORT_QML_PLUGIN(OrvanelStylePlugin)

int qMain(int argc, char **argv)
{
    // The style must be set before the engine creates any control, hence before the engine exists.
    QQuickStyle::setFallbackStyle(QStringLiteral("Fusion"));
    QQuickStyle::setStyle(QStringLiteral("OrvanelStyle"));

    QApplication app(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvanel"));
    QCoreApplication::setApplicationName(QStringLiteral("Orvanel"));
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1.4"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/branding/orvanel.svg")));

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Orvanel/ui/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    QObject::connect(&engine, &QQmlApplicationEngine::quit, &app, &QCoreApplication::quit);
    return app.exec();
}
