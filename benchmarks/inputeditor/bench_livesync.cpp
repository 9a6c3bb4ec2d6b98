// The binding editor's live runtime kept in step with the live input: one steady-state
// InputBindingModel::syncLiveRuntime with a draft at the caps (512 bindings over 128 actions) and a
// selected device of 8192 elements whose observation changes one reading each time, as a monitor
// reply does, beside InputBindingDocument::toJson of that draft. A sync must cost less than writing
// the draft out: the runtime is rebuilt only when what it was built from changes.
// Run by hand, in a Release build: bench_livesync [--benchmark_filter=...].
#include "fakerunningcore.h"
#include "inputbindingmodel.h"
#include "inputbindingmodelprobe.h"
#include "inputprobes.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace orvanel;

namespace {

// `kDevice` is the one id shared by the device details, the inventory entry and the monitor.
constexpr int kActions = 128;
constexpr int kBindings = 512;
constexpr int kElements = 8192;
constexpr quint64 kDevice = 41;

// Compact JSON is the form handed to the fake core's read answer.
QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// `index % 128` gives each action 4 bindings, and the kind-1 elements 0 to 511 they name fall
// inside the device's kind-1 range of 0 to 4095.
QJsonObject binding(int index)
{
    return QJsonObject{{"action", QStringLiteral("a%1").arg(index % kActions)},
                       {"role", "pad"},
                       {"element", QJsonObject{{"kind", 1}, {"index", index}, {"channel", 0}}},
                       {"mode", 0},
                       {"scale", 1.0},
                       {"deadzone", 0.0},
                       {"press", 0.5},
                       {"release", 0.25},
                       {"pulse_us", 0},
                       {"calibration", QJsonObject{{"enabled", false}, {"unipolar", false}, {"minimum", -1},
                                                   {"center", 0}, {"maximum", 1}}},
                       {"output", 1.0}};
}

// The pad role's backend "xinput", key "big" and kind 2 match `bigDevice`, which the role is meant
// to find.
QJsonObject profile()
{
    const auto role = [](const char *id, const char *backend, const char *key, int kind, bool aggregate) {
        return QJsonObject{{"id", id},     {"backend", backend},     {"key", key},
                           {"kind", kind}, {"aggregate", aggregate}, {"manual", false}};
    };
    QJsonArray bindings;
    for (int index = 0; index < kBindings; ++index)
        bindings.append(binding(index));
    return QJsonObject{{"version", 7},
                       {"game", "capped"},
                       {"roles", QJsonArray{role("keyboard", "keyboard", "", 0, true), role("pad", "xinput", "big", 2, false)}},
                       {"bindings", bindings},
                       {"displays", QJsonArray()},
                       {"aims", QJsonArray()},
                       {"positions", QJsonArray()}};
}

// Ids a0 to a127 use the same unpadded form as the bindings' actions.
QJsonObject catalog()
{
    QJsonArray actions;
    for (int index = 0; index < kActions; ++index)
        actions.append(QJsonObject{{"id", QStringLiteral("a%1").arg(index)}, {"kind", 0}, {"group", "p1"}});
    return QJsonObject{{"version", 1}, {"actions", actions}};
}

// Half buttons (the bound ones among them), half axes.
protocol::InputDevice bigDevice()
{
    protocol::InputDevice device;
    device.set_id(kDevice);
    device.set_backend("xinput");
    device.set_key("big");
    device.set_name("Big controller");
    device.set_kind(2);
    for (int index = 0; index < kElements; ++index) {
        protocol::InputElement *element = device.add_elements();
        element->set_kind(index < kElements / 2 ? 1 : 2);
        element->set_index(quint32(index % (kElements / 2)));
    }
    return device;
}

// The model editing the capped draft of a running game, the big device selected and observed.
struct CappedModel {
    CappedModel()
    {
        model.setManagedCores(true);
        if (!model.inputSession().openRunning(&core))
            qFatal("the running core was refused");
        // The draft goes into the read answer twice, alongside the catalogue; a refused draft
        // stops the run.
        const QByteArray draft = compact(profile());
        core.answerRead(draft, compact(catalog()), draft, {}, 1);
        if (!model.inputSession().isRunning())
            qFatal("the capped draft was refused: %s", qPrintable(model.inputSession().error()));

        LiveInputProbe live{model.inputSession().live()};
        // The details keep all 8192 elements, while the inventory entry is a copy with its
        // elements cleared.
        protocol::InputDevice listed = bigDevice();
        live.deviceDetails().insert(kDevice, listed);
        listed.clear_elements();
        *live.inventory().add_devices() = listed;
        live.focused() = true;
        live.selectedDevice() = kDevice;
        // 16 readings at 0, alternating kind 1 and kind 2, with indices 0 to 15.
        protocol::InputMonitor &monitor = live.currentObservation();
        monitor.set_device_id(kDevice);
        monitor.set_connected(true);
        monitor.set_captured(true);
        for (int index = 0; index < 16; ++index) {
            protocol::InputValue *value = monitor.add_values();
            value->mutable_element()->set_kind(index % 2 == 0 ? 1 : 2);
            value->mutable_element()->set_index(quint32(index));
            value->set_value(0.0f);
        }
        // The first sync builds the runtime, so every benchmark starts from a built one.
        model.syncLiveRuntime(0, -1);
        if (!InputBindingModelProbe{model}.hasLiveRuntime())
            qFatal("no live runtime was built");
    }

    // `core` is declared before `model`, so it is built before the model that opened it and
    // destroyed after it.
    inputtest::FakeRunningCore core;
    InputBindingModel model;
};

void BM_SteadySync(benchmark::State &state)
{
    CappedModel fixture;
    InputBindingModelProbe probe{fixture.model};
    // Only the first reading changes, toggling between 0 and 1.
    protocol::InputValue *changing =
        LiveInputProbe{fixture.model.inputSession().live()}.currentObservation().mutable_values(0);
    const int builds = probe.liveBuilds();
    int frame = 0;
    for (auto _ : state) {
        changing->set_value(float(frame++ % 2));
        fixture.model.syncLiveRuntime(0, -1);
        benchmark::DoNotOptimize(fixture.model.previewActionValues());
    }
    // `rebuilds` counts builds past the fixture's first one during the loop, expected to be none.
    state.counters["rebuilds"] = double(probe.liveBuilds() - builds);
}

void BM_DraftToJson(benchmark::State &state)
{
    CappedModel fixture;
    const InputBindingDocument &document = fixture.model.inputSession().document();
    for (auto _ : state) {
        const QByteArray text = document.toJson();
        benchmark::DoNotOptimize(text.constData());
    }
    // The size is measured once, after the timed loop.
    state.counters["bytes"] = double(document.toJson().size());
}

BENCHMARK(BM_SteadySync)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DraftToJson)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // The application object exists before any benchmark creates its fixture.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
