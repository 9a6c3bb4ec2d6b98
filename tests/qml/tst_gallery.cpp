/*
 * Drives one data row per scheme and language through render(), which sets the theme and locale on
 * a fresh fixture, builds the window from Gallery.qml and opens its combo popup and dialog. It
 * then grabs the window and writes the PNG named by the row. Three sampled pixels are compared
 * with the Theme singleton's tokens, and any warnings the fixture did not expect fail the row.
 */
#include "kitfixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

// Renders every control of the kit off screen in both schemes and saves the pictures under
// <build>/gallery/ for a person to look at; checks that each scheme really paints its colours.
class tst_Gallery : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls this before the application object exists, so the kit's setup applies to
    // it.
    static void initMain() { initKitTestMain(); }

private slots:
    void render_data();
    void render();
};

void tst_Gallery::render_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("file");
    // The row tag is only a label; the third column names the saved file, so each row needs its
    // own file name.
    QTest::newRow("light") << QStringLiteral("Silver fox") << QStringLiteral("en") << QStringLiteral("kit-light.png");
    QTest::newRow("dark") << QStringLiteral("Graphite") << QStringLiteral("en") << QStringLiteral("kit-dark.png");
    QTest::newRow("dark, Chinese") << QStringLiteral("Graphite") << QStringLiteral("zh_CN") << QStringLiteral("kit-dark-zh.png");
}

void tst_Gallery::render()
{
    QFETCH(QString, scheme);
    QFETCH(QString, language);
    QFETCH(QString, file);

    QFile source(QStringLiteral(ORVANEL_TEST_DATA_DIR "/Gallery.qml"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    KitFixture kit;
    // Both are set before create(), so the built window already uses this row's scheme and
    // language.
    kit.settings().setTheme(scheme);
    QVERIFY(kit.translations().setLocale(language));
    auto *window = qobject_cast<QQuickWindow *>(kit.create(source.readAll()));
    QVERIFY(window);
    QObject *combo = window->property("combo").value<QObject *>();
    // Opened so they appear in the picture; the dialog's panel colour is sampled below.
    QMetaObject::invokeMethod(combo->property("popup").value<QObject *>(), "open");
    QMetaObject::invokeMethod(window->property("dialog").value<QObject *>(), "open");
    QTest::qWait(400); // icons are rasterised asynchronously, popups open
    const QImage image = window->grabWindow();
    QVERIFY(!image.isNull());

    // With the variable unset, the folder becomes "/gallery" at the file-system root.
    const QString folder = QString::fromLocal8Bit(qgetenv("ORVANEL_BINARY_DIR")) + QStringLiteral("/gallery");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(image.save(folder + QLatin1Char('/') + file));

    // The background, the title bar and the open dialog show the scheme's colours.
    QObject *theme = kit.singleton("Theme");
    // Each channel may differ by at most 2: #202020 against #222222 passes, against #232323 fails.
    const auto near = [](QColor a, QColor b) {
        return qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2 && qAbs(a.blue() - b.blue()) <= 2;
    };
    // Points are logical; at a ratio of 2 the background sample (960, 690) reads pixel (1920,
    // 1380).
    const qreal dpr = image.devicePixelRatio();
    const QColor background = image.pixelColor(QPoint(int(960 * dpr), int(690 * dpr)));
    const QColor titleBar = image.pixelColor(QPoint(int(60 * dpr), int(20 * dpr)));
    const QColor dialog = image.pixelColor(QPoint(int(900 * dpr), int(600 * dpr)));
    QVERIFY2(near(background, themeColor(theme, "window")), qPrintable(background.name()));
    QVERIFY2(near(titleBar, themeColor(theme, "sidebar")), qPrintable(titleBar.name()));
    QVERIFY2(near(dialog, themeColor(theme, "panel")), qPrintable(dialog.name()));
    // Checked last, so a warning from building, opening or grabbing fails the row.
    const QString warnings = kit.unexpectedWarnings();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

QTEST_MAIN(tst_Gallery)
#include "tst_gallery.moc"
