// The current mode of a display, from screens the offscreen platform reads from its configuration
// file with an application-wide scale factor of 2: the logical geometry differs from the mode.
#include "platform/displaymode.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

using namespace orvanel::platform;

namespace {

QScreen *screenNamed(const QString &name)
{
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen->name() == name)
            return screen;
    }
    return nullptr;
}

} // namespace

class tst_DisplayMode : public QObject
{
    Q_OBJECT

private slots:
    void mode_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QRect>("logical");
        QTest::addColumn<QRect>("mode");
        // The top-left corner stays where the display lies; the size is counted in device pixels.
        QTest::newRow("scaled") << "DP-1" << QRect(0, 0, 960, 540) << QRect(0, 0, 1920, 1080);
        QTest::newRow("scaled, dense pixels") << "DP-2" << QRect(1920, 0, 640, 512) << QRect(1920, 0, 2560, 2048);
    }

    void mode()
    {
        QFETCH(QString, screen);
        QFETCH(QRect, logical);
        QFETCH(QRect, mode);
        const QScreen *found = screenNamed(screen);
        QVERIFY(found);
        QCOMPARE(found->geometry(), logical);
        const std::optional<QRect> current = currentDisplayMode(*found);
        QVERIFY(current.has_value());
        QCOMPARE(*current, mode);
    }

    void unknownGeometry()
    {
        const QScreen *empty = screenNamed(QStringLiteral("EMPTY"));
        QVERIFY(empty);
        QVERIFY(!currentDisplayMode(*empty).has_value());
    }
};

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" ORVANEL_TEST_DATA_DIR "/scaled-screens.json");
    qputenv("QT_SCALE_FACTOR", "2");
    QGuiApplication app(argc, argv);
    tst_DisplayMode test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_displaymode.moc"
