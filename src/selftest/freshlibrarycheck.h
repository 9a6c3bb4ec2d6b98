#pragma once

#include "stepdriver.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace orvanel::selftest {

// The delays of the fresh library check, in milliseconds.
struct FreshLibraryTimings {
    int pageMs = 100;
    int judgeMs = 500;
    int watchdogMs = 15000;
};

// "--fresh-library-check": with nothing installed, the systems page offers only the installation
// card and the storage page reports the application folder first. Single shots at 100 ms (the
// systems page) and 500 ms (the judgement), a 15 s watchdog; every failure ends the run with 8.
class FreshLibraryCheck : public QObject
{
    Q_OBJECT

public:
    static constexpr int kCode = 8;

    struct Links {
        QObject *registry = nullptr;       // installed, root
        QObject *library = nullptr;         // the game library model (its rows)
        QObject *storageOverview = nullptr; // busy, error, locations, refresh(), changed()
        // Whether the core manager has a registry, no core program is configured and every core
        // descriptor is managed, not a sample, not installed, without version and games.
        std::function<bool()> coresFresh;
        QStringList systemIds; // one per core descriptor
    };
    using Timings = FreshLibraryTimings;

    FreshLibraryCheck(DriverContext context, Links links, SelfTestExit &exit, QObject *parent = nullptr,
                      Timings timings = {});

    void start();
    void judgeSystems();

private slots:
    void judgeStorage();

private:
    DriverContext m_context;
    Links m_links;
    SelfTestExit &m_exit;
    Timings m_timings;
    QTimer m_watchdog;
};

} // namespace orvanel::selftest
