// The aim mode proposed for a newly picked device, the raw readings of its axes, the previewed aim
// and the aim position, with the draft, the device details and the observation set directly.

#include "inputbindingmodel.h"
#include "inputbindingmodelprobe.h"
#include "inputprobes.h"

#include <QtTest>

using namespace orvanel;

namespace {

// Builds device and observation fixtures, then checks the model's aim mode proposal, axis
// readings, preview refusals and aim position without a running core. The `device` helper makes a
// device with id 5, the id that `PreviewModel::observe` stamps on the observation, and gives each
// element an index equal to its position in the list. For example, three elements get indices 0, 1
// and 2. `PreviewModel` writes the draft, saved copy, actions and aim document through the probes,
// then rebuilds the rows. Tests then pick a device with `select` and fill the observation from
// `observe` with `addValue` and `addSample`.
protocol::InputDevice device(const char *backend, quint32 pointerDomain, std::initializer_list<std::pair<int, int>> elements)
{
    protocol::InputDevice result;
    result.set_id(5);
    result.set_backend(backend);
    result.set_key("dev-5");
    result.set_kind(2);
    result.set_pointer_domain(pointerDomain);
    for (const auto &[kind, channel] : elements) {
        protocol::InputElement *element = result.add_elements();
        element->set_kind(kind);
        element->set_index(result.elements_size() - 1);
        element->set_channel(channel);
    }
    return result;
}

// Appends one plain reading for the element (kind, index, channel); channel defaults to 0, the
// channel the aim counts.
void addValue(protocol::InputMonitor &monitor, int kind, int index, float value, int channel = 0)
{
    protocol::InputValue *entry = monitor.add_values();
    entry->mutable_element()->set_kind(kind);
    entry->mutable_element()->set_index(index);
    entry->mutable_element()->set_channel(channel);
    entry->set_value(value);
}

// Appends one coordinate sample; `valid` false marks a sample the readings must skip, and `total`
// carries the accumulated motion that relative axes report.
void addSample(protocol::InputMonitor &monitor, int kind, int index, float value, double total, bool valid)
{
    protocol::InputCoordinateSample *sample = monitor.add_samples();
    sample->mutable_element()->set_kind(kind);
    sample->mutable_element()->set_index(index);
    sample->set_value(value);
    sample->set_total(total);
    sample->set_valid(valid);
}

// A real-core model with aim support; player p1 aims with "p1-x" and "p1-y".
struct PreviewModel {
    PreviewModel()
    {
        // "/nowhere" is no real program, so nothing runs; the probe then switches on aim support
        // by hand.
        model.configureCore(QStringLiteral("/nowhere"), QString(), QString(), false, QStringLiteral("igspc"), QString());
        CoreInputClientProbe{model.inputSession().client()}.aimSupported() = true;
        InputBindingDocument &document = CoreInputSessionProbe{model.inputSession()}.document();
        document.draft = QJsonObject{{"version", 7}, {"game", "gun"}, {"roles", QJsonArray()}, {"bindings", QJsonArray()},
                                     {"displays", QJsonArray()}, {"aims", QJsonArray()}, {"positions", QJsonArray()}};
        // Saved equals draft, so the model starts clean; `previewPreconditions` relies on this
        // when it checks `dirty()` is false.
        document.saved = document.draft;
        document.actions = QJsonArray{QJsonObject{{"id", "p1-x"}, {"kind", 3}, {"group", "p1"}},
                                      QJsonObject{{"id", "p1-y"}, {"kind", 3}, {"group", "p1"}}};
        document.aim = QJsonObject{{"version", 1},
                                   {"surfaces", QJsonArray{QJsonObject{{"id", "main"}}}},
                                   {"players", QJsonArray{QJsonObject{{"id", "p1"}, {"surface", "main"}, {"station", 0}, {"endpoint", 0},
                                                                      {"slot", 0}, {"x", "p1-x"}, {"y", "p1-y"}}}}};
        // Rows are built from the document, so this must come after every document field above is
        // set.
        InputBindingModelProbe{model}.rebuildRows();
    }

    void select(const protocol::InputDevice &selected)
    {
        LiveInputProbe live{model.inputSession().live()};
        // The details are stored under the device id before that id becomes the selection, so the
        // model can find them once it is selected.
        live.deviceDetails().insert(selected.id(), selected);
        live.selectedDevice() = selected.id();
    }

    protocol::InputMonitor &observe(bool current = true)
    {
        // `current` sets the captured flag; `axisReadings` shows that an uncaptured observation
        // reads nothing.
        protocol::InputMonitor &monitor = LiveInputProbe{model.inputSession().live()}.currentObservation();
        // Matches the id 5 that `device()` assigns; any other id also reads nothing.
        monitor.set_device_id(5);
        monitor.set_connected(true);
        monitor.set_captured(current);
        return monitor;
    }

    InputBindingModel model;
};

} // namespace

class tst_ModelAimPreview : public QObject
{
    Q_OBJECT

private slots:
    void proposedMode_data();
    void proposedMode();
    void mouseWaitsForMotion();
    void axisReadings();
    void previewPreconditions();
    void noPositionWithoutTheConfiguredDevice();
};

void tst_ModelAimPreview::proposedMode_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<quint32>("domain");
    QTest::addColumn<QList<int>>("kinds");
    QTest::addColumn<int>("mode");
    // An expected mode of -1 means nothing is proposed.
    QTest::newRow("window pointer") << "viper-window" << 1u << QList<int>{4, 4, 1} << 0;
    QTest::newRow("absolute gun") << "rawinput" << 4u << QList<int>{4, 4} << 0;
    QTest::newRow("absolute axes, no pointer domain") << "rawinput" << 0u << QList<int>{4, 4} << -1;
    QTest::newRow("absolute axes, unknown domain") << "rawinput" << 5u << QList<int>{4, 4, 2, 2} << 3;
    QTest::newRow("relative device") << "rawinput" << 0u << QList<int>{3, 3} << 1;
    QTest::newRow("gamepad with sticks") << "sdl3" << 0u << QList<int>{2, 2, 2, 2, 1} << 3;
    // One channel-0 element of kind 2 plus the channel-1 element of kind 2 that `proposedMode`
    // appends still proposes -1, which shows the second one does not complete a pair.
    QTest::newRow("one axis") << "sdl3" << 0u << QList<int>{2, 1} << -1;
}

void tst_ModelAimPreview::proposedMode()
{
    QFETCH(QString, backend);
    QFETCH(quint32, domain);
    QFETCH(QList<int>, kinds);
    QFETCH(int, mode);
    PreviewModel fixture;
    QCOMPARE(fixture.model.newAimMode(), -1); // nothing selected
    // Passed an empty list, so the elements come from `kinds` below, indexed by position.
    protocol::InputDevice selected = device(backend.toUtf8().constData(), domain, {});
    for (int kind : kinds) {
        protocol::InputElement *element = selected.add_elements();
        element->set_kind(kind);
        element->set_index(selected.elements_size() - 1);
    }
    // Elements on other channels do not count.
    protocol::InputElement *other = selected.add_elements();
    // Appended last with no index set; only its channel keeps it out of the count.
    other->set_kind(2);
    other->set_channel(1);
    fixture.select(selected);
    QCOMPARE(fixture.model.newAimMode(), mode);
}

void tst_ModelAimPreview::mouseWaitsForMotion()
{
    PreviewModel fixture;
    fixture.select(device("pointer", 0, {{3, 0}, {3, 0}, {1, 0}}));
    QCOMPARE(fixture.model.newAimMode(), -1);
    protocol::InputMonitor &monitor = fixture.observe();
    // The sample names index 2, which is not one of the two kind-3 axes at indices 0 and 1, so no
    // mode appears yet.
    addSample(monitor, 3, 2, 0, 4.0, true); // the wheel is no aim axis
    QCOMPARE(fixture.model.newAimMode(), -1);
    // A valid sample on axis index 1, with a total of 12, lets the pointer be proposed as mode 1.
    addSample(monitor, 3, 1, 0, 12.0, true);
    QCOMPARE(fixture.model.newAimMode(), 1);
}

void tst_ModelAimPreview::axisReadings()
{
    PreviewModel fixture;
    InputBindingModel &model = fixture.model;
    fixture.select(device("sdl3", 0, {{2, 0}, {2, 0}}));
    protocol::InputMonitor &monitor = fixture.observe();
    addValue(monitor, 2, 0, 0.5f);
    addValue(monitor, 2, 1, -0.5f);
    addValue(monitor, 2, 2, 0.25f, 1); // another channel
    addValue(monitor, 3, 0, 9.0f);
    addSample(monitor, 2, 1, 0.75f, 30.0, true);
    addSample(monitor, 2, 0, 0.0f, 0.0, false);
    addSample(monitor, 3, 0, 1.0f, 42.0, true);
    // For modes 3 and 2, only index 1 reads: the valid sample's 0.75 replaces the plain -0.5.
    // Index 0's invalid sample, the channel-1 value and the kind-3 entries do not show.
    QCOMPARE(model.aimAxisReadings(3), (QVariantMap{{"1", 0.75}}));
    QCOMPARE(model.aimAxisReadings(2), (QVariantMap{{"1", 0.75}}));
    // Relative axes report the accumulated motion of the samples, never plain values.
    QCOMPARE(model.aimAxisReadings(1), (QVariantMap{{"0", 42.0}}));
    // Mode 0 takes no axis readings at all.
    QCOMPARE(model.aimAxisReadings(0), QVariantMap());

    // An observation that is not captured, or of another device, reads nothing.
    monitor.set_captured(false);
    QCOMPARE(model.aimAxisReadings(3), QVariantMap());
    monitor.set_captured(true);
    monitor.set_device_id(6);
    QCOMPARE(model.aimAxisReadings(3), QVariantMap());
}

void tst_ModelAimPreview::previewPreconditions()
{
    PreviewModel fixture;
    InputBindingModel &model = fixture.model;
    // No device selected.
    QVERIFY(!model.previewAimConfiguration({{"mode", 3}}));
    QCOMPARE(model.coreError(), QString());
    fixture.select(device("sdl3", 0, {{2, 0}, {2, 0}}));
    // Group "p2" has no player in the aim document, so even a selected device cannot be previewed.
    model.setGroup("p2");
    QVERIFY(!model.previewAimConfiguration({{"mode", 3}}));

    // A refused preview shows the document's reason until the preview ends; the draft stays.
    model.setGroup("p1");
    const QJsonObject draft = model.inputSession().document().draft;
    // Mode 9 is refused, which sets a non-empty core error.
    QVERIFY(!model.previewAimConfiguration({{"mode", 9}, {"xIndex", 0}, {"yIndex", 1}}));
    QVERIFY(!model.coreError().isEmpty());
    QCOMPARE(model.inputSession().document().draft, draft);
    model.endAimPreview();
    QCOMPARE(model.coreError(), QString());

    // An accepted preview leaves the draft as it was too.
    QVERIFY2(model.previewAimConfiguration({{"mode", 3}, {"xIndex", 0}, {"yIndex", 1}, {"surface", "main"}}),
             qPrintable(model.coreError()));
    QCOMPARE(model.coreError(), QString());
    QCOMPARE(model.inputSession().document().draft, draft);
    QVERIFY(!model.dirty());
}

void tst_ModelAimPreview::noPositionWithoutTheConfiguredDevice()
{
    PreviewModel fixture;
    // Not configured: no position.
    QCOMPARE(fixture.model.aimPosition(), (QVariantMap{{"valid", false}}));
}

// The test runs under QTest's default application setup, with no screen configuration, because no
// test here opens a window.
QTEST_MAIN(tst_ModelAimPreview)
#include "tst_modelaimpreview.moc"
