/*
 * Compares the environment value with the step name exactly and, on a match, blocks the calling
 * thread for sixty seconds; other builds have an empty body.
 */
#include "testpause.h"

#include <QByteArray>

#include <chrono>
#include <cstdio>
#include <thread>

namespace orvanel::platform {

#if defined(ORVANEL_TEST_BUILD) && ORVANEL_TEST_BUILD
void pauseForTests(const char *step)
{
    if (qgetenv("ORVANEL_TEST_UPDATE_PAUSE") != step)
        return;
    std::fprintf(stderr, "paused at %s\n", step);
    std::fflush(stderr);
    std::this_thread::sleep_for(std::chrono::seconds(60));
}
#else
void pauseForTests(const char *)
{
}
#endif

} // namespace orvanel::platform
