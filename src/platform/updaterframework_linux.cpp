/*
 * Empty start-up hooks of the updater framework, which have no work on this platform.
 */
#include "updaterframework.h"

namespace orvanel::platform {

void setUpdaterAutoApplyOnStartup(bool)
{
}

void runUpdaterStartupProcessing()
{
}

} // namespace orvanel::platform
