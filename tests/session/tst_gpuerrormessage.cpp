// A core's crash text with a GPU failure marker becomes the message for its code, a line feed and
// the whole text; anything else stays as it is.
#include "gpuerrormessage.h"

#include <QCoreApplication>
#include <QTest>
#include <QTranslator>

using namespace orvanel;

class tst_GpuErrorMessage : public QObject
{
    Q_OBJECT

private slots:
    void message_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message"); // empty: the text comes back unchanged
        // Each row wraps the code in the marker text after a "vk: " prefix, so the marker is found
        // anywhere in the text, not only at its start. The third argument is the expected English
        // message for that code.
        const auto row = [](const char *name, const char *code, const char *message) {
            QTest::newRow(name) << QStringLiteral("vk: GPU_ERROR code=%1: details").arg(QLatin1String(code))
                                << QString::fromLatin1(message);
        };
        row("no-devices", "no-devices", "The graphics driver did not expose any Vulkan devices.");
        row("name-unmatched", "name-unmatched", "The requested graphics device was not found.");
        row("name-ambiguous", "name-ambiguous", "The requested graphics device name matches multiple GPUs.");
        row("type-unavailable", "type-unavailable", "The selected graphics device type is unavailable.");
        row("hardware-unavailable", "hardware-unavailable",
            "No supported hardware GPU was found. Software rendering is unavailable.");
        row("capabilities-missing", "capabilities-missing",
            "The GPU lacks required rendering capabilities. See the missing features below.");
        row("api-error", "api-error", "The Vulkan graphics driver failed to initialize. Check the driver installation.");
        // A lower-case code that is not known gets the generic message. A known code followed by
        // more letters counts as a different, unknown code, so the code is matched whole up to the
        // colon.
        row("an unknown lower-case code", "out-of-memory", "GPU initialization failed.");
        row("a known code as the prefix of another", "no-devices-yet", "GPU initialization failed.");
        // An upper-case code, or a code containing a digit, is not taken as a marker at all, so
        // the text comes back unchanged with no message.
        row("an upper-case code", "NO-DEVICES", "");
        row("a digit in the code", "api2", "");
        QTest::newRow("no marker") << QStringLiteral("Segmentation fault") << QString();
        // The colon after the code is required; without it the text has no marker.
        QTest::newRow("no colon after the code") << QStringLiteral("GPU_ERROR code=no-devices") << QString();
        QTest::newRow("empty") << QString() << QString();
        // When the text holds two markers, only the first decides the message. The whole text,
        // with both lines, still follows the line feed.
        QTest::newRow("the first marker counts")
            << QStringLiteral("GPU_ERROR code=api-error: a\nGPU_ERROR code=no-devices: b")
            << QStringLiteral("The Vulkan graphics driver failed to initialize. Check the driver installation.");
    }

    void message()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        // The expected result is the message, a line feed, then the unchanged text. An empty
        // message column means the result is the text itself.
        QCOMPARE(gpuErrorMessage(text), message.isEmpty() ? text : message + QLatin1Char('\n') + text);
    }

    // The messages are translated in the context "Orvanel"; the core's text stays as it came.
    void translated()
    {
        QTranslator catalogue;
        QVERIFY(catalogue.load(QStringLiteral(":/i18n/orvanel_zh_CN.qm")));
        QVERIFY(QCoreApplication::installTranslator(&catalogue));
        const QString text = QStringLiteral("GPU_ERROR code=no-devices: none");
        // Only the message is translated; the core's text after the line feed is kept as it came.
        QCOMPARE(gpuErrorMessage(text), QStringLiteral("显卡驱动未提供任何 Vulkan 设备。\n") + text);
        // An unknown code gets the translated generic message.
        QCOMPARE(gpuErrorMessage(QStringLiteral("GPU_ERROR code=x: y")), QStringLiteral("显卡初始化失败。\nGPU_ERROR code=x: y"));
        // The catalogue is removed so the translator does not outlast this test.
        QCoreApplication::removeTranslator(&catalogue);
    }
};

QTEST_GUILESS_MAIN(tst_GpuErrorMessage)
#include "tst_gpuerrormessage.moc"
