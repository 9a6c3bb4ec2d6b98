#pragma once

#include <QObject>

namespace orvanel {

// The application's self-update.
class AppUpdater : public QObject
{
    Q_OBJECT

public:
    explicit AppUpdater(QObject *parent = nullptr);

    // Lets the updater framework do its start-up processing with automatic apply at start-up
    // turned off: an update is applied only when the user chooses to. Called once, before the
    // application object exists; returns normally.
    static void runStartupHooks();
};

} // namespace orvanel
