// The binding editor over the real binding model on orvanel_mock_core's input service, with a
// game at the profile's caps (128 actions of player one, 512 keyboard bindings) and a pad at the
// element cap (8192 elements, most of them unnamed). Two figures, each beside a bare scene:
// - from a model change (another action selected) to the next frame, beside a Repeater of
//   binding badges over the same bindings;
// - one observation with the diagram, the extra controls and the diagnostics shown, to set
//   beside bench_controllerdiagram's diagram-only figure.
// Run by hand, in a Release build: bench_bindingeditor [--benchmark_filter=...].
#include "backend.h"
#include "controllerart.h"
#include "documentfixtures.h"
#include "inputbindingmodel.h"
#include "inputservicefixture.h"
#include "liveinput.h"
#include "qmlbenchmark.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(OrvanelPlugin)
Q_IMPORT_QML_PLUGIN(OrvanelStylePlugin)

using namespace orvanel;

namespace {

const QSize kSize(1400, 900);
const QString kGame = QStringLiteral("igspc.gun-game");
constexpr int kActions = 128;
constexpr int kBindingsPerAction = 4;
constexpr int kElements = 8192;

const QByteArray editorScene = R"(
import QtQuick
import Orvanel
Rectangle {
    color: Theme.window
    InputBindingEditor {
        anchors.fill: parent
        bindingModel: inputBindingModel
        showRawInput: true
        allExtras: true
    }
}
)";

// One badge per binding of every action, as the action list shows them, without the editor.
const QByteArray badgeScene = R"(
import QtQuick
import Orvanel
Rectangle {
    color: Theme.window
    // The model's rows read once per change, as the editor reads them.
    InputListSnapshot {
        id: rows
        model: inputBindingModel.rows
    }
    readonly property var bindings: rows.items.reduce((all, row) => all.concat(row.bindings), [])
    Flow {
        anchors.fill: parent
        spacing: 4
        Repeater {
            model: bindings.length
            InputBindingBadge {
                required property int index
                binding: bindings[index]
                fallbackLabel: String(bindings[index].label)
            }
        }
    }
}
)";

QJsonObject catalogue()
{
    QJsonArray actions;
    for (int i = 0; i < kActions; ++i)
        actions.append(QJsonObject{{"id", QStringLiteral("a%1").arg(i, 3, 10, QLatin1Char('0'))},
                                   {"kind", 0},
                                   {"group", "p1"},
                                   {"label", QStringLiteral("Action %1").arg(i)}});
    return QJsonObject{{"version", 1}, {"actions", actions}};
}

QJsonObject profile()
{
    QJsonArray bindings;
    for (int i = 0; i < kActions; ++i) {
        const QByteArray action = QStringLiteral("a%1").arg(i, 3, 10, QLatin1Char('0')).toLatin1();
        for (int b = 0; b < kBindingsPerAction; ++b)
            bindings.append(fixtures::binding(7, action.constData(), "keyboard", 0, 4 + (i * kBindingsPerAction + b) % 96, 0));
    }
    return QJsonObject{{"version", 7},
                       {"game", "gun_game"},
                       {"roles", QJsonArray{fixtures::role("keyboard", "keyboard", "", 0, true, 7)}},
                       {"bindings", bindings},
                       {"displays", QJsonArray{}},
                       {"aims", QJsonArray{}},
                       {"positions", QJsonArray{}}};
}

QJsonObject bigPad()
{
    QJsonArray elements;
    QJsonArray values;
    for (int i = 0; i < kElements; ++i) {
        const QJsonObject element = i < 6 ? inputtest::element(2, i) : inputtest::element(1, i - 6);
        elements.append(element);
        // Every axis and the first buttons, which the diagram shows, and a spread of the others.
        if (i < 32 || i % 64 == 0)
            values.append(QJsonObject{{"element", element}, {"value", 0.5}});
    }
    return QJsonObject{{"id", 7},         {"backend", "sdl3"}, {"key", "pad-0"},      {"name", "Pad"},
                       {"kind", 2},       {"reportedType", "xinput"}, {"elements", elements}, {"values", values}};
}

// The service, the model open on the game with the pad selected, and a window showing `qml`.
struct Scene {
    explicit Scene(const QByteArray &qml)
        : service({{"ORVANEL_MOCK_SYSTEM", "igspc"}})
    {
        service.writeDocument(QStringLiteral("gun_game"), "actions", fixtures::text(catalogue()));
        service.writeDocument(QStringLiteral("gun_game"), "defaults", fixtures::text(profile()));
        service.writeDocument(QStringLiteral("gun_game"), "profile", fixtures::text(profile()));
        service.writeInventory(QJsonObject{{"devices", QJsonArray{bigPad()}}});
        model.inputSession().client().setTimings(inputtest::testTimings());
        model.inputSession().live().setCatalogIntervalMs(50);
        model.setDocumentStorePath(folder.filePath(QStringLiteral("orvanel.db")));
        model.configureCore(service.program(), service.package(), service.state(), false, QStringLiteral("igspc"), QString());
        if (!model.openPreview(kGame) || !waitFor([this] { return model.available() && !model.busy(); }))
            qFatal("the game did not open: %s", qPrintable(model.coreError()));
        if (model.rows().size() != kActions)
            qFatal("the game has %d actions, not %d", int(model.rows().size()), kActions);
        model.setEditorFocus(true);
        if (!waitFor([this] { return model.devices().size() == 1; }))
            qFatal("the pad did not appear");
        model.selectDevice(QStringLiteral("d:7"));
        if (!waitFor([this] { return model.deviceReady(); }))
            qFatal("the pad did not become ready");
        if (model.extraControls().size() < kElements / 2)
            qFatal("the pad shows %d extra controls", int(model.extraControls().size()));

        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.addImageProvider(QStringLiteral("controller"), new ControllerArt);
        engine.rootContext()->setContextProperty(QStringLiteral("inputBindingModel"), &model);
        window.resize(kSize);
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/bench/Scene.qml")));
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!root)
            qFatal("%s", qPrintable(component.errorString()));
        window.contentItem()->setSize(kSize);
        root->setSize(kSize);
        root->setParentItem(window.contentItem());
        window.show();
        emit model.changed();
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            window.grabWindow();
        }
    }

    template <typename Ready>
    static bool waitFor(Ready ready)
    {
        QDeadlineTimer deadline(30000);
        while (!ready() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return ready();
    }

    QTemporaryDir folder;
    inputtest::InputService service;
    InputBindingModel model;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
};

// Another action selected in every frame: the model's change reaches every binding shown.
void modelChange(benchmark::State &state, const QByteArray &qml)
{
    Scene scene(qml);
    int frame = 0;
    for (auto _ : state) {
        scene.model.select(QStringLiteral("a%1").arg(frame % kActions, 3, 10, QLatin1Char('0')));
        benchmark::DoNotOptimize(scene.window.grabWindow());
        ++frame;
    }
    state.counters["bindings"] = double(kActions * kBindingsPerAction);
}

void BM_ModelChange_Editor(benchmark::State &state) { modelChange(state, editorScene); }
void BM_ModelChange_BareBadges(benchmark::State &state) { modelChange(state, badgeScene); }

// One observation of the pad with the editor's diagram, extra controls and diagnostics shown.
// Every reported value differs from the last frame's, as in bench_controllerdiagram: the bench
// plays the service and rewrites the values of the observation the model holds.
void BM_Observation_Editor(benchmark::State &state)
{
    Scene scene(editorScene);
    LiveInput &live = scene.model.inputSession().live();
    auto *monitor = const_cast<protocol::InputMonitor *>(live.observation(live.selectedDevice()));
    if (!monitor || monitor->values_size() == 0)
        qFatal("the pad reports no values");
    int frame = 0;
    for (auto _ : state) {
        for (int i = 0; i < monitor->values_size(); ++i)
            monitor->mutable_values(i)->set_value(0.1f + 0.8f * float((frame + i) % 10) / 9.0f);
        emit scene.model.observationChanged();
        benchmark::DoNotOptimize(scene.window.grabWindow());
        ++frame;
    }
    state.counters["elements"] = double(kElements);
    state.counters["values"] = double(monitor->values_size());
}

BENCHMARK(BM_ModelChange_Editor)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ModelChange_BareBadges)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Observation_Editor)->Iterations(500)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORVANEL_QML_BENCHMARK_MAIN()
