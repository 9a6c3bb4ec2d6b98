// One card preview applied to the card groups of three cards, each group expanded, and the frame
// rendered and read back, the groups alone and inside their card contents; beside it the same
// number of bare AppButtons rebuilt in a Repeater (the cost of rebuilding every control). A preview
// brings new records with new values for the same ids, so the groups must rebind their controls;
// each run checks that no control was replaced.
// Run by hand, in a Release build: bench_cardgroups [--benchmark_filter=...].
#include "backend.h"
#include "cardeditorstub.h"
#include "qmlbenchmark.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(OrvanelPlugin)
Q_IMPORT_QML_PLUGIN(OrvanelStylePlugin)

namespace {

const QSize kSize(1010, 900);

// `count` records "<prefix><n>" from `first`, with the given extra keys.
QByteArray records(const char *prefix, int first, int count, const char *keys)
{
    QByteArrayList list;
    for (int n = first; n < first + count; ++n)
        list << QByteArray("{id:'") + prefix + QByteArray::number(n) + "', label:'Field " + QByteArray::number(n)
                    + "', editable:true, value:'0', " + keys + "}";
    return list.join(", ");
}

// `document` is the card's, as a member of the stand-in's settings ("document: {...}, "), or empty.
QByteArray scene(const QByteArray &fields, const QByteArray &groups, const QByteArray &document = {})
{
    return "import QtQuick\nimport Orvanel\nRectangle {\n id: root\n color: Theme.window\n"
           " function run(source) { return eval(source) }\n"
           + cardEditorStub(document + "fieldsModel: [" + fields + "]")
           + "\n Flickable { anchors.fill: parent; contentHeight: column.height\n"
             "  Column { id: column; width: parent.width; spacing: 12\n"
           + groups + " } } }";
}

const QByteArray toggle = "toggle:true, maximum:'1'";

// The RF5 card's hidden content: the option rows and three song groups.
QByteArray rf5Scene()
{
    QByteArray song;
    for (const char *id : {"secret_normal", "secret_fv1", "secret_fv2"})
        song += QByteArray(" CardSongGroup { width: parent.width; editor: editor; expanded: true; groupId: '") + id
                + "'; entries: editor.matching('" + id + ".') }\n";
    return scene(records("option.", 0, 12, toggle) + ", " + records("secret_normal.", 1, 43, toggle) + ", "
                     + records("secret_fv1.", 1, 43, toggle) + ", " + records("secret_fv2.", 1, 43, toggle),
                 " CardSongGroup { width: parent.width; editor: editor; expanded: true; options: true; groupId: 'options'; "
                 "entries: editor.matching('option.') }\n" + song);
}

// The PM2008 card's chart records: 2 x 46 tiles.
QByteArray pm2008Scene()
{
    return scene(records("special_1.", 1, 46, toggle) + ", " + records("master_1.", 1, 46, toggle),
                 " CardSongGroup { width: parent.width; editor: editor; expanded: true; groupId: 'special_1'; "
                 "entries: editor.matching('special_1.') }\n"
                 " CardSongGroup { width: parent.width; editor: editor; expanded: true; groupId: 'master_1'; "
                 "entries: editor.matching('master_1.') }\n");
}

// An SD3 card's groups, every one expanded: choices, numbers, flags and time records.
QByteArray sd3Scene()
{
    const QByteArray choice = "maximum:'3', choices:['A','B','C','D'], choiceValues:['0','1','2','3']";
    QByteArray groups;
    for (const char *prefix : {"tuning.", "totals.", "stage.", "lap."})
        groups += QByteArray(" CardFieldGroup { width: parent.width; editor: editor; expanded: true; allowUnlock: true; "
                             "title: '") + prefix + "'; entries: editor.matching('" + prefix + "') }\n";
    return scene(records("tuning.", 1, 10, choice) + ", " + records("totals.", 1, 20, "maximum:'65535'") + ", "
                     + records("stage.", 1, 30, toggle) + ", " + records("lap.", 1, 12, "format:'duration-ms', maximum:'599999'"),
                 groups, "document: { card: 'c', format: 'SD3' }, ");
}

// The same three cards in their card contents, as the card editor page shows them: the selected
// section's groups, every one expanded once the scene is built (Scene::expandGroups).
QByteArray contentScene(const QByteArray &settings, const char *content)
{
    return "import QtQuick\nimport Orvanel\nRectangle {\n id: root\n color: Theme.window\n"
           " function run(source) { return eval(source) }\n"
           + cardEditorStub(settings) + "\n Flickable { anchors.fill: parent; contentHeight: body.height\n  " + content
           + " { id: body; width: parent.width; editor: editor } } }";
}

QByteArray rf5ContentScene()
{
    return contentScene("document: { card: 'c', format: 'RF5' }, selectedSection: 'Stages and unlocks', fieldsModel: ["
                            + records("option.", 0, 12, toggle) + ", " + records("secret_normal.", 1, 43, toggle) + ", "
                            + records("secret_fv1.", 1, 43, toggle) + ", " + records("secret_fv2.", 1, 43, toggle) + "]",
                        "Rf5CardContent");
}

QByteArray pm2008ContentScene()
{
    return contentScene("document: { card: 'c', format: 'PM2008' }, selectedSection: 'Chart records', fieldsModel: ["
                            + records("special_1.", 1, 46, toggle) + ", " + records("master_1.", 1, 46, toggle) + "]",
                        "PmCardContent");
}

QByteArray sd3ContentScene()
{
    const QByteArray choice = "section:'Vehicle setup', group:'Vehicle tuning', maximum:'3', choices:['A','B','C','D'], "
                              "choiceValues:['0','1','2','3']";
    return contentScene("document: { card: 'c', format: 'SD3' }, selectedSection: 'Vehicle setup', fieldsModel: ["
                            + records("tuning.", 1, 10, choice) + ", "
                            + records("totals.", 1, 20, "section:'Vehicle setup', group:'Performance allocation', maximum:'65535'")
                            + ", " + records("stage.", 1, 30, "section:'Vehicle setup', group:'Stickers', toggle:true, maximum:'1'")
                            + ", "
                            + records("lap.", 1, 12,
                                      "section:'Vehicle setup', group:'Timing', format:'duration-ms', maximum:'599999'")
                            + "]",
                        "RacingCardContent");
}

// As many bare buttons as the scene has controls, all built anew on every change.
QByteArray bareScene(int count)
{
    return "import QtQuick\nimport Orvanel\nRectangle {\n id: root\n color: Theme.window\n property var ids: []\n"
           " property int built: 0\n property int generation: 0\n"
           " Component.onCompleted: { const all = []; for (let i = 0; i < " + QByteArray::number(count)
           + "; ++i) all.push('b' + i); ids = all }\n"
             // A list of equal texts would not reset the repeater; new texts rebuild every button.
             " function run(source) { ++generation }\n"
             " Flow { anchors.fill: parent; spacing: 8\n"
             "  Repeater { model: ids.map(id => id + ':' + generation)\n AppButton { required property string modelData; width: 155; height: 72; "
             "text: modelData; Component.onCompleted: ++root.built } } } }";
}

struct Scene {
    explicit Scene(const QByteArray &qml)
    {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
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
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            window.grabWindow();
        }
    }

    void run(const QString &source)
    {
        if (!QMetaObject::invokeMethod(root.get(), "run", Q_ARG(QVariant, QVariant(source))))
            qFatal("The scene did not run the change");
    }

    // Opens every song group and racing field group of the scene.
    void expandGroups()
    {
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            const QString name = item->objectName();
            if (name.startsWith(QLatin1String("cardGroup:")) || name.startsWith(QLatin1String("cardRacingGroup:")))
                item->parentItem()->setProperty("expanded", true);
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(root.get());
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            window.grabWindow();
        }
    }

    // The field controls of the scene, in tree order.
    QList<QQuickItem *> controls() const
    {
        QList<QQuickItem *> found;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            const QString name = item->objectName();
            // Parts of a control ("…:increase", "…:popupList") are not controls of their own.
            if ((name.startsWith(QLatin1String("cardEditor")) || name.startsWith(QLatin1String("cardTimeMinutes:")))
                && name.count(QLatin1Char(':')) == 1)
                found << item;
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(root.get());
        return found;
    }

    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
};

// A preview whose values alternate between every field set and every field cleared.
const QString preview = QStringLiteral(
    "const on = !editor.values.on; const next = { on: on };"
    " for (const f of editor.fieldsModel) next[f.id] = on ? (f.format === 'duration-ms' ? '65000' : '1') : '0';"
    " editor.values = next; editor.preview()");

void measure(benchmark::State &state, Scene &scene, const QString &change, int controls)
{
    qint64 longest = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        scene.run(change);
        benchmark::DoNotOptimize(scene.window.grabWindow());
        longest = std::max(longest, timer.nsecsElapsed());
    }
    state.counters["controls"] = double(controls);
    state.counters["longest_ms"] = double(longest) / 1e6;
}

void previewGroups(benchmark::State &state, const QByteArray &qml)
{
    Scene scene(qml);
    const QList<QQuickItem *> before = scene.controls();
    measure(state, scene, preview, int(before.size()));
    if (scene.controls() != before)
        state.SkipWithError("a preview rebuilt card controls");
}

void previewContent(benchmark::State &state, const QByteArray &qml)
{
    Scene scene(qml);
    scene.expandGroups();
    const QList<QQuickItem *> before = scene.controls();
    measure(state, scene, preview, int(before.size()));
    if (scene.controls() != before)
        state.SkipWithError("a preview rebuilt card controls");
}

void BM_Preview_Rf5Unlocks(benchmark::State &state) { previewGroups(state, rf5Scene()); }
void BM_Preview_Pm2008Records(benchmark::State &state) { previewGroups(state, pm2008Scene()); }
void BM_Preview_Sd3Groups(benchmark::State &state) { previewGroups(state, sd3Scene()); }
void BM_PreviewContent_Rf5Unlocks(benchmark::State &state) { previewContent(state, rf5ContentScene()); }
void BM_PreviewContent_Pm2008Records(benchmark::State &state) { previewContent(state, pm2008ContentScene()); }
void BM_PreviewContent_Sd3Groups(benchmark::State &state) { previewContent(state, sd3ContentScene()); }

// The reference: the same numbers of controls (141, 92 and 72) as bare buttons, rebuilt.
void BM_Rebuild_BareButtons(benchmark::State &state)
{
    Scene scene(bareScene(int(state.range(0))));
    const int built = scene.root->property("built").toInt();
    state.counters["built_at_start"] = built;
    measure(state, scene, QString(), int(state.range(0)));
    state.counters["built_per_run"] = double(scene.root->property("built").toInt() - built) / double(state.iterations());
}

BENCHMARK(BM_Preview_Rf5Unlocks)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Preview_Pm2008Records)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Preview_Sd3Groups)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PreviewContent_Rf5Unlocks)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PreviewContent_Pm2008Records)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PreviewContent_Sd3Groups)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rebuild_BareButtons)->Arg(141)->Arg(92)->Arg(72)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORVANEL_QML_BENCHMARK_MAIN()
