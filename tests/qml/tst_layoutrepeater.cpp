// The repeater for layouts whose model changes while shown: a resize of the layout that comes
// after the old delegates were deleted, before the layout's next polish, arranges only the new ones.
#include "kitfixture.h"

#include <QQuickWindow>
#include <QTest>

namespace {

// Counts the items named "row" in the whole subtree, the item itself included. A delegate that has
// not yet been deleted still counts, which is what catches stale rows.
int rowsBelow(QQuickItem *item)
{
    int rows = item->objectName() == u"row" ? 1 : 0;
    for (QQuickItem *child : item->childItems())
        rows += rowsBelow(child);
    return rows;
}

} // namespace

class tst_LayoutRepeater : public QObject
{
    Q_OBJECT

public:
    static void initMain() { initKitTestMain(); }

private slots:
    // Columns: a layout template with %1 where the repeater goes, the model expression, the script
    // for change(), and the rows expected afterwards. The anchored case puts the layout in a
    // Rectangle whose height follows it. In the grid case the column count goes from 2 to 3 once
    // the width passes 500, so the resize to 640 also changes columns.
    void resizeAfterTheModelChanged_data()
    {
        QTest::addColumn<QByteArray>("layout");
        QTest::addColumn<QByteArray>("model");
        QTest::addColumn<QByteArray>("change");
        QTest::addColumn<int>("rows");

        const QByteArray plain = "ColumnLayout { id: rows; width: root.width\n %1 }";
        const QByteArray nested = "ColumnLayout { width: root.width\n ColumnLayout { id: rows; Layout.fillWidth: true\n %1 } }";
        const QByteArray anchored = "ColumnLayout { width: root.width\n Rectangle { Layout.fillWidth: true; "
                                    "implicitHeight: rows.implicitHeight\n ColumnLayout { id: rows; anchors.left: "
                                    "parent.left; anchors.right: parent.right\n %1 } } }";
        const QByteArray grid = "GridLayout { id: rows; width: root.width; columns: root.width > 500 ? 3 : 2\n %1 }";
        QTest::newRow("a list replaced") << plain << QByteArray("root.list") << QByteArray("root.list = [4, 5, 6, 7]") << 4;
        QTest::newRow("a list emptied, nested") << nested << QByteArray("root.list") << QByteArray("root.list = []") << 0;
        QTest::newRow("a list replaced, in an anchored layout")
            << anchored << QByteArray("root.list") << QByteArray("root.list = [8]") << 1;
        QTest::newRow("rows removed from a list model")
            << anchored << QByteArray("items") << QByteArray("items.remove(0, 2)") << 1;
        QTest::newRow("a list model cleared and refilled")
            << nested << QByteArray("items") << QByteArray("items.clear(); items.append({ v: 1 }); items.append({ v: 2 })") << 2;
        QTest::newRow("a count lowered, in a grid whose columns follow the width")
            << grid << QByteArray("root.count") << QByteArray("root.count = 2") << 2;
        QTest::newRow("the model taken away") << nested << QByteArray("root.list") << QByteArray("root.list = null") << 0;
    }

    void resizeAfterTheModelChanged()
    {
        QFETCH(QByteArray, layout);
        QFETCH(QByteArray, model);
        QFETCH(QByteArray, change);
        QFETCH(int, rows);
        // Each delegate is a Loader holding a 20-high Rectangle named "row", so rowsBelow counts
        // one per live delegate.
        const QByteArray repeater = "LayoutRepeater { model: " + model
            + "\n Loader { Layout.fillWidth: true; Layout.preferredHeight: item ? item.implicitHeight : 0\n"
              " sourceComponent: Rectangle { objectName: \"row\"; implicitHeight: 20 } } }";
        KitFixture kit;
        QObject *root = kit.create("import QtQuick\nimport QtQuick.Layouts\nimport Orvanel\n"
                                   "Item { id: root; anchors.fill: parent\n"
                                   " property var list: [1, 2, 3]\n property int count: 5\n"
                                   " function change() { " + change + " }\n"
                                   " ListModel { id: items; ListElement { v: 1 } ListElement { v: 2 } ListElement { v: 3 } }\n"
                                   + QByteArray(layout).replace("%1", repeater) + "\n}\n",
                                   QSize(400, 300));
        QVERIFY(root);
        QVERIFY(QTest::qWaitForWindowExposed(kit.window()));
        // Lets the first frame and polish happen before the model changes.
        QTest::qWait(20);
        QVERIFY(QMetaObject::invokeMethod(root, "change"));
        // The old delegates go, then the window is resized before the next frame.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        kit.window()->resize(640, 480);
        QCoreApplication::processEvents();
        QTRY_COMPARE(qobject_cast<QQuickItem *>(root)->width(), 640.0);
        // For example, replacing [1, 2, 3] with [4, 5, 6, 7] must leave 4 rows, and a null model
        // 0.
        QTRY_COMPARE(rowsBelow(qobject_cast<QQuickItem *>(root)), rows);
    }
};

QTEST_MAIN(tst_LayoutRepeater)
#include "tst_layoutrepeater.moc"
