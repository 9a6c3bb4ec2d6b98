/*
 * Tests the QML setting row and the settings list built from it. `load` merges each case's "name:
 * value" pairs into default row properties and generates QML that puts the row in an Item. That
 * Item appends every `valueEdited` value to `edits` and counts `resetRequested` and
 * `actionRequested`. Most tests then find the editor by the object name "settingInput:<key>",
 * drive it with mouse and keys through the kit's window, and check what `edits` holds. The last
 * two tests publish a settings model and a row model, then check the calls that `DynamicSettings`
 * makes on the settings model.
 */
#include "kitfixture.h"
#include "shellfixture.h"

#include <QSignalSpy>
#include <QTest>
#include <QtQuickTest/quicktest.h>

// A setting row over plain properties, and the settings list over a stand-in of the settings
// model that has exactly the members the list uses: which editor a row loads, what each editor
// emits and when, and where the list sends the rows' signals.
class tst_SettingRow : public QObject
{
    Q_OBJECT
public:
    // Runs the kit's process setup before QTEST_MAIN builds the application.
    static void initMain() { initKitTestMain(); }

private slots:
    void editorPrecedence_data();
    void editorPrecedence();
    void fallbackLimits_data();
    void fallbackLimits();
    void numberEdits_data();
    void numberEdits();
    void sliderDrag();
    void refusedEdit_data();
    void refusedEdit();
    void choiceEmitsRawValue();
    void textFieldEmitsOnlyChanges();
    void sourceLine_data();
    void sourceLine();
    void heights_data();
    void heights();
    void namesFitWhereThereIsRoom_data();
    void namesFitWhereThereIsRoom();
    void outsideTextIsPlain();
    void listSendsToSettingsModel();
    void listEmptyTexts();

private:
    // A row in a 700-wide window; `properties` overrides the defaults below.
    QQuickItem *load(KitFixture &kit, const QByteArray &properties, int width = 700);
};

namespace {

QQuickItem *input(QQuickItem *root, const char *key)
{
    // For example, the key "test.key" gives the name "settingInput:test.key".
    return itemByName(root, QStringLiteral("settingInput:") + QLatin1String(key));
}

// The first item of this class below root (in the visual tree) that shows this text.
QQuickItem *itemWithText(QQuickItem *root, const char *className, const QString &text)
{
    // This is a depth-first, pre-order walk over visual children: a matching child wins over its
    // own descendants and later siblings. The root itself is never tested.
    for (QQuickItem *child : root->childItems()) {
        if (child->inherits(className) && child->property("text").toString() == text)
            return child;
        if (QQuickItem *found = itemWithText(child, className, text))
            return found;
    }
    return nullptr;
}

QQuickItem *buttonWithText(QQuickItem *root, const QString &text)
{
    return itemWithText(root, "QQuickAbstractButton", text);
}

// Types ASCII letters and digits into the focused item.
void typeText(QQuickWindow *window, const char *text)
{
    // Each character goes through QTest's char overload, one press and release per character.
    for (const char *c = text; *c; ++c)
        QTest::keyClick(window, *c);
}

QVariantList edits(QQuickItem *root)
{
    // The QML side replaces `edits` with a concatenated copy on each edit, so the property
    // notifies and its length counts the edits.
    return plain(root->property("edits")).toList();
}

} // namespace

QQuickItem *tst_SettingRow::load(KitFixture &kit, const QByteArray &properties, int width)
{
    // The row's required properties, each replaced by the case's own "name: value" when given.
    QList<QPair<QByteArray, QByteArray>> values = {
        {"settingKey", "'test.key'"}, {"settingName", "'Test setting'"}, {"settingDescription", "''"},
        {"settingType", "'string'"}, {"settingValue", "''"}, {"defaultValue", "''"}, {"inheritedValue", "''"},
        {"settingSource", "'Default'"}, {"overridden", "false"}, {"minimumValue", "undefined"},
        {"maximumValue", "undefined"}, {"stepValue", "undefined"}, {"enumValues", "[]"},
        {"restartRequired", "false"}, {"readOnlySetting", "false"}};
    // Cases are split on ';' so that no value may contain one. Pieces without a colon are skipped.
    // Only the first colon splits, so a value may contain colons. For example, "settingType:
    // 'int'; settingValue: 7" replaces two defaults. Names not among the defaults, such as
    // `grouped` or `showInheritance`, are appended.
    for (const QByteArray &assignment : properties.split(';')) {
        const int colon = assignment.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = assignment.left(colon).trimmed();
        const QByteArray value = assignment.mid(colon + 1).trimmed();
        // A name given twice in one case ends with its last value.
        auto found = std::find_if(values.begin(), values.end(), [&](const auto &entry) { return entry.first == name; });
        if (found != values.end())
            found->second = value;
        else
            values.append({name, value});
    }
    QByteArray assignments;
    for (const auto &[name, value] : values)
        assignments += "        " + name + ": " + value + "\n";
    // The width sets both the Item and the window passed to `create`; the height is always 300.
    const QByteArray qml = "import QtQuick\nimport Orvanel\nItem {\n"
        "    width: " + QByteArray::number(width) + "; height: 300\n"
        "    property var edits: []\n    property int resets: 0\n    property int actions: 0\n"
        "    property alias row: row\n"
        "    SettingRow {\n        id: row\n        width: parent.width\n" + assignments +
        "        onValueEdited: value => edits = edits.concat([value])\n"
        "        onResetRequested: ++resets\n        onActionRequested: ++actions\n    }\n}\n";
    // The result is null when creation fails; every caller checks it with QVERIFY.
    return qobject_cast<QQuickItem *>(kit.create(qml, QSize(width, 300)));
}

void tst_SettingRow::editorPrecedence_data()
{
    QTest::addColumn<QByteArray>("properties");
    QTest::addColumn<QString>("editorClass"); // of "settingInput:test.key", empty when none
    QTest::addColumn<QString>("shownText");   // a text the row shows, empty to skip
    // A read-only bool shows its value as the text "false" and has no switch, so the read-only
    // flag wins over the type.
    QTest::newRow("read-only bool shows text") << QByteArray("settingType: 'bool'; settingValue: false; readOnlySetting: true")
                                               << QString() << "false";
    QTest::newRow("readonly type") << QByteArray("settingType: 'readonly'; settingValue: 42") << QString() << "42";
    QTest::newRow("bool") << QByteArray("settingType: 'bool'; settingValue: true") << "AppSwitch" << "On";
    QTest::newRow("enum") << QByteArray("settingType: 'enum'; enumValues: ['ask', 'tray']; settingValue: 'tray'")
                          << "AppComboBox" << QString();
    QTest::newRow("int") << QByteArray("settingType: 'int'; settingValue: 7") << "AppSpinBox" << QString();
    QTest::newRow("float") << QByteArray("settingType: 'float'; settingValue: 0.8") << "AppSlider" << "0.80";
    QTest::newRow("action") << QByteArray("settingType: 'action'") << QString() << "Run";
    QTest::newRow("directory") << QByteArray("settingType: 'directory'; settingValue: '/tmp/shots'") << "AppTextField" << "Choose";
    QTest::newRow("string") << QByteArray("settingType: 'string'; settingValue: 'abc'") << "AppTextField" << QString();
    QTest::newRow("unknown type") << QByteArray("settingType: 'hotkey'; settingValue: 'F12'") << "AppTextField" << QString();
}

// Only the editor of the first matching rule exists; read-only rows and actions have no input.
void tst_SettingRow::editorPrecedence()
{
    QFETCH(QByteArray, properties);
    QFETCH(QString, editorClass);
    QFETCH(QString, shownText);
    KitFixture kit;
    QQuickItem *root = load(kit, properties);
    QVERIFY(root);
    QQuickItem *editor = input(root, "test.key");
    if (editorClass.isEmpty()) {
        QVERIFY(!editor);
    } else {
        QVERIFY(editor);
        // The class name is matched by prefix, since QML types get generated suffixes on their
        // class names.
        QVERIFY2(QString::fromLatin1(editor->metaObject()->className()).startsWith(editorClass),
                 editor->metaObject()->className());
    }
    // Only directory rows have a choose button and a picker; every other row must have neither.
    const bool directory = properties.contains("'directory'");
    QCOMPARE(bool(itemByName(root, QStringLiteral("settingChoose:test.key"))), directory);
    QCOMPARE(bool(findByName(root, QStringLiteral("settingPicker:test.key"))), directory);
    if (!shownText.isEmpty()) {
        bool found = false;
        // Every item below the root is scanned, and a match counts only when it is visible.
        for (QQuickItem *item : root->findChildren<QQuickItem *>())
            found = found || (item->isVisible() && item->property("text").toString() == shownText);
        QVERIFY2(found, qPrintable(shownText));
    }
    QVERIFY2(kit.unexpectedWarnings().isEmpty(), qPrintable(kit.unexpectedWarnings()));
}

void tst_SettingRow::fallbackLimits_data()
{
    QTest::addColumn<QByteArray>("properties");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<double>("step");
    // Without limits an int spans ±2147483647, and null limits behave like undefined ones. A float
    // falls back to 0 to 1 in steps of 0.01.
    QTest::newRow("int without limits") << QByteArray("settingType: 'int'; settingValue: 0") << -2147483647.0 << 2147483647.0 << 1.0;
    QTest::newRow("int with null limits") << QByteArray("settingType: 'int'; minimumValue: null; maximumValue: null; stepValue: null")
                                          << -2147483647.0 << 2147483647.0 << 1.0;
    QTest::newRow("float without limits") << QByteArray("settingType: 'float'; settingValue: 0.5") << 0.0 << 1.0 << 0.01;
    QTest::newRow("int from the schema") << QByteArray("settingType: 'int'; minimumValue: 25; maximumValue: 400; stepValue: 5")
                                         << 25.0 << 400.0 << 5.0;
}

void tst_SettingRow::fallbackLimits()
{
    QFETCH(QByteArray, properties);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(double, step);
    KitFixture kit;
    QQuickItem *root = load(kit, properties);
    QVERIFY(root);
    QQuickItem *editor = input(root, "test.key");
    QVERIFY(editor);
    QCOMPARE(editor->property("from").toDouble(), from);
    QCOMPARE(editor->property("to").toDouble(), to);
    QCOMPARE(editor->property("stepSize").toDouble(), step);
}

void tst_SettingRow::numberEdits_data()
{
    QTest::addColumn<QByteArray>("properties");
    QTest::addColumn<QString>("action"); // "increase", "type 135", "arrow", "click handle"
    QTest::addColumn<double>("expected");
    const QByteArray speed = "settingKey: 'emulation.speedLimit'; settingType: 'int'; settingValue: 100; "
                             "minimumValue: 25; maximumValue: 400; stepValue: 5";
    const QByteArray volume = "settingKey: 'audio.volume'; settingType: 'float'; settingValue: 0.8; "
                              "minimumValue: 0; maximumValue: 1; stepValue: 0.05";
    QTest::newRow("speed limit: increase button") << speed << "increase" << 105.0;
    QTest::newRow("speed limit: typed, focus leaves") << speed << "type 135" << 135.0;
    QTest::newRow("volume: arrow key, on release") << volume << "arrow" << 0.85;
    QTest::newRow("volume: click on the handle") << volume << "click handle" << 0.8;
}

// One value per user action: the spin box at once, the slider when it is let go.
void tst_SettingRow::numberEdits()
{
    QFETCH(QByteArray, properties);
    QFETCH(QString, action);
    QFETCH(double, expected);
    KitFixture kit;
    QQuickItem *root = load(kit, properties);
    QVERIFY(root);
    // The key comes from the case's properties: either the speed limit or the volume row.
    const char *key = properties.contains("speedLimit") ? "emulation.speedLimit" : "audio.volume";
    QQuickItem *editor = input(root, key);
    QVERIFY(editor);
    QQuickWindow *window = kit.window();
    if (action == QLatin1String("increase")) {
        // The increase button carries the input's name plus ":increase". One click gives 100 + 5 =
        // 105.
        QQuickItem *button = itemByName(root, QStringLiteral("settingInput:emulation.speedLimit:increase"));
        QVERIFY(button);
        QTest::mouseClick(window, Qt::LeftButton, {}, button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    } else if (action == QLatin1String("type 135")) {
        editor->forceActiveFocus();
        // Ctrl+A selects the shown 100, so typing replaces it. Nothing may go out until the focus
        // leaves.
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        typeText(window, "135");
        QVERIFY(edits(root).isEmpty());
        root->forceActiveFocus(); // the focus leaves the field
    } else if (action == QLatin1String("arrow")) {
        editor->forceActiveFocus();
        // The key is held down on purpose: while the slider reports `pressed`, no edit may go out.
        // Releasing gives 0.8 + 0.05 = 0.85.
        QTest::keyPress(window, Qt::Key_Right);
        QVERIFY(editor->property("pressed").toBool());
        QVERIFY(edits(root).isEmpty());
        QTest::keyRelease(window, Qt::Key_Right);
    } else {
        QQuickItem *handle = editor->property("handle").value<QQuickItem *>();
        QVERIFY(handle);
        const QPoint at = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
        // A press and release on the handle without moving still emits once, with the unchanged
        // 0.8.
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        QVERIFY(edits(root).isEmpty());
        QTest::mouseRelease(window, Qt::LeftButton, {}, at);
    }
    const QVariantList values = edits(root);
    QCOMPARE(values.size(), 1);
    // Compared within 1e-9, since 0.8 + 0.05 is not exact in binary.
    QVERIFY2(qAbs(values.first().toDouble() - expected) < 1e-9, qPrintable(values.first().toString()));
}

// Dragging emits nothing until the handle is let go, then one value near the middle.
void tst_SettingRow::sliderDrag()
{
    KitFixture kit;
    QQuickItem *root = load(kit, "settingKey: 'audio.volume'; settingType: 'float'; settingValue: 0.8; "
                                  "minimumValue: 0; maximumValue: 1; stepValue: 0.05");
    QVERIFY(root);
    QQuickItem *slider = input(root, "audio.volume");
    QQuickItem *handle = slider->property("handle").value<QQuickItem *>();
    QQuickWindow *window = kit.window();
    const QPoint start = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
    const QPoint middle = slider->mapToScene(QPointF(slider->width() / 2, slider->height() / 2)).toPoint();
    QTest::mousePress(window, Qt::LeftButton, {}, start);
    // Ten interpolated moves take the handle from its place to the slider's centre.
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(window, start + (middle - start) * step / 10);
    QVERIFY(edits(root).isEmpty());
    QTest::mouseRelease(window, Qt::LeftButton, {}, middle);
    const QVariantList values = edits(root);
    QCOMPARE(values.size(), 1);
    // The centre of 0 to 1 is 0.5; the tolerance is one step of 0.05.
    QVERIFY2(qAbs(values.first().toDouble() - 0.5) < 0.05, qPrintable(values.first().toString()));
}

void tst_SettingRow::refusedEdit_data()
{
    QTest::addColumn<QByteArray>("properties");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QByteArray>("property"); // of the editor
    QTest::addColumn<QVariant>("held");      // what the row's value shows, before and after the edit
    QTest::addColumn<QVariant>("stored");     // a later value the model takes
    QTest::addColumn<QVariant>("shownAfter");
    QTest::newRow("switch") << QByteArray("settingType: 'bool'; settingValue: true") << "click" << QByteArray("checked")
                            << QVariant(true) << QVariant(false) << QVariant(false);
    // `held` is index 0 for 'ask'; when the row later stores 'tray', the box must show index 1.
    QTest::newRow("choice") << QByteArray("settingType: 'enum'; enumValues: ['ask', 'tray', 'quit']; settingValue: 'ask'")
                            << "choose 2" << QByteArray("currentIndex") << QVariant(0) << QVariant(QStringLiteral("tray"))
                            << QVariant(1);
    QTest::newRow("spin box") << QByteArray("settingKey: 'emulation.speedLimit'; settingType: 'int'; settingValue: 100; "
                                            "minimumValue: 25; maximumValue: 400; stepValue: 5")
                              << "type 135" << QByteArray("value") << QVariant(100) << QVariant(150) << QVariant(150);
    QTest::newRow("slider") << QByteArray("settingKey: 'audio.volume'; settingType: 'float'; settingValue: 0.8; "
                                          "minimumValue: 0; maximumValue: 1; stepValue: 0.05")
                            << "drag" << QByteArray("value") << QVariant(0.8) << QVariant(0.25) << QVariant(0.25);
    QTest::newRow("slider by key") << QByteArray("settingKey: 'audio.volume'; settingType: 'float'; settingValue: 0.8; "
                                                 "minimumValue: 0; maximumValue: 1; stepValue: 0.05")
                                   << "arrow" << QByteArray("value") << QVariant(0.8) << QVariant(0.25)
                                   << QVariant(0.25);
    QTest::newRow("text") << QByteArray("settingType: 'string'; settingValue: 'abc'") << "type d" << QByteArray("text")
                          << QVariant(QStringLiteral("abc")) << QVariant(QStringLiteral("xyz")) << QVariant(QStringLiteral("xyz"));
}

// The settings model refuses a write (it cannot store it) and keeps its rows as they were, so
// nothing rebuilds the row: once the edit has gone out, its editor shows the stored value again,
// and still follows the value the model holds later.
void tst_SettingRow::refusedEdit()
{
    QFETCH(QByteArray, properties);
    QFETCH(QString, action);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, held);
    QFETCH(QVariant, stored);
    QFETCH(QVariant, shownAfter);
    KitFixture kit;
    QQuickItem *root = load(kit, properties);
    QVERIFY(root);
    QQuickItem *row = root->property("row").value<QQuickItem *>();
    QQuickItem *editor = itemByName(root, QStringLiteral("settingInput:") + row->property("settingKey").toString());
    QVERIFY(editor);
    // Waiting for polish lets the layout settle before positions and editor values are read.
    QVERIFY(QQuickTest::qWaitForPolish(kit.window()));
    QCOMPARE(editor->property(property), held);
    QQuickWindow *window = kit.window();
    const QPoint centre = editor->mapToScene(QPointF(editor->width() / 2, editor->height() / 2)).toPoint();
    if (action == QLatin1String("click")) {
        QTest::mouseClick(window, Qt::LeftButton, {}, centre);
    } else if (action == QLatin1String("choose 2")) {
        // Setting the index and then invoking `activated` reproduces what a choice in the popup
        // leaves behind.
        editor->setProperty("currentIndex", 2); // as the popup leaves it
        QMetaObject::invokeMethod(editor, "activated", Q_ARG(int, 2));
    } else if (action == QLatin1String("type 135")) {
        editor->forceActiveFocus();
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        typeText(window, "135");
        root->forceActiveFocus();
    } else if (action == QLatin1String("drag")) {
        QQuickItem *handle = editor->property("handle").value<QQuickItem *>();
        const QPoint start = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
        // A quarter of the width aims near 0.25 on the 0 to 1 slider.
        const QPoint left = editor->mapToScene(QPointF(editor->width() / 4, editor->height() / 2)).toPoint();
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(window, start + (left - start) * step / 10);
        QTest::mouseRelease(window, Qt::LeftButton, {}, left);
    } else if (action == QLatin1String("arrow")) {
        editor->forceActiveFocus();
        // One Left click moves the volume down one step from 0.8.
        QTest::keyClick(window, Qt::Key_Left);
    } else {
        editor->forceActiveFocus();
        QTest::keyClick(window, Qt::Key_End);
        typeText(window, "d");
        // Return commits the text; the focus then leaves as well.
        QTest::keyClick(window, Qt::Key_Return);
        root->forceActiveFocus();
    }
    QVERIFY2(!edits(root).isEmpty(), qPrintable(action)); // the edit went out
    // The row's `settingValue` never changed, so the editor must fall back to the value it held
    // before the edit.
    QCOMPARE(editor->property(property), held);
    // A later write to the row must still reach the editor, so the edit must not have broken its
    // binding.
    row->setProperty("settingValue", stored);
    QCOMPARE(editor->property(property), shownAfter);
}

// The raw value of the entry goes out, never its label, also for the entry already shown.
void tst_SettingRow::choiceEmitsRawValue()
{
    KitFixture kit;
    // 'later' is not among the entries, so the box falls back to index 0 and shows that entry's
    // label.
    QQuickItem *root = load(kit, "settingType: 'enum'; enumValues: ['ask', 'tray', 'quit']; settingValue: 'later'");
    QVERIFY(root);
    QQuickItem *box = input(root, "test.key");
    QCOMPARE(box->property("currentIndex").toInt(), 0);
    QCOMPARE(box->property("displayText").toString(), QStringLiteral("Ask every time"));
    QVERIFY(edits(root).isEmpty());
    QMetaObject::invokeMethod(box, "activated", Q_ARG(int, 1));
    // Index 0 is the entry already shown, yet choosing it must still emit.
    QMetaObject::invokeMethod(box, "activated", Q_ARG(int, 0));
    QCOMPARE(edits(root), QVariantList({QStringLiteral("tray"), QStringLiteral("ask")}));
}

void tst_SettingRow::textFieldEmitsOnlyChanges()
{
    KitFixture kit;
    QQuickItem *root = load(kit, "settingType: 'string'; settingValue: 'abc'");
    QVERIFY(root);
    QQuickItem *field = input(root, "test.key");
    QQuickWindow *window = kit.window();
    field->forceActiveFocus();
    // Entering and leaving the field without typing must emit nothing.
    root->forceActiveFocus();
    QVERIFY(edits(root).isEmpty());
    field->forceActiveFocus();
    QTest::keyClick(window, Qt::Key_End);
    typeText(window, "d");
    QTest::keyClick(window, Qt::Key_Return);
    root->forceActiveFocus();
    // Return and the later loss of focus together must give exactly one edit.
    QCOMPARE(edits(root), QVariantList({QStringLiteral("abcd")}));
}

void tst_SettingRow::sourceLine_data()
{
    QTest::addColumn<QByteArray>("properties");
    QTest::addColumn<QString>("source");    // expected "Source: …" text, empty when hidden
    QTest::addColumn<QString>("inherited"); // expected "Inherited: …" text, empty when hidden
    QTest::addColumn<QString>("colour");    // of the source text
    QTest::addColumn<QString>("locale");
    // The colour names are Theme properties: textFaint for a row that is not overridden, accent
    // for an overridden one.
    QTest::newRow("not overridden") << QByteArray("settingSource: 'Default'") << "Source: Default" << QString() << "textFaint" << "en";
    QTest::newRow("overridden option") << QByteArray("settingSource: 'Global'; overridden: true; inheritedValue: 'auto'")
                                       << "Source: Global" << "Inherited: Automatic" << "accent" << "en";
    QTest::newRow("overridden boolean") << QByteArray("settingSource: 'Game override'; overridden: true; inheritedValue: false")
                                        << "Source: Game override" << "Inherited: Off" << "accent" << "en";
    // With `showInheritance` false, the source line, the inherited line and the reset button are
    // all hidden.
    QTest::newRow("without inheritance") << QByteArray("settingSource: 'Global'; overridden: true; showInheritance: false")
                                         << QString() << QString() << QString() << "en";
    // The source is the resolver's English word; the line shows it in the interface's language.
    QTest::newRow("Chinese default") << QByteArray("settingSource: 'Default'") << "来源：默认" << QString() << "textFaint"
                                     << "zh_CN";
    QTest::newRow("Chinese global") << QByteArray("settingSource: 'Global'; overridden: true; inheritedValue: 'auto'")
                                    << "来源：全局" << "继承值：自动" << "accent" << "zh_CN";
    QTest::newRow("Chinese game override") << QByteArray("settingSource: 'Game override'; overridden: true; inheritedValue: 'auto'")
                                           << "来源：游戏覆盖" << "继承值：自动" << "accent" << "zh_CN";
}

void tst_SettingRow::sourceLine()
{
    QFETCH(QByteArray, properties);
    QFETCH(QString, source);
    QFETCH(QString, inherited);
    QFETCH(QString, colour);
    QFETCH(QString, locale);
    KitFixture kit;
    // The locale is set before the row exists, so every text starts out translated.
    if (locale != QLatin1String("en"))
        QVERIFY(kit.translations().setLocale(locale));
    QQuickItem *root = load(kit, properties);
    QVERIFY(root);
    QQuickItem *sourceText = nullptr;
    bool inheritedShown = false;
    for (QQuickItem *item : root->findChildren<QQuickItem *>()) {
        const QString text = item->property("text").toString();
        if (!item->isVisible())
            continue;
        // Either language's prefix counts; if several visible items match, the last one found
        // wins.
        if (text.startsWith(QLatin1String("Source: ")) || text.startsWith(QStringLiteral("来源：")))
            sourceText = item;
        if (text.startsWith(QLatin1String("Inherited: ")) || text.startsWith(QStringLiteral("继承值："))) {
            QCOMPARE(text, inherited);
            inheritedShown = true;
        }
    }
    QCOMPARE(sourceText ? sourceText->property("text").toString() : QString(), source);
    QCOMPARE(inheritedShown, !inherited.isEmpty());
    QQuickItem *reset = itemByName(root, QStringLiteral("settingReset:test.key"));
    // The reset button is visible exactly when the inherited line is shown.
    QCOMPARE(reset && reset->isVisible(), !inherited.isEmpty());
    if (sourceText)
        QCOMPARE(colorOf(sourceText, "color"), themeColor(kit.singleton("Theme"), colour.toLatin1()));
    if (reset) {
        // `clicked` is invoked directly, and the wrapper counts one `resetRequested`.
        QMetaObject::invokeMethod(reset, "clicked");
        QCOMPARE(root->property("resets").toInt(), 1);
    }
}

void tst_SettingRow::heights_data()
{
    QTest::addColumn<QByteArray>("properties");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<bool>("stacked");
    // A card row needs at least 86 px and a grouped row 68. A grouped row stacks at 500 px, and a
    // grouped folder row stacks even at 900. A card with a choice stays beside its text at 500.
    QTest::newRow("card") << QByteArray("settingType: 'bool'") << 700 << 86 << false;
    QTest::newRow("grouped") << QByteArray("settingType: 'bool'; grouped: true") << 700 << 68 << false;
    QTest::newRow("grouped, narrow") << QByteArray("settingType: 'bool'; grouped: true") << 500 << 68 << true;
    QTest::newRow("grouped folder") << QByteArray("settingType: 'directory'; grouped: true") << 900 << 68 << true;
    QTest::newRow("card, narrow") << QByteArray("settingType: 'enum'; enumValues: ['a']") << 500 << 86 << false;
}

void tst_SettingRow::heights()
{
    QFETCH(QByteArray, properties);
    QFETCH(int, width);
    QFETCH(int, minimum);
    QFETCH(bool, stacked);
    KitFixture kit;
    QQuickItem *root = load(kit, properties, width);
    QVERIFY(root);
    auto *row = root->property("row").value<QQuickItem *>();
    QCOMPARE(row->property("stackedControl").toBool(), stacked);
    QVERIFY(row->implicitHeight() >= minimum);
    QQuickItem *editor = input(root, "test.key");
    QVERIFY(editor);
    QTRY_VERIFY(editor->width() > 0);
    // The editor's box is mapped into row coordinates. For a 700 px row that is not stacked, its
    // right edge must be 686 ± 1.
    const QRectF box = editor->mapRectToItem(row, QRectF(0, 0, editor->width(), editor->height()));
    // Stacked: the editor lies under the text; beside it, it ends at the right margin.
    if (stacked)
        QVERIFY2(box.top() > 30, qPrintable(QString::number(box.top())));
    else
        QVERIFY2(qAbs(box.right() - (width - 14)) <= 1, qPrintable(QString::number(box.right())));
    // A grouped switch has no label.
    if (properties.contains("'bool'"))
        QCOMPARE(editor->property("text").toString().isEmpty(), properties.contains("grouped"));
}

// A name shorter than the room beside the editor stays on one line: the text's column is given
// its whole width, fractions of a pixel included.
void tst_SettingRow::namesFitWhereThereIsRoom_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("properties");
    // Four names in two layouts give eight rows, named "<name>, grouped" and "<name>, card".
    for (const char *name : {"Language", "Color theme", "Minimize after entering a game", "When closing the main window"}) {
        QTest::addRow("%s, grouped", name) << QString::fromLatin1(name) << QByteArray("settingType: 'enum'; grouped: true");
        QTest::addRow("%s, card", name) << QString::fromLatin1(name) << QByteArray("settingType: 'enum'");
    }
}

void tst_SettingRow::namesFitWhereThereIsRoom()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, properties);
    KitFixture kit;
    // The name is appended as one more assignment, so it overrides the default name. The row is
    // 1100 px wide.
    QQuickItem *root = load(kit, properties + "; settingName: '" + name.toLatin1() + "'", 1100);
    QVERIFY(root);
    QQuickItem *text = itemWithText(root, "QQuickText", name);
    QVERIFY(text);
    // Line count is polled for up to 2000 ms. The failure message gives the line count, the width
    // and the implicit width.
    QTRY_VERIFY2_WITH_TIMEOUT(text->property("lineCount").toInt() == 1,
                              qPrintable(QStringLiteral("%1 lines at %2 of %3").arg(text->property("lineCount").toInt())
                                             .arg(text->width()).arg(text->implicitWidth())),
                              2000);
}

// Names, descriptions and values from a schema are shown as written: markup loads nothing.
void tst_SettingRow::outsideTextIsPlain()
{
    KitFixture kit;
    // The name is quoted with double quotes because its markup holds single quotes.
    QQuickItem *root = load(kit, "settingName: \"<img src='missing.png'>Name\"; settingDescription: '<b>bold</b>'; "
                                  "settingType: 'readonly'; settingValue: '<i>value</i>'");
    QVERIFY(root);
    int plainTexts = 0;
    for (QQuickItem *item : root->findChildren<QQuickItem *>()) {
        if (!item->inherits("QQuickText"))
            continue;
        const QString text = item->property("text").toString();
        if (text == QLatin1String("<img src='missing.png'>Name") || text == QLatin1String("<b>bold</b>")
            || text == QLatin1String("<i>value</i>")) {
            QCOMPARE(item->property("textFormat").toInt(), int(Qt::PlainText));
            ++plainTexts;
        }
    }
    // Each of the three marked-up texts must be found, all as plain text.
    QCOMPARE(plainTexts, 3);
    // A bare AppButton is created as well, so its inner label is checked for plain text too.
    auto *button = qobject_cast<QQuickItem *>(kit.create("import Orvanel\nAppButton { text: \"<img src='missing.png'>\" }"));
    QVERIFY(button);
    QQuickItem *label = childOfClass(button, "QQuickText");
    QVERIFY(label);
    QCOMPARE(label->property("textFormat").toInt(), int(Qt::PlainText));
    QVERIFY2(kit.unexpectedWarnings().isEmpty(), qPrintable(kit.unexpectedWarnings()));
}

namespace {

// The settings model as far as the list uses it.
const QByteArray settingsStandIn = R"(
import QtQml
import QtQml.Models
ListModel {
    property string theme: "Silver fox"
    property bool showAdvanced: false
    property var calls: []
    function setSettingValue(key, value) { calls = calls.concat(["set:" + key + "=" + JSON.stringify(value)]) }
    function clearOverride(key) { calls = calls.concat(["clear:" + key]) }
    function triggerAction(key) { calls = calls.concat(["action:" + key]) }
}
)";

// Two rows with every role the row reads: an overridden bool from "Global" and an action.
const QByteArray rows = R"(
import QtQml.Models
ListModel {
    ListElement { settingKey: "interface.minimizeOnGameEntry"; settingName: "Minimize"; settingDescription: ""
                  settingType: "bool"; settingValue: true; defaultValue: true; inheritedValue: true; settingSource: "Global"
                  overridden: true; minimumValue: 0; maximumValue: 0; stepValue: 0; restartRequired: false
                  readOnlySetting: false; enumValues: [] }
    ListElement { settingKey: "tools.rebuild"; settingName: "Rebuild"; settingDescription: ""
                  settingType: "action"; settingValue: false; defaultValue: false; inheritedValue: false; settingSource: "Default"
                  overridden: false; minimumValue: 0; maximumValue: 0; stepValue: 0; restartRequired: false
                  readOnlySetting: false; enumValues: [] }
}
)";

} // namespace

// Rows from any model; every call goes to the settings model with the row's key.
void tst_SettingRow::listSendsToSettingsModel()
{
    KitFixture kit;
    // The list's model is `otherRows`, yet every call must reach the object published as
    // `settingsModel`.
    QObject *settings = kit.publish(QStringLiteral("settingsModel"), settingsStandIn);
    QObject *other = kit.publish(QStringLiteral("otherRows"), rows);
    QVERIFY(settings && other);
    auto *list = qobject_cast<QQuickItem *>(kit.create("import QtQuick\nimport Orvanel\n"
                                                       "DynamicSettings { width: 700; height: 400; model: otherRows }",
                                                       QSize(700, 400)));
    QVERIFY(list);
    // Delegates are created after `create` returns, so the count is polled.
    QTRY_COMPARE(list->property("count").toInt(), 2);
    QQuickItem *toggle = itemByName(list, QStringLiteral("settingInput:interface.minimizeOnGameEntry"));
    QVERIFY(toggle);
    // The click lands 10 px in from the toggle's right edge. It flips true to false, which the
    // settings model records as "set:interface.minimizeOnGameEntry=false".
    QTest::mouseClick(kit.window(), Qt::LeftButton, {}, toggle->mapToScene(QPointF(toggle->width() - 10, toggle->height() / 2)).toPoint());
    // The reset button is invoked directly and must turn into a clear call for the row's key.
    QMetaObject::invokeMethod(itemByName(list, QStringLiteral("settingReset:interface.minimizeOnGameEntry")), "clicked");
    QQuickItem *run = itemByName(list, QStringLiteral("settingRow:tools.rebuild"));
    QVERIFY(run);
    QQuickItem *button = buttonWithText(run, QStringLiteral("Run"));
    QVERIFY(button);
    QMetaObject::invokeMethod(button, "clicked");
    // The calls arrive in the order of the three actions.
    QCOMPARE(plain(settings->property("calls")).toStringList(),
             QStringList({"set:interface.minimizeOnGameEntry=false", "clear:interface.minimizeOnGameEntry", "action:tools.rebuild"}));
    // Fitting rows are as wide as the list.
    QCOMPARE(itemByName(list, QStringLiteral("settingRow:tools.rebuild"))->width(), 700.0);
    QVERIFY2(kit.unexpectedWarnings().isEmpty(), qPrintable(kit.unexpectedWarnings()));
}

void tst_SettingRow::listEmptyTexts()
{
    KitFixture kit;
    QObject *settings = kit.publish(QStringLiteral("settingsModel"), settingsStandIn);
    auto *list = qobject_cast<QQuickItem *>(kit.create("import QtQuick\nimport Orvanel\n"
                                                       "DynamicSettings { width: 700; height: 400; model: null }",
                                                       QSize(700, 400)));
    QVERIFY(list);
    QQuickItem *empty = itemByName(list, QStringLiteral("dynamicSettingsEmpty"));
    QVERIFY(empty && empty->isVisible());
    // While advanced settings are hidden, the empty text tells the user to turn them on.
    QCOMPARE(empty->property("text").toString(), QStringLiteral("No basic settings here. Enable Advanced to inspect more."));
    settings->setProperty("showAdvanced", true);
    // Changing `showAdvanced` on the settings model updates the empty text in place.
    QCOMPARE(empty->property("text").toString(), QStringLiteral("No settings in this category"));
    // Once a model with rows is set, the empty text must hide.
    list->setProperty("model", QVariant::fromValue(kit.publish(QStringLiteral("someRows"), rows)));
    QTRY_VERIFY(!empty->isVisible());
}

QTEST_MAIN(tst_SettingRow)
#include "tst_settingrow.moc"
