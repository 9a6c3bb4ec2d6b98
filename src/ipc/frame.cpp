/*
 * Converts between envelopes and length-prefixed frames. Both encoders share frameWithHeader,
 * which sizes the whole frame and writes every header field. decodeFrame checks the header as soon
 * as 24 bytes are present and then waits for the full payload. It then parses and removes exactly
 * one frame, so callers loop on it to drain a buffer.
 */
#include "frame.h"

#include "protocollog.h"

#include <QtEndian>

#include <cstring>
#include <limits>

namespace orvanel::ipc {
namespace {

// Only the fields the decoder checks; the reserved words at offsets 6 and 12 are skipped.
struct Header {
    std::uint32_t magic;
    std::uint16_t major;
    std::uint32_t payloadLength;
    std::uint64_t id;
};

Header readHeader(const char *bytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes);
    return Header{qFromLittleEndian<std::uint32_t>(data),
                  qFromLittleEndian<std::uint16_t>(data + 4),
                  qFromLittleEndian<std::uint32_t>(data + 8),
                  qFromLittleEndian<std::uint64_t>(data + 16)};
}

// A negative discard clears the whole buffer, because after a bad header no later frame boundary
// can be trusted; otherwise only the first discard bytes go.
void fail(QByteArray &buffer, QString *error, const char *text, qsizetype discard)
{
    if (error)
        *error = QString::fromLatin1(text);
    if (discard < 0)
        buffer.clear();
    else
        buffer.remove(0, discard);
}

// A frame of the payload size with its header written and the payload left to the caller.
QByteArray frameWithHeader(size_t payloadSize, std::uint64_t id)
{
    // The total size must fit an int. A payload above INT_MAX minus 24 yields an empty frame,
    // which both encoders pass on as failure.
    if (payloadSize > size_t(std::numeric_limits<int>::max()) - size_t(kFrameHeaderSize))
        return {};
    QByteArray frame(kFrameHeaderSize + qsizetype(payloadSize), Qt::Uninitialized);
    auto *header = reinterpret_cast<uchar *>(frame.data());
    qToLittleEndian<std::uint32_t>(kFrameMagic, header);
    qToLittleEndian<std::uint16_t>(kFrameMajorVersion, header + 4);
    qToLittleEndian<std::uint16_t>(0, header + 6);
    qToLittleEndian<std::uint32_t>(std::uint32_t(payloadSize), header + 8);
    qToLittleEndian<std::uint32_t>(0, header + 12);
    qToLittleEndian<std::uint64_t>(id, header + 16);
    return frame;
}

} // namespace

QByteArray encodeFrame(const protocol::Envelope &envelope, std::uint64_t id)
{
    installProtocolLogHandler();
    const size_t payloadSize = envelope.ByteSizeLong();
    QByteArray frame = frameWithHeader(payloadSize, id);
    if (frame.isEmpty() || !envelope.SerializeToArray(frame.data() + kFrameHeaderSize, int(payloadSize)))
        return {};
    return frame;
}

QByteArray encodePayloadFrame(const QByteArray &payload, std::uint64_t id)
{
    QByteArray frame = frameWithHeader(size_t(payload.size()), id);
    // An empty payload still gives a valid 24-byte frame; the copy is skipped because there is
    // nothing to copy.
    if (!frame.isEmpty() && !payload.isEmpty())
        std::memcpy(frame.data() + kFrameHeaderSize, payload.constData(), size_t(payload.size()));
    return frame;
}

std::optional<Frame> decodeFrame(QByteArray &buffer, QString *error)
{
    installProtocolLogHandler();
    if (buffer.size() < kFrameHeaderSize)
        return std::nullopt;

    const Header header = readHeader(buffer.constData());
    if (header.magic != kFrameMagic) {
        fail(buffer, error, "invalid IPC frame magic", -1);
        return std::nullopt;
    }
    if (header.major != kFrameMajorVersion) {
        fail(buffer, error, "unsupported IPC protocol major version", -1);
        return std::nullopt;
    }
    // Checked before the payload arrives, so a header announcing more than 4 MiB fails at once
    // instead of waiting for data.
    if (header.payloadLength > kMaxFramePayload) {
        fail(buffer, error, "IPC payload exceeds size limit", -1);
        return std::nullopt;
    }

    const qsizetype frameSize = kFrameHeaderSize + qsizetype(header.payloadLength);
    if (buffer.size() < frameSize)
        return std::nullopt;

    Frame frame;
    frame.id = header.id;
    // Parsed straight out of the receive buffer; the bytes leave the buffer only afterwards.
    if (!frame.envelope.ParseFromArray(buffer.constData() + kFrameHeaderSize, int(header.payloadLength))) {
        fail(buffer, error, "invalid protobuf payload", frameSize);
        return std::nullopt;
    }
    // Example: a 100-byte payload makes a 124-byte frame, and a 150-byte buffer keeps its last 26
    // bytes for the next call.
    buffer.remove(0, frameSize);
    return frame;
}

} // namespace orvanel::ipc
