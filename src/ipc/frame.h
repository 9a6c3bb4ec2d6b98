#pragma once

#include "orvanel_protocol.pb.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// The framing of every connection to a core: a fixed 24-byte little-endian header, then exactly
// one serialised Envelope.
//
//   offset  width  field
//        0      4  magic 0x4C56524F ("ORVL" on the wire)
//        4      2  major version, 1
//        6      2  reserved, written 0, never read
//        8      4  payload length
//       12      4  reserved, written 0, never read
//       16      8  frame id: a request's number, the same number on its answer, 0 for events
namespace orvanel::ipc {

inline constexpr std::uint32_t kFrameMagic = 0x4C56524F;
inline constexpr std::uint16_t kFrameMajorVersion = 1;
inline constexpr qsizetype kFrameHeaderSize = 24;
// The decoder refuses larger payloads; the encoder does not limit what it is given.
inline constexpr std::uint32_t kMaxFramePayload = 0x400000;
// What a client lets pile up unprocessed on one connection before it gives up on the peer.
inline constexpr qsizetype kMaxReceiveBuffer = 0xC0000;

// One decoded frame: the header's id and the envelope it carried.
struct Frame {
    std::uint64_t id = 0;
    protocol::Envelope envelope;
};

// The complete frame for one envelope; empty when the envelope cannot be serialised.
QByteArray encodeFrame(const protocol::Envelope &envelope, std::uint64_t id);

// The complete frame for payload bytes as they are, whether or not they parse as an envelope
// (the mock core's scripts send wrong ones on purpose); empty when they exceed 32-bit length.
QByteArray encodePayloadFrame(const QByteArray &payload, std::uint64_t id);

// Takes at most one complete frame off the front of a connection's receive buffer.
// Returns nothing while the buffer holds only part of a frame (the buffer is left alone and no
// error is set). A bad header clears the whole buffer; an unparsable payload costs only its own
// frame. In both cases *error (when given) receives the reason and the connection should end.
std::optional<Frame> decodeFrame(QByteArray &buffer, QString *error);

} // namespace orvanel::ipc
