// One live observation of an Xbox pad with every control pushed: new liveValues and analogValues
// maps applied to the binding editor's ControllerDiagram off screen and the frame rendered and
// read back; beside it the same maps on a Repeater of as many Rectangles bound to them. The pad's
// controls are the ones the controller naming code describes for a real device.
// Run by hand, in a Release build: bench_controllerdiagram [--benchmark_filter=...].
#include "controllerart.h"
#include "inputnames.h"
#include "orvanel_protocol.pb.h"
#include "qmlbenchmark.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(OrvanelPlugin)
Q_IMPORT_QML_PLUGIN(OrvanelStylePlugin)

using namespace orvanel;

namespace {

const QSize kSize(600, 900);

const QByteArray diagramScene = R"(
import QtQuick
import Orvanel
Rectangle {
    property alias liveValues: diagram.liveValues
    property alias analogValues: diagram.analogValues
    property var controls: []
    color: Theme.window
    ControllerDiagram {
        id: diagram
        width: parent.width
        family: "xbox"
        presentation: ({ id: "xbox-series", alias: "Xbox Series", family: "xbox", layout: "xbox" })
        capabilities: parent.controls
    }
}
)";

// As many rectangles as the pad has controls, each bound to its entry of both maps.
const QByteArray bareScene = R"(
import QtQuick
Rectangle {
    property var liveValues: ({})
    property var analogValues: ({})
    property var controls: []
    color: "#F4F6FA"
    Flow {
        anchors.fill: parent
        spacing: 4
        Repeater {
            model: controls.length
            Rectangle {
                required property int index
                readonly property string key: controls[index].id
                width: 60; height: 30; radius: 5
                color: Math.abs(liveValues[key] || 0) > 0 ? "#2E9D5B" : "#E0E5EE"
                opacity: 0.5 + 0.5 * Math.abs(analogValues[key] || 0)
            }
        }
    }
}
)";

// An Xbox Series pad as the input backend reports it: 26 buttons, then 6 axes.
QVariantList padControls()
{
    protocol::InputDevice device;
    device.set_id(1);
    device.set_backend("sdl3");
    device.set_kind(2);
    device.set_name("Xbox Series X Controller");
    device.set_reported_type("xboxone");
    device.set_vendor_id(0x045E);
    device.set_product_id(0x0B12);
    for (quint32 index = 0; index < 26; ++index) {
        protocol::InputElement *element = device.add_elements();
        element->set_kind(1);
        element->set_index(index);
    }
    for (quint32 index = 0; index < 6; ++index) {
        protocol::InputElement *element = device.add_elements();
        element->set_kind(2);
        element->set_index(index);
    }
    return InputNames::deviceControls(&device, 0);
}

struct Scene {
    explicit Scene(const QByteArray &qml)
    {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.addImageProvider(QStringLiteral("controller"), new ControllerArt);
        window.resize(kSize);
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/bench/Scene.qml")));
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!root)
            qFatal("%s", qPrintable(component.errorString()));
        window.contentItem()->setSize(kSize);
        root->setSize(kSize);
        root->setParentItem(window.contentItem());
        controls = padControls();
        root->setProperty("controls", controls);
        window.show();
        // The body picture and the face glyphs are drawn before the first measured frame.
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            window.grabWindow();
        }
    }

    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    QVariantList controls;
};

// Every control non-zero, different in every frame, as live input would be.
void observe(benchmark::State &state, const QByteArray &qml)
{
    Scene scene(qml);
    int frame = 0;
    for (auto _ : state) {
        QVariantMap live;
        QVariantMap analog;
        for (const QVariant &entry : scene.controls) {
            const QVariantMap control = entry.toMap();
            const QString id = control.value(QStringLiteral("id")).toString();
            const double value = 0.1 + 0.8 * double((frame + live.size()) % 10) / 9.0;
            live.insert(id, value);
            if (control.value(QStringLiteral("elementKind")).toInt() == 2)
                analog.insert(id, value);
        }
        scene.root->setProperty("liveValues", live);
        scene.root->setProperty("analogValues", analog);
        benchmark::DoNotOptimize(scene.window.grabWindow());
        ++frame;
    }
    state.counters["controls"] = double(scene.controls.size());
}

void BM_Observation_ControllerDiagram(benchmark::State &state) { observe(state, diagramScene); }
void BM_Observation_BareRectangles(benchmark::State &state) { observe(state, bareScene); }

BENCHMARK(BM_Observation_ControllerDiagram)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Observation_BareRectangles)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return qmlbenchmark::run(argc, argv);
}
