#include "backend.h"

#include "singleinstance.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

namespace orvanel::startup {
namespace {

Q_LOGGING_CATEGORY(lcBackend, "orvanel.startup")

} // namespace

Backend::Backend(const RunContext &run, SingleInstance &singleInstance)
    : m_run(run)
    , m_singleInstance(singleInstance)
{
}

Backend::~Backend() = default;

void Backend::registerQmlTypes()
{
}

std::optional<int> Backend::build()
{
    return std::nullopt;
}

QQmlApplicationEngine &Backend::createEngine()
{
    m_engine = std::make_unique<QQmlApplicationEngine>();
    // Qt 6.4 has no loadFromModule: the module's resources live below this prefix.
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    QObject::connect(m_engine.get(), &QQmlApplicationEngine::quit, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    return *m_engine;
}

void Backend::attachMainWindow(QObject *window)
{
    auto *mainWindow = qobject_cast<QQuickWindow *>(window);
    if (!mainWindow)
        return;
    QObject::connect(&m_singleInstance, &SingleInstance::activationRequested, mainWindow, [mainWindow] {
        qCInfo(lcBackend) << "Another start asked to show the main window";
        if (mainWindow->windowState() & Qt::WindowMinimized)
            mainWindow->showNormal();
        else
            mainWindow->show();
        mainWindow->raise();
        mainWindow->requestActivate();
    });
    // Quitting on the last closed window is off, because a notification-area icon may keep the
    // program running; without one, closing the main window ends the run.
    QObject::connect(mainWindow, &QWindow::visibleChanged, qApp, [](bool visible) {
        if (!visible)
            QCoreApplication::quit();
    });
}

} // namespace orvanel::startup
