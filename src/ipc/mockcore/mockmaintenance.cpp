/*
 * Plays the core's side of a maintenance handshake over the standard streams: an optional refusal
 * on standard error, a readiness line on standard output, then a wait on standard input for the
 * release line. Behaviour flags choose the variant. The exit code tells how it ended: 1 refused, 3
 * output failed during chatter, 2 input ended without release, 0 released.
 */
#include "mockmaintenance.h"

#include <QByteArray>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace orvanel::mockcore {

namespace {

void writeAll(FILE *stream, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    // Flushed at once so the reader sees the text before the process waits or exits.
    std::fflush(stream);
}

[[noreturn]] void sleepForever()
{
    for (;;)
        QThread::sleep(60);
}

// Reads standard input to its end, line by line; true once the line "release" arrived.
bool readUntilRelease(MockRecord &record)
{
    QByteArray pending;
    char buffer[512];
    for (;;) {
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // A read interrupted by a signal is retried, while end of input or any other error ends
        // the wait unreleased.
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        pending.append(buffer, qsizetype(count));
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray line = pending.left(end);
            // A trailing fragment without a newline stays pending and is never logged if input
            // ends there.
            pending.remove(0, end + 1);
            record.input(line);
            if (line == "release")
                return true;
        }
    }
}

} // namespace

int runMaintenance(const MockBehaviour &behaviour, MockRecord &record)
{
    if (behaviour.has("maintenance-busy")) {
        writeAll(stderr, "busy");
        return 1;
    }
    if (behaviour.has("maintenance-invalid-utf8")) {
        writeAll(stderr, "busy \xff\xfe");
        return 1;
    }

    if (behaviour.has("maintenance-flood"))
        writeAll(stdout, QByteArray(8192, 'x'));
    else if (behaviour.has("maintenance-no-newline"))
        writeAll(stdout, "READY");
    else if (behaviour.has("maintenance-crlf"))
        writeAll(stdout, "preparing\nREADY\r\n");
    else if (!behaviour.has("maintenance-silent"))
        writeAll(stdout, "READY\n");

    if (behaviour.has("maintenance-chatter")) {
        // Keeps writing after READY until the front end stops reading (then the write fails).
        const QByteArray line("still busy with maintenance\n");
        for (;;) {
            if (std::fwrite(line.constData(), 1, size_t(line.size()), stdout) != size_t(line.size())
                || std::fflush(stdout) != 0)
                return 3;
        }
    }

    const bool released = readUntilRelease(record);
    // The release line has already been read and logged, so a test sees it even though the process
    // then never exits.
    if (behaviour.has("maintenance-ignore-release"))
        sleepForever();
    return released ? 0 : 2;
}

} // namespace orvanel::mockcore
