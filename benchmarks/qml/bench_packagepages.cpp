// The install centre, a system's package manager page and the announcements page, all three
// current at once (two catalogue systems, 300 installed game packages, 50 notices), while the
// release feed reports progress: each emission of its `changed` carries only a new progress value,
// yet every binding on any of its views runs again. Measured: the GUI thread's time per emission,
// the queued work it causes included. The floor, in the same run, is one C++ read of the feed's
// `coreCatalog` and `news`. Counter "recreated": cards and rows that are not the same objects
// after the run as before it (0 is the goal). The argument "pages" is 0 for all three current, 1,
// 2 and 3 for the install centre, the package manager page or the announcements page alone.
// The feed is a stand-in with the release feed's properties, all notified by `changed` and all
// computed at every read as the release feed computes them; the other objects are the pages'
// test stand-ins (packagefakes.h).
// Run by hand, in a Release build: bench_packagepages [--benchmark_filter=...].
#include "backend.h"
#include "qmlbenchmark.h"
#include "packagefakes.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(OrvanelPlugin)
Q_IMPORT_QML_PLUGIN(OrvanelStylePlugin)

namespace {

constexpr int kGames = 300;
constexpr int kNotices = 50;
constexpr int kEmissions = 1000;

// The release feed as the pages see it.
class FeedStandIn : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString source READ source NOTIFY changed)
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(bool progressKnown READ progressKnown NOTIFY changed)
    Q_PROPERTY(bool canCancel READ canCancel NOTIFY changed)
    Q_PROPERTY(bool catalogCached READ catalogCached NOTIFY changed)
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(QVariantList notices READ notices NOTIFY changed)
    Q_PROPERTY(QVariantList news READ news NOTIFY changed)
    Q_PROPERTY(QVariantList releases READ releases NOTIFY changed)
    Q_PROPERTY(QVariantList coreCatalog READ coreCatalog NOTIFY changed)

public:
    FeedStandIn()
    {
        for (const char *system : {"igspc", "konami-viper"}) {
            const QString id = QString::fromLatin1(system);
            m_catalog.append(QJsonObject{{"systemId", id}, {"name", id + " core"}, {"status", "available"},
                                         {"packageId", "orvanel.core." + id}, {"kind", "core"}, {"packageVersion", "1.3.0"},
                                         {"artifact", QJsonObject{{"size", 1048576}, {"sha256", "00"}}},
                                         {"notes", "## Fixed\n- Sound"}});
        }
        for (int i = 0; i < kNotices; ++i) {
            const QString date = QStringLiteral("2026-11-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
            m_notices.append(QJsonObject{{"id", QStringLiteral("n%1").arg(i)}, {"kind", i % 5 == 0 ? "release" : "notice"},
                                         {"pinned", i == 0}, {"date", date}, {"title", QStringLiteral("Notice %1").arg(i)},
                                         {"summary", QStringLiteral("What notice %1 is about").arg(i)},
                                         {"description", QStringLiteral("## Notice %1\n- **First** point\n- Second point").arg(i)},
                                         {"plain", false}, {"component", "Orvanel"}, {"version", ""},
                                         {"publishedAt", date + "T00:00:00Z"}});
        }
    }

    bool busy() const { return true; }
    QString error() const { return {}; }
    QString source() const { return QStringLiteral("https://feed.invalid/"); }
    QString phase() const { return QStringLiteral("Downloading"); }
    double progress() const { return m_progress; }
    bool progressKnown() const { return true; }
    bool canCancel() const { return true; }
    bool catalogCached() const { return true; }
    int revision() const { return 1; }
    // Computed at every read, as the release feed does from its cached document.
    QVariantList notices() const { return m_notices.toVariantList(); }
    QVariantList news() const { return m_notices.toVariantList(); }
    QVariantList releases() const { return {}; }
    QVariantList coreCatalog() const { return m_catalog.toVariantList(); }

    Q_INVOKABLE QVariantMap updateFor(const QString &, const QString &) const { return {}; }
    Q_INVOKABLE QVariantMap statusFor(const QString &, const QString &) const { return {{"status", "notListed"}}; }
    Q_INVOKABLE QString notesFor(const QString &, const QString &) const { return {}; }
    Q_INVOKABLE void refresh() {}
    Q_INVOKABLE void prepare(const QString &) {}
    Q_INVOKABLE void cancel() {}

    // A progress report of a download: nothing but the fraction changes.
    void step()
    {
        m_progress = m_progress >= 1.0 ? 0.0 : m_progress + 0.001;
        emit changed();
    }

signals:
    void changed();
    void packageReady(const QUrl &archive, const QVariant &releaseToken);

private:
    QJsonArray m_catalog;
    QJsonArray m_notices;
    double m_progress = 0;
};

QVariantList installedPackages()
{
    QVariantList rows;
    const auto row = [](const QString &id, const QString &kind, const QString &system) {
        return QVariantMap{{"id", id}, {"name", "Package " + id}, {"kind", kind}, {"systemId", system},
                           {"version", kind == "core" ? "1.2.0" : ""}, {"directory", "/library/objects/" + id},
                           {"directoryUrl", "file:///library/objects/" + id}, {"installedAt", "2026-01-01T00:00:00Z"}};
    };
    rows << row("orvanel.core.igspc", "core", "igspc") << row("orvanel.core.konami-viper", "core", "konami-viper");
    for (int i = 0; i < kGames; ++i)
        rows << row(QStringLiteral("igspc.game-%1").arg(i, 3, 10, QLatin1Char('0')), "game", "igspc");
    return rows;
}

const QByteArray kCentre = R"(import QtQuick
import QtQuick.Controls
import Orvanel
StackView {
    id: stack
    anchors.fill: parent
    Component.onCompleted: push(centre, {}, StackView.Immediate)
    Component { id: centre; InstallCenterPage {} }
})";

// Which pages are current: all three, or one alone to see its share.
enum Shown { All, Centre, Manager, Announcements };

struct Pages {
    explicit Pages(Shown shown)
    {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.rootContext()->setContextProperty(QStringLiteral("releaseFeed"), &feed);
        const std::pair<const char *, const QByteArray *> fakes[] = {
            {"packageManager", &packagefakes::packageManager}, {"packageRegistry", &packagefakes::packageRegistry},
            {"externalContent", &packagefakes::externalContent}, {"packageRuntime", &packagefakes::packageRuntime},
            {"externalLinks", &packagefakes::externalLinks}, {"appUpdater", &packagefakes::appUpdater},
            {"updatePreferences", &packagefakes::updatePreferences}, {"systemModel", &packagefakes::systemModel},
            {"coreManager", &packagefakes::coreManager}};
        for (const auto &[name, qml] : fakes) {
            QQmlComponent component(&engine);
            component.setData(*qml, QUrl());
            std::unique_ptr<QObject> object(component.create());
            if (!object)
                qFatal("%s: %s", name, qPrintable(component.errorString()));
            engine.rootContext()->setContextProperty(QString::fromLatin1(name), object.get());
            objects.push_back(std::move(object));
        }
        findByContext("packageRegistry")->setProperty("installed", installedPackages());
        findByContext("systemModel")->setProperty("systems", QVariantMap{
            {"igspc", QVariantMap{{"systemId", "igspc"}, {"name", "IGS PC"}}},
            {"konami-viper", QVariantMap{{"systemId", "konami-viper"}, {"name", "Konami Viper"}}}});
        if (shown == All || shown == Centre)
            show(kCentre);
        if (shown == All || shown == Manager)
            show("import QtQuick\nimport Orvanel\nPackageManagerPage { anchors.fill: parent; systemId: \"igspc\"; systemName: \"IGS PC\" }");
        if (shown == All || shown == Announcements)
            show("import QtQuick\nimport Orvanel\nAnnouncementsPage { anchors.fill: parent }");
        QCoreApplication::processEvents();
    }

    QObject *findByContext(const char *name) { return engine.rootContext()->contextProperty(QString::fromLatin1(name)).value<QObject *>(); }

    void show(const QByteArray &qml)
    {
        auto window = std::make_unique<QQuickWindow>();
        window->resize(1280, 900);
        QQmlComponent component(&engine);
        component.setData(qml, QUrl());
        std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(component.create()));
        if (!root)
            qFatal("%s", qPrintable(component.errorString()));
        root->setParentItem(window->contentItem());
        root->setSize(window->size());
        window->show();
        roots.push_back(std::move(root));
        windows.push_back(std::move(window));
    }

    // The cards and rows on show: catalogue cards, each package row's Remove button, notice cards.
    std::vector<QPointer<QQuickItem>> cardsAndRows() const
    {
        std::vector<QPointer<QQuickItem>> found;
        std::vector<QQuickItem *> pending;
        for (const auto &window : windows)
            pending.push_back(window->contentItem());
        while (!pending.empty()) {
            QQuickItem *item = pending.back();
            pending.pop_back();
            const QString name = item->objectName();
            if (name.startsWith(QLatin1String("catalogCard:")) || name.startsWith(QLatin1String("removePackage:"))
                || name.startsWith(QLatin1String("noticeCard:")))
                found.emplace_back(item);
            const QList<QQuickItem *> children = item->childItems();
            pending.insert(pending.end(), children.begin(), children.end());
        }
        return found;
    }

    FeedStandIn feed;
    QQmlEngine engine;
    std::vector<std::unique_ptr<QObject>> objects;
    // Items go before their windows.
    std::vector<std::unique_ptr<QQuickWindow>> windows;
    std::vector<std::unique_ptr<QQuickItem>> roots;
};

void BM_Floor_CppRead(benchmark::State &state)
{
    FeedStandIn feed;
    for (auto _ : state) {
        benchmark::DoNotOptimize(feed.coreCatalog());
        benchmark::DoNotOptimize(feed.news());
    }
}

void BM_Pages_ProgressEmission(benchmark::State &state)
{
    Pages pages(Shown(state.range(0)));
    const std::vector<QPointer<QQuickItem>> before = pages.cardsAndRows();
    for (auto _ : state) {
        pages.feed.step();
        QCoreApplication::processEvents();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A card or row made again is a new object: one that was not there before.
    QSet<QQuickItem *> old;
    for (const QPointer<QQuickItem> &item : before)
        old.insert(item.data());
    int recreated = 0;
    for (const QPointer<QQuickItem> &item : pages.cardsAndRows())
        recreated += old.contains(item.data()) ? 0 : 1;
    state.counters["cardsAndRows"] = double(before.size());
    state.counters["recreated"] = recreated;
}

BENCHMARK(BM_Floor_CppRead)->Iterations(kEmissions)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Pages_ProgressEmission)
    ->ArgName("pages")
    ->Arg(All)
    ->Arg(Centre)
    ->Arg(Manager)
    ->Arg(Announcements)
    ->Iterations(kEmissions)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

} // namespace

ORVANEL_QML_BENCHMARK_MAIN()

#include "bench_packagepages.moc"
