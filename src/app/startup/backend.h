#pragma once

#include "runcontext.h"

#include <memory>
#include <optional>

class QObject;
class QQmlApplicationEngine;

namespace orvanel {
class SingleInstance;
}

namespace orvanel::startup {

// The run's long-lived back-end objects (models, controllers, managers), the QML engine and the
// controllers that draw through it. They are members, declared in the order of construction, so
// that the compiler destroys them in reverse: whatever uses an object goes before it, QML before
// the objects it binds to, and each owner joins its worker threads while the objects its workers
// report to still exist. QML never owns any of them.
//
// The main function calls, in this order: registerQmlTypes, build, createEngine (then loads the
// main component) and attachMainWindow. The main function alone knows every object, so all the
// connections between them are made here.
class Backend
{
public:
    Backend(const RunContext &run, SingleInstance &singleInstance);
    ~Backend();

    Backend(const Backend &) = delete;
    Backend &operator=(const Backend &) = delete;

    // The element types of the module "Orvanel.Models".
    static void registerQmlTypes();

    // Builds the objects in their fixed order and connects them. A value ends the run with that
    // exit code (inconsistent options, a self-test fixture that cannot be prepared).
    std::optional<int> build();

    // The engine, with its import path, root-context properties and image providers in place,
    // ready to load the main component.
    QQmlApplicationEngine &createEngine();

    // Hands the loaded main window to the objects that follow it.
    void attachMainWindow(QObject *window);

private:
    [[maybe_unused]] const RunContext &m_run; // read by the objects the command line configures
    SingleInstance &m_singleInstance;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
};

} // namespace orvanel::startup
