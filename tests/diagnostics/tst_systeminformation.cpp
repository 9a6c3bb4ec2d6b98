/*
 * Checks the JSON system-information record, first from the live machine and then from hand-built
 * facts passed to systemInformationRecord with display facts and a window backend name. The built
 * cases read single members back out of the record. They check that facts with no value are left
 * out rather than written as zero or empty, and that adapter and display lists are cut to their
 * first sixteen entries.
 */
#include "systeminformation.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTest>
#include <QThread>

using namespace orvanel;

namespace {

// Builds an adapter with fixed ids and 8ull << 30 = 8589934592 bytes of memory. Only the model,
// the software flag and the packed driver version vary between calls, and the driver defaults to
// none.
platform::GraphicsAdapter adapter(const QString &model, bool software = false, std::optional<quint64> driver = std::nullopt)
{
    return platform::GraphicsAdapter{model, 0x10de, 0x2484, 8ull << 30, software, driver};
}

// Builds display facts whose geometry defaults to a 1920x1080 area at the origin; the last number
// is the one the members test reads back as refreshRate.
DisplayFacts display(const QString &name, QRect geometry = QRect(0, 0, 1920, 1080))
{
    return DisplayFacts{name, "Maker", "Model", geometry, 1.5, 144.0, 59.94};
}

} // namespace

class tst_SystemInformation : public QObject
{
    Q_OBJECT

private slots:
    // Without a GUI application there are no screens to read, and the record is still whole.
    void liveRecordWithoutGui()
    {
        // Reads the real machine; under the guiless main at the end there is no GUI application,
        // so no screens can be listed.
        const QJsonObject record = systemInformation();
        QCOMPARE(record.value("schema").toInt(), 1);
        // capturedAt must be UTC with exactly three millisecond digits and a trailing Z.
        QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$").match(record.value("capturedAt").toString()).hasMatch());
        QCOMPARE(record.value("displays").toArray(), QJsonArray());
        // toString also gives an empty string for a missing or null member, so the isString check
        // below is what proves the member is present as a string.
        QCOMPARE(record.value("windowBackend").toString(), QString());
        QVERIFY(record.value("windowBackend").isString());
        QCOMPARE(record.value("qtVersion").toString(), QString::fromLatin1(qVersion()));
        QCOMPARE(record.value("os").toObject().value("name").toString(), QSysInfo::prettyProductName());
        QCOMPARE(record.value("os").toObject().value("kernelType").toString(), QSysInfo::kernelType());
        QCOMPARE(record.value("cpu").toObject().value("logicalProcessors").toInt(), QThread::idealThreadCount());
        QVERIFY(record.value("physicalMemoryBytes").toInteger() > 0);
        // The Windows-only members are left out here, not written as zero.
        QVERIFY(!record.value("os").toObject().contains("nativeMajor"));
        QCOMPARE(record.value("graphics").toArray(), QJsonArray());
    }

    void members_data()
    {
        QTest::addColumn<QJsonValue>("actual");
        QTest::addColumn<QJsonValue>("expected");
        platform::SystemFacts facts;
        facts.nativeVersion = platform::NativeOsVersion{10, 0, 22631};
        facts.physicalMemoryBytes = 34359738368ull;
        facts.processorModel = "AMD Ryzen 7 5800X 8-Core Processor";
        // Packs four 16-bit parts, most significant first: 31 << 48 | 0 << 32 | 15 << 16 | 5222,
        // which the record must write as "31.0.15.5222".
        const quint64 driver = quint64(31) << 48 | quint64(0) << 32 | quint64(15) << 16 | 5222;
        facts.graphicsAdapters = {adapter("NVIDIA GeForce RTX 3060 Ti", false, driver), adapter("Microsoft Basic Render Driver", true)};
        // A display at x = -1920 sits left of the primary screen, so a negative coordinate must
        // survive into the record.
        const QJsonObject record = systemInformationRecord(facts, {display("DP-1", QRect(-1920, 0, 1920, 1080))}, "windows");
        const QJsonObject os = record.value("os").toObject();
        const QJsonObject hardware = record.value("graphics").toArray().at(0).toObject();
        const QJsonObject software = record.value("graphics").toArray().at(1).toObject();
        const QJsonObject screen = record.value("displays").toArray().at(0).toObject();
        QTest::newRow("native major") << os.value("nativeMajor") << QJsonValue(10);
        QTest::newRow("native build") << os.value("build") << QJsonValue(22631);
        // QJsonValue has no unsigned type, so the expected 34359738368 bytes are given as qint64.
        QTest::newRow("memory") << record.value("physicalMemoryBytes") << QJsonValue(qint64(34359738368));
        QTest::newRow("processor") << record.value("cpu").toObject().value("model") << QJsonValue("AMD Ryzen 7 5800X 8-Core Processor");
        QTest::newRow("driver version, most significant part first") << hardware.value("driverVersion") << QJsonValue("31.0.15.5222");
        QTest::newRow("hardware adapter") << hardware.value("software") << QJsonValue(false);
        QTest::newRow("software adapter") << software.value("software") << QJsonValue(true);
        // The presence test is wrapped in a QJsonValue so it fits the same two columns as the
        // other rows.
        QTest::newRow("no driver version") << QJsonValue(software.contains("driverVersion")) << QJsonValue(false);
        QTest::newRow("left of the primary screen") << screen.value("x") << QJsonValue(-1920);
        QTest::newRow("width") << screen.value("width") << QJsonValue(1920);
        QTest::newRow("refresh rate") << screen.value("refreshRate") << QJsonValue(59.94);
        QTest::newRow("backend") << record.value("windowBackend") << QJsonValue("windows");
    }

    void members()
    {
        QFETCH(QJsonValue, actual);
        QFETCH(QJsonValue, expected);
        QCOMPARE(actual, expected);
    }

    void absentFactsAreLeftOut()
    {
        platform::SystemFacts facts;
        facts.physicalMemoryBytes = 0;
        const QJsonObject record = systemInformationRecord(facts, {}, QString());
        QVERIFY(!record.contains("physicalMemoryBytes"));
        QVERIFY(!record.value("cpu").toObject().contains("model"));
        QVERIFY(!record.value("os").toObject().contains("nativeMinor"));
        // QJsonObject keys come back sorted, and the exact list proves no other member slipped in,
        // such as physicalMemoryBytes for a zero amount.
        QCOMPARE(record.keys(), (QStringList{"capturedAt", "cpu", "displays", "graphics", "os", "qtVersion", "schema", "windowBackend"}));
    }

    void atMostSixteenOfEach()
    {
        platform::SystemFacts facts;
        QList<DisplayFacts> displays;
        // Twenty adapters and twenty displays, each named by its index, exceed the limit so the
        // cut can be seen.
        for (int n = 0; n < 20; ++n) {
            facts.graphicsAdapters.append(adapter(QString::number(n)));
            displays.append(display(QString::number(n)));
        }
        const QJsonObject record = systemInformationRecord(facts, displays, "offscreen");
        const QJsonArray screens = record.value("displays").toArray();
        QCOMPARE(screens.size(), 16);
        // The names 0 and 15 at the ends show that the first sixteen are kept in their order.
        QCOMPARE(screens.first().toObject().value("name").toString(), QStringLiteral("0"));
        QCOMPARE(screens.last().toObject().value("name").toString(), QStringLiteral("15"));
        QCOMPARE(record.value("graphics").toArray().size(), 16);
    }
};

QTEST_GUILESS_MAIN(tst_SystemInformation)
#include "tst_systeminformation.moc"
