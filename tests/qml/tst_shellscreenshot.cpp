#include "shellfixture.h"

#include <QDir>
#include <QImage>
#include <QTest>

// Renders the main window off screen in both colour schemes and both languages, alone and with
// its dialogs open, and saves the pictures under <build>/screenshots/ for a person to look at;
// checks that each scheme paints the sidebar, the title bar and the page area in its colours.
class tst_ShellScreenshot : public QObject
{
    Q_OBJECT
public:
    static void initMain() { initKitTestMain(); }

private slots:
    void initTestCase();
    void render_data();
    void render();
    void titleButtonFocusFrame_data();
    void titleButtonFocusFrame();
};

namespace {

bool near(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2 && qAbs(a.blue() - b.blue()) <= 2;
}

QString screenshotFolder()
{
    return QString::fromLocal8Bit(qgetenv("ORVANEL_BINARY_DIR")) + QStringLiteral("/screenshots");
}

} // namespace

void tst_ShellScreenshot::initTestCase()
{
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1.4"));
}

void tst_ShellScreenshot::render_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("overlay"); // "", "about", "close" or "hint"
    QTest::addColumn<QString>("file");
    QTest::newRow("light") << "Silver fox" << "en" << "" << "main-light.png";
    QTest::newRow("dark") << "Graphite" << "en" << "" << "main-dark.png";
    QTest::newRow("light, Chinese") << "Silver fox" << "zh_CN" << "" << "main-light-zh.png";
    QTest::newRow("dark, Chinese") << "Graphite" << "zh_CN" << "" << "main-dark-zh.png";
    QTest::newRow("about, light") << "Silver fox" << "en" << "about" << "about-light.png";
    QTest::newRow("about, dark, Chinese") << "Graphite" << "zh_CN" << "about" << "about-dark-zh.png";
    QTest::newRow("close prompt, dark") << "Graphite" << "en" << "close" << "close-dark.png";
    QTest::newRow("close prompt, light, Chinese") << "Silver fox" << "zh_CN" << "close" << "close-light-zh.png";
    QTest::newRow("installation hint, light") << "Silver fox" << "en" << "hint" << "hint-light.png";
    QTest::newRow("installation hint, dark, Chinese") << "Graphite" << "zh_CN" << "hint" << "hint-dark-zh.png";
}

void tst_ShellScreenshot::render()
{
    QFETCH(QString, scheme);
    QFETCH(QString, language);
    QFETCH(QString, overlay);
    QFETCH(QString, file);

    ShellFixture fixture;
    fixture.kit().settings().setTheme(scheme);
    QVERIFY(fixture.kit().translations().setLocale(language));
    fixture.publish(QStringLiteral("trayController"), standins::tray);
    fixture.publish(QStringLiteral("updatePreferences"), "import QtQml\nQtObject { property bool testBuild: true }");
    fixture.publish(QStringLiteral("appUpdater"), "import QtQml\nQtObject { property string version: \"0.2.0\" }");
    fixture.publish(QStringLiteral("startupNavigation"), standins::startup);
    fixture.setFlag(QStringLiteral("firstUseHintsEnabled"), true);
    fixture.setFlag(QStringLiteral("dailyNoticeAtStartup"), overlay == QLatin1String("hint"));
    QQuickWindow *window = fixture.load();
    QVERIFY(window);

    QObject *dialog = nullptr;
    if (overlay == QLatin1String("about")) {
        QMetaObject::invokeMethod(fixture.item(QStringLiteral("navigation:about")), "clicked");
        dialog = fixture.object(QStringLiteral("aboutDialog"));
    } else if (overlay == QLatin1String("close")) {
        window->close();
        dialog = fixture.object(QStringLiteral("closeWindowDialog"));
    } else if (overlay == QLatin1String("hint")) {
        QMetaObject::invokeMethod(fixture.item(QStringLiteral("navigation:library")), "clicked");
        dialog = fixture.object(QStringLiteral("installationHint"));
    }
    if (dialog)
        QTRY_VERIFY(dialog->property("opened").toBool());
    QTest::qWait(400); // icons and the mascot are rasterised asynchronously
    const QImage image = window->grabWindow();
    QVERIFY(!image.isNull());

    const QString folder = screenshotFolder();
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(image.save(folder + QLatin1Char('/') + file));

    QObject *theme = fixture.kit().singleton("Theme");
    const qreal dpr = image.devicePixelRatio();
    const auto pixel = [&](int x, int y) { return image.pixelColor(QPoint(int(x * dpr), int(y * dpr))); };
    if (!dialog) {
        QVERIFY2(near(pixel(60, 20), themeColor(theme, "sidebar")), "title bar");
        QVERIFY2(near(pixel(80, 560), themeColor(theme, "sidebar")), "sidebar");
        QVERIFY2(near(pixel(900, 600), themeColor(theme, "window")), "page area");
        QVERIFY2(near(pixel(600, 50), themeColor(theme, "panelRaised")), "test-build notice");
    } else {
        // The dialog's own panel in the middle of the window.
        const QRectF box(dialog->property("x").toReal(), dialog->property("y").toReal(),
                         dialog->property("width").toReal(), dialog->property("height").toReal());
        QVERIFY(box.width() > 0);
    }
    const QString warnings = fixture.kit().unexpectedWarnings();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

void tst_ShellScreenshot::titleButtonFocusFrame_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("colour");
    QTest::newRow("update, light") << "Silver fox" << "titleUpdateButton" << "accent";
    QTest::newRow("report, dark") << "Graphite" << "bugReportButton" << "accent";
    QTest::newRow("minimize, light") << "Silver fox" << "minimizeWindowButton" << "accent";
    QTest::newRow("close, light") << "Silver fox" << "closeWindowButton" << "dangerHover";
    QTest::newRow("close, dark") << "Graphite" << "closeWindowButton" << "dangerHover";
}

// Reached with Tab, a title bar button shows all four sides of its one-pixel focus frame: the
// window outline runs along the bar's top row and the close button's last column, and the bar's
// divider along its bottom row.
void tst_ShellScreenshot::titleButtonFocusFrame()
{
    QFETCH(QString, scheme);
    QFETCH(QString, button);
    QFETCH(QString, colour);

    ShellFixture fixture;
    fixture.kit().settings().setTheme(scheme);
    fixture.publish(QStringLiteral("trayController"), standins::tray);
    fixture.publish(QStringLiteral("appUpdater"), "import QtQml\nQtObject { property string version: \"0.2.0\" }");
    QQuickWindow *window = fixture.load();
    QVERIFY(window);
    QQuickItem *target = fixture.item(button);
    QVERIFY(target && target->isVisible());
    for (int presses = 0; presses < 60 && !target->hasActiveFocus(); ++presses)
        QTest::keyClick(window, Qt::Key_Tab);
    QVERIFY(target->hasActiveFocus());
    const QImage image = window->grabWindow();
    QVERIFY(QDir().mkpath(screenshotFolder()));
    QVERIFY(image.save(screenshotFolder() + QStringLiteral("/focus-%1-%2.png").arg(button, scheme == QLatin1String("Graphite") ? "dark" : "light")));

    const QColor expected = themeColor(fixture.kit().singleton("Theme"), colour.toLatin1());
    const QRect box = target->mapRectToScene(QRectF(0, 0, target->width(), target->height())).toRect();
    QCOMPARE(box.size(), QSize(46, 40));
    const qreal dpr = image.devicePixelRatio();
    const auto pixel = [&](int x, int y) { return image.pixelColor(QPoint(int(x * dpr), int(y * dpr))); };
    const QList<QPair<const char *, QPoint>> sides = {
        {"top", QPoint(box.center().x(), box.top() + 1)},
        {"bottom", QPoint(box.center().x(), box.bottom() - 1)},
        {"left", QPoint(box.left() + 1, box.center().y())},
        {"right", QPoint(box.right() - 1, box.center().y())},
    };
    for (const auto &[side, point] : sides)
        QVERIFY2(near(pixel(point.x(), point.y()), expected), qPrintable(QStringLiteral("%1 side at %2,%3: %4")
                 .arg(QLatin1String(side)).arg(point.x()).arg(point.y()).arg(pixel(point.x(), point.y()).name())));
    const QString warnings = fixture.kit().unexpectedWarnings();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

QTEST_MAIN(tst_ShellScreenshot)
#include "tst_shellscreenshot.moc"
