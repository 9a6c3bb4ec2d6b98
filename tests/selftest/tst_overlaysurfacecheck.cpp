// The overlay surface check against the real overlay controller and binding model, on the
// fixture's overlay file, with a scene of the test's own that can get one thing wrong at a time:
// the check passes on a sound scene, with its images at the controller's native sizes, and names
// the step and reason of each fault, a silent Escape included (the tick limit).
#include "overlaysurfacecheck.h"
#include "scenariofixtures.h"
#include "selftestexit.h"

#include "gamecoreclient.h"
#include "inputbindingmodel.h"
#include "overlay_surface.h"
#include "overlaycontroller.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel;
using namespace orvanel::selftest;

namespace {

const QString kPass = QStringLiteral(
    "Shared QML surface 512/640/1280/4K at 100/150/200/400%, forwarded keyboard, draft preservation and Save PASS");

} // namespace

class tst_OverlaySurfaceCheck : public QObject
{
    Q_OBJECT

private slots:
    void run_data()
    {
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("ticks");
        // The overlay ticks between every `lag` ticks of the check.
        QTest::addColumn<int>("lag");
        QTest::newRow("sound scene") << QStringList() << 0 << QString() << 17 << 1;
        // A loaded machine: the overlay takes each change three ticks of the check late.
        QTest::newRow("sound scene, overlay late") << QStringList() << 0 << QString() << 45 << 4;
        QTest::newRow("close request drops the hidden draft")
            << QStringList{"close-when-tiny"} << 1 << "Overlay surface regression 5 tiny close discarded draft" << 6
            << 1;
        // The Save is judged over 20 ticks before it fails.
        QTest::newRow("Save does nothing") << QStringList{"no-save"} << 1
                                           << "Overlay surface regression 8 Save did not acknowledge draft" << 28 << 1;
        QTest::newRow("compact panel at 4K") << QStringList{"stay-home"} << 1
                                             << "Overlay surface regression 10 4K panel was rescaled" << 11 << 1;
        // The check waits for the overlay to end; the 161st tick is the one that fails.
        QTest::newRow("Escape unheard") << QStringList{"deaf"} << 1 << "Overlay surface regression 16 timeout" << 161
                                        << 1;
    }

    void run()
    {
        QFETCH(QStringList, faults);
        QFETCH(int, code);
        QFETCH(QString, failure);
        QFETCH(int, ticks);
        QFETCH(int, lag);

        QTemporaryDir captures;
        QVERIFY(captures.isValid());
        const QString prefix = captures.filePath(QStringLiteral("overlay-"));
        qputenv("ORVANEL_OVERLAY_CAPTURE_PREFIX", QFile::encodeName(prefix));

        QQmlEngine engine;
        InputBindingModel model;
        engine.rootContext()->setContextProperty(QStringLiteral("bindings"), &model);
        engine.rootContext()->setContextProperty(QStringLiteral("surfaceFaults"), faults);
        GameCoreClient igs;
        GameCoreClient viper;
        OverlayController overlay(&engine, &model, &igs, &viper);
        overlay.setTicking(false);
        overlay.setSceneUrl(QUrl::fromLocalFile(QStringLiteral(ORVANEL_TEST_DATA_DIR "/SurfaceOverlay.qml")));
        OverlayFixture fixture;
        QCOMPARE(openOverlayFixture(igs, overlay, fixture), std::nullopt);
        overlay.openForTest(512, 384);

        QList<int> codes;
        SelfTestExit exit([&codes](int value) { codes << value; });
        OverlaySurfaceCheck check({{QStringLiteral("orvanel"), QStringLiteral("--overlay-surface-smoke-test")},
                                   nullptr,
                                   [] { return false; }},
                                  fixture, &overlay, &model, exit);
        if (failure.isEmpty())
            QTest::ignoreMessage(QtInfoMsg, qPrintable(kPass));
        else
            QTest::ignoreMessage(QtCriticalMsg, qPrintable(failure));
        // Between two ticks of the check the overlay ticks more than once, as its 16 ms timer does
        // between two of 180 ms; the events it posts (a close on a later turn) are delivered.
        int tick = 0;
        while (codes.isEmpty() && tick < 200) {
            for (int i = 0; i < 2 && tick % lag == 0; ++i) {
                overlay.tick();
                QCoreApplication::processEvents();
            }
            check.tick();
            ++tick;
        }
        QCOMPARE(codes, QList<int>{code});
        QCOMPARE(tick, ticks);
        if (code != 0)
            return;
        QCOMPARE(igs.surface().load(harlix::overlay_header::overlay_requested), 0u);
        const QList<std::pair<const char *, QSize>> images{
            {"512.png", {512, 384}}, {"640.png", {640, 480}}, {"1280.png", {1375, 920}}, {"4k-200.png", {2200, 1600}}};
        for (const auto &[name, size] : images)
            QCOMPARE(QImageReader(prefix + QLatin1String(name)).size(), size);
    }

    void cleanup() { qunsetenv("ORVANEL_OVERLAY_CAPTURE_PREFIX"); }
};

QTEST_MAIN(tst_OverlaySurfaceCheck)
#include "tst_overlaysurfacecheck.moc"
