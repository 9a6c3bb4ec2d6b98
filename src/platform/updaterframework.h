#pragma once

// The updater framework's operations at start-up. On Windows the framework handles its install
// and update hooks here and may apply a downloaded update before the program runs; on this
// platform there is nothing to apply at start-up, so both are no-ops.
namespace orvanel::platform {

// Whether the framework may apply a pending update while the program starts.
void setUpdaterAutoApplyOnStartup(bool enabled);

// The framework's own start-up processing; returns when the program may go on.
void runUpdaterStartupProcessing();

} // namespace orvanel::platform
