#include "kitfixture.h"
#include "shellfixture.h"

#include "windowplacement.h"

#include <QGuiApplication>
#include <QQmlContext>
#include <QQuickWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

// The display badges on a real X server (Xvfb with two screens, no window manager) over the real
// window placement: one badge per display, each covering its own screen, with the window flags
// that keep it out of the way and an empty input shape, so every click reaches what lies below;
// a badge moved to another screen closes.
// Qt sees each X screen as a screen of its own, all named alike, so the test gives them their
// identities. Without a window manager nothing stacks or activates windows, so neither is asserted.
class tst_DisplayBadges : public QObject
{
    Q_OBJECT
public:
    static void initMain() { initKitTestMain(); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void badgeOnEveryScreen();

private:
    // The number of rectangles of a window's input shape on the X server; -1 when unknown.
    int inputRectangles(QWindow *window) const;

    Display *m_display = nullptr;
};

void tst_DisplayBadges::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QCOMPARE(QGuiApplication::screens().size(), 2);
    m_display = XOpenDisplay(nullptr);
    QVERIFY(m_display);
    int event = 0;
    int error = 0;
    QVERIFY(XShapeQueryExtension(m_display, &event, &error));
}

void tst_DisplayBadges::cleanupTestCase()
{
    if (m_display)
        XCloseDisplay(m_display);
}

int tst_DisplayBadges::inputRectangles(QWindow *window) const
{
    int count = -1;
    int ordering = 0;
    XRectangle *rectangles = XShapeGetRectangles(m_display, Window(window->winId()), ShapeInput, &count, &ordering);
    if (rectangles)
        XFree(rectangles);
    return count;
}

void tst_DisplayBadges::badgeOnEveryScreen()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    QCOMPARE(screens.at(0)->size(), QSize(1920, 1080));
    QCOMPARE(screens.at(1)->size(), QSize(1280, 1024));
    QTemporaryDir folder;
    orvanel::WindowPlacement placement(nullptr, folder.filePath(QStringLiteral("orvanel.db")),
                                       [screens](const QScreen *screen) {
                                           return QStringLiteral("display-%1").arg(screens.indexOf(screen));
                                       });
    const QVariantList displays = placement.displays();
    QCOMPARE(displays.size(), 2);

    KitFixture kit;
    kit.engine().rootContext()->setContextProperty(QStringLiteral("windowPlacement"), &placement);
    auto *root = qobject_cast<QQuickItem *>(kit.create(R"(
import QtQuick
import Orvanel
Item {
    property alias identification: identification
    DisplayIdentification { id: identification; ownerWindow: parent ? parent.Window.window : null }
})"));
    QVERIFY(root);
    QObject *identification = root->property("identification").value<QObject *>();
    // A window that takes input has an input shape of its own size.
    QTRY_VERIFY(kit.window()->isExposed());
    QTRY_COMPARE(inputRectangles(kit.window()), 1);
    QVERIFY(call(identification, "begin").toBool());
    const QVariantList windows = identification->property("windows").toList();
    QCOMPARE(windows.size(), 2);

    for (int i = 0; i < 2; ++i) {
        auto *badge = qobject_cast<QQuickWindow *>(windows.at(i).value<QWindow *>());
        QVERIFY(badge);
        QCOMPARE(badge->objectName(), QStringLiteral("displayIdentifier:%1").arg(i + 1));
        const Qt::WindowFlags flags = badge->flags();
        for (Qt::WindowType flag : {Qt::Tool, Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint,
                                    Qt::WindowDoesNotAcceptFocus, Qt::WindowTransparentForInput})
            QVERIFY(flags.testFlag(flag));
        QCOMPARE(badge->screen(), screens.at(i));
        QTRY_VERIFY(badge->isExposed());
        QCOMPARE(badge->geometry(), screens.at(i)->geometry());
        // Qt clears the input shape once the window exists on the server.
        QTRY_COMPARE(inputRectangles(badge), 0);
        XWindowAttributes attributes;
        QVERIFY(XGetWindowAttributes(m_display, Window(badge->winId()), &attributes));
        QCOMPARE(QSize(attributes.width, attributes.height), screens.at(i)->size());
        QCOMPARE(attributes.map_state, IsViewable);

        // The panel in the middle carries the accent border.
        QQuickItem *panel = itemByName(badge->contentItem(), QStringLiteral("displayIdentifierPanel"));
        QVERIFY(panel);
        const QImage picture = badge->grabWindow();
        const QPointF edge = panel->mapToScene(QPointF(1, panel->height() / 2));
        const QColor accent = themeColor(kit.singleton("Theme"), "accent");
        const QColor pixel = picture.pixelColor((edge * picture.devicePixelRatio()).toPoint());
        QVERIFY2(qAbs(pixel.red() - accent.red()) <= 12 && qAbs(pixel.green() - accent.green()) <= 12
                     && qAbs(pixel.blue() - accent.blue()) <= 12,
                 qPrintable(pixel.name() + " is not " + accent.name()));
    }

    // A badge whose screen changes closes, and stays listed until the next clear().
    auto *moved = windows.at(0).value<QWindow *>();
    moved->setScreen(screens.at(1));
    QTRY_VERIFY(!moved->isVisible());
    QVERIFY(windows.at(1).value<QWindow *>()->isVisible());
    QCOMPARE(identification->property("windows").toList().size(), 2);
    call(identification, "clear");
    QVERIFY(identification->property("windows").toList().isEmpty());
    const QString warnings = kit.unexpectedWarnings();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

QTEST_MAIN(tst_DisplayBadges)
#include "tst_displaybadges.moc"
