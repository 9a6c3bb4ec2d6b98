// Frame decoder and envelope parser on arbitrary bytes, as a misbehaving core could send them:
// no crash, no unbounded growth, and every frame that decodes survives a re-encoding unchanged.

#include "frame.h"
#include "protocollog.h"

#include <QLoggingCategory>

#include <cstdint>
#include <cstdlib>

using namespace orvanel;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    ipc::installProtocolLogHandler();
    // Invalid UTF-8 is the common case here; its warnings would drown the fuzzer's own output.
    QLoggingCategory::setFilterRules(QStringLiteral("orvanel.ipc.warning=false\norvanel.ipc.critical=true"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    QByteArray buffer(reinterpret_cast<const char *>(data), qsizetype(size));
    while (!buffer.isEmpty()) {
        const qsizetype before = buffer.size();
        QString error;
        const std::optional<ipc::Frame> frame = ipc::decodeFrame(buffer, &error);
        if (!frame) {
            if (error.isEmpty())
                break; // an incomplete frame waits for more bytes
            if (buffer.size() >= before)
                std::abort(); // an error must consume something, or a client would loop
            continue;
        }
        if (buffer.size() >= before)
            std::abort();
        QByteArray again = ipc::encodeFrame(frame->envelope, frame->id);
        const std::optional<ipc::Frame> back = ipc::decodeFrame(again, nullptr);
        if (!back || back->id != frame->id || !again.isEmpty()
            || back->envelope.SerializeAsString() != frame->envelope.SerializeAsString())
            std::abort();
    }

    // The envelope parser on its own, without a header in front.
    protocol::Envelope envelope;
    if (envelope.ParseFromArray(data, int(size))) {
        const std::string bytes = envelope.SerializeAsString();
        protocol::Envelope back;
        if (!back.ParseFromString(bytes) || back.SerializeAsString() != bytes)
            std::abort();
    }
    return 0;
}
