// The schema as the wire sees it: field numbers, wire types, presence and packing, written out
// by hand from the message tables, plus the enumerations' validity, names and parsing.

#include "orvanel_protocol.pb.h"
#include "protocollog.h"

#include <QtTest>

#include <functional>

using namespace orvanel::protocol;

namespace {

// Builds a default message of the named type, lets fill set its fields, and returns the serialized
// bytes. The type must be given explicitly, as in wire<Envelope>, because a lambda cannot deduce
// Message through the std::function parameter.
template<typename Message>
QByteArray wire(const std::function<void(Message &)> &fill)
{
    Message message;
    fill(message);
    return QByteArray::fromStdString(message.SerializeAsString());
}

} // namespace

class tst_ProtocolSchema : public QObject
{
    Q_OBJECT

private slots:
    void fieldsOnTheWire_data();
    void fieldsOnTheWire();
    void enumerationValidity_data();
    void enumerationValidity();
    void enumerationNames();
    void enumerationsStayOpen();
    void repeatedNumbersReadUnpacked();
    void payloadHoldsOneMember();
    void invalidUtf8IsWrittenWithAWarning();
};

void tst_ProtocolSchema::fieldsOnTheWire_data()
{
    // The serialized bytes are compared as actual.toHex(), so expectedHex must be lowercase hex
    // with no separators. An empty expectedHex means nothing at all may be written.
    QTest::addColumn<QByteArray>("actual");
    QTest::addColumn<QByteArray>("expectedHex");

    // Envelope payload members and their numbers.
    QTest::newRow("Envelope.service_context_id") << wire<Envelope>([](auto &m) { m.set_service_context_id("ab"); }) << QByteArray("12026162");
    // Each expected string is tag, then length, then content. Here 0x52 is field 10 with wire type
    // 2 (10 << 3 | 2) and length 0, because mutable_client_hello() sets the member to an empty
    // message, which is still written. The row above reads 0x12 (field 2, type 2), length 2, then
    // "ab". From field 16 on the tag needs a two-byte varint, so the error member's 0x82 0x01 is 2
    // + 1 * 128 = 130, which is field 16 with type 2.
    QTest::newRow("Envelope.client_hello") << wire<Envelope>([](auto &m) { m.mutable_client_hello(); }) << QByteArray("5200");
    QTest::newRow("Envelope.server_hello") << wire<Envelope>([](auto &m) { m.mutable_server_hello(); }) << QByteArray("5a00");
    QTest::newRow("Envelope.error") << wire<Envelope>([](auto &m) { m.mutable_error(); }) << QByteArray("820100");
    QTest::newRow("Envelope.input_request") << wire<Envelope>([](auto &m) { m.mutable_input_request(); }) << QByteArray("8a0100");
    QTest::newRow("Envelope.input_reply") << wire<Envelope>([](auto &m) { m.mutable_input_reply(); }) << QByteArray("920100");
    QTest::newRow("Envelope.input_focus") << wire<Envelope>([](auto &m) { m.mutable_input_focus(); }) << QByteArray("9a0100");
    QTest::newRow("Envelope.game_request") << wire<Envelope>([](auto &m) { m.mutable_game_request(); }) << QByteArray("a20100");
    QTest::newRow("Envelope.game_reply") << wire<Envelope>([](auto &m) { m.mutable_game_reply(); }) << QByteArray("aa0100");
    QTest::newRow("Envelope.game_event") << wire<Envelope>([](auto &m) { m.mutable_game_event(); }) << QByteArray("b20100");
    QTest::newRow("Envelope.service_request") << wire<Envelope>([](auto &m) { m.mutable_service_request(); }) << QByteArray("ba0100");
    QTest::newRow("Envelope.service_reply") << wire<Envelope>([](auto &m) { m.mutable_service_reply(); }) << QByteArray("c20100");
    QTest::newRow("Envelope.service_event") << wire<Envelope>([](auto &m) { m.mutable_service_event(); }) << QByteArray("ca0100");

    // Explicit presence: written although zero or empty.
    QTest::newRow("ServiceEvent.total present at 0") << wire<ServiceEvent>([](auto &m) { m.set_total(0); }) << QByteArray("2000");
    // completed has no explicit presence, so setting it to 0 writes nothing. The row above is
    // different: total is present, so its 0x20 0x00 (field 4, varint 0) is written although the
    // value is zero.
    QTest::newRow("ServiceEvent.completed absent at 0") << wire<ServiceEvent>([](auto &m) { m.set_completed(0); }) << QByteArray();
    // An empty string on a field with presence is still written. 0x9a 0x01 is 26 + 128 = 154,
    // which is field 19 with type 2, followed by length 0. In the next row, 0xaa 0x01 = 170 gives
    // field 21 in the same way.
    QTest::newRow("GameRequest.card_label empty") << wire<GameRequest>([](auto &m) { m.set_card_label(""); }) << QByteArray("9a0100");
    QTest::newRow("GameRequest.player_name empty") << wire<GameRequest>([](auto &m) { m.set_player_name(""); }) << QByteArray("aa0100");
    QTest::newRow("CardEditorDocument.player_name empty") << wire<CardEditorDocument>([](auto &m) { m.set_player_name(""); }) << QByteArray("4a00");
    // simulation_speed is a double with presence, so 0.0 goes out as tag 0x09 (field 1, wire type
    // 1) followed by eight zero bytes.
    QTest::newRow("GamePerformance.simulation_speed 0") << wire<GamePerformance>([](auto &m) { m.set_simulation_speed(0); }) << QByteArray("090000000000000000");
    // A zigzag type maps -1 to 1, giving the single byte 0x01 after tag 0x40 (field 8). signal in
    // the next row is a plain int32, so -1 is sign-extended to 64 bits and takes a ten-byte varint
    // after tag 0x48.
    QTest::newRow("GameEvent.exit_code -1 zigzag") << wire<GameEvent>([](auto &m) { m.set_exit_code(-1); }) << QByteArray("4001");
    QTest::newRow("GameEvent.signal -1 int32") << wire<GameEvent>([](auto &m) { m.set_signal(-1); }) << QByteArray("48ffffffffffffffffff01");
    // Without presence, a zero revision is the default and is not written.
    QTest::newRow("GameRequest.snapshot_revision 0 not written") << wire<GameRequest>([](auto &m) { m.set_snapshot_revision(0); }) << QByteArray();

    // Numbers and types across the game, card, crosshair and input messages.
    QTest::newRow("GameRequest.volume uint32") << wire<GameRequest>([](auto &m) { m.set_volume(400); }) << QByteArray("289003");
    // In the row above, volume 400 is 0x10 + 3 * 128, so it is written as 0x90 0x03 after tag 0x28
    // (field 5, varint). Here the bytes "{}" follow tag 0xd2 0x01 (210, field 26, type 2) and
    // length 2.
    QTest::newRow("GameRequest.input_profile bytes") << wire<GameRequest>([](auto &m) { m.set_input_profile("{}"); }) << QByteArray("d201027b7d");
    QTest::newRow("GameRequest.input_request") << wire<GameRequest>([](auto &m) { m.mutable_input_request(); }) << QByteArray("e20100");
    // add_role_assignments() appends one empty repeated element. It is written as an empty
    // length-delimited entry, the same way a set singular message is.
    QTest::newRow("GameRequest.role_assignments") << wire<GameRequest>([](auto &m) { m.add_role_assignments(); }) << QByteArray("ea0100");
    QTest::newRow("GameRequest.diagnostic_session") << wire<GameRequest>([](auto &m) { m.set_diagnostic_session("d"); }) << QByteArray("f2010164");
    QTest::newRow("GameRequest.crosshair_asset") << wire<GameRequest>([](auto &m) { m.mutable_crosshair_asset(); }) << QByteArray("fa0100");
    // 0x82 0x02 is 2 + 2 * 128 = 258, which is field 32 with type 2.
    QTest::newRow("GameRequest.crosshair_appearances") << wire<GameRequest>([](auto &m) { m.add_crosshair_appearances(); }) << QByteArray("820200");
    QTest::newRow("GameRequest.cpu_policy") << wire<GameRequest>([](auto &m) { m.set_cpu_policy("a"); }) << QByteArray("8a020161");
    QTest::newRow("GameRequest.window_placement") << wire<GameRequest>([](auto &m) { m.set_window_placement("x"); }) << QByteArray("92020178");
    // 61440 splits into 7-bit groups 0, 96 and 3 (0 + 96 * 128 + 3 * 16384). Each group except the
    // last carries the continuation bit, giving 0x80 0xe0 0x03.
    QTest::newRow("CrosshairAsset.offset") << wire<CrosshairAsset>([](auto &m) { m.set_offset(61440); }) << QByteArray("2880e003");
    // A float is fixed32 in little-endian order. 0.5f has the bit pattern 0x3f000000, so it is
    // written 00 00 00 3f after tag 0x35 (field 6, wire type 5).
    QTest::newRow("CrosshairAppearance.hotspot_x float") << wire<CrosshairAppearance>([](auto &m) { m.set_hotspot_x(0.5f); }) << QByteArray("350000003f");
    // Packed means one length-delimited field 13 (tag 0x6a) of length 2 holding the varints 1 and
    // 2, rather than one tag per value.
    QTest::newRow("CardEditorDocument.name_indices packed") << wire<CardEditorDocument>([](auto &m) { m.add_name_indices(1); m.add_name_indices(2); }) << QByteArray("6a020102");
    // A sint64 is zigzag encoded: -2 maps to 3.
    QTest::newRow("SettingValue.int_value sint64") << wire<SettingValue>([](auto &m) { m.set_int_value(-2); }) << QByteArray("1803");
    QTest::newRow("GameInputDocument.applied") << wire<GameInputDocument>([](auto &m) { m.set_applied(true); }) << QByteArray("3801");
    QTest::newRow("GameEvent.fps double") << wire<GameEvent>([](auto &m) { m.set_fps(1.0); }) << QByteArray("39000000000000f03f");
    // A packed double field is tag 0x12 (field 2, type 2) and length 8, then 1.0 as the
    // little-endian bytes of 0x3ff0000000000000.
    QTest::newRow("GamePerformance.frame_intervals packed") << wire<GamePerformance>([](auto &m) { m.add_frame_intervals(1.0); }) << QByteArray("1208000000000000f03f");
    // Enumerations go out as varints; IO_FAILURE is written as 7 after tag 0x10 (field 2).
    QTest::newRow("GameReply.status") << wire<GameReply>([](auto &m) { m.set_status(ServiceResult::IO_FAILURE); }) << QByteArray("1007");
    QTest::newRow("GameReply.input_reply") << wire<GameReply>([](auto &m) { m.mutable_input_reply(); }) << QByteArray("5a00");
    QTest::newRow("GameSnapshot.window_placement") << wire<GameSnapshot>([](auto &m) { m.set_window_placement("w"); }) << QByteArray("ba010177");
    QTest::newRow("InstalledGame.offline_display_supported") << wire<InstalledGame>([](auto &m) { m.set_offline_display_supported(true); }) << QByteArray("7001");
    QTest::newRow("GameDiagnostic.stage") << wire<GameDiagnostic>([](auto &m) { m.set_stage("s"); }) << QByteArray("8a010173");

    // Handshake and service messages.
    QTest::newRow("ClientHello.role") << wire<ClientHello>([](auto &m) { m.set_role(CLIENT_ROLE_FRONTEND); }) << QByteArray("2001");
    QTest::newRow("ServerHello.aot_abi") << wire<ServerHello>([](auto &m) { m.mutable_aot_abi(); }) << QByteArray("3a00");
    QTest::newRow("HostRequirements.capabilities") << wire<HostRequirements>([](auto &m) {
        Capability *capability = m.add_capabilities();
        capability->set_id("a");
        capability->set_version(1);
    }) << QByteArray("12050a01611001");
    QTest::newRow("ServiceInitialize.input_providers") << wire<ServiceInitialize>([](auto &m) { m.set_input_providers(true); }) << QByteArray("4801");
    QTest::newRow("ServiceResource.executable") << wire<ServiceResource>([](auto &m) { m.set_executable(true); }) << QByteArray("3001");

    // Input messages.
    QTest::newRow("InputRequest.native_choice") << wire<InputRequest>([](auto &m) { m.mutable_native_choice(); }) << QByteArray("6a00");
    QTest::newRow("InputReply.native_choice") << wire<InputReply>([](auto &m) { m.mutable_native_choice(); }) << QByteArray("7a00");
    QTest::newRow("InputCatalog.displays bytes") << wire<InputCatalog>([](auto &m) { m.set_displays("[]"); }) << QByteArray("32025b5d");
    QTest::newRow("InputDevice.pointer_domain") << wire<InputDevice>([](auto &m) { m.set_pointer_domain(1); }) << QByteArray("5801");
    QTest::newRow("MidiPort.is_virtual") << wire<MidiPort>([](auto &m) { m.set_is_virtual(true); }) << QByteArray("4001");
    QTest::newRow("InputCoordinateSample.total double") << wire<InputCoordinateSample>([](auto &m) { m.set_total(1.0); }) << QByteArray("21000000000000f03f");
    QTest::newRow("InputLearn.value float") << wire<InputLearn>([](auto &m) { m.set_value(1.0f); }) << QByteArray("2d0000803f");
}

void tst_ProtocolSchema::fieldsOnTheWire()
{
    QFETCH(QByteArray, actual);
    QFETCH(QByteArray, expectedHex);
    // Comparing hex text rather than raw bytes makes a failing row print both encodings readably.
    QCOMPARE(actual.toHex(), expectedHex);
}

void tst_ProtocolSchema::enumerationValidity_data()
{
    // Each row carries a generated IsValid function wrapped in std::function, so one test body can
    // check every enumeration. count is the number of values the enumeration must have.
    QTest::addColumn<std::function<bool(int)>>("isValid");
    QTest::addColumn<int>("count");

    QTest::newRow("ClientRole") << std::function<bool(int)>(ClientRole_IsValid) << 4;
    QTest::newRow("RuntimeState") << std::function<bool(int)>(RuntimeState_IsValid) << 6;
    QTest::newRow("InputReply_Status") << std::function<bool(int)>(InputReply_Status_IsValid) << 5;
    QTest::newRow("ServiceEvent_Phase") << std::function<bool(int)>(ServiceEvent_Phase_IsValid) << 3;
    QTest::newRow("ServiceResult_Code") << std::function<bool(int)>(ServiceResult_Code_IsValid) << 9;
    QTest::newRow("ServiceResource_Kind") << std::function<bool(int)>(ServiceResource_Kind_IsValid) << 6;
    // Adding or removing a GameRequest operation makes this row fail until the count of 31 is
    // changed to match.
    QTest::newRow("GameRequest_Operation") << std::function<bool(int)>(GameRequest_Operation_IsValid) << 31;
    QTest::newRow("InputRequest_Operation") << std::function<bool(int)>(InputRequest_Operation_IsValid) << 18;
    QTest::newRow("ServiceInitialize_Usage") << std::function<bool(int)>(ServiceInitialize_Usage_IsValid) << 5;
    QTest::newRow("ServiceRequest_Operation") << std::function<bool(int)>(ServiceRequest_Operation_IsValid) << 12;
}

// Dense from 0 to N-1: the first number past the end and every negative number are invalid.
void tst_ProtocolSchema::enumerationValidity()
{
    QFETCH(std::function<bool(int)>, isValid);
    QFETCH(int, count);
    for (int value = 0; value < count; ++value)
        QVERIFY2(isValid(value), qPrintable(QString::number(value)));
    // count itself is the first number past the last value. For ServiceRequest_Operation that is
    // 12, which enumerationNames also uses.
    QVERIFY(!isValid(count));
    QVERIFY(!isValid(-1));
}

void tst_ProtocolSchema::enumerationNames()
{
    QCOMPARE(ServiceRequest_Operation_Name(ServiceRequest::VALIDATE_ADDON), std::string("VALIDATE_ADDON"));
    // 12 is one past the last ServiceRequest_Operation value, so Name returns an empty string, as
    // it does for -1.
    QCOMPARE(ServiceRequest_Operation_Name(static_cast<ServiceRequest_Operation>(12)), std::string());
    QCOMPARE(ServiceRequest_Operation_Name(static_cast<ServiceRequest_Operation>(-1)), std::string());
    QCOMPARE(ClientRole_Name(CLIENT_ROLE_FRONTEND), std::string("CLIENT_ROLE_FRONTEND"));
    QCOMPARE(RuntimeState_Name(RUNTIME_STATE_UNSPECIFIED), std::string("RUNTIME_STATE_UNSPECIFIED"));
    QCOMPARE(GameRequest_Operation_Name(GameRequest::CROSSHAIR_ASSET), std::string("CROSSHAIR_ASSET"));

    // Parse is case-sensitive, and a failed parse leaves its output untouched. status therefore
    // starts at UNAVAILABLE rather than OK, so the two cases below can be told apart.
    InputReply_Status status = InputReply::UNAVAILABLE;
    QVERIFY(!InputReply_Status_Parse("ok", &status));
    QCOMPARE(status, InputReply::UNAVAILABLE);
    QVERIFY(InputReply_Status_Parse("OK", &status));
    QCOMPARE(status, InputReply::OK);
}

void tst_ProtocolSchema::enumerationsStayOpen()
{
    GameEvent event;
    // The bytes are tag 0x10 (field 2, varint) and value 7. The parser keeps the number as it is
    // instead of dropping it, and serializing gives back the same two bytes.
    QVERIFY(event.ParseFromString(std::string("\x10\x07", 2))); // state 7
    QCOMPARE(int(event.state()), 7);
    QCOMPARE(QByteArray::fromStdString(event.SerializeAsString()).toHex(), QByteArray("1007"));

    ServiceReply reply;
    // Tag 0x08 is field 1; 0x63 is 99. The reply keeps that number as its operation, too.
    QVERIFY(reply.ParseFromString(std::string("\x08\x63", 2))); // operation 99
    QCOMPARE(int(reply.operation()), 99);
}

void tst_ProtocolSchema::repeatedNumbersReadUnpacked()
{
    // frame_intervals 1.0 and 2.0 written as two unpacked fixed64 fields.
    const QByteArray unpacked = QByteArray::fromHex("11000000000000f03f110000000000000040");
    GamePerformance performance;
    QVERIFY(performance.ParseFromArray(unpacked.constData(), int(unpacked.size())));
    QCOMPARE(performance.frame_intervals_size(), 2);
    QCOMPARE(performance.frame_intervals(1), 2.0);
    // Field 1 never appears in the input, so simulation_speed reports no presence.
    QVERIFY(!performance.has_simulation_speed());
}

void tst_ProtocolSchema::payloadHoldsOneMember()
{
    Envelope envelope;
    envelope.mutable_client_hello()->set_client_name("Orvanel");
    // Setting a second member of the payload oneof clears the first, so the client name set just
    // before is lost.
    envelope.mutable_game_request()->set_operation(GameRequest::OPEN);
    QCOMPARE(envelope.payload_case(), Envelope::kGameRequest);
    QVERIFY(!envelope.has_client_hello());

    // On parsing, a later member replaces a different one and merges into the same one.
    Envelope hello;
    hello.mutable_client_hello()->set_client_name("a");
    Envelope request;
    request.mutable_game_request()->set_game_id("g");
    Envelope version;
    version.mutable_game_request()->set_volume(5);
    Envelope parsed;
    // The three serialized envelopes, concatenated, parse as one message. game_request replaces
    // client_hello. The second game_request then merges field by field into the first, so game_id
    // "g" survives alongside volume 5.
    QVERIFY(parsed.ParseFromString(hello.SerializeAsString() + request.SerializeAsString() + version.SerializeAsString()));
    QCOMPARE(parsed.payload_case(), Envelope::kGameRequest);
    QCOMPARE(parsed.game_request().game_id(), std::string("g"));
    QCOMPARE(parsed.game_request().volume(), 5u);

    // clear_payload() returns the oneof to its not-set case.
    parsed.clear_payload();
    QCOMPARE(parsed.payload_case(), Envelope::PAYLOAD_NOT_SET);

    SettingValue value;
    // SettingValue's value is also a oneof. Setting bool_value discards string_value, which then
    // reads back as empty.
    value.set_string_value("text");
    value.set_bool_value(true);
    QCOMPARE(value.value_case(), SettingValue::kBoolValue);
    QVERIFY(value.string_value().empty());
}

void tst_ProtocolSchema::invalidUtf8IsWrittenWithAWarning()
{
    // Written as given (the reader refuses it); our log names the field.
    orvanel::ipc::installProtocolLogHandler();
    // The same expectation is listed twice because the message is serialized twice, at the
    // comparison and again as the parse input; each run warns once. ignoreMessage also fails the
    // test if an expected message never arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("GameRequest.card_label.*invalid UTF-8")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("GameRequest.card_label.*invalid UTF-8")));
    // This is the warning from the failing parse at the end.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("invalid UTF-8 data when parsing")));
    GameRequest request;
    request.set_card_label("\xff");
    // The byte 0xff goes out unchanged after tag 0x9a 0x01 and length 1.
    QCOMPARE(QByteArray::fromStdString(request.SerializeAsString()).toHex(), QByteArray("9a0101ff"));
    GameRequest back;
    // Parsing rejects the invalid UTF-8 in the string field, and ParseFromString returns false.
    QVERIFY(!back.ParseFromString(request.SerializeAsString()));
}

QTEST_GUILESS_MAIN(tst_ProtocolSchema)
#include "tst_protocolschema.moc"
