// Live input: the request order of its poll tick, the limits of the replies it accepts, and
// learning, role assignment, MIDI and the pointer preview. Driven tick by tick through a running
// game's core played by the test; one test runs the whole order against the mock core.

#include "coreinputclient.h"
#include "fakerunningcore.h"
#include "inputprobes.h"
#include "inputservicefixture.h"
#include "liveinput.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <functional>
#include <limits>

using namespace orvanel;
using inputtest::FakeRunningCore;
using protocol::InputReply;
using protocol::InputRequest;

namespace {

// Builds a device entry for catalogue and detail replies: backend "xinput", key "pad-<id>", the
// given kind and pointer domain, and the given number of kind-2 elements. The defaults give a
// kind-2 device with four elements; the rows of learningTargetKinds call kind 1 a mouse, 2 a
// controller, 3 a joystick and 5 MIDI.
protocol::InputDevice device(quint64 id, quint32 kind = 2, quint32 pointerDomain = 0, int elements = 4)
{
    protocol::InputDevice entry;
    entry.set_id(id);
    entry.set_backend("xinput");
    entry.set_key("pad-" + std::to_string(id));
    entry.set_kind(kind);
    entry.set_pointer_domain(pointerDomain);
    // The index wraps at 4096 so that a large count such as 8193 still keeps every index within
    // 0..4095; only the count itself then breaks a limit.
    for (int index = 0; index < elements; ++index) {
        protocol::InputElement *element = entry.add_elements();
        element->set_kind(2);
        element->set_index(quint32(index % 4096));
    }
    return entry;
}

// Builds one monitor sample, marked valid, for the given element kind, index and channel, with a
// value and a total. The defaults, a kind-2 sample at index 0, channel 0, value 0.5, pass every
// monitor limit the tests check.
protocol::InputCoordinateSample sample(quint32 kind = 2, quint32 index = 0, quint32 channel = 0, float value = 0.5f,
                                       double total = 0.0)
{
    protocol::InputCoordinateSample entry;
    entry.mutable_element()->set_kind(kind);
    entry.mutable_element()->set_index(index);
    entry.mutable_element()->set_channel(channel);
    entry.set_value(value);
    entry.set_total(total);
    entry.set_valid(true);
    return entry;
}

// Live input over a client that rides a running core played by the test; its poll timer is
// stopped, so each tick is the test's.
class Rig
{
public:
    // Members are built in declaration order, so the core, the client and the flag exist before
    // live is handed the client and the predicate. Stopping the poll timer leaves tick() as the
    // only driver, and the hour-long catalogue interval means a catalogue goes out only on the
    // first tick, after setNextCatalogAt(0), or when live input asks for one itself.
    Rig()
    {
        client.attachRunning(&core);
        LiveInputProbe{live}.pollTimer().stop();
        live.setCatalogIntervalMs(3600 * 1000);
    }

    // Runs one tick; the request it handed to the core, or an empty one when it sent nothing.
    InputRequest tick()
    {
        // Comparing counts rather than reading last() tells a silent tick apart from one that
        // merely repeats an earlier request; a silent tick returns a default request whose
        // operation is UNSPECIFIED.
        const qsizetype before = core.liveRequests.size();
        live.poll();
        return core.liveRequests.size() > before ? core.liveRequests.last() : InputRequest();
    }

    // Answers the request in flight with a reply of its own operation unless one is given.
    void answer(InputReply reply = {}, InputReply::Status status = InputReply::OK)
    {
        // A default reply has operation UNSPECIFIED, so copying the last request's operation makes
        // a matching answer, while a reply that sets its own, as in clientFailureShowsItsMessage,
        // goes out as given. A request must already have gone out.
        if (reply.operation() == InputRequest::UNSPECIFIED)
            reply.set_operation(core.liveRequests.last().operation());
        reply.set_status(status);
        core.answerLive(reply);
    }

    void answerCatalog(const QList<protocol::InputDevice> &devices)
    {
        InputReply reply;
        reply.set_operation(InputRequest::CATALOG);
        for (const protocol::InputDevice &entry : devices) {
            protocol::InputDevice *listed = reply.mutable_catalog()->add_devices();
            *listed = entry;
            // The catalogue lists devices without their elements; the full entry, elements
            // included, comes back only through answerDevice for a DEVICE request.
            listed->clear_elements();
        }
        answer(reply);
    }

    void answerDevice(const protocol::InputDevice &entry)
    {
        InputReply reply;
        *reply.mutable_device() = entry;
        answer(reply);
    }

    // The reply names the device it reads; monitorReplyDrops sends a different id here to see the
    // reply dropped.
    void answerMonitor(quint64 id, const QList<protocol::InputCoordinateSample> &samples = {})
    {
        InputReply reply;
        reply.mutable_monitor()->set_device_id(id);
        for (const protocol::InputCoordinateSample &entry : samples)
            *reply.mutable_monitor()->add_samples() = entry;
        answer(reply);
    }

    // The catalogue of these devices taken in, one of them selected with its details, focus on.
    void prepare(const QList<protocol::InputDevice> &devices, quint64 selected)
    {
        // The first tick of a fresh rig must be a catalogue, and focus is set only once it is
        // answered. With selected 0 no DEVICE request is left out; otherwise the next tick must
        // ask for the selected device's details, answered from the matching entry, and an id not
        // among the devices leaves that request unanswered.
        QCOMPARE(tick().operation(), InputRequest::CATALOG);
        answerCatalog(devices);
        live.setFocused(true);
        live.selectDevice(selected);
        if (selected == 0)
            return;
        const InputRequest request = tick();
        QCOMPARE(request.operation(), InputRequest::DEVICE);
        QCOMPARE(request.handle(), selected);
        for (const protocol::InputDevice &entry : devices) {
            if (entry.id() == selected)
                answerDevice(entry);
        }
    }

    // Starts a capture on the selected device and takes the service's ticket.
    void listen(quint64 ticket)
    {
        // Target 0 on the default kind-2 device; the ticket in the reply becomes the handle of
        // later polls and of the final cancel.
        QVERIFY(live.beginLearning(0));
        QCOMPARE(tick().operation(), InputRequest::LEARN_BEGIN);
        InputReply reply;
        reply.set_ticket(ticket);
        answer(reply);
        QCOMPARE(live.status(), QStringLiteral("Listening for input"));
    }

    FakeRunningCore core;
    CoreInputClient client;
    // Read by the predicate on every check, so flipping it mid-test makes live input see the
    // session refuse from then on.
    bool allowed = true;
    LiveInput live{&client, [this] { return allowed; }};
};

} // namespace

class tst_LiveInput : public QObject
{
    Q_OBJECT

private slots:
    void catalogueLimits_data();
    void catalogueLimits();
    void identicalCataloguesSignalOnce();
    void selectedDeviceDisconnects();
    void pointerDomainChangeRefetchesDetails();
    void monitorRotation();
    void sameWatchSetChangesNothing();
    void monitorReplyDrops_data();
    void monitorReplyDrops();
    void droppedDeviceReplyWaitsForTheNextCatalogue_data();
    void droppedDeviceReplyWaitsForTheNextCatalogue();
    void failedRequests();
    void refusalWithoutAReason_data();
    void refusalWithoutAReason();
    void focusSignals();
    void learningFlow();
    void learningTargetKinds_data();
    void learningTargetKinds();
    void learningRefusals();
    void learningTwice();
    void focusLostWhileListening();
    void captureOfAnotherDevice();
    void learningEndings_data();
    void learningEndings();
    void assignmentsAndMidi();
    void pointerPreview();
    void onlyCancellationsWhileCaptureIsHeld();
    void clientFailureShowsItsMessage();
    void resetForgetsEverything();
    void pollOrderAgainstTheMockCore();
};

void tst_LiveInput::catalogueLimits_data()
{
    // Each capped list is accepted at 64 entries and dropped whole at 65, while providers pass at
    // 65, so that cap does not hold for them. Every tag starts with its count, which the test
    // reads back.
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("accepted");

    for (const char *list : {"devices", "roles", "midi ports", "midi endpoints"}) {
        QTest::addRow("64 %s", list) << QString::fromLatin1(list) << true;
        QTest::addRow("65 %s", list) << QString::fromLatin1(list) << false;
    }
    QTest::newRow("65 providers") << QStringLiteral("providers") << true;
}

void tst_LiveInput::catalogueLimits()
{
    QFETCH(QString, list);
    QFETCH(bool, accepted);
    // The count is the data tag's first word: "65 midi ports" gives 65.
    const int count = QString::fromLatin1(QTest::currentDataTag()).section(QLatin1Char(' '), 0, 0).toInt();

    Rig rig;
    QSignalSpy changed(&rig.live, &LiveInput::inventoryChanged);
    QCOMPARE(rig.tick().operation(), InputRequest::CATALOG);
    InputReply reply;
    protocol::InputCatalog *catalog = reply.mutable_catalog();
    // Entries are numbered from 1, so no device or endpoint id is 0.
    for (int entry = 1; entry <= count; ++entry) {
        if (list == QLatin1String("devices"))
            catalog->add_devices()->set_id(quint64(entry));
        else if (list == QLatin1String("roles"))
            catalog->add_roles()->set_id("r" + std::to_string(entry));
        else if (list == QLatin1String("midi ports"))
            catalog->add_midi_ports()->set_key("p" + std::to_string(entry));
        else if (list == QLatin1String("midi endpoints"))
            catalog->add_midi_endpoints()->set_endpoint_id(quint64(entry));
        else
            catalog->add_providers()->set_name("v" + std::to_string(entry));
    }
    rig.answer(reply);
    // A dropped catalogue emits nothing and leaves the inventory empty, so ByteSizeLong() stays 0.
    QCOMPARE(changed.size(), accepted ? 1 : 0);
    QCOMPARE(rig.live.inventory().ByteSizeLong() > 0, accepted);
}

void tst_LiveInput::identicalCataloguesSignalOnce()
{
    Rig rig;
    QSignalSpy changed(&rig.live, &LiveInput::inventoryChanged);
    // setNextCatalogAt(0) makes each round's tick due for a catalogue despite the hour-long
    // interval; the second, identical answer must not signal again.
    for (int round = 0; round < 2; ++round) {
        rig.live.setNextCatalogAt(0);
        QCOMPARE(rig.tick().operation(), InputRequest::CATALOG);
        rig.answerCatalog({device(5), device(6)});
    }
    QCOMPARE(changed.size(), 1);
}

void tst_LiveInput::selectedDeviceDisconnects()
{
    Rig rig;
    rig.prepare({device(5), device(6)}, 5);
    // Ticket 11 is held, a poll answered with state 1 keeps the capture running, and a monitor
    // leaves an observation for device 5, so the disconnect has something of each kind to clear.
    rig.listen(11);
    QCOMPARE(rig.tick().operation(), InputRequest::LEARN_POLL);
    InputReply listening;
    listening.mutable_learn()->set_ticket(11);
    listening.mutable_learn()->set_state(1);
    rig.answer(listening);
    QCOMPARE(rig.tick().operation(), InputRequest::MONITOR);
    rig.answerMonitor(5, {sample()});
    QVERIFY(rig.live.observation(5));

    QStringList statuses;
    connect(&rig.live, &LiveInput::stateChanged, &rig.live, [&] { statuses.append(rig.live.status()); });
    rig.live.setNextCatalogAt(0);
    QCOMPARE(rig.tick().operation(), InputRequest::CATALOG);
    // Device 5 is absent here: its selection, observation and details all go, the capture ends,
    // and the status updates come in order, cancellation first and disconnection last.
    rig.answerCatalog({device(6)});
    QCOMPARE(rig.live.selectedDevice(), quint64(0));
    QVERIFY(!rig.live.observation(5));
    QVERIFY(!rig.live.device(5));
    QVERIFY(!rig.live.capturing());
    QCOMPARE(statuses.first(), QStringLiteral("Input capture cancelled"));
    QCOMPARE(statuses.last(), QStringLiteral("Device disconnected"));
    // The capture's ticket is still cancelled at the service.
    const InputRequest cancel = rig.tick();
    QCOMPARE(cancel.operation(), InputRequest::LEARN_CANCEL);
    QCOMPARE(cancel.handle(), quint64(11));
}

// Same id, with pointer domain 0 becoming 1: the held details are dropped and the next tick asks
// for them again.
void tst_LiveInput::pointerDomainChangeRefetchesDetails()
{
    Rig rig;
    rig.prepare({device(5, 1, 0)}, 5);
    QVERIFY(rig.live.device(5));
    rig.live.setNextCatalogAt(0);
    QCOMPARE(rig.tick().operation(), InputRequest::CATALOG);
    rig.answerCatalog({device(5, 1, 1)});
    QVERIFY(!rig.live.device(5));
    const InputRequest again = rig.tick();
    QCOMPARE(again.operation(), InputRequest::DEVICE);
    QCOMPARE(again.handle(), quint64(5));
}

void tst_LiveInput::monitorRotation()
{
    Rig rig;
    rig.prepare({device(3), device(5), device(7)}, 5);
    // The 0 entry is ignored; with devices to watch the poll interval drops to 10 ms, against 50
    // ms with none.
    rig.live.setMonitors({7, 3, 0});
    QCOMPARE(LiveInputProbe{rig.live}.pollTimer().interval(), 10);
    // The watched devices' details come first, in catalogue order.
    for (const quint64 id : {3, 7}) {
        // 3 comes before 7 although setMonitors was given 7 first; 5's details already came in
        // prepare.
        const InputRequest request = rig.tick();
        QCOMPARE(request.operation(), InputRequest::DEVICE);
        QCOMPARE(request.handle(), id);
        rig.answerDevice(device(id));
    }
    QList<quint64> order;
    for (int round = 0; round < 6; ++round) {
        const InputRequest request = rig.tick();
        QCOMPARE(request.operation(), InputRequest::MONITOR);
        order.append(request.handle());
        rig.answerMonitor(request.handle(), {sample()});
    }
    // The monitor walks the selected and watched devices together in catalogue order, wrapping
    // after 7.
    QCOMPARE(order, (QList<quint64>{3, 5, 7, 3, 5, 7}));
    QVERIFY(rig.live.observation(3) && rig.live.observation(5) && rig.live.observation(7));
}

void tst_LiveInput::sameWatchSetChangesNothing()
{
    Rig rig;
    rig.live.setMonitors({3, 7});
    LiveInputProbe probe{rig.live};
    // Forcing the rotation through the probe shows whether setMonitors resets it.
    probe.rotation() = 5;
    // {7, 0, 3} is the same set as {3, 7} once 0 is dropped and order ignored, so the rotation
    // stays at 5; a different set such as {7} puts it back to 0, and an empty one restores the 50
    // ms interval.
    rig.live.setMonitors({7, 0, 3});
    QCOMPARE(probe.rotation(), quint64(5));
    rig.live.setMonitors({7});
    QCOMPARE(probe.rotation(), quint64(0));
    rig.live.setMonitors({});
    QCOMPARE(probe.pollTimer().interval(), 50);
}

void tst_LiveInput::monitorReplyDrops_data()
{
    QTest::addColumn<quint64>("deviceId");
    QTest::addColumn<QList<protocol::InputCoordinateSample>>("samples");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("accepted");

    // Each row is one monitor reply after selecting device 5, and a single sample outside the
    // limits drops the whole reply, as the "a button" row shows with one good sample beside one of
    // kind 1. The rows allow at most 32 samples, index below 4096, channel below 16, a value that
    // is a number and a total that may reach 1e12 but not 2e12 or infinity, and require the device
    // asked for and focus kept.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    using Samples = QList<protocol::InputCoordinateSample>;
    QTest::newRow("32 sound samples") << quint64(5) << Samples(32, sample()) << true << true;
    // Kind 3 carries its reading in total; index 4095, channel 15 and total 1e12 all sit on the
    // accepted edge, beside a kind-4 sample.
    QTest::newRow("absolute and relative") << quint64(5) << Samples{sample(3, 4095, 15, 1.0f, 1e12), sample(4)} << true
                                           << true;
    QTest::newRow("33 samples") << quint64(5) << Samples(33, sample()) << true << false;
    QTest::newRow("a button") << quint64(5) << Samples{sample(), sample(1)} << true << false;
    QTest::newRow("index 4096") << quint64(5) << Samples{sample(2, 4096)} << true << false;
    QTest::newRow("channel 16") << quint64(5) << Samples{sample(2, 0, 16)} << true << false;
    QTest::newRow("value not a number") << quint64(5) << Samples{sample(2, 0, 0, nan)} << true << false;
    QTest::newRow("relative value 2e12") << quint64(5) << Samples{sample(3, 0, 0, 0.0f, 2e12)} << true << false;
    QTest::newRow("relative value infinite")
        << quint64(5) << Samples{sample(3, 0, 0, 0.0f, std::numeric_limits<double>::infinity())} << true << false;
    QTest::newRow("another device") << quint64(6) << Samples{sample()} << true << false;
    QTest::newRow("unfocused") << quint64(5) << Samples{sample()} << false << false;
}

void tst_LiveInput::monitorReplyDrops()
{
    QFETCH(quint64, deviceId);
    QFETCH(QList<protocol::InputCoordinateSample>, samples);
    QFETCH(bool, focused);
    QFETCH(bool, accepted);

    Rig rig;
    rig.prepare({device(5), device(6)}, 5);
    // With focus on after prepare, the first tick monitors the selected device 5.
    QCOMPARE(rig.tick().operation(), InputRequest::MONITOR);
    // Writing the flag through the probe skips setFocused, so nothing is cleared or signalled;
    // only the reply's own check of focus can drop it.
    if (!focused)
        LiveInputProbe{rig.live}.focused() = false; // lost after the request went out
    QSignalSpy observed(&rig.live, &LiveInput::observationChanged);
    rig.answerMonitor(deviceId, samples);
    // An accepted reply signals once and is kept whole, sample for sample.
    QCOMPARE(observed.size(), accepted ? 1 : 0);
    QCOMPARE(rig.live.observation(5) != nullptr, accepted);
    if (accepted)
        QCOMPARE(rig.live.observation(5)->samples_size(), samples.size());
}

void tst_LiveInput::droppedDeviceReplyWaitsForTheNextCatalogue_data()
{
    QTest::addColumn<bool>("selected");
    QTest::newRow("selected device") << true;
    QTest::newRow("watched device") << false;
}

void tst_LiveInput::droppedDeviceReplyWaitsForTheNextCatalogue()
{
    QFETCH(bool, selected);

    Rig rig;
    // In the selected case nothing is selected during prepare, so selecting 5 afterwards sends its
    // DEVICE request; in the watched case 5's details arrive in prepare and watching 7 asks for
    // 7's.
    rig.prepare({device(5), device(7)}, selected ? 0 : 5);
    if (selected) {
        rig.live.selectDevice(5);
    } else {
        rig.live.setMonitors({7});
    }
    const quint64 id = selected ? 5 : 7;
    InputRequest request = rig.tick();
    QCOMPARE(request.operation(), InputRequest::DEVICE);
    QCOMPARE(request.handle(), id);
    // 8193 elements are refused where the default four pass, so the details stay absent.
    rig.answerDevice(device(id, 2, 0, 8193)); // over the element limit: dropped
    QVERIFY(!rig.live.device(id));

    // Not asked for again on every tick: monitoring goes on.
    request = rig.tick();
    QCOMPARE(request.operation(), InputRequest::MONITOR);
    // Each monitor is answered for whatever handle it named, keeping the rotation going between
    // the checks.
    rig.answerMonitor(request.handle());
    QVERIFY(rig.tick().operation() != InputRequest::DEVICE);
    rig.answerMonitor(rig.core.liveRequests.last().handle());

    // The next accepted catalogue gives it another chance.
    rig.live.setNextCatalogAt(0);
    QCOMPARE(rig.tick().operation(), InputRequest::CATALOG);
    rig.answerCatalog({device(5), device(7)});
    request = rig.tick();
    QCOMPARE(request.operation(), InputRequest::DEVICE);
    QCOMPARE(request.handle(), id);
    rig.answerDevice(device(id));
    QVERIFY(rig.live.device(id));
}

void tst_LiveInput::failedRequests()
{
    Rig rig;
    rig.prepare({device(5), device(7)}, 5);
    rig.live.setMonitors({7});

    // A watched device whose details fail is left alone until the next catalogue.
    QCOMPARE(rig.tick().handle(), quint64(7));
    // The first tick was 7's DEVICE request, since 5's details came in prepare; refusing it leaves
    // the selection of 5 in place.
    rig.answer({}, InputReply::UNAVAILABLE);
    QCOMPARE(rig.live.selectedDevice(), quint64(5));
    InputRequest request;
    // All three ticks are monitors, so the failed details are not retried before a catalogue.
    for (int round = 0; round < 3; ++round) {
        request = rig.tick();
        QCOMPARE(request.operation(), InputRequest::MONITOR);
        rig.answerMonitor(request.handle());
    }

    // A failed monitor of the selected device deselects it and shows the service's message; the
    // catalogue is asked for at once.
    request = rig.tick();
    // Only 5 and 7 are in the rotation, so skipping one monitor is enough to reach device 5.
    if (request.handle() != 5) {
        rig.answerMonitor(request.handle());
        request = rig.tick();
    }
    QCOMPARE(request.operation(), InputRequest::MONITOR);
    QCOMPARE(request.handle(), quint64(5));
    InputReply refusal;
    refusal.set_message("Device is not connected");
    rig.answer(refusal, InputReply::UNAVAILABLE);
    QCOMPARE(rig.live.selectedDevice(), quint64(0));
    QCOMPARE(rig.live.status(), QStringLiteral("Device is not connected"));
    QCOMPARE(rig.tick().operation(), InputRequest::CATALOG);
    rig.answerCatalog({device(5), device(7)});
    // The catalogue that followed the refused monitor also lets 7's failed details be asked for
    // again.
    const InputRequest retried = rig.tick();
    QCOMPARE(retried.operation(), InputRequest::DEVICE);
    QCOMPARE(retried.handle(), quint64(7));
}

void tst_LiveInput::refusalWithoutAReason_data()
{
    // Each step leaves the request it sent in flight; the core refuses it without a word.
    using Step = std::function<InputRequest(Rig &)>;
    // Each row's step drives a fresh rig until one request is in flight; text is the status
    // expected when the core refuses it with an empty message.
    QTest::addColumn<Step>("step");
    QTest::addColumn<QString>("text");

    QTest::newRow("catalogue") << Step([](Rig &rig) { return rig.tick(); })
                               << "The core refused to list the input devices.";
    // Selected only after prepare, so the step's tick is the DEVICE request rather than a monitor.
    QTest::newRow("device details") << Step([](Rig &rig) {
        rig.prepare({device(5)}, 0);
        rig.live.selectDevice(5);
        return rig.tick();
    }) << "The core refused to describe the input device.";
    QTest::newRow("monitor") << Step([](Rig &rig) {
        rig.prepare({device(5)}, 5);
        return rig.tick();
    }) << "The core refused to read the input device.";
    QTest::newRow("learning") << Step([](Rig &rig) {
        rig.prepare({device(5)}, 5);
        rig.live.beginLearning(0);
        return rig.tick();
    }) << "The core refused to listen for input.";
    QTest::newRow("learning poll") << Step([](Rig &rig) {
        rig.prepare({device(5)}, 5);
        rig.listen(11);
        return rig.tick();
    }) << "The core refused to report the captured input.";
    QTest::newRow("role assignment") << Step([](Rig &rig) {
        rig.prepare({device(5)}, 5);
        rig.live.assignRole(QStringLiteral("p1"), 5);
        return rig.tick();
    }) << "The core refused to assign the device.";
    // openMidi with endpoint 0 asks for a port by name, and a nonzero endpoint asks for that
    // input, as the two MIDI rows show.
    QTest::newRow("MIDI port") << Step([](Rig &rig) {
        rig.prepare({device(5)}, 5);
        rig.live.openMidi(QStringLiteral("keys"), 0);
        return rig.tick();
    }) << "The core refused to open the MIDI port.";
    QTest::newRow("MIDI input") << Step([](Rig &rig) {
        rig.prepare({device(5)}, 5);
        rig.live.openMidi(QStringLiteral("keys"), 7);
        return rig.tick();
    }) << "The core refused to open the MIDI input.";
    // The preview needs a selected kind-1 device with pointer domain 1.
    QTest::newRow("pointer preview") << Step([](Rig &rig) {
        rig.prepare({device(5, 1, 1)}, 5);
        rig.live.previewPointer(0.5f, 0.5f, true);
        return rig.tick();
    }) << "The core refused to move the pointer preview.";
}

void tst_LiveInput::refusalWithoutAReason()
{
    using Step = std::function<InputRequest(Rig &)>;
    QFETCH(Step, step);
    QFETCH(QString, text);

    Rig rig;
    const InputRequest request = step(rig);
    // Guards that the step sent something, since answer() copies the operation of the last
    // request.
    QVERIFY(request.operation() != InputRequest::UNSPECIFIED);
    rig.answer({}, InputReply::UNAVAILABLE);
    // The status names the request, in English as every live status is; the pages show it
    // through the catalogue.
    QCOMPARE(rig.live.status(), text);
    // QTranslator::translate returns an empty string when it has no entry, so every refusal text
    // needs a translation in the compiled Chinese catalogue under the "Orvanel" context, keyed by
    // the exact English wording.
    QTranslator chinese;
    QVERIFY(chinese.load(QStringLiteral(":/i18n/orvanel_zh_CN.qm")));
    QVERIFY2(!chinese.translate("Orvanel", text.toUtf8().constData()).isEmpty(), qPrintable(text));
}

void tst_LiveInput::focusSignals()
{
    Rig rig;
    rig.prepare({device(5)}, 5);
    QSignalSpy state(&rig.live, &LiveInput::stateChanged);
    QSignalSpy observed(&rig.live, &LiveInput::observationChanged);
    // Losing focus emits stateChanged twice and observationChanged once; regaining it emits
    // stateChanged once and no observation change.
    rig.live.setFocused(false);
    QCOMPARE(state.size(), 2);
    QCOMPARE(observed.size(), 1);
    QVERIFY(!rig.live.focused());
    state.clear();
    rig.live.setFocused(true);
    QCOMPARE(state.size(), 1);
    QVERIFY(rig.live.focused());
}

void tst_LiveInput::learningFlow()
{
    Rig rig;
    rig.prepare({device(5), device(6)}, 5);
    QSignalSpy captured(&rig.live, &LiveInput::captured);
    // beginLearning succeeds and sets the status at once, before anything is sent; the begin names
    // the selected device and stays in flight until its reply.
    QVERIFY(rig.live.beginLearning(0));
    QCOMPARE(rig.live.status(), QStringLiteral("Preparing input capture"));
    const InputRequest begin = rig.tick();
    QCOMPARE(begin.operation(), InputRequest::LEARN_BEGIN);
    QCOMPARE(begin.handle(), quint64(5));
    QVERIFY(rig.live.beginInFlight());
    InputReply ticket;
    ticket.set_ticket(11);
    rig.answer(ticket);
    QCOMPARE(rig.live.status(), QStringLiteral("Listening for input"));

    // Polls of the ticket take turns with the monitor.
    QList<InputRequest::Operation> order;
    // Replies with state 1 keep the capture open; the first tick after the ticket is a poll, then
    // the selected device's monitor.
    for (int round = 0; round < 4; ++round) {
        const InputRequest request = rig.tick();
        order.append(request.operation());
        InputReply reply;
        if (request.operation() == InputRequest::LEARN_POLL) {
            QCOMPARE(request.handle(), quint64(11));
            reply.mutable_learn()->set_ticket(11);
            reply.mutable_learn()->set_state(1);
        } else {
            reply.mutable_monitor()->set_device_id(5);
        }
        rig.answer(reply);
    }
    QCOMPARE(order, (QList<InputRequest::Operation>{InputRequest::LEARN_POLL, InputRequest::MONITOR,
                                                     InputRequest::LEARN_POLL, InputRequest::MONITOR}));
    QVERIFY(rig.live.capturing());

    QCOMPARE(rig.tick().operation(), InputRequest::LEARN_POLL);
    InputReply done;
    done.mutable_learn()->set_ticket(11);
    done.mutable_learn()->set_device_id(5);
    // State 2 for device 5 is a finished capture: captured fires once with the InputLearn as the
    // first emission's first argument, element index 3 intact, and capturing ends.
    done.mutable_learn()->set_state(2);
    done.mutable_learn()->mutable_element()->set_kind(1);
    done.mutable_learn()->mutable_element()->set_index(3);
    rig.answer(done);
    QCOMPARE(captured.size(), 1);
    QCOMPARE(captured.first().first().value<protocol::InputLearn>().element().index(), 3u);
    QCOMPARE(rig.live.status(), QStringLiteral("Input captured"));
    QVERIFY(!rig.live.capturing());
    // A used ticket is still cancelled at the service.
    QVERIFY(rig.live.cancelPending());
    const InputRequest cancel = rig.tick();
    QCOMPARE(cancel.operation(), InputRequest::LEARN_CANCEL);
    QCOMPARE(cancel.handle(), quint64(11));
}

void tst_LiveInput::learningTargetKinds_data()
{
    QTest::addColumn<quint32>("deviceKind");
    QTest::addColumn<int>("target");
    QTest::addColumn<quint32>("sent");

    // Each row pairs a device kind and the target passed to beginLearning with the learn_target
    // sent; the value sent is not always the target, as mouse 0 becomes 1 and controller 1 becomes
    // 0.
    QTest::newRow("MIDI, target 3") << 5u << 3 << 3u;
    QTest::newRow("mouse, target 0") << 1u << 0 << 1u;
    QTest::newRow("controller, target 1") << 2u << 1 << 0u;
    QTest::newRow("joystick, target 2") << 3u << 2 << 2u;
}

void tst_LiveInput::learningTargetKinds()
{
    QFETCH(quint32, deviceKind);
    QFETCH(int, target);
    QFETCH(quint32, sent);

    Rig rig;
    rig.prepare({device(5, deviceKind)}, 5);
    QVERIFY(rig.live.beginLearning(target));
    const InputRequest begin = rig.tick();
    QCOMPARE(begin.operation(), InputRequest::LEARN_BEGIN);
    QCOMPARE(begin.learn_target(), sent);
}

void tst_LiveInput::learningRefusals()
{
    Rig rig;
    QCOMPARE(rig.tick().operation(), InputRequest::CATALOG);
    // Device 4 has kind 4, the kind used for the device-kind refusal below.
    rig.answerCatalog({device(4, 4), device(5)});
    rig.live.setFocused(true);
    rig.live.selectDevice(5);
    QSignalSpy state(&rig.live, &LiveInput::stateChanged);
    // Selected, but its details have not come in yet, so learning is refused.
    QVERIFY(!rig.live.beginLearning(0)); // its details have not arrived
    QCOMPARE(rig.tick().operation(), InputRequest::DEVICE);
    rig.answerDevice(device(5));
    QVERIFY(rig.live.beginLearning(0));

    rig.live.selectDevice(4);
    QCOMPARE(rig.tick().operation(), InputRequest::DEVICE);
    rig.answerDevice(device(4, 4));
    // Clearing after each selection keeps the selection's own signals out of the final check.
    state.clear();
    QVERIFY(!rig.live.beginLearning(0)); // another kind of device
    rig.allowed = false;
    rig.live.selectDevice(5);
    state.clear();
    // The refusal from the predicate is silent: no stateChanged at all.
    QVERIFY(!rig.live.beginLearning(0)); // the session says no
    QVERIFY(state.isEmpty());
}

void tst_LiveInput::learningTwice()
{
    Rig rig;
    rig.prepare({device(5)}, 5);
    QStringList statuses;
    connect(&rig.live, &LiveInput::stateChanged, &rig.live, [&] { statuses.append(rig.live.status()); });
    QVERIFY(rig.live.beginLearning(0));
    QCOMPARE(rig.tick().operation(), InputRequest::LEARN_BEGIN);
    // A second begin while the first LEARN_BEGIN is still unanswered succeeds; the first capture
    // is reported cancelled and the status returns to preparing.
    QVERIFY(rig.live.beginLearning(0));
    QVERIFY(statuses.contains(QStringLiteral("Input capture cancelled")));
    QCOMPARE(statuses.last(), QStringLiteral("Preparing input capture"));

    // The first begin's ticket arrives for a capture given up: it is cancelled first.
    InputReply first;
    first.set_ticket(21);
    // The status stays at preparing, and the second LEARN_BEGIN goes out only once the cancel of
    // ticket 21 has been answered; its ticket 22 starts listening.
    rig.answer(first);
    QCOMPARE(rig.live.status(), QStringLiteral("Preparing input capture"));
    const InputRequest cancel = rig.tick();
    QCOMPARE(cancel.operation(), InputRequest::LEARN_CANCEL);
    QCOMPARE(cancel.handle(), quint64(21));
    // The default reply takes the LEARN_CANCEL operation from the request in flight.
    rig.answer();
    QCOMPARE(rig.tick().operation(), InputRequest::LEARN_BEGIN);
    InputReply second;
    second.set_ticket(22);
    rig.answer(second);
    QCOMPARE(rig.live.status(), QStringLiteral("Listening for input"));
}

void tst_LiveInput::focusLostWhileListening()
{
    Rig rig;
    rig.prepare({device(5)}, 5);
    QSignalSpy captured(&rig.live, &LiveInput::captured);
    rig.listen(11);
    QCOMPARE(rig.tick().operation(), InputRequest::LEARN_POLL);
    // Focus goes while a poll is in flight, and the capture is cancelled at once.
    rig.live.setFocused(false);
    QCOMPARE(rig.live.status(), QStringLiteral("Input capture cancelled"));
    // The poll's late answer is ignored.
    InputReply late;
    late.mutable_learn()->set_ticket(11);
    late.mutable_learn()->set_device_id(5);
    late.mutable_learn()->set_state(2);
    rig.answer(late);
    QVERIFY(captured.isEmpty());
    // The ticket is cancelled while still unfocused.
    const InputRequest cancel = rig.tick();
    QCOMPARE(cancel.operation(), InputRequest::LEARN_CANCEL);
    QCOMPARE(cancel.handle(), quint64(11));
}

void tst_LiveInput::captureOfAnotherDevice()
{
    Rig rig;
    rig.prepare({device(5), device(6)}, 5);
    QSignalSpy captured(&rig.live, &LiveInput::captured);
    rig.listen(11);
    QCOMPARE(rig.tick().operation(), InputRequest::LEARN_POLL);
    InputReply reply;
    reply.mutable_learn()->set_ticket(11);
    // Device 6 is not the selected device 5, so the finished capture is discarded and the capture
    // ends as cancelled.
    reply.mutable_learn()->set_device_id(6);
    reply.mutable_learn()->set_state(2);
    rig.answer(reply);
    QVERIFY(captured.isEmpty());
    QCOMPARE(rig.live.status(), QStringLiteral("Input capture cancelled"));
    QVERIFY(!rig.live.capturing());
}

void tst_LiveInput::learningEndings_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<quint64>("ticket");
    QTest::addColumn<quint32>("state");
    QTest::addColumn<QString>("text");

    // An OK begin reply with ticket 0 counts as invalid, an UNAVAILABLE one shows the reply's
    // message, and a poll state of 4 times out while 3 cancels. Rows with state 0 stop after the
    // begin reply.
    QTest::newRow("ticket 0") << int(InputReply::OK) << quint64(0) << 0u << "Invalid learning ticket";
    QTest::newRow("begin refused") << int(InputReply::UNAVAILABLE) << quint64(0) << 0u << "Service said no";
    QTest::newRow("timed out") << int(InputReply::OK) << quint64(11) << 4u << "Input capture timed out";
    QTest::newRow("state 3") << int(InputReply::OK) << quint64(11) << 3u << "Input capture cancelled";
}

void tst_LiveInput::learningEndings()
{
    QFETCH(int, status);
    QFETCH(quint64, ticket);
    QFETCH(quint32, state);
    QFETCH(QString, text);

    Rig rig;
    rig.prepare({device(5)}, 5);
    QVERIFY(rig.live.beginLearning(0));
    QCOMPARE(rig.tick().operation(), InputRequest::LEARN_BEGIN);
    InputReply begin;
    begin.set_ticket(ticket);
    // Every begin reply carries this message, but only the refused row expects it as the status.
    begin.set_message("Service said no");
    rig.answer(begin, InputReply::Status(status));
    if (state != 0) {
        QCOMPARE(rig.tick().operation(), InputRequest::LEARN_POLL);
        InputReply poll;
        poll.mutable_learn()->set_ticket(ticket);
        poll.mutable_learn()->set_device_id(5);
        poll.mutable_learn()->set_state(state);
        rig.answer(poll);
    }
    QCOMPARE(rig.live.status(), text);
    QVERIFY(!rig.live.capturing());
}

void tst_LiveInput::assignmentsAndMidi()
{
    Rig rig;
    rig.prepare({device(5)}, 5);
    // An empty role and device 0 are both refused before anything is queued.
    QVERIFY(!rig.live.assignRole(QString(), 5));
    QVERIFY(!rig.live.assignRole(QStringLiteral("p1"), 0));
    QVERIFY(rig.live.assignRole(QStringLiteral("p1"), 5));
    // Only one request may be queued: a second assignment, a MIDI open and learning are all
    // refused while it waits.
    QVERIFY(rig.live.requestQueued());
    QVERIFY(!rig.live.assignRole(QStringLiteral("p2"), 5)); // one queued
    QVERIFY(!rig.live.openMidi(QStringLiteral("keys"), 0));
    QVERIFY(!rig.live.beginLearning(0));

    const InputRequest assign = rig.tick();
    QCOMPARE(assign.operation(), InputRequest::ASSIGN);
    QCOMPARE(assign.handle(), quint64(5));
    QCOMPARE(assign.selector(), std::string("p1"));
    // Once sent, busy holds until the answer, and MIDI stays refused meanwhile.
    QVERIFY(rig.live.busy());
    QVERIFY(!rig.live.openMidi(QStringLiteral("keys"), 0)); // still unanswered
    rig.answer();
    QVERIFY(!rig.live.busy());
    QCOMPARE(rig.live.status(), QStringLiteral("Device assigned for this session"));
    QCOMPARE(rig.tick().operation(), InputRequest::CATALOG); // new assignments show at once
    rig.answerCatalog({device(5)});

    QVERIFY(rig.live.openMidi(QStringLiteral("keys"), 7));
    QCOMPARE(rig.live.status(), QStringLiteral("Opening MIDI input"));
    InputRequest midi = rig.tick();
    // A nonzero endpoint sends MIDI_ENDPOINT with that handle, enabled and without a selector;
    // success turns the status to waiting for input and again brings a catalogue.
    QCOMPARE(midi.operation(), InputRequest::MIDI_ENDPOINT);
    QCOMPARE(midi.handle(), quint64(7));
    QVERIFY(midi.enabled());
    QVERIFY(midi.selector().empty());
    rig.answer();
    QCOMPARE(rig.live.status(), QStringLiteral("Waiting for MIDI input"));
    QCOMPARE(rig.tick().operation(), InputRequest::CATALOG);
    rig.answerCatalog({device(5)});

    QVERIFY(rig.live.openMidi(QStringLiteral("keys"), 0));
    midi = rig.tick();
    // Endpoint 0 sends MIDI_PORT with the port name as selector; a refusal shows the service's
    // message and frees the queue.
    QCOMPARE(midi.operation(), InputRequest::MIDI_PORT);
    QCOMPARE(midi.selector(), std::string("keys"));
    InputReply refusal;
    refusal.set_message("Unknown MIDI port");
    rig.answer(refusal, InputReply::UNAVAILABLE);
    QCOMPARE(rig.live.status(), QStringLiteral("Unknown MIDI port"));
    QVERIFY(!rig.live.busy());
}

void tst_LiveInput::pointerPreview()
{
    Rig rig;
    rig.prepare({device(5, 1, 1), device(6)}, 6);
    // Device 6 has kind 2 and pointer domain 0; the preview is refused while it is selected.
    QVERIFY(!rig.live.previewPointer(0.5f, 0.5f, true)); // not the window pointer
    rig.live.selectDevice(5);
    QCOMPARE(rig.tick().operation(), InputRequest::DEVICE);
    rig.answerDevice(device(5, 1, 1));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Non-finite coordinates are refused, while finite ones out of range are accepted.
    QVERIFY(!rig.live.previewPointer(nan, 0.5f, true));
    QVERIFY(!rig.live.previewPointer(0.5f, std::numeric_limits<float>::infinity(), true));
    QVERIFY(rig.live.previewPointer(0.1f, 0.2f, true));
    QVERIFY(rig.live.previewPointer(0.3f, 0.4f, false));
    QVERIFY(rig.live.previewPointer(-0.5f, 1.7f, true));
    // Three positions were accepted, yet only one request goes out: the newest, -0.5 and 1.7,
    // clamped to 0 and 1 with valid set; the other three ticks monitor device 5.
    QList<InputRequest> sent;
    for (int round = 0; round < 4; ++round) {
        sent.append(rig.tick());
        if (sent.last().operation() == InputRequest::MONITOR)
            rig.answerMonitor(5);
        else
            rig.answer();
    }
    QCOMPARE(sent.at(0).operation(), InputRequest::POINTER_PREVIEW);
    QCOMPARE(sent.at(0).x(), 0.0f);
    QCOMPARE(sent.at(0).y(), 1.0f);
    QVERIFY(sent.at(0).valid());
    for (int round = 1; round < 4; ++round)
        QCOMPARE(sent.at(round).operation(), InputRequest::MONITOR); // only the newest position went out

    {
        // A live input over a core without the game.input.aim capability is expected to refuse the
        // preview even with focus.
        CoreInputClient noAim;
        FakeRunningCore core;
        core.capabilities.remove(QStringLiteral("game.input.aim"));
        noAim.attachRunning(&core);
        LiveInput live(&noAim, [] { return true; });
        live.setFocused(true);
        QVERIFY(!live.previewPointer(0.5f, 0.5f, true));
    }
}

void tst_LiveInput::onlyCancellationsWhileCaptureIsHeld()
{
    Rig rig;
    rig.prepare({device(5)}, 5);
    rig.listen(11);
    // Cancelling while listening and then having the session refuse still lets the held ticket's
    // LEARN_CANCEL go out.
    rig.live.cancel();
    rig.allowed = false;
    const InputRequest cancel = rig.tick();
    QCOMPARE(cancel.operation(), InputRequest::LEARN_CANCEL);
    // After that answer no request goes out until the predicate allows again, and monitoring then
    // resumes.
    rig.answer({}, InputReply::INVALID); // ignored, failed or not
    QCOMPARE(rig.live.status(), QStringLiteral("Input capture cancelled"));
    QCOMPARE(rig.tick().operation(), InputRequest::UNSPECIFIED);
    rig.allowed = true;
    QCOMPARE(rig.tick().operation(), InputRequest::MONITOR);
}

void tst_LiveInput::clientFailureShowsItsMessage()
{
    Rig rig;
    rig.prepare({device(5)}, 5);
    QCOMPARE(rig.tick().operation(), InputRequest::MONITOR);
    rig.answerMonitor(5, {sample()});
    QVERIFY(rig.live.observation(5));
    InputReply wrong;
    // An OK reply naming CATALOG to a MONITOR request makes the client fail: the status shows its
    // message, the observation is cleared, and the next tick sends nothing.
    wrong.set_operation(InputRequest::CATALOG);
    QCOMPARE(rig.tick().operation(), InputRequest::MONITOR);
    rig.answer(wrong); // OK for another operation: the client fails
    QCOMPARE(rig.live.status(), QStringLiteral("Invalid running input response"));
    QVERIFY(!rig.live.observation(5));
    QCOMPARE(rig.tick().operation(), InputRequest::UNSPECIFIED);
}

void tst_LiveInput::resetForgetsEverything()
{
    Rig rig;
    rig.prepare({device(5), device(7)}, 5);
    rig.live.setMonitors({7});
    rig.listen(11);
    QSignalSpy inventory(&rig.live, &LiveInput::inventoryChanged);
    QSignalSpy observed(&rig.live, &LiveInput::observationChanged);
    QSignalSpy state(&rig.live, &LiveInput::stateChanged);
    // reset emits each of the three signals once and returns everything to the start: no
    // selection, no details, no focus, the 50 ms interval, and a catalogue on the next tick.
    rig.live.reset();
    QCOMPARE(inventory.size(), 1);
    QCOMPARE(observed.size(), 1);
    QCOMPARE(state.size(), 1);
    QCOMPARE(rig.live.selectedDevice(), quint64(0));
    QVERIFY(!rig.live.device(5));
    QVERIFY(!rig.live.cancelPending()); // a held ticket is forgotten, not cancelled
    QVERIFY(!rig.live.focused());
    QCOMPARE(LiveInputProbe{rig.live}.pollTimer().interval(), 50);
    QCOMPARE(rig.tick().operation(), InputRequest::CATALOG);
}

void tst_LiveInput::pollOrderAgainstTheMockCore()
{
    // Runs against the mock input service with its test timings instead of the test-driven core,
    // so ticks come from the poll timer and every wait is a QTRY with a timeout.
    inputtest::InputService service;
    using inputtest::pad;
    QJsonObject learning = pad(5, "pad-5");
    service.writeInventory(QJsonObject{{"devices", QJsonArray{pad(3, "pad-3"), learning, pad(7, "pad-7")}}});

    CoreInputClient client;
    client.setTimings(inputtest::testTimings());
    // The predicate lets live input send only once the client has a session id.
    LiveInput live(&client, [&client] { return client.sessionId() != 0; });
    QSignalSpy opened(&client, &CoreInputClient::opened);
    QSignalSpy inventory(&live, &LiveInput::inventoryChanged);
    QSignalSpy captured(&live, &LiveInput::captured);
    QVERIFY(service.start(client));
    QVERIFY(opened.wait(20000));
    QElapsedTimer clock;
    clock.start();
    QTRY_VERIFY_WITH_TIMEOUT(live.inventory().devices_size() == 3, 10000);

    live.setFocused(true);
    live.selectDevice(5);
    live.setMonitors({7, 3});
    // Nine monitors cover three full rounds of 3, 5 and 7.
    QTRY_VERIFY_WITH_TIMEOUT(service.operations().count(QStringLiteral("MONITOR")) >= 9, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(live.device(5) != nullptr, 10000);
    QVERIFY(live.beginLearning(0));
    QTRY_VERIFY_WITH_TIMEOUT(live.status() == QLatin1String("Listening for input"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(service.operations().count(QStringLiteral("LEARN_POLL")) >= 3, 10000);
    // Giving pad 5 a learn entry of state 2 with an element and a value, then rewriting the
    // inventory, is what the test relies on to have a capture reported.
    learning.insert("learn", QJsonObject{{"state", 2}, {"element", inputtest::element(1, 2)}, {"value", 1.0}});
    service.writeInventory(QJsonObject{{"devices", QJsonArray{pad(3, "pad-3"), learning, pad(7, "pad-7")}}});
    QTRY_COMPARE_WITH_TIMEOUT(captured.size(), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(service.operations().contains(QStringLiteral("LEARN_CANCEL")), 10000);
    const qint64 elapsed = clock.elapsed();
    const QStringList operations = service.operations();

    // Details first, the selected device before the watched ones in catalogue order.
    QStringList liveOperations = operations.mid(operations.indexOf(QStringLiteral("CATALOG")) + 1);
    // Later catalogues are taken out so their timing cannot shift the order checks; the first
    // three remaining operations must be the three DEVICE requests.
    liveOperations.removeAll(QStringLiteral("CATALOG"));
    QCOMPARE(liveOperations.mid(0, 3), (QStringList{"DEVICE", "DEVICE", "DEVICE"}));
    const QList<QJsonObject> requests = service.records(QStringLiteral("inputRequest"));
    QList<int> monitored;
    // The first nine monitor handles must cycle 3, 5, 7 in catalogue order, not the order of the
    // selectDevice and setMonitors calls.
    for (const QJsonObject &request : requests) {
        if (request.value("operation").toString() == QLatin1String("MONITOR") && monitored.size() < 9)
            monitored.append(request.value("handle").toInt());
    }
    QCOMPARE(monitored, (QList<int>{3, 5, 7, 3, 5, 7, 3, 5, 7}));
    // While a ticket is held, its polls take turns with the monitor.
    const qsizetype begin = liveOperations.indexOf(QStringLiteral("LEARN_BEGIN"));
    const qsizetype cancel = liveOperations.indexOf(QStringLiteral("LEARN_CANCEL"));
    QVERIFY(begin > 0 && cancel > begin);
    const QStringList listening = liveOperations.mid(begin + 1, cancel - begin - 1);
    // Between LEARN_BEGIN and LEARN_CANCEL no operation repeats its neighbour, so polls and
    // monitors alternate.
    for (qsizetype at = 1; at < listening.size(); ++at)
        QVERIFY2(listening.at(at) != listening.at(at - 1), qPrintable(listening.join(' ')));
    // The last operation before the cancel is the poll that brought the capture. The catalogue
    // bound that follows allows one per elapsed second plus two: after 4500 ms, 4500 / 1000 + 2
    // allows at most 6.
    QCOMPARE(listening.last(), QStringLiteral("LEARN_POLL"));
    // The catalogue at most once a second, the session's own first one included.
    QVERIFY(operations.count(QStringLiteral("CATALOG")) <= elapsed / 1000 + 2);

    // Unplugged: the selection goes, told by the next catalogue or by the refused monitor.
    service.writeInventory(QJsonObject{{"devices", QJsonArray{pad(3, "pad-3"), pad(7, "pad-7")}}});
    // Either path may report the unplugging first, so both statuses are accepted, and the
    // inventory then settles at two devices.
    QTRY_COMPARE_WITH_TIMEOUT(live.selectedDevice(), quint64(0), 10000);
    QVERIFY2(live.status() == QLatin1String("Device disconnected") || live.status() == QLatin1String("Device is not connected"),
             qPrintable(live.status()));
    QTRY_VERIFY_WITH_TIMEOUT(live.inventory().devices_size() == 2, 10000);
}

QTEST_GUILESS_MAIN(tst_LiveInput)
#include "tst_liveinput.moc"
