#pragma once

#include "feed/downloaderror.h"
#include "feed/transport.h"

#include <QString>

#include <chrono>
#include <functional>
#include <stop_token>
#include <thread>

// What the transport tests need besides the loopback server: a fast transport and the fields of
// the exception a call ends with.
namespace feedtest {

// Plain HTTP to 127.0.0.1 allowed, deadlines a test can wait for, retry waits cut to a tenth.
inline orvanel::feed::Transport loopbackTransport()
{
    orvanel::feed::Transport transport;
    transport.allowLoopbackHttp = true;
    transport.idleTimeoutMs = 3000;
    transport.totalTimeoutMs = 20000;
    transport.retryWaitPercent = 10;
    return transport;
}

struct Failure
{
    QString message;
    bool downloadError = false;
    int kind = -2;
    int retryDelayMs = -2;
};

inline Failure failureOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const orvanel::feed::DownloadError &error) {
        return {QString::fromUtf8(error.what()), true, error.kind, error.retryDelayMs};
    } catch (const std::exception &error) {
        return {QString::fromUtf8(error.what())};
    }
    return {};
}

// Requests a stop on the source after the delay, from another thread.
class DelayedStop
{
public:
    DelayedStop(std::stop_source &source, std::chrono::milliseconds delay)
        : m_thread([&source, delay] {
            std::this_thread::sleep_for(delay);
            source.request_stop();
        })
    {
    }

private:
    std::jthread m_thread;
};

} // namespace feedtest
