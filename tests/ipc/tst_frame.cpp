// The frame codec: header checks, partial buffers, error recovery, and the wire format checked
// against protoc, an encoder and decoder that share nothing with ours but the schema.

#include "frame.h"

#include <QFile>
#include <QProcess>
#include <QtEndian>
#include <QtTest>

using namespace orvanel;

namespace {

// The defaults describe a valid header: the expected magic, major version 1, and zeroed reserved
// fields. Tests override single fields to build a broken header.
struct HeaderFields {
    quint32 magic = ipc::kFrameMagic;
    quint16 major = 1;
    quint16 reserved1 = 0;
    quint32 reserved2 = 0;
};

// A frame built by hand, independent of encodeFrame.
QByteArray rawFrame(const QByteArray &payload, quint64 id, HeaderFields fields = {}, qint64 declaredLength = -1)
{
    // The 24-byte little-endian layout is: magic at 0 (4 bytes), major at 4 (2), reserved1 at 6
    // (2), payload length at 8 (4), reserved2 at 12 (4), and frame id at 16 (8).
    QByteArray header(24, '\0');
    auto *bytes = reinterpret_cast<uchar *>(header.data());
    qToLittleEndian<quint32>(fields.magic, bytes);
    qToLittleEndian<quint16>(fields.major, bytes + 4);
    qToLittleEndian<quint16>(fields.reserved1, bytes + 6);
    // A negative declaredLength writes the real payload size. Any other value lets the header
    // claim a size the payload does not have; for example, 100 over a 99-byte payload leaves the
    // frame one byte short.
    qToLittleEndian<quint32>(quint32(declaredLength < 0 ? payload.size() : declaredLength), bytes + 8);
    qToLittleEndian<quint32>(fields.reserved2, bytes + 12);
    qToLittleEndian<quint64>(id, bytes + 16);
    return header + payload;
}

QByteArray serialized(const protocol::Envelope &envelope)
{
    return QByteArray::fromStdString(envelope.SerializeAsString());
}

// The request id set here lives inside the envelope, separate from the frame id that rawFrame and
// encodeFrame write into the header.
protocol::Envelope closeRequest(quint64 requestId)
{
    protocol::Envelope envelope;
    envelope.set_request_id(requestId);
    envelope.mutable_service_request()->set_operation(protocol::ServiceRequest::CLOSE);
    return envelope;
}

// An envelope whose service_context_id holds bytes that are not UTF-8: written by hand, since
// our own encoder would write it too but log about it.
QByteArray invalidUtf8Payload()
{
    return QByteArray::fromHex("1202fffe");
}

// A missing file calls qFatal, which aborts the whole test run rather than failing one test.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing test data %s", qPrintable(path));
    return file.readAll();
}

QString dataPath(const char *name)
{
    // ORVANEL_TEST_DATA_DIR must expand to a string literal, since it is joined to "/" at compile
    // time.
    return QStringLiteral(ORVANEL_TEST_DATA_DIR "/") + QLatin1String(name);
}

// Runs protoc in --decode or --encode mode for orvanel.protocol.Envelope, feeding input on stdin
// and returning stdout. Failing to start within 10 s, not finishing within 30 s, or a nonzero exit
// all call qFatal.
QByteArray runProtoc(const QString &mode, const QByteArray &input)
{
    QProcess protoc;
    protoc.start(QStringLiteral(ORVANEL_PROTOC),
                 {mode + QStringLiteral("=orvanel.protocol.Envelope"), QStringLiteral("-I"),
                  QStringLiteral(ORVANEL_PROTO_DIR), QStringLiteral("orvanel_protocol.proto")});
    if (!protoc.waitForStarted(10000))
        qFatal("cannot start protoc");
    protoc.write(input);
    // Closing stdin lets protoc see the end of its input; without it, protoc would wait until the
    // 30 s limit.
    protoc.closeWriteChannel();
    if (!protoc.waitForFinished(30000) || protoc.exitCode() != 0)
        qFatal("protoc failed: %s", protoc.readAllStandardError().constData());
    return protoc.readAllStandardOutput();
}

// The envelope of data/service-request.txt, built through the generated API.
protocol::Envelope serviceRequestEnvelope()
{
    // Each field must match data/service-request.txt, or both the golden-frame and protoc tests
    // fail.
    protocol::Envelope envelope;
    envelope.set_request_id(3);
    envelope.set_service_context_id("0123456789abcdef0123456789abcdef");
    protocol::ServiceRequest *request = envelope.mutable_service_request();
    request->set_operation(protocol::ServiceRequest::REGISTER_RESOURCES);
    protocol::ServiceResource *resource = request->add_resources();
    resource->set_id("game-1");
    resource->set_kind(protocol::ServiceResource::GAME_PACKAGE);
    // The non-ASCII character checks that path_utf8 carries UTF-8: toStdString encodes the QString
    // as UTF-8.
    resource->set_path_utf8(QStringLiteral("/srv/games/café").toStdString());
    resource->set_definition("games/sample/game.json");
    return envelope;
}

} // namespace

class tst_Frame : public QObject
{
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
    void partialFrameCompletes();
    void framesComeOutInOrder();
    void emptyEnvelopeIsHeaderOnly();
    void frameIdIsTheHeaders();
    void unknownFieldsSurviveARoundTrip();
    void goldenFrameMatchesOurEncoder_data();
    void goldenFrameMatchesOurEncoder();
    void protocDecodesOurFrame();
    void weDecodeProtocsEncoding();
};

// One decodeFrame call on a prepared buffer: whether a frame comes out, with which id, what error
// is reported and what the buffer keeps.
void tst_Frame::decode_data()
{
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<bool>("yieldsFrame");
    QTest::addColumn<quint64>("frameId");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QByteArray>("remaining");

    // valid is a complete frame with id 5. Appended after a broken frame, it shows whether an
    // error discards the rest of the buffer.
    const QByteArray valid = rawFrame(serialized(closeRequest(5)), 5);
    const QByteArray untouched23 = valid.left(23);
    const QByteArray header100 = rawFrame(QByteArray(99, 'a'), 9, {}, 100);

    // With fewer than 24 bytes the header is incomplete. No frame, no error, and the buffer is
    // left as it was, even if the bytes are garbage, as the next row shows.
    QTest::newRow("23 bytes wait for more") << untouched23 << false << quint64(0) << QString() << untouched23;
    QTest::newRow("23 garbage bytes wait too") << QByteArray(23, '\xff') << false << quint64(0) << QString()
                                               << QByteArray(23, '\xff');
    QTest::newRow("99 of 100 payload bytes") << header100 << false << quint64(0) << QString() << header100;
    // The limit check runs on the declared length alone. 0x400000 bytes (exactly 4 MiB) passes it,
    // so the decoder simply waits for a payload that is absent.
    QTest::newRow("payload of exactly 4 MiB passes the header check")
        << rawFrame({}, 1, {}, 0x400000) << false << quint64(0) << QString() << rawFrame({}, 1, {}, 0x400000);
    // Header errors clear the whole buffer, valid frame included, because without a trusted header
    // the decoder cannot tell where the next frame starts. 0x400001 is one byte over the 4 MiB
    // limit.
    QTest::newRow("payload over 4 MiB") << rawFrame({}, 1, {}, 0x400001) + valid << false << quint64(0)
                                        << QStringLiteral("IPC payload exceeds size limit") << QByteArray();
    QTest::newRow("wrong magic loses the valid frame behind it")
        << rawFrame(serialized(closeRequest(1)), 1, {0x4C56524E}) + valid << false << quint64(0)
        << QStringLiteral("invalid IPC frame magic") << QByteArray();
    QTest::newRow("major version 2") << rawFrame({}, 1, {ipc::kFrameMagic, 2}) + valid << false << quint64(0)
                                     << QStringLiteral("unsupported IPC protocol major version") << QByteArray();
    // Nonzero values in both reserved fields still decode, with id 5.
    QTest::newRow("reserved fields are not read")
        << rawFrame(serialized(closeRequest(5)), 5, {ipc::kFrameMagic, 1, 0xBEEF, 0xDEADBEEF}) << true << quint64(5)
        << QString() << QByteArray();
    // A payload error, by contrast, drops only its own frame. The header's length is trusted, so
    // the valid frame behind it stays in the buffer.
    QTest::newRow("bad payload costs only its frame") << rawFrame("\xff\xff\xff", 2) + valid << false << quint64(0)
                                                      << QStringLiteral("invalid protobuf payload") << valid;
    QTest::newRow("invalid UTF-8 in a string field") << rawFrame(invalidUtf8Payload(), 2) << false << quint64(0)
                                                     << QStringLiteral("invalid protobuf payload") << QByteArray();
    // rawFrame declares the chopped size, so the frame is complete; it is the protobuf payload
    // itself that fails to parse.
    QTest::newRow("truncated nested message") << rawFrame(serialized(closeRequest(5)).chopped(1), 4) << false
                                              << quint64(0) << QStringLiteral("invalid protobuf payload")
                                              << QByteArray();
    // The four trailing bytes are fewer than a header, so they stay for a later call.
    QTest::newRow("garbage after a frame stays for the next call")
        << valid + QByteArray("junk") << true << quint64(5) << QString() << QByteArray("junk");
}

void tst_Frame::decode()
{
    QFETCH(QByteArray, buffer);
    // decodeFrame consumes from the buffer, so a copy is kept for the second decode.
    const QByteArray original = buffer;
    QFETCH(bool, yieldsFrame);
    QFETCH(quint64, frameId);
    QFETCH(QString, error);
    QFETCH(QByteArray, remaining);

    // Only the invalid UTF-8 row's tag contains "UTF-8". Two warnings are expected because that
    // row is decoded twice.
    if (QByteArray(QTest::currentDataTag()).contains("UTF-8")) {
        // The runtime names the refused string in the log, once per decode below.
        static const QRegularExpression notice(QStringLiteral("invalid UTF-8"));
        QTest::ignoreMessage(QtWarningMsg, notice);
        QTest::ignoreMessage(QtWarningMsg, notice);
    }
    QString reported;
    const std::optional<ipc::Frame> frame = ipc::decodeFrame(buffer, &reported);
    QCOMPARE(frame.has_value(), yieldsFrame);
    if (frame)
        QCOMPARE(frame->id, frameId);
    QCOMPARE(reported, error);
    QCOMPARE(buffer, remaining);

    // Without an error pointer the decoder behaves the same.
    QByteArray again = original;
    QCOMPARE(ipc::decodeFrame(again, nullptr).has_value(), yieldsFrame);
    QCOMPARE(again, remaining);
}

void tst_Frame::partialFrameCompletes()
{
    // A 90-character message gives a payload of some length. Missing only its last byte must yield
    // no frame and no error, and adding that byte must complete the frame.
    protocol::Envelope envelope;
    envelope.mutable_error()->set_message(std::string(90, 'm'));
    const QByteArray frame = ipc::encodeFrame(envelope, 11);
    QByteArray buffer = frame.chopped(1);
    QString error;
    QVERIFY(!ipc::decodeFrame(buffer, &error));
    QVERIFY(error.isEmpty());
    buffer += frame.right(1);
    const std::optional<ipc::Frame> decoded = ipc::decodeFrame(buffer, &error);
    QVERIFY(decoded);
    QCOMPARE(decoded->envelope.error().message(), std::string(90, 'm'));
    QVERIFY(buffer.isEmpty());
}

void tst_Frame::framesComeOutInOrder()
{
    // Each call takes exactly one frame from the front of the buffer. The third call finds
    // nothing, leaving the buffer empty.
    QByteArray buffer = ipc::encodeFrame(closeRequest(1), 1) + ipc::encodeFrame(closeRequest(2), 2);
    QCOMPARE(ipc::decodeFrame(buffer, nullptr)->id, quint64(1));
    QCOMPARE(ipc::decodeFrame(buffer, nullptr)->id, quint64(2));
    QVERIFY(!ipc::decodeFrame(buffer, nullptr));
    QVERIFY(buffer.isEmpty());
}

void tst_Frame::emptyEnvelopeIsHeaderOnly()
{
    // An empty envelope serializes to zero bytes, so the frame is the 24-byte header alone, with
    // length 0.
    QByteArray buffer = ipc::encodeFrame(protocol::Envelope(), 0);
    QCOMPARE(buffer, rawFrame({}, 0));
    const std::optional<ipc::Frame> frame = ipc::decodeFrame(buffer, nullptr);
    QVERIFY(frame);
    QCOMPARE(frame->envelope.payload_case(), protocol::Envelope::PAYLOAD_NOT_SET);
    QCOMPARE(frame->envelope.request_id(), quint64(0));
}

void tst_Frame::frameIdIsTheHeaders()
{
    // Frame id 7 comes from the header and request id 99 from the envelope; neither overwrites the
    // other.
    QByteArray buffer = ipc::encodeFrame(closeRequest(99), 7);
    const std::optional<ipc::Frame> frame = ipc::decodeFrame(buffer, nullptr);
    QCOMPARE(frame->id, quint64(7));
    QCOMPARE(frame->envelope.request_id(), quint64(99));
}

void tst_Frame::unknownFieldsSurviveARoundTrip()
{
    // Field 7 of Envelope is unused: a newer peer's addition must pass through untouched.
    const QByteArray payload = serialized(closeRequest(4)) + QByteArray::fromHex("3805");
    QByteArray buffer = rawFrame(payload, 4);
    const std::optional<ipc::Frame> frame = ipc::decodeFrame(buffer, nullptr);
    QVERIFY(frame);
    // mid(24) skips the header, so only the payload is compared. Re-encoding must reproduce the
    // unknown bytes after the known fields.
    QCOMPARE(ipc::encodeFrame(frame->envelope, 4).mid(24), payload);
}

void tst_Frame::goldenFrameMatchesOurEncoder_data()
{
    QTest::addColumn<QString>("golden");
    QTest::newRow("service request") << dataPath("service-request.frame");
}

// The golden bytes pin the wire format: a renumbered or retyped field changes them, even though
// protoc, reading the same schema, would not notice.
void tst_Frame::goldenFrameMatchesOurEncoder()
{
    QFETCH(QString, golden);
    // The comparison is byte for byte, header included, using the same id 3 that
    // serviceRequestEnvelope sets as its request id.
    QCOMPARE(ipc::encodeFrame(serviceRequestEnvelope(), 3), readFile(golden));
}

void tst_Frame::protocDecodesOurFrame()
{
    const QByteArray frame = ipc::encodeFrame(serviceRequestEnvelope(), 3);
    // Only the payload is given to protoc. Its text output must equal the file exactly, including
    // formatting.
    QCOMPARE(runProtoc(QStringLiteral("--decode"), frame.mid(24)), readFile(dataPath("service-request.txt")));
}

void tst_Frame::weDecodeProtocsEncoding()
{
    const QByteArray payload = runProtoc(QStringLiteral("--encode"), readFile(dataPath("game-event.txt")));
    // Frame id 0 with a hand-built header must reproduce the golden frame file exactly before
    // decoding starts.
    QByteArray buffer = rawFrame(payload, 0);
    QCOMPARE(buffer, readFile(dataPath("game-event.frame")));

    QString error;
    const std::optional<ipc::Frame> frame = ipc::decodeFrame(buffer, &error);
    QVERIFY2(frame, qPrintable(error));
    QCOMPARE(frame->id, quint64(0));
    const protocol::GameEvent &event = frame->envelope.game_event();
    QCOMPARE(event.native_session(), quint64(42));
    QCOMPARE(event.state(), protocol::RUNTIME_STATE_CRASHED);
    QCOMPARE(event.detail(), std::string("GPU_ERROR code=device-lost: reset"));
    QCOMPARE(event.fps(), 59.94);
    // Presence bits are checked alongside values, since a zero exit code or zero simulation speed
    // would otherwise be indistinguishable from an absent field.
    QVERIFY(event.has_exit_code()); // present although 0
    QCOMPARE(event.exit_code(), qint64(0));
    QVERIFY(event.has_signal());
    QCOMPARE(event.signal(), -6);
    // The largest quint64 checks that the full 64-bit range survives the round trip through
    // protoc.
    QCOMPARE(event.controls_request(), std::numeric_limits<quint64>::max());
    QVERIFY(event.performance().has_simulation_speed());
    QCOMPARE(event.performance().simulation_speed(), 0.0);
    QCOMPARE(event.performance().frame_intervals_size(), 2);
    QCOMPARE(event.performance().frame_intervals(1), 16.75);
}

QTEST_GUILESS_MAIN(tst_Frame)
#include "tst_frame.moc"
