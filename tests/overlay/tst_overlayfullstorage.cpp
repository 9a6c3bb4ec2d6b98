// A file system that fills up after the overlay file was made: the largest frames and panels go
// for all four slots. Only the ranges whose storage was reserved are written, so the program
// lives on; the overlay ends with a warning and the statistics still arrive. Needs a tmpfs it may
// mount, else it is skipped.
#include "inputbindingmodel.h"
#include "overlaycontroller.h"
#include "overlaytestsupport.h"
#include "settingsmodel.h"
#include "settingstestsupport.h"
#include "statisticscontroller.h"

#include <QFile>
#include <QProcess>
#include <QQmlEngine>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace orvanel;
using namespace overlaytest;

class tst_OverlayFullStorage : public QObject
{
    Q_OBJECT

private slots:
    void fullFileSystem()
    {
        QTemporaryDir mountPoint;
        QProcess mount;
        mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                              QStringLiteral("size=160m"), QStringLiteral("tmpfs"), mountPoint.path()});
        if (!mount.waitForFinished(10000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0)
            QSKIP("Cannot mount a tmpfs here");
        auto unmount = qScopeGuard([&mountPoint] {
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), mountPoint.path()});
        });

        FreshConfigRoot root;
        SurfaceClient igs;
        SurfaceClient viper(QStringLiteral("konami-viper"));
        for (SurfaceClient *client : {&igs, &viper}) {
            const QString path = mountPoint.filePath(client->probe.systemName() + QStringLiteral(".surface"));
            QVERIFY(client->probe.overlaySurface().open(path.toStdString(), true));
            QVERIFY(client->core.open(path.toStdString(), false));
        }
        {
            QFile filler(mountPoint.filePath(QStringLiteral("filler")));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray chunk(1 << 20, 'x');
            while (filler.write(chunk) == chunk.size() && filler.flush()) {
            }
        }

        // The largest panel in both statistics slots of both files.
        SettingsModel settings;
        QVERIFY(settings.setStatistics(QStringLiteral("mode"), QStringLiteral("In game")));
        StatisticsController statistics(&settings, &igs.client, &viper.client);
        statistics.setPainter([](const QVariantMap &, const StatisticsValues &) {
            StatisticsPanel panel;
            panel.image = QImage(kStatisticsMaxPixelWidth, kStatisticsMaxPixelHeight, QImage::Format_RGBA8888);
            panel.image.fill(QColor(10, 20, 30, 40));
            panel.width = 512;
            panel.height = 96;
            panel.caption = QStringLiteral("FPS 60.0 ");
            panel.scale = 4.0;
            return panel;
        });
        statistics.publish(true);
        statistics.publish(true);
        for (SurfaceClient *client : {&igs, &viper}) {
            for (int index : {0, 1}) {
                const std::optional<StatisticsSlot> taken = takeStatisticsSlot(client->core, index);
                QVERIFY(taken);
                QCOMPARE(taken->mode, 1u);
                QCOMPARE(taken->image.size(), QSize(kStatisticsMaxPixelWidth, kStatisticsMaxPixelHeight));
                QCOMPARE(taken->image.pixelColor(2047, 383), QColor(10, 20, 30, 40));
            }
        }

        // The largest overlay frame finds no room: the overlay ends with a warning.
        QQmlEngine engine;
        InputBindingModel model;
        OverlayController overlay(&engine, &model, &igs.client, &viper.client);
        overlay.setTicking(false);
        overlay.setSceneUrl(QUrl::fromLocalFile(QStringLiteral(ORVANEL_TEST_DATA_DIR "/TestOverlay.qml")));
        requestOverlay(igs.core, 1164, 864, 4000);
        QTest::ignoreMessage(QtWarningMsg, "Game overlay: Cannot store the overlay frame: the file system is full");
        overlay.tick();
        QVERIFY(!overlay.active());
        QCOMPARE(igs.core.load(header::overlay_requested), 0u);
        QCOMPARE(igs.core.load(layout::overlay_slot(0)), harlix::overlay_slot_word::free);
        QCOMPARE(igs.core.load(layout::overlay_slot(1)), harlix::overlay_slot_word::free);

        // With slot 0 held by the core, slot 1 is tried and fails the same way.
        igs.core.store(layout::overlay_slot(0), harlix::overlay_slot_word::reading);
        requestOverlay(igs.core, 1164, 864, 4000);
        QTest::ignoreMessage(QtWarningMsg, "Game overlay: Cannot store the overlay frame: the file system is full");
        overlay.tick();
        QVERIFY(!overlay.active());
        QCOMPARE(igs.core.load(layout::overlay_slot(1)), harlix::overlay_slot_word::free);

        // Room again: frames are published.
        QFile::remove(mountPoint.filePath(QStringLiteral("filler")));
        igs.core.store(layout::overlay_slot(0), harlix::overlay_slot_word::free);
        requestOverlay(igs.core, 1164, 864, 4000);
        overlay.tick();
        QVERIFY(overlay.active());
        QVERIFY(takeOverlaySlot(igs.core, 0));
    }
};

QTEST_MAIN(tst_OverlayFullStorage)
#include "tst_overlayfullstorage.moc"
