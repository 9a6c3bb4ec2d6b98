#include "controllerart.h"
#include "inputbindingmodel.h"
#include "kitfixture.h"
#include "pagescreenshot.h"

#include <QKeyEvent>
#include <QQmlContext>
#include <QSignalSpy>
#include <QTest>

using namespace orvanel;

// The binding editor over the real binding model's preview ("igspc.pm2008-m203cn" with the sample
// controller): layout and compact paging, the preview capture flow through the diagram, the key
// rules, chips and the toolbar; and the device access dialog over a stand-in access object, the
// one thing this platform's model never fills.
class tst_InputBindingEditor : public QObject
{
    Q_OBJECT
public:
    static void initMain() { initKitTestMain(); }

private slots:
    void init();
    void cleanup();
    void layout_data();
    void layout();
    void compactPaging();
    void modelChangeKeepsRows();
    void rowsOutOfViewNotDrawn();
    void scrollBindingsToEnd();
    void previewReplaceAndAppend();
    void previewAppendCap();
    void keyPresses();
    void artAndZones();
    void dialogsVisible();
    void deviceAccessEntries();
    void keyboardWalk();
    void screenshots_data();
    void screenshots();

private:
    void create(QSize size = QSize(1100, 800), const QByteArray &extra = {});
    QQuickItem *item(const QString &name) const { return itemByName(m_kit->window()->contentItem(), name); }
    QVariant call(const char *function, const QVariant &a = QVariant(), const QVariant &b = QVariant());
    bool sendKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = QString(),
                 bool autoRepeat = false);

    std::unique_ptr<InputBindingModel> m_model;
    std::unique_ptr<KitFixture> m_kit;
    QQuickItem *m_editor = nullptr;
};

void tst_InputBindingEditor::init()
{
    m_model = std::make_unique<InputBindingModel>();
    m_model->setPreviewDevices({QStringLiteral("sample-xbox")});
    QVERIFY(m_model->openPreview(QStringLiteral("igspc.pm2008-m203cn")));
    m_kit = std::make_unique<KitFixture>();
    m_kit->engine().rootContext()->setContextProperty(QStringLiteral("inputBindingModel"), m_model.get());
    m_kit->engine().addImageProvider(QStringLiteral("controller"), new ControllerArt);
}

void tst_InputBindingEditor::cleanup()
{
    m_editor = nullptr;
    const QString warnings = m_kit ? m_kit->unexpectedWarnings() : QString();
    m_kit.reset();
    m_model.reset();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

void tst_InputBindingEditor::create(QSize size, const QByteArray &extra)
{
    QQuickItem *root = qobject_cast<QQuickItem *>(m_kit->create(R"(
import QtQuick
import Orvanel
Item {
    anchors.fill: parent
    property alias editor: editor
    property int closes: 0
    InputBindingEditor {
        id: editor
        objectName: "editor"
        anchors.fill: parent
        bindingModel: inputBindingModel
        onRequestClose: parent.closes++
        )" + extra + R"(
    }
})",
                                                                size));
    QVERIFY(root);
    m_editor = qvariant_cast<QQuickItem *>(root->property("editor"));
    QVERIFY(m_editor);
}

QVariant tst_InputBindingEditor::call(const char *function, const QVariant &a, const QVariant &b)
{
    QVariant result;
    if (!b.isValid() && !a.isValid())
        QMetaObject::invokeMethod(m_editor, function, Q_RETURN_ARG(QVariant, result));
    else if (!b.isValid())
        QMetaObject::invokeMethod(m_editor, function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a));
    else
        QMetaObject::invokeMethod(m_editor, function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a), Q_ARG(QVariant, b));
    return result;
}

bool tst_InputBindingEditor::sendKey(int key, Qt::KeyboardModifiers modifiers, const QString &text, bool autoRepeat)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text, autoRepeat);
    press.setAccepted(false);
    QCoreApplication::sendEvent(m_kit->window(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text, autoRepeat);
    QCoreApplication::sendEvent(m_kit->window(), &release);
    return press.isAccepted();
}

void tst_InputBindingEditor::layout_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("compact");
    QTest::addColumn<int>("columns");
    QTest::addColumn<double>("columnWidth");
    QTest::addColumn<double>("keyWidth");
    QTest::addColumn<double>("bindingsWidth");

    // Without a core: key (w - 46) * 0.22 at least 72, bindings (w - 46) * 0.44 at least 110.
    QTest::newRow("760, two columns") << 760 << false << 2 << 371.0 << 72.0 << 143.0;
    QTest::newRow("759, one column") << 759 << false << 1 << 759.0 << (759 - 46) * 0.22 << (759 - 46) * 0.44;
    QTest::newRow("1200 compact") << 1200 << true << 1 << 1200.0 << (1200 - 46) * 0.22 << (1200 - 46) * 0.44;
    QTest::newRow("narrow") << 300 << false << 1 << 300.0 << 72.0 << 111.76;
}

void tst_InputBindingEditor::layout()
{
    QFETCH(int, width);
    QFETCH(bool, compact);
    QFETCH(int, columns);
    QFETCH(double, columnWidth);
    QFETCH(double, keyWidth);
    QFETCH(double, bindingsWidth);

    create(QSize(width, 700), compact ? "compact: true" : "");
    QQuickItem *actions = item("inputActionsPane");
    QQuickItem *device = item("inputDevicePane");
    QVERIFY(actions && device);
    QCOMPARE(m_editor->property("independentPanels").toBool(), columns == 2);
    QTRY_COMPARE(actions->width(), columnWidth);
    QCOMPARE(m_editor->property("keyWidth").toDouble(), keyWidth);
    QVERIFY(qAbs(m_editor->property("bindingsWidth").toDouble() - bindingsWidth) < 1e-9);
    if (compact) {
        // One pane at a time, each scrolling inside.
        QVERIFY(item("overlayActionList")->isVisible());
        QVERIFY(actions->isVisible() && !device->isVisible());
        QVERIFY(actions->property("interactive").toBool());
        QVERIFY(!item("inputActionsHeading")->isVisible());
        QVERIFY(item("inputActionsSection")->isVisible() && !item("inputBindingDetails")->isVisible());
        call("setCompactPage", 2);
        QVERIFY(!actions->isVisible() && device->isVisible());
        QTRY_COMPARE(device->width(), columnWidth);
        return;
    }
    QVERIFY(!item("overlayActionList")->isVisible());
    QCOMPARE(device->width(), columnWidth);
    if (columns == 2) {
        // Side by side, both as tall as the editor and scrolling on their own.
        QCOMPARE(device->x(), columnWidth + 18);
        QCOMPARE(actions->height(), device->height());
        QVERIFY(actions->property("interactive").toBool() && device->property("interactive").toBool());
        QCOMPARE(item("inputActionsHeader")->height(), m_editor->property("selectorHeight").toDouble());
    } else {
        // One under the other at their full height; the page around scrolls instead.
        QVERIFY(device->y() >= actions->y() + actions->height());
        QVERIFY(!actions->property("interactive").toBool());
        QCOMPARE(actions->height(), item("inputActionsColumn")->implicitHeight());
    }
    // No conflicts: the conflict line takes no space.
    QVERIFY(!item("inputConflict")->isVisible());
}

// Rows out of the actions pane's view keep their places and sizes but are not drawn; scrolling
// them into view, or focus, draws them.
void tst_InputBindingEditor::rowsOutOfViewNotDrawn()
{
    create(QSize(1100, 330));
    QQuickItem *pane = item("inputActionsPane");
    QVERIFY(pane && pane->property("interactive").toBool());
    QList<QQuickItem *> rows;
    for (const QVariant &row : m_model->rows()) {
        rows << item(QStringLiteral("inputAction:") + row.toMap().value(QStringLiteral("id")).toString());
        QVERIFY(rows.last());
    }
    QVERIFY(rows.size() >= 4);
    const auto drawn = [](QQuickItem *row) { return row->property("drawn").toBool(); };
    const auto inView = [pane](QQuickItem *row) {
        const QRectF box = row->mapRectToItem(pane, QRectF(0, 0, row->width(), row->height()));
        return box.bottom() > 0 && box.top() < pane->height();
    };
    const auto places = [&rows] {
        QList<QRectF> all;
        for (QQuickItem *row : rows)
            all << QRectF(row->x(), row->y(), row->width(), row->height());
        return all;
    };
    const auto drawnAsSeen = [&]() -> bool {
        for (QQuickItem *row : rows) {
            const auto *content = qvariant_cast<QQuickItem *>(row->property("contentItem"));
            const auto *background = qvariant_cast<QQuickItem *>(row->property("background"));
            if (drawn(row) != (inView(row) || row->hasActiveFocus()) || content->isVisible() != drawn(row)
                    || background->isVisible() != drawn(row) || !row->isVisible())
                return false;
        }
        return true;
    };
    QTRY_VERIFY(drawnAsSeen());
    QVERIFY(drawn(rows.first()));
    QVERIFY(!drawn(rows.last()));
    const QList<QRectF> before = places();

    auto *content = qvariant_cast<QQuickItem *>(pane->property("contentItem"));
    pane->setProperty("contentY", rows.last()->mapToItem(content, QPointF(0, 0)).y());
    QTRY_VERIFY(drawn(rows.last()));
    QVERIFY(!drawn(rows.first()));
    QVERIFY(drawnAsSeen());
    QCOMPARE(places(), before);

    // A focused row is drawn wherever it is.
    rows.first()->forceActiveFocus(Qt::TabFocusReason);
    QVERIFY(drawn(rows.first()));
    QVERIFY(drawnAsSeen());
    pane->setProperty("contentY", 0);
    QTRY_VERIFY(!drawn(rows.last()));
    QVERIFY(drawnAsSeen());
    QCOMPARE(places(), before);
}

// A change of the model that leaves the actions as they were hands no row anything new: the
// rows are filtered by the model's aim and position settings, which every change renews too.
void tst_InputBindingEditor::modelChangeKeepsRows()
{
    create();
    QQuickItem *row = item("inputAction:p1.side.left");
    QVERIFY(row);
    QSignalSpy rowChanged(row, SIGNAL(rowChanged()));
    QSignalSpy bindingsChanged(row, SIGNAL(bindingsChanged()));
    const QString before = m_model->selectedId();
    QVERIFY(before != QLatin1String("p1.side.left"));
    const QColor selection = themeColor(m_kit->singleton("Theme"), "selection");
    auto selectedColour = [this, selection](const QString &id) {
        QQuickItem *action = item(QStringLiteral("inputAction:") + id);
        QObject *background = action ? qvariant_cast<QObject *>(action->property("background")) : nullptr;
        return background && background->property("color").value<QColor>() == selection;
    };
    QVERIFY(selectedColour(before));
    call("selectAction", "p1.side.left", false);
    QCOMPARE(m_model->selectedId(), QStringLiteral("p1.side.left"));
    QCOMPARE(rowChanged.count(), 0);
    QCOMPARE(bindingsChanged.count(), 0);
    // The selection moves with the model's, read once by the editor for every row.
    QVERIFY(selectedColour(QStringLiteral("p1.side.left")));
    QVERIFY(!selectedColour(before));
}

void tst_InputBindingEditor::compactPaging()
{
    create(QSize(240, 150), "compact: true");
    QQuickItem *actions = item("inputActionsPane");
    QTRY_VERIFY(actions->property("contentHeight").toDouble() > actions->height() + 300);
    actions->setProperty("contentY", 300.0);

    call("setCompactPage", 1);
    QCOMPARE(m_editor->property("actionScrollPosition").toDouble(), 300.0);
    QVERIFY(item("inputBindingDetails")->isVisible() && !item("inputActionsSection")->isVisible());
    QVERIFY(item("overlayBindingDetail")->property("primary").toBool());
    QTRY_COMPARE(actions->property("contentY").toDouble(), 0.0);

    // From page 1 to 2 the saved position stays; back on page 0 it returns.
    call("setCompactPage", 2);
    QCOMPARE(m_editor->property("actionScrollPosition").toDouble(), 300.0);
    clickItem(item("overlayActionList"), QPointF(10, 10));
    QCOMPARE(m_editor->property("compactPage").toInt(), 0);
    QTRY_COMPARE(actions->property("contentY").toDouble(), 300.0);

    // Selecting an action in compact mode shows its bindings.
    call("selectAction", "p1.side.left", false);
    QCOMPARE(m_editor->property("compactPage").toInt(), 1);
    QCOMPARE(m_model->selectedId(), QStringLiteral("p1.side.left"));
    QTRY_COMPARE(actions->property("contentY").toDouble(), 0.0);
}

void tst_InputBindingEditor::scrollBindingsToEnd()
{
    // One column: nothing moves.
    create(QSize(700, 500));
    QQuickItem *actions = item("inputActionsPane");
    actions->setProperty("contentY", 0.0);
    call("scrollBindingsToEnd");
    QCOMPARE(actions->property("contentY").toDouble(), 0.0);

    // Two columns: the end of the actions column comes into view.
    m_kit->window()->resize(1000, 500);
    QTRY_VERIFY(m_editor->property("independentPanels").toBool());
    QTRY_VERIFY(actions->property("contentHeight").toDouble() > actions->height());
    call("scrollBindingsToEnd");
    QCOMPARE(actions->property("contentY").toDouble(),
             actions->property("contentHeight").toDouble() - actions->height());
}

void tst_InputBindingEditor::previewReplaceAndAppend()
{
    create();
    call("selectAction", "p1.side.left", false);
    QTRY_VERIFY(item("inputBinding:0"));
    QQuickItem *chip = item("inputBinding:0");
    // The preview has no core: no settings and no remove buttons.
    QVERIFY(!item("inputDeleteBinding:0")->isVisible());
    QVERIFY(item("inputLearn")->isVisible() && !item("coreKeyCapture")->isVisible() && !item("coreKeyClear")->isVisible());
    QVERIFY(item("coreKeyCapture") && item("coreKeyClear"));

    // A click arms a replacement, a second click on the same chip cancels it.
    clickItem(chip, QPointF(10, 10));
    QVERIFY(m_editor->property("replacingBinding").toBool());
    QVERIFY(chip->property("primary").toBool());
    QCOMPARE(item("inputCaptureHint")->property("text").toString(), QStringLiteral("Choose a replacement button. Esc cancels."));
    QVERIFY(item("inputCaptureHint")->isVisible());
    QCOMPARE(item("inputResponseHint")->property("text").toString(), QStringLiteral("Choose an input to bind."));
    clickItem(chip, QPointF(10, 10));
    QVERIFY(!m_editor->property("bindingActive").toBool());
    QVERIFY(!item("inputCaptureHint")->isVisible());

    // Replace through the diagram: choosing a control there commits the capture.
    call("beginReplace", 0);
    QVERIFY(m_editor->property("replacingBinding").toBool());
    QQuickItem *diagram = item("inputDiagram");
    QVERIFY(diagram->isVisible());
    QCOMPARE(diagram->property("testing").toBool(), false);
    QMetaObject::invokeMethod(diagram, "controlChosen", Q_ARG(QString, QStringLiteral("north")));
    QVERIFY(!m_editor->property("bindingActive").toBool());
    QCOMPARE(m_model->selectedBindings(), QStringList({"sample-xbox/north"}));

    // Add input arms an append; the diagram's control joins the list; the chips follow.
    clickItem(item("inputAppend"), QPointF(10, 10));
    QVERIFY(m_editor->property("appendBinding").toBool());
    QCOMPARE(m_editor->property("highlightedControl").toString(), QString());
    QCOMPARE(item("inputCaptureHint")->property("text").toString(), QStringLiteral("Choose a button to add. Esc cancels."));
    QVERIFY(!item("inputRemove")->isEnabled());
    QVERIFY(call("commitControl", "west").toBool());
    QCOMPARE(m_model->selectedBindings(), QStringList({"sample-xbox/north", "sample-xbox/west"}));
    QTRY_VERIFY(item("inputBinding:1"));
    QVERIFY(!call("commitControl", "east").toBool()); // nothing pending

    // A capture whose action changed under it is cancelled on the next commit.
    call("beginAppend");
    m_model->select(QStringLiteral("p1.face.right"));
    QVERIFY(!m_editor->property("bindingActive").toBool()); // the model's change cancels it

    // A single click on the action being bound keeps the capture; another action cancels it.
    call("beginAppend");
    call("selectAction", "p1.face.right", false);
    QVERIFY(m_editor->property("appendBinding").toBool());
    call("selectAction", "p1.side.left", false);
    QVERIFY(!m_editor->property("bindingActive").toBool());
    // A double click selects and starts adding.
    call("selectAction", "p1.face.right", true);
    QVERIFY(m_editor->property("appendBinding").toBool());
    QCOMPARE(m_editor->property("captureTarget").toString(), QStringLiteral("p1.face.right"));

    // Remove input in the preview removes the binding at the model's index; the chips renumber.
    call("cancelBinding");
    call("selectAction", "p1.side.left", false);
    QTRY_VERIFY(item("inputBinding:1"));
    clickItem(item("inputRemove"), QPointF(10, 10));
    QTRY_VERIFY(!item("inputBinding:1"));
    QVERIFY(item("inputBinding:0"));
}

void tst_InputBindingEditor::previewAppendCap()
{
    create();
    call("selectAction", "p1.side.left", false);
    for (const char *control : {"dpup", "dpdown", "dpleft", "dpright", "start", "back", "west"})
        QVERIFY(m_model->bindControl(control, true));
    QCOMPARE(m_model->selectedBindings().size(), 8);
    QTRY_VERIFY(!item("inputAppend")->isEnabled());
    call("beginAppend");
    QVERIFY(!m_editor->property("bindingActive").toBool());
    // Each chip names its binding; 8 of them, in the model's order.
    QTRY_VERIFY(item("inputBinding:7"));
    // The sample controller is connected: the chip reads the binding's label alone.
    QCOMPARE(item("inputBinding:7")->property("text").toString(),
             m_editor->property("bindingDetails").toList().value(7).toMap().value("label").toString());
}

void tst_InputBindingEditor::keyPresses()
{
    create();
    QSignalSpy closes(m_editor, SIGNAL(requestClose()));
    call("selectAction", "p1.side.left", false);
    QQuickItem *keyChip = item("inputPrimaryKeyboardBinding");
    QVERIFY(keyChip->isVisible());

    // "Capture key" starts the model's key capture and takes focus.
    clickItem(item("inputLearn"), QPointF(10, 10));
    QVERIFY(m_model->listening());
    QVERIFY(m_editor->hasActiveFocus());
    QCOMPARE(item("inputLearn")->property("text").toString(), QStringLiteral("Cancel capture"));
    QCOMPARE(item("inputCaptureHint")->property("text").toString(), QStringLiteral("Press a key. Esc cancels."));

    // Held modifiers, auto-repeat and keys without a name are not taken.
    const QString before = m_model->selectedKey();
    QVERIFY(!sendKey(Qt::Key_A, Qt::ControlModifier, "a"));
    QVERIFY(!sendKey(Qt::Key_A, Qt::AltModifier, "a"));
    QVERIFY(!sendKey(Qt::Key_A, Qt::MetaModifier, "a"));
    QVERIFY(!sendKey(Qt::Key_A, Qt::NoModifier, "a", true));
    QVERIFY(!sendKey(Qt::Key_F5));
    QVERIFY(m_model->listening());
    QCOMPARE(m_model->selectedKey(), before);
    // Shift does not block.
    QVERIFY(sendKey(Qt::Key_A, Qt::ShiftModifier, "A"));
    QVERIFY(!m_model->listening());
    QCOMPARE(m_model->selectedKey(), QStringLiteral("A"));
    QCOMPARE(keyChip->property("text").toString(), QStringLiteral("Keyboard · A"));
    QVERIFY(!sendKey(Qt::Key_B)); // not listening

    // Escape: the key capture first, then a pending capture, then the request to close.
    call("toggleKeyboardCapture");
    call("beginAppend"); // ends the key capture
    QVERIFY(!m_model->listening());
    QVERIFY(m_editor->property("appendBinding").toBool());
    QVERIFY(sendKey(Qt::Key_Escape));
    QVERIFY(!m_editor->property("bindingActive").toBool());
    QCOMPARE(closes.size(), 0);
    call("toggleKeyboardCapture");
    QVERIFY(m_model->listening());
    QVERIFY(sendKey(Qt::Key_Escape));
    QVERIFY(!m_model->listening());
    QCOMPARE(closes.size(), 0);
    QVERIFY(sendKey(Qt::Key_Escape));
    QCOMPARE(closes.size(), 1);

    // A key capture started while a device capture is pending cancels the latter.
    call("beginReplace", 0);
    QVERIFY(m_editor->property("replacingBinding").toBool());
    call("toggleKeyboardCapture");
    QVERIFY(!m_editor->property("bindingActive").toBool());
    QVERIFY(m_model->listening());
    QVERIFY(sendKey(Qt::Key_Space, Qt::NoModifier, " "));
    QCOMPARE(m_model->selectedKey(), QStringLiteral("Space"));
}

void tst_InputBindingEditor::artAndZones()
{
    create();
    // The preview has no core: no keypad art and no preview note, but the cabinet of the group.
    QCOMPARE(m_editor->property("cabinetFamily").toString(), QStringLiteral("pm2008"));
    const QStringList ids = m_editor->property("cabinetIds").toStringList();
    QVERIFY(!ids.isEmpty());
    QVERIFY(!m_editor->property("keypadSupported").toBool());
    int zone = 0;
    for (int i = 0; i < ids.size() && zone == 0; ++i)
        if (!ids.at(i).isEmpty())
            zone = i + 1;
    QVERIFY(zone > 0);
    m_model->select(ids.at(zone - 1));
    QTRY_VERIFY(m_editor->property("cabinetSupported").toBool());
    QQuickItem *art = item("inputCabinetDiagram");
    QVERIFY(art->isVisible());
    QCOMPARE(art->property("selectedZone").toInt(), zone);
    QCOMPARE(item("inputSelectedAction")->property("text").toString(),
             QString::number(zone) + " · " + m_model->selectedName());

    // A zone click selects without starting a capture; a zone outside the list does nothing.
    call("beginAppend");
    int other = 0;
    for (int i = 0; i < ids.size(); ++i)
        if (!ids.at(i).isEmpty() && ids.at(i) != ids.at(zone - 1))
            other = i + 1;
    QVERIFY(other > 0);
    QMetaObject::invokeMethod(art, "zoneClicked", Q_ARG(int, other));
    QCOMPARE(m_model->selectedId(), ids.at(other - 1));
    QVERIFY(!m_editor->property("bindingActive").toBool());
    QMetaObject::invokeMethod(art, "zoneClicked", Q_ARG(int, int(ids.size()) + 1));
    QMetaObject::invokeMethod(art, "zoneClicked", Q_ARG(int, 0));
    QCOMPARE(m_model->selectedId(), ids.at(other - 1));

    // An action off the cabinet hides the art; compact mode shows it only on request.
    m_editor->setProperty("compact", true);
    call("setCompactPage", 1);
    QTRY_VERIFY(!art->isVisible());
    m_editor->setProperty("showCompactArt", true);
    QTRY_VERIFY(art->isVisible());
}

void tst_InputBindingEditor::dialogsVisible()
{
    create();
    // This platform blocks no mouse: no "Device access…" button, yet the dialog opens from code.
    QVERIFY(!item("inputDeviceAccess")->isVisible());
    QVERIFY(!m_editor->property("dialogVisible").toBool());
    call("openDeviceAccess");
    QObject *access = findByName(m_editor, "inputDeviceAccessDialog");
    QVERIFY(access);
    QVERIFY(m_editor->property("dialogVisible").toBool());
    QTRY_VERIFY(access->property("opened").toBool());
    QVERIFY(m_editor->property("dialogVisible").toBool());
    // In the window's overlay layer, centred over the whole window.
    QQuickItem *overlay = qvariant_cast<QQuickItem *>(access->property("parent"));
    QVERIFY(overlay);
    QCOMPARE(overlay->width(), m_kit->window()->width());
    QCOMPARE(access->property("width").toDouble(), 600.0);
    clickItem(item("inputDeviceAccessClose"), QPointF(10, 10));
    QTRY_VERIFY(!m_editor->property("dialogVisible").toBool());

    // The settings dialogs are made on first use; the head-position dialog counts while it shows.
    QVERIFY(!qvariant_cast<QObject *>(m_editor->property("positionDialog")));
    QVERIFY(!qvariant_cast<QObject *>(m_editor->property("aimingDialog")));
    call("configurePosition");
    QObject *position = qvariant_cast<QObject *>(m_editor->property("positionDialog"));
    QVERIFY(position);
    QMetaObject::invokeMethod(position, "close");
    QTRY_VERIFY(!m_editor->property("dialogVisible").toBool());
    QMetaObject::invokeMethod(position, "open");
    QVERIFY(m_editor->property("dialogVisible").toBool());
    QMetaObject::invokeMethod(position, "close");
    QTRY_VERIFY(!m_editor->property("dialogVisible").toBool());
}

void tst_InputBindingEditor::deviceAccessEntries()
{
    // This platform's access object never lists a blocked mouse; a stand-in with its members does.
    QQuickItem *root = qobject_cast<QQuickItem *>(m_kit->create(R"(
import QtQuick
import Orvanel
Item {
    anchors.fill: parent
    property alias dialog: dialog
    property alias access: access
    QtObject {
        id: access
        property var blocked: [{ id: "m1", name: "<b>Desk</b> mouse", authorizePath: "/dev/input/event4" },
                               { id: "m2", name: "Trackball", authorizePath: "" }]
        property bool canAuthorize: true
        property bool busy: false
        property string status: ""
        property var authorized: []
        function refresh() {}
        function authorize(id) { authorized = authorized.concat([id]); status = "Granted <i>" + id + "</i>" }
    }
    InputDeviceAccessDialog {
        id: dialog
        pointerAccess: access
    }
})",
                                                                QSize(500, 600)));
    QVERIFY(root);
    QObject *dialog = qvariant_cast<QObject *>(root->property("dialog"));
    QObject *access = qvariant_cast<QObject *>(root->property("access"));
    QMetaObject::invokeMethod(dialog, "open");
    QTRY_VERIFY(dialog->property("opened").toBool());
    // As wide as the window allows, 16 pixels clear on each side.
    QCOMPARE(dialog->property("width").toDouble(), 500.0 - 32);

    QQuickItem *content = qvariant_cast<QQuickItem *>(dialog->property("contentItem"));
    QQuickItem *first = itemByName(content, "inputAllowAccess:0");
    QQuickItem *second = itemByName(content, "inputAllowAccess:1");
    QVERIFY(first && second);
    QVERIFY(first->isEnabled());
    QVERIFY(!second->isEnabled()); // no authorization path
    clickItem(first, QPointF(10, 10));
    QCOMPARE(access->property("authorized").toStringList(), QStringList({"m1"}));
    QQuickItem *status = itemByName(content, "inputDeviceAccessStatus");
    QTRY_VERIFY(status->isVisible());
    QCOMPARE(status->property("textFormat").toInt(), int(Qt::PlainText));
    // Names from the system are plain text.
    QQuickItem *name = itemByName(content, "inputDeviceAccessName:0");
    QCOMPARE(name->property("text").toString(), QStringLiteral("<b>Desk</b> mouse"));
    QCOMPARE(name->property("textFormat").toInt(), int(Qt::PlainText));

    // Busy or without authorization, nothing can be asked.
    access->setProperty("busy", true);
    QVERIFY(!first->isEnabled());
    access->setProperty("busy", false);
    access->setProperty("canAuthorize", false);
    QVERIFY(!first->isEnabled());
    clickItem(itemByName(content, "inputDeviceAccessClose"), QPointF(10, 10));
    QTRY_VERIFY(!dialog->property("visible").toBool());
}

// With the keyboard alone, Tab walks the action rows, the chips, the toolbar and the device's
// controls in visual order, and the focused row shows the accent border.
void tst_InputBindingEditor::keyboardWalk()
{
    create();
    call("selectAction", "p1.side.left", false);
    QQuickItem *first = item("inputAction:" + m_model->rows().first().toMap().value("id").toString());
    QVERIFY(first);
    m_kit->setKeyboardNavigation(true);
    first->forceActiveFocus(Qt::TabFocusReason);
    QObject *theme = m_kit->singleton("Theme");
    QCOMPARE(readPath(first, "background.border.color").value<QColor>(), themeColor(theme, "accent"));
    QCOMPARE(readPath(first, "background.border.width").toInt(), 2);

    QStringList walk;
    for (int i = 0; i < 40; ++i) {
        QQuickItem *focused = m_kit->window()->activeFocusItem();
        walk << (focused ? focused->objectName() : QString());
        QTest::keyClick(m_kit->window(), Qt::Key_Tab);
    }
    const QStringList expected{"inputAction:p1.side.left", "inputPrimaryKeyboardBinding", "inputBinding:0", "inputAppend",
                               "inputLearn", "inputRemove"};
    int at = -1;
    for (const QString &name : expected) {
        const int next = walk.indexOf(name, at + 1);
        QVERIFY2(next > at, qPrintable(name + " in " + walk.join(", ")));
        at = next;
    }
    // The rows come first, in their order; the diagram's controls after the toolbar.
    QCOMPARE(walk.first(), first->objectName());
    bool control = false;
    for (int i = at + 1; i < walk.size(); ++i)
        control = control || walk.at(i).startsWith(QLatin1String("inputControl:"));
    QVERIFY2(control, qPrintable(walk.join(", ")));
}

void tst_InputBindingEditor::screenshots_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("window");
    // The main window's minimum and a large window.
    QTest::newRow("light en minimum") << "Silver fox" << "en" << QSize(1040, 680);
    QTest::newRow("dark zh_CN minimum") << "Graphite" << "zh_CN" << QSize(1040, 680);
    QTest::newRow("dark en large") << "Graphite" << "en" << QSize(2560, 1440);
    QTest::newRow("light zh_CN large") << "Silver fox" << "zh_CN" << QSize(2560, 1440);
}

// Two columns with the diagram and a capture pending, the compact pages and the device access
// dialog; each picture saved under the build's screenshots folder, with colour checks.
void tst_InputBindingEditor::screenshots()
{
    QFETCH(QString, scheme);
    QFETCH(QString, language);
    QFETCH(QSize, window);
    m_kit->settings().setTheme(scheme);
    QVERIFY(m_kit->translations().setLocale(language));
    create(window);
    QObject *theme = m_kit->singleton("Theme");
    const QColor accent = themeColor(theme, "accent");

    call("selectAction", "p1.side.left", false);
    call("beginReplace", 0);
    QVERIFY(m_editor->property("replacingBinding").toBool());
    QVERIFY(item("inputDiagram")->isVisible());
    QTest::qWait(200);
    QImage image = m_kit->window()->grabWindow();
    QVERIFY(image.save(pagescreenshot::path("inputeditor-capture")));
    QQuickItem *chip = item("inputBinding:0");
    QVERIFY(pagescreenshot::colourIn(image, chip, accent, QRectF(0, 0, chip->width(), chip->height())));
    QQuickItem *row = item("inputAction:p1.side.left");
    QVERIFY(pagescreenshot::colourIn(image, row, themeColor(theme, "selection"), QRectF(2, 2, 20, row->height() - 4)));
    if (language == QLatin1String("zh_CN"))
        QCOMPARE(item("inputCaptureHint")->property("text").toString(), QStringLiteral("选择替换的按钮。按 Esc 取消。"));

    // Compact: the bindings page, then the device page.
    call("cancelBinding");
    m_editor->setProperty("compact", true);
    call("setCompactPage", 1);
    QTest::qWait(200);
    image = m_kit->window()->grabWindow();
    QVERIFY(image.save(pagescreenshot::path("inputeditor-compact-bindings")));
    QQuickItem *tab = item("overlayBindingDetail");
    QVERIFY(pagescreenshot::colourIn(image, tab, accent, QRectF(0, 0, tab->width(), tab->height())));
    QVERIFY(!pagescreenshot::colourIn(image, item("overlayActionList"), accent, QRectF(4, 4, 10, 10)));
    call("setCompactPage", 2);
    QTest::qWait(200);
    image = m_kit->window()->grabWindow();
    QVERIFY(image.save(pagescreenshot::path("inputeditor-compact-device")));
    QVERIFY(item("inputDiagram")->isVisible() && !item("inputActionsPane")->isVisible());

    // The device access dialog over the whole window.
    m_editor->setProperty("compact", false);
    call("openDeviceAccess");
    QObject *access = findByName(m_editor, "inputDeviceAccessDialog");
    QTRY_VERIFY(access->property("opened").toBool());
    QVERIFY(m_editor->property("dialogVisible").toBool());
    QTest::qWait(300);
    image = m_kit->window()->grabWindow();
    QVERIFY(image.save(pagescreenshot::path("inputeditor-device-access")));
    QQuickItem *close = itemByName(qvariant_cast<QQuickItem *>(access->property("contentItem")), "inputDeviceAccessClose");
    QVERIFY(pagescreenshot::colourIn(image, close, themeColor(theme, "panel"), QRectF(2, 2, 10, close->height() - 4)));
    QMetaObject::invokeMethod(access, "close");
    QTRY_VERIFY(!access->property("visible").toBool());
    QVERIFY(!m_editor->property("dialogVisible").toBool());
}

QTEST_MAIN(tst_InputBindingEditor)
#include "tst_inputbindingeditor.moc"
