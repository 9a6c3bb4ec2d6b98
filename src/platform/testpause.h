#pragma once

// Test builds only: "ORVANEL_TEST_UPDATE_PAUSE" names one step of an update at which the process
// announces "paused at <step>" on stderr and waits a minute, so that a test can kill it there for
// real (kill -9) and look at what the step left behind. Release builds compile it to nothing.
namespace orvanel::platform {

void pauseForTests(const char *step);

} // namespace orvanel::platform
