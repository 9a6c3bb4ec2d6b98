#include "appupdater.h"

#include "platform/updaterframework.h"

namespace orvanel {

AppUpdater::AppUpdater(QObject *parent)
    : QObject(parent)
{
}

void AppUpdater::runStartupHooks()
{
    // Off before the framework runs: otherwise it could replace the program while it starts.
    platform::setUpdaterAutoApplyOnStartup(false);
    platform::runUpdaterStartupProcessing();
}

} // namespace orvanel
