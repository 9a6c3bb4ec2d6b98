#include "cardeditorscene.h"
#include "kitfixture.h"
#include "shellfixture.h"

#include <QSignalSpy>
#include <QTest>

// The per-field card controls (value, time and racing text) over a recording stand-in of the card
// editor: what each record shows, what each edit reports, and that nothing is reported or
// rebuilt on its own.
class tst_CardValueControls : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls this before the application object exists, so the kit's setup comes first.
    static void initMain() { initKitTestMain(); }

private slots:
    void valueShows_data();
    void valueShows();
    void valueDisabledWithoutValueEdits();
    void sliderReportsOnReleaseAndKeys();
    void spinBoxAndToggleReport();
    void choiceReportsPickedValue_data();
    void choiceReportsPickedValue();
    void largeValueEntry_data();
    void largeValueEntry();
    void previewKeepsControls();
    void newValueLeavesTheShape();
    void ruleChangeSwapsSubEditor();
    void captionsFollowLanguage();
    void timeShows_data();
    void timeShows();
    void timeCommits_data();
    void timeCommits();
    void timeClear_data();
    void timeClear();
    void timeEnabledByValueEdits();
    void keyboardUse();
    void racingTextEdits();
    void racingTextHint_data();
    void racingTextHint();
};

using cardstub::calls;
using cardstub::click;
using cardstub::run;

namespace {

// A root item holding the editor stand-in and one control named "control".
QQuickItem *load(KitFixture &kit, const QByteArray &control, const QByteArray &settings, int width = 700)
{
    // The control is spliced in as the last child of the root Item, and its closing brace ends the
    // root. The root's run function lets a caller evaluate script in the root's scope.
    const QByteArray qml = "import QtQuick\nimport Orvanel\nItem {\n id: root\n width: " + QByteArray::number(width)
                           + "; height: 400\n"
                           " function run(source) { return eval(source) }\n"
                           + cardEditorStub(settings) + "\n" + control + " }";
    // The result is null if creation fails or the root is not a QQuickItem, which is why every
    // caller checks it with QVERIFY.
    return qobject_cast<QQuickItem *>(kit.create(qml, QSize(width, 400)));
}

// extra is spliced into the control's body after the field binding.
QQuickItem *loadValue(KitFixture &kit, const QByteArray &settings, const QByteArray &extra = {})
{
    // The experience field is known by its id; every other case edits "f".
    return load(kit, "CardValueControl { objectName: 'control'; width: root.width; editor: editor; "
                     "field: editor.field(editor.fieldsModel.some(f => f.id === 'experience_percent') "
                     "? 'experience_percent' : 'f'); " + extra + " }", settings);
}

// A time control is always bound to the field 't', so the time rows all use that id.
QQuickItem *loadTime(KitFixture &kit, const QByteArray &settings)
{
    return load(kit, "CardTimeControl { objectName: 'control'; width: root.width; editor: editor; "
                     "field: editor.field('t') }", settings);
}

// The quotes make an empty text visible as '' in the expected strings.
QString quoted(const QVariant &value)
{
    return "'" + value.toString() + "'";
}

// What a value control shows, in one line: the caption, then each sub-editor that exists and
// shows, a "-" marking a disabled one.
QString describe(QQuickItem *root)
{
    QQuickItem *control = itemByName(root, QStringLiteral("control"));
    // The field id builds the sub-editors' objectNames, for example "cardEditorChoice:f".
    const QString id = control->property("fieldId").toString();
    QStringList parts{itemByName(control, QStringLiteral("cardValueCaption"))->property("text").toString()};
    // A missing or hidden item adds nothing, so one expected line covers every kind of field. For
    // example, a disabled spin gives "-spin 0..0=0".
    auto add = [&parts](QQuickItem *item, const QString &text) {
        if (item && item->isVisible())
            parts << (item->isEnabled() ? QString() : QStringLiteral("-")) + text;
    };
    // This formats a range as from..to=value, for example "0..99=5".
    auto range = [](QQuickItem *item) {
        return item->property("from").toString() + ".." + item->property("to").toString() + "="
               + item->property("value").toString();
    };
    // The parts always come in this order: choice, toggle, progress, balance, spin, large, text,
    // suffix, help. The expected strings in valueShows_data depend on that order.
    if (QQuickItem *box = itemByName(control, "cardEditorChoice:" + id))
        add(box, "choice[" + box->property("currentIndex").toString() + "]" + quoted(box->property("displayText")));
    if (QQuickItem *box = itemByName(control, "cardEditorToggle:" + id))
        add(box, box->property("checked").toBool() ? QStringLiteral("toggle+") : QStringLiteral("toggle"));
    if (QQuickItem *slider = itemByName(control, QStringLiteral("cardExperienceProgress")))
        add(slider, "progress " + range(slider));
    if (QQuickItem *slider = itemByName(control, "cardBalance:" + id))
        add(slider, "balance " + range(slider));
    if (QQuickItem *spin = itemByName(control, "cardEditorField:" + id))
        add(spin, "spin " + range(spin));
    if (QQuickItem *field = itemByName(control, "cardLargeValue:" + id))
        add(field, "large" + quoted(field->property("text")));
    // The text, suffix and help items are looked up by fixed names and are expected to exist. Only
    // whether they are visible and enabled varies between records.
    QQuickItem *text = itemByName(control, QStringLiteral("cardValueText"));
    add(text, "text" + quoted(text->property("text")));
    QQuickItem *suffix = itemByName(control, QStringLiteral("cardValueSuffix"));
    add(suffix, "suffix" + quoted(suffix->property("text")));
    QQuickItem *help = itemByName(control, QStringLiteral("cardValueHelp"));
    add(help, "help" + quoted(help->property("text")));
    return parts.join(QStringLiteral(" | "));
}

// Types text into the window's focused item, one key at a time.
void typeText(QWindow *window, const QString &text)
{
    for (const QChar c : text) {
        // Qt's key codes for ASCII letters and digits equal their upper-case character codes, so
        // 'a' becomes Qt::Key_A with the text "a". Other characters go out as Key_unknown and
        // arrive only through their text.
        const Qt::Key key = c.unicode() < 128 ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, window, key, QString(c), Qt::NoModifier);
    }
}

// Selects the text of a focused entry and types a replacement, then Return.
void retype(QQuickItem *entry, const QString &text, bool enter = true)
{
    // The entry needs focus so that the window's key events reach it. Ctrl+A then selects
    // everything, so the typed text replaces the old value instead of adding to it.
    entry->forceActiveFocus();
    QTest::keyClick(entry->window(), Qt::Key_A, Qt::ControlModifier);
    // For an empty replacement, Backspace deletes the selection, which is how the "empty reports
    // nothing" row clears the field.
    if (text.isEmpty())
        QTest::keyClick(entry->window(), Qt::Key_Backspace);
    else
        typeText(entry->window(), text);
    // Skipping Return lets largeValueEntry read the text before the edit is finished. That test
    // then finishes the edit by moving focus away.
    if (enter)
        QTest::keyClick(entry->window(), Qt::Key_Return);
}

QList<QQuickItem *> spinBoxes(QQuickItem *root)
{
    QList<QQuickItem *> found;
    // std::function lets the lambda call itself. The walk is depth first in childItems order,
    // which describeTime and timeCommits rely on to index the minutes, seconds and milliseconds
    // boxes as 0, 1 and 2.
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        // inherits() matches by class name, so subclasses of QQuickSpinBox that QML creates are
        // found as well.
        if (item->inherits("QQuickSpinBox"))
            found << item;
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(root);
    return found;
}

// This searches depth first and returns the first button whose text matches exactly, or null if
// none does.
QQuickItem *buttonWithText(QQuickItem *root, const QString &text)
{
    for (QQuickItem *child : root->childItems()) {
        if (child->inherits("QQuickAbstractButton") && child->property("text").toString() == text)
            return child;
        if (QQuickItem *found = buttonWithText(child, text))
            return found;
    }
    return nullptr;
}

} // namespace

void tst_CardValueControls::valueShows_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("shown");
    // Each row wraps one field record in a fieldsModel list. All numbers in a record are strings,
    // as the editor gives them.
    auto row = [](const char *name, const char *field, const char *shown) {
        QTest::newRow(name) << QByteArray("fieldsModel: [") + field + "]" << QString::fromUtf8(shown);
    };
    // The minimum and maximum texts become the spin's from and to. Without a minimum the spin
    // starts at 0, as in the help row.
    row("plain number", "{id:'f', label:'Level', minimum:'1', maximum:'99', editable:true, value:'5'}",
        "Level | spin 1..99=5");
    row("plain number, read-only", "{id:'f', label:'Level', maximum:'99', editable:false, value:'5'}", "Level | text'5'");
    row("help line", "{id:'f', label:'Level', maximum:'99', editable:true, value:'5', help:'Whole levels'}",
        "Level | spin 0..99=5 | help'Whole levels'");
    // currentIndex is the value's position in choiceValues: '2' sits at index 1, which shows
    // 'Blue'.
    row("choice", "{id:'f', label:'Colour', maximum:'2', editable:true, value:'2', choices:['Red','Blue'], "
                  "choiceValues:['1','2']}", "Colour | choice[1]'Blue'");
    // A value that is not in choiceValues gives index -1 and the preserved-value text, and the
    // value itself is kept.
    row("choice, unknown value", "{id:'f', label:'Colour', editable:true, value:'9', choices:['Red','Blue'], "
                                 "choiceValues:['1','2']}", "Colour | choice[-1]'Unknown value (preserved)'");
    row("choice, read-only", "{id:'f', label:'Colour', editable:false, value:'2', choices:['Red','Blue'], "
                             "choiceValues:['1','2']}", "Colour | text'Blue'");
    // editable must be the boolean true. 'yes' still shows the choice, but disabled.
    row("choice, not editable exactly", "{id:'f', label:'Colour', editable:'yes', value:'2', choices:['Red','Blue'], "
                                        "choiceValues:['1','2']}", "Colour | -choice[1]'Blue'");
    // Without choiceValues no value can match, so even '1' counts as unknown.
    row("choices without values", "{id:'f', label:'Colour', editable:true, value:'1', choices:['Red','Blue']}",
        "Colour | choice[-1]'Unknown value (preserved)'");
    row("toggle on", "{id:'f', label:'Owned', maximum:'1', editable:true, toggle:true, value:'1'}", "Owned | toggle+");
    row("toggle off, read-only", "{id:'f', label:'Owned', maximum:'1', editable:false, toggle:true, value:'0'}",
        "Owned | -toggle");
    // The experience id adds a progress bar next to the spin box, plus a '%' suffix.
    row("experience", "{id:'experience_percent', label:'Experience', maximum:'100', editable:true, value:'40'}",
        "Experience | progress 0..100=40 | spin 0..100=40 | suffix'%'");
    // With maximum '0', both sub-editors are disabled and the range is fixed at 0..100. The suffix
    // is hidden at 100 but shown at 40, as the next row checks.
    row("experience at the cap with 100", "{id:'experience_percent', label:'Experience', maximum:'0', editable:true, value:'100'}",
        "Experience | -progress 0..100=100 | -spin 0..100=100");
    row("experience at the cap with 40", "{id:'experience_percent', label:'Experience', maximum:'0', editable:true, value:'40'}",
        "Experience | -progress 0..100=40 | -spin 0..100=40 | suffix'%'");
    // A read-only experience field at the cap shows the text MAX instead of a number.
    row("experience at the cap, read-only", "{id:'experience_percent', label:'Experience', maximum:'0', editable:false, "
                                            "value:'100'}", "Experience | -progress 0..100=100 | text'MAX'");
    row("progress at the cap", "{id:'f', label:'Stage', format:'progress', maximum:'0', editable:true, value:'3'}",
        "Stage | -progress 0..100=100 | -spin 0..100=3");
    // The progress format shows ' / maximum' as its suffix.
    row("progress", "{id:'f', label:'Stage', format:'progress', maximum:'250', editable:true, value:'3'}",
        "Stage | progress 0..250=3 | spin 0..250=3 | suffix' / 250'");
    row("allocation at 0", "{id:'f', label:'Points', format:'allocation', maximum:'0', editable:true, value:'3'}",
        "Points | -progress 0..100=3 | -spin 0..100=3 | suffix' / 0'");
    // The balance suffix shows the maximum minus the value: 50 − 20 = 30.
    row("balance", "{id:'f', label:'Balance', format:'balance', maximum:'50', editable:true, value:'20'}",
        "Balance | balance 0..50=20 | spin 0..50=20 | suffix' / 30'");
    // A maximum this large gives a text entry ("large") instead of a spin box. The distance rows
    // show the same switch: with a maximum of 100000 a spin box remains.
    row("large", "{id:'f', label:'Score', maximum:'4294967295', editable:true, value:'3000000000'}",
        "Score | large'3000000000'");
    row("large, read-only", "{id:'f', label:'Score', maximum:'4294967295', editable:false, value:'3000000000'}",
        "Score | text'3000000000'");
    // The distance-metres format adds '(km)' to the caption, and its large entry shows metres as
    // kilometres with three decimals, so 500 shows as '0.500'.
    row("distance in km", "{id:'f', label:'Distance', format:'distance-metres', maximum:'9999999999', editable:true, "
                          "value:'500'}", "Distance (km) | large'0.500'");
    row("distance in metres", "{id:'f', label:'Distance', format:'distance-metres', maximum:'100000', editable:true, "
                              "value:'500'}", "Distance (km) | spin 0..100000=500");
    // No record has the id 'f', so the caption is empty and the spin is disabled at 0..0=0.
    row("empty record", "{id:'other', label:'Other', maximum:'9', value:'1'}", " | -spin 0..0=0");
    // A value larger than the maximum shows held to the maximum, here 100.
    row("value beyond 2^64", "{id:'f', label:'Level', maximum:'100', editable:true, value:'18446744073709551615'}",
        "Level | spin 0..100=100");
    // Texts that aren't numbers count as 0, and the resulting 0..0 spin is disabled.
    row("non-numeric texts", "{id:'f', label:'Level', minimum:'x', maximum:'abc', editable:true, value:''}",
        "Level | -spin 0..0=0");
    // A minimum above the maximum is kept as given instead of being swapped.
    row("minimum above the maximum", "{id:'f', label:'Level', minimum:'50', maximum:'10', editable:true, value:'20'}",
        "Level | spin 50..10=20");
    row("missing label", "{id:'f', maximum:'9', editable:true, value:'1'}", " | spin 0..9=1");
}

void tst_CardValueControls::valueShows()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, shown);
    KitFixture kit;
    QQuickItem *root = loadValue(kit, settings);
    QVERIFY(root);
    QCOMPARE(describe(root), shown);
    // Loading a record alone must never call setField.
    QCOMPARE(calls(root), QByteArray("[]"));
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardValueControls::valueDisabledWithoutValueEdits()
{
    KitFixture kit;
    QQuickItem *root = loadValue(kit, "fieldsModel: [{id:'f', label:'Score', maximum:'4294967295', editable:true, "
                                      "value:'7'}]");
    QVERIFY(root);
    QCOMPARE(describe(root), QStringLiteral("Score | large'7'"));
    // Turning off canEditValues disables every kind of sub-editor even though each record stays
    // editable. Each new fieldsModel below checks another kind.
    run(root, "editor.canEditValues = false");
    QCOMPARE(describe(root), QStringLiteral("Score | -large'7'"));
    run(root, "editor.fieldsModel = [{id:'f', label:'Colour', editable:true, value:'1', choices:['A'], choiceValues:['1']}]");
    QCOMPARE(describe(root), QStringLiteral("Colour | -choice[0]'A'"));
    run(root, "editor.fieldsModel = [{id:'f', label:'Owned', editable:true, toggle:true, maximum:'1', value:'1'}]");
    QCOMPARE(describe(root), QStringLiteral("Owned | -toggle+"));
    run(root, "editor.fieldsModel = [{id:'f', label:'Balance', format:'balance', editable:true, maximum:'9', value:'1'}]");
    // The suffix again shows the maximum minus the value: 9 − 1 = 8.
    QCOMPARE(describe(root), QStringLiteral("Balance | -balance 0..9=1 | -spin 0..9=1 | suffix' / 8'"));
}

void tst_CardValueControls::sliderReportsOnReleaseAndKeys()
{
    KitFixture kit;
    QQuickItem *root = loadValue(kit, "fieldsModel: [{id:'f', label:'Balance', format:'balance', maximum:'100', "
                                      "editable:true, value:'40'}]");
    QVERIFY(root);
    QQuickItem *slider = itemByName(root, QStringLiteral("cardBalance:f"));
    QVERIFY(slider);
    QQuickItem *handle = slider->property("handle").value<QQuickItem *>();
    QWindow *window = slider->window();
    // The drag starts at the centre of the handle, so the press catches the handle and not the
    // groove.
    const QPoint start = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
    QTest::mousePress(window, Qt::LeftButton, {}, start);
    // Eight moves of 7 pixels each (56 in all) must report nothing while the button is held.
    for (int step = 1; step <= 8; ++step)
        QTest::mouseMove(window, start + QPoint(step * 7, 0));
    QCOMPARE(calls(root), QByteArray("[]"));
    // Releasing reports exactly one setField. Its third element is the new value, which must be a
    // whole number above 40, and the slider must end up showing it.
    QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(56, 0));
    const QVariantList reported = run(root, "editor.calls").toList();
    QCOMPARE(reported.size(), 1);
    const double value = reported.first().toList().at(2).toDouble();
    QVERIFY2(value > 40 && value == std::floor(value), qPrintable(QString::number(value)));
    QCOMPARE(slider->property("value").toDouble(), value);

    // A key step reports at once.
    run(root, "editor.calls = []");
    // The slider needs focus so that the window's Left key reaches it. The expected call is the
    // released value minus one.
    slider->forceActiveFocus();
    QTest::keyClick(window, Qt::Key_Left);
    QCOMPARE(calls(root), "[[\"setField\",\"f\"," + QByteArray::number(value - 1) + "]]");
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardValueControls::spinBoxAndToggleReport()
{
    KitFixture kit;
    // Two controls share one editor, for 'f' and 'g', so one call list shows the order of the
    // edits across both.
    QQuickItem *root = load(kit,
                            "Column { width: root.width\n"
                            " CardValueControl { width: parent.width; editor: editor; field: editor.field('f') }\n"
                            " CardValueControl { width: parent.width; editor: editor; field: editor.field('g') } }",
                            "fieldsModel: [{id:'f', label:'Level', maximum:'99', editable:true, value:'5'}, "
                            "{id:'g', label:'Owned', maximum:'1', editable:true, toggle:true, value:'0'}]");
    QVERIFY(root);
    // The ':increase' button steps 5 to 6. Retyping 42 and pressing Return reports 42, and each
    // toggle click reports 1 and then 0.
    click(itemByName(root, QStringLiteral("cardEditorField:f:increase")));
    QQuickItem *spin = itemByName(root, QStringLiteral("cardEditorField:f"));
    retype(spin, QStringLiteral("42"));
    click(itemByName(root, QStringLiteral("cardEditorToggle:g")));
    click(itemByName(root, QStringLiteral("cardEditorToggle:g")));
    QCOMPARE(calls(root), QByteArray("[[\"setField\",\"f\",6],[\"setField\",\"f\",42],[\"setField\",\"g\",1],"
                                     "[\"setField\",\"g\",0]]"));
    QCOMPARE(spin->property("value").toInt(), 42);

    // A refused edit leaves the control on the editor's value.
    run(root, "editor.applies = false");
    // With applies false, the toggle stays unchecked and the increase button leaves 42. The
    // controls show the editor's value, not the value that was tried.
    click(itemByName(root, QStringLiteral("cardEditorToggle:g")));
    QCOMPARE(itemByName(root, QStringLiteral("cardEditorToggle:g"))->property("checked").toBool(), false);
    click(itemByName(root, QStringLiteral("cardEditorField:f:increase")));
    QCOMPARE(spin->property("value").toInt(), 42);
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardValueControls::choiceReportsPickedValue_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QByteArray>("reported");
    QTest::newRow("value text of the entry")
        << QByteArray("{id:'f', label:'Colour', editable:true, value:'9', choices:['Red','Blue'], choiceValues:['1','2']}")
        << QByteArray("[[\"setField\",\"f\",\"2\"]]");
    QTest::newRow("choice without a value") << QByteArray("{id:'f', label:'Colour', editable:true, value:'9', "
                                                          "choices:['Red','Blue'], choiceValues:['1']}")
                                            << QByteArray("[]");
}

void tst_CardValueControls::choiceReportsPickedValue()
{
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, reported);
    KitFixture kit;
    QQuickItem *root = loadValue(kit, "fieldsModel: [" + field + "]");
    QVERIFY(root);
    QQuickItem *box = itemByName(root, QStringLiteral("cardEditorChoice:f"));
    // The popup opens asynchronously, so the test polls until it is open and until its option
    // delegate exists.
    click(box);
    QTRY_VERIFY(box->property("popup").value<QObject *>()->property("opened").toBool());
    QQuickItem *list = box->property("popup").value<QObject *>()->property("contentItem").value<QQuickItem *>();
    QTRY_VERIFY(itemByName(list, QStringLiteral("cardEditorChoice:f:option:1")));
    click(itemByName(list, QStringLiteral("cardEditorChoice:f:option:1")));
    // The first row reports the choice value '2' as a string, unlike the numbers from spin boxes.
    // In the second row, option 1 has no value, so nothing is reported.
    QCOMPARE(calls(root), reported);
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardValueControls::largeValueEntry_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shownWhileTyping");
    QTest::addColumn<QByteArray>("reported");
    const QByteArray large = "{id:'f', label:'Score', maximum:'4294967295', editable:true, value:'7'}";
    const QByteArray distance = "{id:'f', label:'Distance', format:'distance-metres', maximum:'9999999999', "
                                "editable:true, value:'500'}";
    // While typing, the ten digits show as typed, but the edit reports them held to the maximum,
    // 4294967295.
    QTest::newRow("ten digits held to the maximum") << large << "9999999999" << "9999999999"
                                                    << QByteArray("[[\"setField\",\"f\",4294967295]]");
    // The entry takes at most ten digits, so the eleventh is dropped as it is typed.
    QTest::newRow("eleventh digit refused") << large << "12345678901" << "1234567890"
                                            << QByteArray("[[\"setField\",\"f\",1234567890]]");
    QTest::newRow("letters refused") << large << "12a3" << "123" << QByteArray("[[\"setField\",\"f\",123]]");
    // Kilometres are reported in metres: 0.25 × 1000 = 250.
    QTest::newRow("kilometres to metres") << distance << "0.25" << "0.25" << QByteArray("[[\"setField\",\"f\",250]]");
    // At most three decimals are kept, so 1.234 km is reported as 1234 m.
    QTest::newRow("fourth decimal refused") << distance << "1.2345" << "1.234"
                                            << QByteArray("[[\"setField\",\"f\",1234]]");
    // At most seven digits are kept before the point, so 1234567 km is reported as 1234567000 m.
    QTest::newRow("eighth digit before the point refused") << distance << "12345678" << "1234567"
                                                           << QByteArray("[[\"setField\",\"f\",1234567000]]");
    QTest::newRow("empty reports nothing") << large << "" << "" << QByteArray("[]");
}

void tst_CardValueControls::largeValueEntry()
{
    QFETCH(QByteArray, field);
    QFETCH(QString, typed);
    QFETCH(QString, shownWhileTyping);
    QFETCH(QByteArray, reported);
    KitFixture kit;
    // The 'elsewhere' button gives focus somewhere to go, which finishes the entry's edit.
    QQuickItem *root = load(kit,
                            "Column { width: root.width\n"
                            " CardValueControl { width: parent.width; editor: editor; field: editor.field('f') }\n"
                            " AppButton { objectName: 'elsewhere'; text: 'Elsewhere' } }",
                            "fieldsModel: [" + field + "]");
    QVERIFY(root);
    QQuickItem *entry = itemByName(root, QStringLiteral("cardLargeValue:f"));
    retype(entry, typed, false);
    QCOMPARE(entry->property("text").toString(), shownWhileTyping);
    // Focus leaving the field finishes the edit.
    itemByName(root, QStringLiteral("elsewhere"))->forceActiveFocus();
    QCOMPARE(calls(root), reported);
    // After the edit finishes, the entry shows a value again, even in the empty row where nothing
    // was reported.
    QVERIFY(!entry->property("text").toString().isEmpty());
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardValueControls::previewKeepsControls()
{
    KitFixture kit;
    QQuickItem *root = loadValue(kit, "fieldsModel: [{id:'f', label:'Level', maximum:'99', editable:true, value:'5'}]");
    QVERIFY(root);
    QQuickItem *spin = itemByName(root, QStringLiteral("cardEditorField:f"));
    // With focus on the spin box, new values and a preview with a lower maximum must update the
    // same spin item in place. It keeps its focus and now shows 0..50=8.
    spin->forceActiveFocus();
    run(root, "editor.values = ({ f: '8' }); editor.preview({ maximum: '50' })");
    QCOMPARE(itemByName(root, QStringLiteral("cardEditorField:f")), spin);
    QVERIFY(spin->hasActiveFocus());
    QCOMPARE(describe(root), QStringLiteral("Level | spin 0..50=8"));
}

// A new value reaches the bindings that show it; which sub-editors show and whether they are
// enabled is the record's, and stays untouched, also when a preview then brings the record anew
// with that value.
void tst_CardValueControls::newValueLeavesTheShape()
{
    KitFixture kit;
    QQuickItem *root = loadValue(kit, "fieldsModel: [{id:'f', label:'Level', maximum:'99', editable:true, value:'5'}]");
    QVERIFY(root);
    QQuickItem *control = itemByName(root, QStringLiteral("control"));
    // The spies count the control's own signals. A value change must not emit shapeChanged or
    // enablesChanged, and a preview that changes nothing must not emit entryChanged either.
    QSignalSpy shape(control, SIGNAL(shapeChanged()));
    QSignalSpy enables(control, SIGNAL(enablesChanged()));
    QSignalSpy entry(control, SIGNAL(entryChanged()));
    run(root, "editor.values = ({ f: '8' })");
    QCOMPARE(describe(root), QStringLiteral("Level | spin 0..99=8"));
    QCOMPARE(shape.count(), 0);
    QCOMPARE(enables.count(), 0);
    run(root, "editor.preview()");
    QCOMPARE(describe(root), QStringLiteral("Level | spin 0..99=8"));
    QCOMPARE(entry.count(), 0);
    QCOMPARE(shape.count(), 0);
    QCOMPARE(enables.count(), 0);
    // Making the record read-only does change the shape: the spin box gives way to text.
    run(root, "editor.preview({ editable: false })");
    QCOMPARE(describe(root), QStringLiteral("Level | text'8'"));
    QVERIFY(shape.count() > 0);
}

void tst_CardValueControls::ruleChangeSwapsSubEditor()
{
    KitFixture kit;
    QQuickItem *root = loadValue(kit, "fieldsModel: [{id:'f', label:'Level', maximum:'99', editable:true, value:'5'}]");
    QVERIFY(root);
    run(root, "editor.preview({ editable: false })");
    // The test polls until the spin box is gone before checking that text replaced it.
    QTRY_VERIFY(!itemByName(root, QStringLiteral("cardEditorField:f")));
    QCOMPARE(describe(root), QStringLiteral("Level | text'5'"));
    // Raising the maximum to 4294967296 while editable switches the same field to the large entry.
    run(root, "editor.preview({ editable: true, maximum: '4294967296' })");
    QCOMPARE(describe(root), QStringLiteral("Level | large'5'"));
}

void tst_CardValueControls::captionsFollowLanguage()
{
    KitFixture kit;
    // Two controls show field 'd', one with its own label. 'c' holds 5, which is not among its
    // choiceValues. The experience field is capped and read-only, so it shows MAX.
    QQuickItem *root = load(kit,
                            "Column { width: root.width\n"
                            " CardValueControl { width: parent.width; editor: editor; field: editor.field('d') }\n"
                            " CardValueControl { width: parent.width; editor: editor; field: editor.field('d'); "
                            "label: 'Distance' }\n"
                            " CardValueControl { objectName: 'control'; width: parent.width; editor: editor; "
                            "field: editor.field('c') }\n"
                            " CardValueControl { objectName: 'maximum'; width: parent.width; editor: editor; "
                            "field: editor.field('experience_percent') } }",
                            "fieldsModel: [{id:'d', label:'Distance', format:'distance-metres', maximum:'100', value:'1'}, "
                            "{id:'c', label:'Colour', editable:false, value:'5', choices:['Red'], choiceValues:['1']}, "
                            "{id:'experience_percent', label:'Experience', maximum:'0', editable:false, value:'100'}]");
    QVERIFY(root);
    QQuickItem *maximum = itemByName(itemByName(root, QStringLiteral("maximum")), QStringLiteral("cardValueText"));
    QCOMPARE(maximum->property("text").toString(), QStringLiteral("MAX"));
    // Switching the locale updates the texts in place, without reloading the scene.
    QVERIFY(kit.translations().setLocale(QStringLiteral("zh_CN")));
    // The mark of a full bar is the control's own text, in the interface's language.
    QCOMPARE(maximum->property("text").toString(), QString::fromUtf8("已满"));
    // itemsByName returns the captions in tree order, so index 0 is the generated 'd' caption and
    // index 1 is the one with the label set.
    const QList<QQuickItem *> captions = itemsByName(root, QStringLiteral("cardValueCaption"));
    QCOMPARE(captions.size(), 4);
    // The caption built from the format is translated, while the explicitly set label 'Distance'
    // stays as given.
    QCOMPARE(captions.at(0)->property("text").toString(), QStringLiteral("距离（公里）"));
    QCOMPARE(captions.at(1)->property("text").toString(), QStringLiteral("Distance"));
    // A choice text comes from the editor as it gives it.
    QCOMPARE(itemByName(itemByName(root, QStringLiteral("control")), QStringLiteral("cardValueText"))->property("text"),
             QVariant(QStringLiteral("Unknown value (preserved)")));
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardValueControls::timeShows_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("shown");
    auto row = [](const char *name, const char *settings, const char *shown) {
        QTest::newRow(name) << QByteArray(settings) << QString::fromUtf8(shown);
    };
    // The line reads: caption, the minutes box's range and value, then the seconds and
    // milliseconds values, the millisecond step, the empty text if shown, the clear button's
    // state, and the help. Here 65000 ms is 1 min 5 s 0 ms, and a maximum of 599999 gives minutes
    // 0..9.
    row("1:05.000", "fieldsModel: [{id:'t', label:'Lap', maximum:'599999', value:'65000', emptyValue:'0'}]",
        "Lap 0..9=1 5 0 step 1 clear | Minutes / seconds / milliseconds");
    // Without an emptyValue, 0 counts as no record on this format, so the empty text shows and
    // clear is disabled.
    row("empty on another format", "fieldsModel: [{id:'t', label:'Lap', maximum:'599999', value:'0'}]",
        "Lap 0..9=0 0 0 step 1 No record -clear | Minutes / seconds / milliseconds");
    // On SD3 without an emptyValue, the maximum 599999 counts as no record.
    row("SD3 without an empty value", "document: { card: 'c', format: 'SD3' }, "
                                      "fieldsModel: [{id:'t', label:'Lap', maximum:'599999', value:'599999'}]",
        "Lap 0..9=9 59 999 step 1 No record -clear | Minutes / seconds / milliseconds");
    // On SD3, an emptyValue of '0' makes 0 a real time, so clear stays enabled.
    row("SD3 with the client's 0", "document: { card: 'c', format: 'SD3' }, "
                                   "fieldsModel: [{id:'t', label:'Lap', maximum:'599999', value:'0', emptyValue:'0'}]",
        "Lap 0..9=0 0 0 step 1 clear | Minutes / seconds / milliseconds");
    // An emptyValue of 600000 is 10:00.000, so the minutes range grows to 0..10 and that value
    // shows as no record.
    row("the record's empty value", "document: { card: 'c', format: 'SD3' }, "
                                    "fieldsModel: [{id:'t', label:'Lap', maximum:'600000', value:'600000', "
                                    "emptyValue:'600000'}]",
        "Lap 0..10=10 0 0 step 1 No record -clear | Minutes / seconds / milliseconds");
    // The step applies to the milliseconds box, and a help text replaces the default one. 1000 ms
    // shows as 0 1 0.
    row("step and help", "fieldsModel: [{id:'t', label:'Lap', maximum:'599999', value:'1000', step:'10', help:'Best lap'}]",
        "Lap 0..9=0 1 0 step 10 clear | Best lap");
    // Non-numeric or negative texts fall back to a 0..0 range, a step of 1 and no record.
    row("bad numbers", "fieldsModel: [{id:'t', label:'Lap', maximum:'x', value:'-7', step:'-3'}]",
        "Lap 0..0=0 0 0 step 1 No record -clear | Minutes / seconds / milliseconds");
}

namespace {

// spinBoxes' depth-first order makes box 0 the minutes, box 1 the seconds and box 2 the
// milliseconds. The clear button is found by its text 'Clear record'.
QString describeTime(QQuickItem *root)
{
    QQuickItem *control = itemByName(root, QStringLiteral("control"));
    const QList<QQuickItem *> boxes = spinBoxes(control);
    QString shown = itemByName(control, QStringLiteral("cardTimeCaption"))->property("text").toString() + " "
                    + boxes.at(0)->property("from").toString() + ".." + boxes.at(0)->property("to").toString() + "="
                    + boxes.at(0)->property("value").toString() + " " + boxes.at(1)->property("value").toString() + " "
                    + boxes.at(2)->property("value").toString() + " step " + boxes.at(2)->property("stepSize").toString();
    if (itemByName(control, QStringLiteral("cardTimeEmpty"))->isVisible())
        shown += " " + itemByName(control, QStringLiteral("cardTimeEmpty"))->property("text").toString();
    QQuickItem *clear = buttonWithText(control, QStringLiteral("Clear record"));
    shown += clear->isEnabled() ? QStringLiteral(" clear") : QStringLiteral(" -clear");
    return shown + " | " + itemByName(control, QStringLiteral("cardTimeHelp"))->property("text").toString();
}

} // namespace

void tst_CardValueControls::timeShows()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, shown);
    KitFixture kit;
    QQuickItem *root = loadTime(kit, settings);
    QVERIFY(root);
    QCOMPARE(describeTime(root), shown);
    // The minutes box must also carry its own objectName, which keyboardUse expects to see.
    QVERIFY(itemByName(root, QStringLiteral("cardTimeMinutes:t")));
    QCOMPARE(calls(root), QByteArray("[]"));
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardValueControls::timeCommits_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("reported");
    // Typing 59 seconds into 1:05.000 gives 60000 + 59000 + 0 = 119000.
    QTest::newRow("seconds 59") << QByteArray("{id:'t', maximum:'599999', value:'65000'}") << 1 << "59"
                                << QByteArray("[[\"setField\",\"t\",119000]]");
    // Typing 9 minutes into 0:59.999 gives 540000 + 59999 = 599999.
    QTest::newRow("9:59.999") << QByteArray("{id:'t', maximum:'599999', value:'59999'}") << 0 << "9"
                              << QByteArray("[[\"setField\",\"t\",599999]]");
    // 10 minutes on 0:30.000 would be 630000, which is held to the maximum of 600000.
    QTest::newRow("held to the maximum") << QByteArray("{id:'t', maximum:'600000', value:'30000'}") << 0 << "10"
                                         << QByteArray("[[\"setField\",\"t\",600000]]");
    // 0 minutes on 1:05.000 gives 5000, the minimum.
    QTest::newRow("held to the minimum") << QByteArray("{id:'t', minimum:'5000', maximum:'600000', value:'65000'}") << 0
                                         << "0" << QByteArray("[[\"setField\",\"t\",5000]]");
    // When the minimum (70000) is above the maximum (60000), 30 seconds (30000) is raised to
    // 70000.
    QTest::newRow("the minimum wins") << QByteArray("{id:'t', minimum:'70000', maximum:'60000', value:'0'}") << 1 << "30"
                                      << QByteArray("[[\"setField\",\"t\",70000]]");
    // A millisecond step of 10 doesn't snap typed values: 7 ms on 0:01.000 reports 1007.
    QTest::newRow("typed between steps") << QByteArray("{id:'t', maximum:'600000', value:'1000', step:'10'}") << 2 << "7"
                                         << QByteArray("[[\"setField\",\"t\",1007]]");
}

void tst_CardValueControls::timeCommits()
{
    QFETCH(QByteArray, field);
    QFETCH(int, box);
    QFETCH(QString, typed);
    QFETCH(QByteArray, reported);
    KitFixture kit;
    QQuickItem *root = loadTime(kit, "fieldsModel: [" + field + "]");
    QVERIFY(root);
    retype(spinBoxes(root).at(box), typed);
    QCOMPARE(calls(root), reported);
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardValueControls::timeClear_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QByteArray>("reported");
    // Clearing on SD3 writes 599999 whether or not the record has an emptyValue, as the next row
    // shows.
    QTest::newRow("SD3 without an empty value") << QByteArray("document: { card: 'c', format: 'SD3' }, fieldsModel: "
                                                              "[{id:'t', maximum:'599999', minimum:'1000', value:'3000'}]")
                                                << QByteArray("[[\"setField\",\"t\",599999]]");
    QTest::newRow("SD3 with the client's 0") << QByteArray("document: { card: 'c', format: 'SD3' }, fieldsModel: "
                                                           "[{id:'t', maximum:'599999', value:'3000', emptyValue:'0'}]")
                                             << QByteArray("[[\"setField\",\"t\",599999]]");
    // Off SD3, clearing writes the emptyValue 0 even though it lies outside minimum..maximum.
    QTest::newRow("outside the limits") << QByteArray("fieldsModel: [{id:'t', minimum:'1000', maximum:'5000', "
                                                      "value:'3000', emptyValue:'0'}]")
                                        << QByteArray("[[\"setField\",\"t\",0]]");
}

void tst_CardValueControls::timeClear()
{
    QFETCH(QByteArray, settings);
    QFETCH(QByteArray, reported);
    KitFixture kit;
    QQuickItem *root = loadTime(kit, settings);
    QVERIFY(root);
    click(buttonWithText(root, QStringLiteral("Clear record")));
    QCOMPARE(calls(root), reported);
    // After clearing, the test polls until the button is disabled, and then the empty text must
    // show.
    QTRY_VERIFY(!buttonWithText(root, QStringLiteral("Clear record"))->isEnabled());
    QVERIFY(itemByName(root, QStringLiteral("cardTimeEmpty"))->isVisible());
}

void tst_CardValueControls::timeEnabledByValueEdits()
{
    KitFixture kit;
    // The record is not editable, yet the time boxes and clear button start enabled. Only
    // canEditValues turns them off.
    QQuickItem *root = loadTime(kit, "fieldsModel: [{id:'t', maximum:'599999', value:'3000', editable:false}]");
    QVERIFY(root);
    QQuickItem *clear = buttonWithText(root, QStringLiteral("Clear record"));
    for (QQuickItem *box : spinBoxes(root))
        QVERIFY(box->isEnabled());
    QVERIFY(clear->isEnabled());
    run(root, "editor.canEditValues = false");
    for (QQuickItem *box : spinBoxes(root))
        QVERIFY(!box->isEnabled());
    QVERIFY(!clear->isEnabled());

    // A millisecond step of 10 moves by 10 on the buttons and the keys.
    run(root, "editor.canEditValues = true; editor.preview({ step: '10' })");
    QQuickItem *milliseconds = spinBoxes(root).at(2);
    // The up indicator is reached through the spin box's up property. With step 10, the click
    // gives 3010 and the Up key gives 3020.
    click(milliseconds->property("up").value<QObject *>()->property("indicator").value<QQuickItem *>());
    milliseconds->forceActiveFocus();
    QTest::keyClick(milliseconds->window(), Qt::Key_Up);
    QCOMPARE(calls(root), QByteArray("[[\"setField\",\"t\",3010],[\"setField\",\"t\",3020]]"));
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardValueControls::keyboardUse()
{
    KitFixture kit;
    QQuickItem *root = load(kit,
                            "Column { width: root.width\n"
                            " CardValueControl { width: parent.width; editor: editor; field: editor.field('b') }\n"
                            " CardTimeControl { width: parent.width; editor: editor; field: editor.field('t') }\n"
                            " RacingTextControl { width: parent.width; editor: editor; index: 0 } }",
                            "fieldsModel: [{id:'b', label:'Balance', format:'balance', maximum:'50', editable:true, value:'20'}, "
                            "{id:'t', label:'Lap', format:'duration-ms', maximum:'599999', value:'65000'}]");
    QVERIFY(root);
    // The fixture's keyboard navigation is turned on before the balance slider gets focus. Right
    // then moves the slider from 20 to 21.
    kit.setKeyboardNavigation(true);
    QQuickWindow *window = root->window();
    itemByName(root, QStringLiteral("cardBalance:b"))->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Right);
    // The control that holds the focus after each Tab (an editable spin box focuses its text).
    QStringList walked;
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(window, Qt::Key_Tab);
        QQuickItem *owner = window->activeFocusItem();
        // The test climbs from the focused item to the nearest control or text field. An item
        // without an objectName is named by its metaObject's superclass, such as QQuickSpinBox or
        // QQuickButton.
        while (owner && !owner->inherits("QQuickControl") && !owner->inherits("QQuickTextField"))
            owner = owner->parentItem();
        QVERIFY(owner);
        walked << (owner->objectName().isEmpty() ? QString::fromLatin1(owner->metaObject()->superClass()->className())
                                                 : owner->objectName());
    }
    QCOMPARE(walked, (QStringList{"cardEditorField:b", "cardTimeMinutes:t", "QQuickSpinBox", "QQuickSpinBox",
                                  "QQuickButton", "cardRacingText:0"}));
    // Up on the milliseconds box, then Down on the balance spin box.
    QTest::keyClick(window, Qt::Key_Backtab);
    QTest::keyClick(window, Qt::Key_Backtab);
    QTest::keyClick(window, Qt::Key_Up);
    itemByName(root, QStringLiteral("cardEditorField:b"))->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Down);
    QCOMPARE(calls(root), QByteArray("[[\"setField\",\"b\",21],[\"setField\",\"t\",65001],[\"setField\",\"b\",20]]"));
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardValueControls::racingTextEdits()
{
    KitFixture kit;
    // Three controls read a two-entry draft. Index 2 has no entry and starts empty.
    QQuickItem *root = load(kit,
                            "property var before\n Column { width: root.width\n"
                            " RacingTextControl { width: parent.width; editor: editor; index: 0 }\n"
                            " RacingTextControl { width: parent.width; editor: editor; index: 1 }\n"
                            " RacingTextControl { width: parent.width; editor: editor; index: 2 } }",
                            "textDraft: ['Ann', 'Hall']");
    QVERIFY(root);
    QCOMPARE(itemByName(root, QStringLiteral("cardRacingText:0"))->property("text").toString(), QStringLiteral("Ann"));
    QCOMPARE(itemByName(root, QStringLiteral("cardRacingText:2"))->property("text").toString(), QString());
    // The old array is kept so the test can check later that it is unchanged.
    run(root, "root.before = editor.textDraft");
    QQuickItem *second = itemByName(root, QStringLiteral("cardRacingText:1"));
    second->forceActiveFocus();
    // End puts the caret after 'Hall', so the typed 's' makes 'Halls'.
    QTest::keyClick(second->window(), Qt::Key_End);
    typeText(second->window(), QStringLiteral("s"));
    QCOMPARE(run(root, "JSON.stringify(editor.textDraft)").toString(), QStringLiteral("[\"Ann\",\"Halls\"]"));
    // The list is replaced, never changed in place.
    QCOMPARE(run(root, "JSON.stringify(root.before)").toString(), QStringLiteral("[\"Ann\",\"Hall\"]"));

    // A missing entry is stored at its position; the others stay.
    QQuickItem *third = itemByName(root, QStringLiteral("cardRacingText:2"));
    third->forceActiveFocus();
    // Seventeen characters are typed, but the field keeps 15, so 'FG' is dropped.
    typeText(third->window(), QStringLiteral("0123456789ABCDEFG"));
    QCOMPARE(run(root, "JSON.stringify(editor.textDraft)").toString(),
             QStringLiteral("[\"Ann\",\"Halls\",\"0123456789ABCDE\"]"));
    // Turning off canEdit disables the racing text fields.
    run(root, "editor.canEdit = false");
    QVERIFY(!third->isEnabled());
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardValueControls::racingTextHint_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("danger");
    // The hint turns to the danger colour past 15 bytes. Fifteen ASCII characters are 15 bytes and
    // sixteen are 16.
    QTest::newRow("15 bytes") << QStringLiteral("123456789012345") << false;
    QTest::newRow("16 bytes") << QStringLiteral("1234567890123456") << true;
    // In UTF-8 each of these characters takes three bytes, so five give 15 and six give 18.
    QTest::newRow("5 Chinese characters") << QStringLiteral("赛车手名字") << false;
    QTest::newRow("6 Chinese characters") << QStringLiteral("赛车手的名字") << true;
    QTest::newRow("unpaired surrogate") << QString(QChar(0xD800)) << true;
}

void tst_CardValueControls::racingTextHint()
{
    QFETCH(QString, text);
    QFETCH(bool, danger);
    KitFixture kit;
    QQuickItem *root = load(kit, "RacingTextControl { width: root.width; editor: editor; index: 1 }",
                            "textDraft: []");
    QVERIFY(root);
    QObject *stub = nullptr;
    for (QObject *child : root->children()) {
        if (child->property("textDraft").isValid())
            stub = child;
    }
    QVERIFY(stub);
    // Entry 1 gets the row's text, and entry 0 stays empty.
    stub->setProperty("textDraft", QVariant(QStringList{QString(), text}));
    QQuickItem *hint = itemByName(root, QStringLiteral("cardRacingTextHint:1"));
    QObject *theme = kit.singleton("Theme");
    // The hint's colour is compared with the Theme singleton's danger or textFaint colour.
    QCOMPARE(colorOf(hint, "color"), themeColor(theme, danger ? "danger" : "textFaint"));
    // The field takes at most 15 characters; the hint measures the draft's text.
    QCOMPARE(itemByName(root, QStringLiteral("cardRacingText:1"))->property("text").toString(), text.left(15));
}

QTEST_MAIN(tst_CardValueControls)
#include "tst_cardvaluecontrols.moc"
