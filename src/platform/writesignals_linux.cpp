#include "writesignals.h"

#include <csignal>

namespace orvanel::platform {

void reportWriteSignalsAsErrors()
{
    // Ignored, SIGXFSZ becomes EFBIG from the write that crossed the limit, SIGPIPE becomes EPIPE.
    ::signal(SIGXFSZ, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN);
}

} // namespace orvanel::platform
