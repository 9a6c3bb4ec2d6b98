// One edit of a generic card of 2,000 fields in one section until the preview's value shows on
// the card editor page, beside the game core client's bare preview round trip with the same
// draft. The core is orvanel_mock_core serving the card in a tools session; the page asks for the
// preview at once instead of 120 ms after the edit. Reported beside the times: the longest
// GUI-thread stall while a preview applies (one pass of the event loop), how many field rows are
// built (the page builds those within reach of the shown part), and whether any of them was built
// again (it must not be: a preview rebinds the rows).
// Run by hand, in a Release build: bench_cardeditorpage [--benchmark_filter=...].
#include "backend.h"
#include "gamecoreclient.h"
#include "qmlbenchmark.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <memory>

Q_IMPORT_QML_PLUGIN(OrvanelPlugin)
Q_IMPORT_QML_PLUGIN(OrvanelStylePlugin)

using namespace orvanel;

namespace {

const QString kGame = QStringLiteral("igspc.rf5-m102cn");
constexpr int kFields = 2000;

// The card: 2,000 editable numbers in groups of 50; every preview derives "f1" from the draft.
QByteArray cards()
{
    QByteArray fields;
    for (int i = 0; i < kFields; ++i) {
        if (i > 0)
            fields += ',';
        fields += "{\"id\": \"f" + QByteArray::number(i) + "\", \"label\": \"Field " + QByteArray::number(i)
                  + "\", \"group\": \"Group " + QByteArray::number(i / 50) + "\", \"section\": \"Records\", "
                  + "\"value\": \"" + QByteArray::number(i % 90) + "\", \"maximum\": \"99999\", \"editable\": true}";
    }
    return "{\"card-1\": {\"label\": \"Large\", \"format\": \"Generic\", \"fields\": [" + fields
           + "], \"previewOverrides\": {\"f1\": \"4242\"}}}";
}

// The tools session, the engine and the page, once for every benchmark.
struct Fixture {
    QTemporaryDir folders;
    std::unique_ptr<GameCoreClient> client;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    QPointer<QQuickItem> page;
    QString error;

    Fixture()
    {
        for (const char *name : {"package", "work", "state"})
            QDir(folders.path()).mkpath(QLatin1String(name));
        QFile seed(folders.filePath(QStringLiteral("cards.json")));
        if (!seed.open(QIODevice::WriteOnly) || seed.write(cards()) <= 0) {
            error = QStringLiteral("cannot write the card");
            return;
        }
        seed.close();
        qputenv("ORVANEL_MOCK_CARDS", QFile::encodeName(seed.fileName()));
        client = std::make_unique<GameCoreClient>();
        GameCoreClient::Timings timings;
        timings.snapshotPollMs = 3600 * 1000; // only the benchmark's commands
        client->setTimings(timings);
        client->configure(QStringLiteral(ORVANEL_MOCK_CORE), folders.filePath(QStringLiteral("package")),
                          folders.filePath(QStringLiteral("work")), folders.filePath(QStringLiteral("state")), true,
                          QStringLiteral("igspc"));
        if (!client->openTools(kGame) || !waitFor([this] { return client->ready() && !client->busy(); }, 20000)) {
            error = QStringLiteral("no session: ") + client->error();
            return;
        }
        // The client's own round trip is measured before the page exists: a page reacts to every
        // answer and to every change of the client's busy state.
        if (!client->openCard(QStringLiteral("card-1"))
            || !waitFor([this] { return client->ready() && !client->busy(); }, 20000)) {
            error = QStringLiteral("the card did not open: ") + client->error();
            return;
        }
    }

    // Shows the page on the card, once.
    bool showPage()
    {
        if (page)
            return true;
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine->rootContext()->setContextProperty(QStringLiteral("igsCore"), client.get());
        QQmlComponent component(engine.get());
        component.setData("import QtQuick\nimport Orvanel\nCardEditorPage { width: 1040; height: 680; gameId: '"
                              + kGame.toUtf8() + "'; cardId: 'card-1' }",
                          QUrl());
        window = std::make_unique<QQuickWindow>();
        window->resize(1040, 680);
        page = qobject_cast<QQuickItem *>(component.create());
        if (!page) {
            error = component.errorString();
            return false;
        }
        page->setParentItem(window->contentItem());
        window->show();
        if (!waitFor([this] { return !page->property("loading").toBool() && client->ready() && !client->busy(); }, 20000)) {
            error = QStringLiteral("the page did not open the card: ") + client->error();
            return false;
        }
        page->setProperty("step", 0);
        waitFor([] { return false; }, 200);
        return true;
    }

    ~Fixture()
    {
        delete page;
        window.reset();
        engine.reset();
        client.reset();
    }

    template<typename Condition>
    static bool waitFor(Condition condition, int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (!condition()) {
            if (clock.elapsed() > ms)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }

    QVariant call(const char *function, const QVariant &a = {}, const QVariant &b = {})
    {
        QVariant result;
        if (!b.isValid())
            QMetaObject::invokeMethod(page, function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a));
        else
            QMetaObject::invokeMethod(page, function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a), Q_ARG(QVariant, b));
        return result;
    }

    // The number fields of the rows built now, in tree order.
    QList<QQuickItem *> builtRows() const
    {
        QList<QQuickItem *> found;
        QList<QQuickItem *> pending{window->contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeFirst();
            if (item->objectName().startsWith(QLatin1String("cardEditorField:")))
                found += item;
            pending += item->childItems();
        }
        return found;
    }

    QQuickItem *row(const QString &name) const
    {
        QList<QQuickItem *> pending{window->contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeLast();
            if (item->objectName() == name)
                return item;
            pending += item->childItems();
        }
        return nullptr;
    }
};

std::unique_ptr<Fixture> shared;

Fixture &fixture()
{
    if (!shared)
        shared = std::make_unique<Fixture>();
    return *shared;
}

// An edit of "f0" to the page's preview of it, until the derived "f1" shows in its row.
void BM_EditToPreviewShown(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.error.isEmpty() || !f.showPage()) {
        state.SkipWithError(qPrintable(f.error));
        return;
    }
    QQuickItem *derived = f.row(QStringLiteral("cardEditorField:f1"));
    const QList<QQuickItem *> built = f.builtRows();
    if (!derived || built.isEmpty()) {
        state.SkipWithError("no field rows");
        return;
    }
    qint64 longestStall = 0;
    int value = 1000;
    for (auto _ : state) {
        QVariant entry = f.call("field", QStringLiteral("f0"));
        QMetaObject::invokeMethod(f.page, "setField", Q_ARG(QVariant, entry), Q_ARG(QVariant, QVariant(++value)),
                                  Q_ARG(QVariant, QVariant(false)));
        QMetaObject::invokeMethod(f.page, "__sendPreview");
        // The derived value reads the same in every preview: the answer has arrived once the page
        // no longer waits for its request.
        QElapsedTimer pass;
        while (!f.page->property("previewRequest").toString().isEmpty()
               || derived->property("text").toString() != QLatin1String("4242")) {
            pass.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            longestStall = std::max(longestStall, pass.nsecsElapsed());
        }
    }
    state.counters["longest_stall_ms"] = double(longestStall) / 1e6;
    state.counters["rows_built"] = double(built.size());
    state.counters["rows_rebuilt"] = f.builtRows() == built ? 0 : 1;
}

// The client's own preview round trip with the same draft, to its cardPreviewReady.
void BM_ClientPreviewRoundTrip(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.error.isEmpty()) {
        state.SkipWithError(qPrintable(f.error));
        return;
    }
    QEventLoop loop;
    const auto connection = QObject::connect(f.client.get(), &GameCoreClient::cardPreviewReady, &loop,
                                             [&loop](const QVariantMap &) { loop.quit(); });
    int value = 1000;
    for (auto _ : state) {
        const QVariantMap draft{{QStringLiteral("fields"),
                                 QVariantList{QVariantMap{{QStringLiteral("id"), QStringLiteral("f0")},
                                                          {QStringLiteral("value"), QString::number(++value)}}}}};
        if (!f.client->previewCard(draft)) {
            state.SkipWithError("not sent");
            break;
        }
        loop.exec();
    }
    QObject::disconnect(connection);
    Fixture::waitFor([&f] { return !f.client->busy(); }, 5000);
}

} // namespace

BENCHMARK(BM_ClientPreviewRoundTrip)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditToPreviewShown)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // The mock core plays a game core on its game endpoint, for the system of the client.
    qputenv("ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init");
    qputenv("ORVANEL_MOCK_SYSTEM", "igspc");
    qputenv("ORVANEL_MOCK_CAPABILITIES", "cards.editor:2");
    return qmlbenchmark::run(argc, argv, [] { orvanel::startup::Backend::registerQmlTypes(); }, [] { shared.reset(); });
}
