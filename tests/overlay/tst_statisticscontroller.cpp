// The statistics controller over clients whose overlay files are mapped without a core: what it
// writes into the statistics slots, read back at their offsets, and the memory it hands to the
// clients. The process tree is measured by a sampler the test scripts.
#include "embeddedfonts.h"
#include "overlaytestsupport.h"
#include "settingsmodel.h"
#include "settingstestsupport.h"
#include "statisticscontroller.h"

#include <QSignalSpy>
#include <QTest>

using namespace orvanel;
using namespace overlaytest;

namespace {

// Memory on every pass, CPU from the second pass of a root on: as the real sampler gives them.
ProcessTreeSample scripted(ProcessTreeState &state, qint64)
{
    const bool second = state.pid == 1;
    state.pid = 1;
    return ProcessTreeSample{256.0, second ? 42.0 : -1.0, second ? 1.0 : -1.0, second ? 0.42 : -1.0};
}

struct Fixture {
    Fixture()
        : statistics(&settings, &igs.client, &viper.client)
    {
        statistics.setSampler([this](ProcessTreeState &state, qint64 pid) {
            ++samples;
            return scripted(state, pid);
        });
    }

    FreshConfigRoot root;
    SettingsModel settings;
    SurfaceClient igs{QStringLiteral("igspc")};
    SurfaceClient viper{QStringLiteral("konami-viper")};
    StatisticsController statistics;
    int samples = 0;
};

} // namespace

class tst_StatisticsController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { registerEmbeddedFonts(); }

    // The statistics are off by default: every pass still tells the core to show nothing.
    void off()
    {
        Fixture f;
        f.igs.probe.memoryMegabytes() = 100;
        f.statistics.publish(true);
        QCOMPARE(f.samples, 0);
        QCOMPARE(f.igs.client.memoryMiB(), -1.0);
        const std::optional<StatisticsSlot> slot = takeStatisticsSlot(f.igs.core, 0);
        QVERIFY(slot);
        QCOMPARE(slot->mode, 0u);
        QCOMPARE(slot->title, QByteArray());
        QCOMPARE(slot->image.size(), QSize(0, 0));
        QCOMPARE(slot->scaleMilli, 1000u);
        QCOMPARE(slot->sequence, 1u);
        QCOMPARE(takeStatisticsSlot(f.viper.core, 0)->sequence, 2u);
    }

    void modesAndCorners_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("corner");
        QTest::addColumn<quint32>("slotMode");
        QTest::addColumn<quint32>("slotCorner");
        QTest::newRow("in game, top left") << "In game" << "Top left" << 1u << 0u;
        QTest::newRow("in game, top right") << "In game" << "Top right" << 1u << 1u;
        QTest::newRow("window title, bottom left") << "Window title" << "Bottom left" << 2u << 2u;
        QTest::newRow("window title, bottom right") << "Window title" << "Bottom right" << 2u << 3u;
    }

    void modesAndCorners()
    {
        QFETCH(QString, mode);
        QFETCH(QString, corner);
        QFETCH(quint32, slotMode);
        QFETCH(quint32, slotCorner);
        Fixture f;
        QVERIFY(f.settings.setStatistics(QStringLiteral("corner"), corner));
        QVERIFY(f.settings.setStatistics(QStringLiteral("mode"), mode)); // publishes at once
        while (takeStatisticsSlot(f.igs.core, 0) || takeStatisticsSlot(f.igs.core, 1)) {
        }
        f.statistics.publish(true);
        const std::optional<StatisticsSlot> slot = takeStatisticsSlot(f.igs.core, 0);
        QVERIFY(slot);
        QCOMPARE(slot->mode, slotMode);
        QCOMPARE(slot->corner, slotCorner);
        QCOMPARE(QString::fromUtf8(slot->title), QStringLiteral("FPS 0.0  · Memory 256 MiB"));

        // The picture and its scale are the painter's, byte for byte.
        StatisticsValues values;
        values.fps = 0;
        values.memory = 256;
        const StatisticsPanel panel = renderStatistics(f.settings.statistics(), values);
        QCOMPARE(slot->image.size(), panel.image.size());
        QVERIFY(slot->image == panel.image);
        QCOMPARE(slot->scaleMilli, quint32(std::lround(panel.scale * 1000)));
    }

    // The fields as they lie in the slot, at their offsets.
    void slotLayout()
    {
        Fixture f;
        QVERIFY(f.settings.setStatistics(QStringLiteral("mode"), QStringLiteral("In game")));
        QVERIFY(f.settings.setStatistics(QStringLiteral("corner"), QStringLiteral("Bottom right")));
        f.igs.core.store(layout::statistics_slot(0), 2); // held by the core: slot 1 is used
        f.igs.core.store(layout::statistics_slot(1), 0);
        f.statistics.publish(true);
        const std::size_t slot = layout::statistics_slot(1);
        const unsigned char *view = f.igs.core.view();
        QCOMPARE(word(f.igs.core, slot), 2u);
        const quint32 width = word(f.igs.core, slot + 8);
        const quint32 height = word(f.igs.core, slot + 12);
        QVERIFY(width > 0 && height > 0 && width <= 2048 && height <= 384);
        QCOMPARE(word(f.igs.core, slot + 20), 1u);
        QCOMPARE(word(f.igs.core, slot + 24), 3u);
        const QByteArray title(reinterpret_cast<const char *>(view + slot + 28));
        QCOMPARE(QString::fromUtf8(title), QStringLiteral("FPS 0.0  · Memory 256 MiB"));
        // A visible pixel of the panel's background, straight, at 412 + row * width * 4.
        const unsigned char *pixel = view + slot + 412 + std::size_t(height / 2) * width * 4 + 4 * 4;
        QVERIFY(qAbs(int(pixel[3]) - 217) <= 1);
        QVERIFY(qAbs(int(pixel[0]) - 16) <= 1);
    }

    void memoryReachesTheClient()
    {
        Fixture f;
        QVERIFY(f.settings.setStatistics(QStringLiteral("mode"), QStringLiteral("In game")));
        QSignalSpy changed(&f.igs.client, &GameCoreClient::changed);
        f.statistics.publish(true);
        QCOMPARE(f.igs.client.memoryMiB(), 256.0);
        QCOMPARE(changed.count(), 1);
        f.statistics.publish(true);
        QCOMPARE(changed.count(), 1); // the same value says nothing
        f.igs.setRunning(false);
        f.statistics.publish(true);
        QCOMPARE(f.igs.probe.memoryMegabytes(), -1.0);
        QCOMPARE(changed.count(), 2);
    }

    // Off to in game while a game runs: at once without measures (nothing is sampled on a
    // settings change), then memory, then CPU as well.
    void switchedOnWhileRunning()
    {
        Fixture f;
        QVERIFY(f.settings.setStatistics(QStringLiteral("cpu"), true));
        f.statistics.publish(true);
        while (takeStatisticsSlot(f.igs.core, 0) || takeStatisticsSlot(f.igs.core, 1)) {
        }
        QVERIFY(f.settings.setStatistics(QStringLiteral("hideUnavailable"), false));
        while (takeStatisticsSlot(f.igs.core, 0) || takeStatisticsSlot(f.igs.core, 1)) {
        }
        QVERIFY(f.settings.setStatistics(QStringLiteral("mode"), QStringLiteral("In game")));
        QCOMPARE(f.samples, 0);
        QCOMPARE(QString::fromUtf8(takeStatisticsSlot(f.igs.core, 0)->title),
                 QStringLiteral("FPS 0.0  · Simulation speed \u2014 · Memory \u2014 · CPU \u2014"));
        f.statistics.publish(true);
        QCOMPARE(QString::fromUtf8(takeStatisticsSlot(f.igs.core, 0)->title),
                 QStringLiteral("FPS 0.0  · Simulation speed \u2014 · Memory 256 MiB · CPU \u2014"));
        f.statistics.publish(true);
        QCOMPARE(QString::fromUtf8(takeStatisticsSlot(f.igs.core, 0)->title),
                 QStringLiteral("FPS 0.0  · Simulation speed \u2014 · Memory 256 MiB · CPU 42 %"));
        // A change between two ticks publishes at once, with the samples it has and a new number.
        const quint32 sequence = word(f.viper.core, layout::statistics_slot(0) + 4);
        QVERIFY(f.settings.setStatistics(QStringLiteral("corner"), QStringLiteral("Top right")));
        const std::optional<StatisticsSlot> slot = takeStatisticsSlot(f.igs.core, 0);
        QVERIFY(slot);
        QCOMPARE(slot->corner, 1u);
        QVERIFY(slot->sequence > sequence);
        QCOMPARE(f.samples, 4);
    }

    // A core that takes nothing: both slots stay ready and nothing more is written, while the
    // memory still follows.
    void slotsLeftReady()
    {
        Fixture f;
        QVERIFY(f.settings.setStatistics(QStringLiteral("mode"), QStringLiteral("In game")));
        f.statistics.publish(true);
        QCOMPARE(word(f.igs.core, layout::statistics_slot(0)), 2u);
        QCOMPARE(word(f.igs.core, layout::statistics_slot(1)), 2u);
        const quint32 first = word(f.igs.core, layout::statistics_slot(0) + 4);
        const quint32 second = word(f.igs.core, layout::statistics_slot(1) + 4);
        f.statistics.setSampler([](ProcessTreeState &, qint64) { return ProcessTreeSample{300.0, -1, -1, -1}; });
        f.statistics.publish(true);
        QCOMPARE(word(f.igs.core, layout::statistics_slot(0) + 4), first);
        QCOMPARE(word(f.igs.core, layout::statistics_slot(1) + 4), second);
        QCOMPARE(f.igs.client.memoryMiB(), 300.0);
    }

    // Only the other family's game runs: this file is told to show nothing.
    void onlyOneGameRuns()
    {
        Fixture f;
        QVERIFY(f.settings.setStatistics(QStringLiteral("mode"), QStringLiteral("In game")));
        while (takeStatisticsSlot(f.igs.core, 0) || takeStatisticsSlot(f.igs.core, 1)) {
        }
        while (takeStatisticsSlot(f.viper.core, 0) || takeStatisticsSlot(f.viper.core, 1)) {
        }
        f.igs.setRunning(false);
        f.statistics.publish(true);
        QCOMPARE(takeStatisticsSlot(f.igs.core, 0)->mode, 0u);
        const std::optional<StatisticsSlot> viper = takeStatisticsSlot(f.viper.core, 0);
        QCOMPARE(viper->mode, 1u);
        QVERIFY(!viper->image.isNull());
        QCOMPARE(f.samples, 1);
        QCOMPARE(f.igs.client.memoryMiB(), -1.0);
    }

    void nothingToShowGoesOutOff()
    {
        Fixture f;
        for (const char *metric : {"fps", "speed", "memory"})
            QVERIFY(f.settings.setStatistics(QLatin1String(metric), false));
        QVERIFY(f.settings.setStatistics(QStringLiteral("mode"), QStringLiteral("Window title")));
        const std::optional<StatisticsSlot> slot = takeStatisticsSlot(f.igs.core, 0);
        QCOMPARE(slot->mode, 0u);
        QCOMPARE(slot->title, QByteArray());
        QCOMPARE(slot->image.size(), QSize(0, 0));
    }

    // A picture too big for the slot goes out as nothing, and nothing lands past the slot.
    void oversizedPicture()
    {
        Fixture f;
        f.igs.core.store(layout::statistics_slot(1), 3);
        f.viper.core.store(layout::statistics_slot(0), 3);
        f.viper.core.store(layout::statistics_slot(1), 3);
        const QByteArray after(reinterpret_cast<const char *>(f.igs.core.view() + layout::statistics_slot(1)), 64);
        f.statistics.setPainter([](const QVariantMap &, const StatisticsValues &) {
            StatisticsPanel panel;
            panel.image = QImage(2048, 385, QImage::Format_RGBA8888);
            panel.image.fill(Qt::red);
            panel.width = 512;
            panel.height = 97;
            panel.caption = QStringLiteral("too big");
            panel.scale = 4;
            return panel;
        });
        QVERIFY(f.settings.setStatistics(QStringLiteral("mode"), QStringLiteral("In game")));
        const std::optional<StatisticsSlot> slot = takeStatisticsSlot(f.igs.core, 0);
        QCOMPARE(slot->mode, 0u);
        QCOMPARE(slot->image.size(), QSize(0, 0));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(f.igs.core.view() + layout::statistics_slot(1)), 64), after);
    }

    void titles_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QByteArray>("title");
        QTest::newRow("short") << "FPS 60.0 " << QByteArray("FPS 60.0 ");
        QTest::newRow("383 bytes") << QString(383, 'a') << QByteArray(383, 'a');
        QTest::newRow("500 bytes") << QString(500, 'a') << QByteArray(383, 'a');
        // 382 ASCII bytes and a two-byte character: the character does not fit whole.
        QTest::newRow("two-byte character at the end") << QString(382, 'a') + QStringLiteral("é")
                                                       << QByteArray(382, 'a');
        QTest::newRow("three-byte characters") << QString(200, QChar(0x5185)) << QString(127, QChar(0x5185)).toUtf8();
        QTest::newRow("four-byte characters") << QString::fromUcs4(std::u32string(120, U'\U0001F600').c_str())
                                              << QString::fromUcs4(std::u32string(95, U'\U0001F600').c_str()).toUtf8();
    }

    void titles()
    {
        QFETCH(QString, caption);
        QFETCH(QByteArray, title);
        const QByteArray cut = statisticsTitle(caption);
        QCOMPARE(cut, title);
        QVERIFY(cut.size() <= 383);
        QVERIFY(QString::fromUtf8(cut).toUtf8() == cut);
    }

    // Nothing is written into a file that is not mapped; the memory still follows.
    void unmappedFile()
    {
        Fixture f;
        f.igs.probe.overlaySurface().close();
        QVERIFY(f.settings.setStatistics(QStringLiteral("mode"), QStringLiteral("In game")));
        f.statistics.publish(true);
        QCOMPARE(f.igs.client.memoryMiB(), 256.0);
        QCOMPARE(word(f.igs.core, layout::statistics_slot(0)), 0u);
    }
};

QTEST_MAIN(tst_StatisticsController)
#include "tst_statisticscontroller.moc"
