// Pointer automation on a small scene: finding named items, hover, press, release, clicks in
// another window, scrolling into view and releasing outside.
#include "interfaceautomation.h"
#include "scriptedwindow.h"

#include <QQuickItem>
#include <QTest>

using namespace orvanel::selftest;
using namespace selftesttest;

namespace {

// QtQuick.Controls provides the Button type the scene uses.
const QByteArray kImports = "import QtQuick\nimport QtQuick.Controls\n";

// Rows of 40 in a list 200 high: a press keeps a row's centre min(100, 20 + 4) = 24 inside.
const QByteArray kScene = R"(
    id: root
    property int plainClicks: 0
    property int rowClicks: -1
    property int popupClicks: 0
    Button { objectName: "plain"; x: 10; y: 10; width: 100; height: 30; onClicked: root.plainClicks++ }
    Rectangle { objectName: "hiddenTarget"; visible: false; x: 120; y: 10; width: 20; height: 20 }
    Rectangle { objectName: "twin"; property string which: "first"; x: 150; y: 10; width: 20; height: 20 }
    Item { Rectangle { objectName: "twin"; property string which: "second"; x: 180; y: 10; width: 20; height: 20 } }
    MouseArea { objectName: "shared"; x: 10; y: 200; width: 60; height: 30; hoverEnabled: true }
    Flickable {
        objectName: "list"
        x: 300; y: 60; width: 200; height: 200
        contentHeight: column.height
        clip: true
        Column {
            id: column
            Repeater {
                model: 40
                Button { objectName: "row:" + index; width: 200; height: 40; onClicked: root.rowClicks = index }
            }
        }
    }
    property Window popup: Window {
        objectName: "popupWindow"
        width: 200; height: 100; visible: true
        Button { objectName: "popupButton"; width: 100; height: 40; onClicked: root.popupClicks++ }
        MouseArea { objectName: "shared"; y: 50; width: 60; height: 30; hoverEnabled: true }
    }
)";

// qobject_cast yields null if the popup property holds no QQuickWindow.
QQuickWindow *popupOf(const ScriptedWindow &scene)
{
    return qobject_cast<QQuickWindow *>(scene.window()->property("popup").value<QObject *>());
}

// Searches only the given window's item tree.
QQuickItem *named(QQuickWindow *window, const char *name)
{
    return findNamedItem(window->contentItem(), QString::fromLatin1(name));
}

} // namespace

class tst_InterfaceAutomation : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedWindow> m_scene;

    QQuickWindow *window() const { return m_scene->window(); }

private slots:
    // A fresh scene per test resets the click counters and the list's scroll; both windows must be
    // exposed before pointer events can reach them.
    void init()
    {
        m_scene = std::make_unique<ScriptedWindow>(kScene, kImports);
        QVERIFY2(window(), qPrintable(m_scene->errors()));
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QVERIFY(QTest::qWaitForWindowExposed(popupOf(*m_scene)));
    }

    void cleanup() { m_scene.reset(); }

    // Depth-first pre-order: an item before its children, the first match wins.
    void findNamedItemInPreOrder()
    {
        // Both twins are in the scene; the one declared first, a direct child, wins over the one
        // nested in an Item.
        QCOMPARE(named(window(), "twin")->property("which").toString(), QStringLiteral("first"));
        // row:39 is found although it lies far below the clipped list's view.
        QCOMPARE(named(window(), "row:39")->objectName(), QStringLiteral("row:39"));
        // The item the search starts from is itself checked first.
        QCOMPARE(findNamedItem(window()->contentItem(), window()->contentItem()->objectName()), window()->contentItem());
        // An item of another window is not found from this one.
        QCOMPARE(named(window(), "popupButton"), nullptr);
        // Names match case-sensitively.
        QCOMPARE(named(window(), "Row:0"), nullptr);
    }

    // The modes used in these tests: 0 hovers, 1 presses, 2 double-clicks and 3 releases.
    void missingOrHiddenTargets_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("mode");
        QTest::newRow("hidden, press") << "hiddenTarget" << 1;
        QTest::newRow("hidden, hover") << "hiddenTarget" << 0;
        QTest::newRow("missing, release") << "noSuchItem" << 3;
    }

    // The warning names the item; nothing is sent.
    void missingOrHiddenTargets()
    {
        QFETCH(QString, name);
        QFETCH(int, mode);
        // The expected warning quotes the name as given.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Pointer target is missing or hidden: \"%1\"").arg(name)));
        QVERIFY(!scrollAndClickItem(window(), name, mode));
        // Nor was the list scrolled.
        QCOMPARE(named(window(), "list")->property("contentY").toReal(), 0.0);
    }

    // A hover reaches the item's centre; an unknown mode hovers too.
    void hover()
    {
        // With a name both windows hold, the given window's item is hovered and the popup's is
        // left alone.
        QVERIFY(scrollAndClickItem(window(), QStringLiteral("shared"), 0));
        QVERIFY(named(window(), "shared")->property("containsMouse").toBool());
        QVERIFY(!named(popupOf(*m_scene), "shared")->property("containsMouse").toBool());
        // Mode 7 is no known mode and hovers; the button's hovered property only counts when its
        // hover is enabled.
        QVERIFY(scrollAndClickItem(window(), QStringLiteral("plain"), 7));
        QVERIFY(named(window(), "plain")->property("hovered").toBool() || !named(window(), "plain")->property("hoverEnabled").toBool());
    }

    // The window given is searched first; an item only another window holds is found there, and
    // that window receives the events.
    void otherWindows()
    {
        // Given the popup, its own shared area takes the hover.
        QVERIFY(scrollAndClickItem(popupOf(*m_scene), QStringLiteral("shared"), 0));
        QVERIFY(named(popupOf(*m_scene), "shared")->property("containsMouse").toBool());
        QVERIFY(!named(window(), "shared")->property("containsMouse").toBool());

        // popupButton exists only in the popup, so the click is found and delivered there.
        QVERIFY(clickNamedItem(window(), QStringLiteral("popupButton")));
        QCOMPARE(window()->property("popupClicks").toInt(), 1);
        QCOMPARE(window()->property("plainClicks").toInt(), 0);
    }

    // A press and a release on the item click it; a press released outside does not.
    void pressAndRelease()
    {
        QQuickItem *plain = named(window(), "plain");
        // A press alone leaves the button pressed without clicking it.
        QVERIFY(scrollAndClickItem(window(), QStringLiteral("plain"), 1));
        QVERIFY(plain->property("pressed").toBool());
        QVERIFY(scrollAndClickItem(window(), QStringLiteral("plain"), 3));
        QVERIFY(!plain->property("pressed").toBool());
        QCOMPARE(window()->property("plainClicks").toInt(), 1);

        QVERIFY(scrollAndClickItem(window(), QStringLiteral("plain"), 1));
        QVERIFY(plain->property("pressed").toBool());
        // Releasing away from the pressed button ends the press without a click.
        releaseOutsideItem(window(), QStringLiteral("plain"));
        QVERIFY(!plain->property("pressed").toBool());
        QCOMPARE(window()->property("plainClicks").toInt(), 1);

        // clickNamedItem presses and releases in one call.
        QVERIFY(clickNamedItem(window(), QStringLiteral("plain")));
        QCOMPARE(window()->property("plainClicks").toInt(), 2);
    }

    // The release goes to the window that holds the named item; an empty name means the given
    // window; an object that is no Qt Quick window gets nothing.
    void releaseOutsideInAnotherWindow()
    {
        QQuickItem *plain = named(window(), "plain");
        QVERIFY(scrollAndClickItem(window(), QStringLiteral("plain"), 1));
        // With an empty name the release goes to the given window.
        releaseOutsideItem(window(), QString());
        QVERIFY(!plain->property("pressed").toBool());
        QCOMPARE(window()->property("plainClicks").toInt(), 0);

        QQuickItem *button = named(popupOf(*m_scene), "popupButton");
        QVERIFY(scrollAndClickItem(window(), QStringLiteral("popupButton"), 1));
        QVERIFY(button->property("pressed").toBool());
        QObject notAWindow;
        // A plain QObject receives nothing, so the press on the popup's button still holds.
        releaseOutsideItem(&notAWindow, QStringLiteral("popupButton"));
        QVERIFY(button->property("pressed").toBool());
        // The named item is in the popup, so the release is sent there, outside the button, and
        // ends the press without a click.
        releaseOutsideItem(window(), QStringLiteral("popupButton"));
        QVERIFY(!button->property("pressed").toBool());
        QCOMPARE(window()->property("popupClicks").toInt(), 0);
    }

    // Row r spans 40r to 40r + 40 with its centre at 40r + 20; a press keeps that centre within
    // contentY + 24 .. contentY + 176, scrolling by the least amount. Row 5, centre 220, needs
    // contentY 220 - 176 = 44; row 9 from 400, centre 380, needs 380 - 24 = 356; row 0 would need
    // -4 and stops at 0; row 39 would need 1404 and stops at 1600 - 200 = 1400.
    void scrolling_data()
    {
        QTest::addColumn<qreal>("startY");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("mode");
        QTest::addColumn<qreal>("endY");
        QTest::newRow("fully inside the margins: no scroll") << 0.0 << 2 << 1 << 0.0;
        QTest::newRow("below: by the least amount") << 0.0 << 5 << 1 << 44.0;
        QTest::newRow("just inside the lower margin") << 0.0 << 3 << 1 << 0.0;
        QTest::newRow("above: by the least amount") << 400.0 << 9 << 1 << 356.0;
        QTest::newRow("above, partly visible") << 400.0 << 10 << 1 << 396.0;
        QTest::newRow("the first row: never above the content") << 400.0 << 0 << 1 << 0.0;
        QTest::newRow("the last row: stops at the end of the content") << 0.0 << 39 << 1 << 1400.0;
        QTest::newRow("a double-click scrolls too") << 0.0 << 5 << 2 << 44.0;
        QTest::newRow("a hover never scrolls") << 400.0 << 2 << 0 << 400.0;
        QTest::newRow("a release never scrolls") << 400.0 << 2 << 3 << 400.0;
    }

    void scrolling()
    {
        QFETCH(qreal, startY);
        QFETCH(int, row);
        QFETCH(int, mode);
        QFETCH(qreal, endY);
        QQuickItem *list = named(window(), "list");
        list->setProperty("contentY", startY);
        QVERIFY(scrollAndClickItem(window(), QStringLiteral("row:%1").arg(row), mode));
        QCOMPARE(list->property("contentY").toReal(), endY);
        // rowClicks starts at -1, so even row 0 shows that the release after the press clicked the
        // row the list scrolled to.
        if (mode == 1) {
            // The press landed on the row it scrolled to.
            QVERIFY(scrollAndClickItem(window(), QStringLiteral("row:%1").arg(row), 3));
            QCOMPARE(window()->property("rowClicks").toInt(), row);
        }
    }

    // An image of the window, in the format of its name; no Qt Quick window, no image.
    void capture()
    {
        QTemporaryDir folder;
        // The saved image has the window's size times its device pixel ratio.
        QVERIFY(captureWindow(window(), folder.filePath(QStringLiteral("scene.png"))));
        QCOMPARE(QImage(folder.filePath(QStringLiteral("scene.png"))).size(), window()->size() * window()->devicePixelRatio());
        QObject plain;
        // A plain object, a folder that does not exist and an empty path each give no image.
        QVERIFY(!captureWindow(&plain, folder.filePath(QStringLiteral("plain.png"))));
        QVERIFY(!captureWindow(window(), folder.filePath(QStringLiteral("missing/scene.png"))));
        QVERIFY(!captureWindow(window(), QString()));
    }
};

QTEST_MAIN(tst_InterfaceAutomation)
#include "tst_interfaceautomation.moc"
