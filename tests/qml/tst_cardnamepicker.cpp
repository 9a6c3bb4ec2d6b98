/*
 * Drives a CardNamePicker through data rows and checks the one-line state that the scene's state()
 * function reports afterwards. Each row gives an alphabet size, an original index list and a
 * JavaScript action string. edits() builds the scene, checks that creation reported only validity,
 * clears the log, evaluates the actions in the root's context, and then compares state() and the
 * fixture's unexpected warnings. In the rows, 255 marks an empty slot and any index at or past the
 * alphabet's length shows as '?'.
 */
#include "kitfixture.h"

#include <QQmlExpression>
#include <QTest>

// The card name picker's slots: what each shows and allows, and what choosing and erasing do to
// the name and report, on four-slot names over an alphabet of letters.
class tst_CardNamePicker : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls a static initMain before it constructs the application object, so
    // initKitTestMain runs before anything else in the test.
    static void initMain() { initKitTestMain(); }

private slots:
    void edits_data();
    void edits();
};

void tst_CardNamePicker::edits_data()
{
    // glyphs is the alphabet's length. original is a QML array literal that is pasted verbatim
    // into the picker's original property. actions is JavaScript evaluated against the root item.
    // state is the expected output of state().
    QTest::addColumn<int>("glyphs");
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<QByteArray>("actions");
    QTest::addColumn<QString>("state");

    // The state reads as follows: the indices, position and end; whether every glyph is known;
    // each slot's text, then a colon and one enabled flag per slot; whether delete is enabled; and
    // 1 or 0 for a visible warning or error, then the log joined by '|'. Here 1110 means the first
    // empty slot after the end can be reached, but later ones can't.
    QTest::newRow("four slots, two glyphs") << 43 << QByteArray("[0, 1, 255, 255]") << QByteArray()
        << "indices=0,1,255,255 position=0 end=2 known=true slots=A,B,—,—:1110 delete=1 warning=0 error=0 log=";
    QTest::newRow("choose on the first empty slot appends") << 43 << QByteArray("[0, 1, 255, 255]")
        << QByteArray("click(2); p.choose(5)")
        << "indices=0,1,5,255 position=3 end=3 known=true slots=A,B,F,—:1111 delete=1 warning=0 error=0 "
           "log=validity true|edited ABF";
    // The "log = []" inside the actions drops the first four choices' signals. With every slot
    // filled, position stays at 3, so choose(9) writes index 9, which is 'J' ('A' plus 9).
    QTest::newRow("four choices fill every slot, a fifth replaces the last") << 43 << QByteArray("[255, 255, 255, 255]")
        << QByteArray("p.choose(0); p.choose(1); p.choose(2); p.choose(3); log = []; p.choose(9)")
        << "indices=0,1,2,9 position=3 end=4 known=true slots=A,B,C,J:1111 delete=1 warning=0 error=0 "
           "log=validity true|edited ABCJ";
    QTest::newRow("choose inside replaces") << 43 << QByteArray("[0, 1, 255, 255]") << QByteArray("p.choose(7)")
        << "indices=7,1,255,255 position=1 end=2 known=true slots=H,B,—,—:1110 delete=1 warning=0 error=0 "
           "log=validity true|edited HB";
    QTest::newRow("erase on the first empty slot") << 43 << QByteArray("[0, 1, 255, 255]") << QByteArray("click(2); p.erase()")
        << "indices=0,255,255,255 position=1 end=1 known=true slots=A,—,—,—:1100 delete=1 warning=0 error=0 "
           "log=validity true|edited A";
    QTest::newRow("erase inside closes the gap") << 43 << QByteArray("[0, 1, 2, 255]") << QByteArray("p.erase()")
        << "indices=1,2,255,255 position=0 end=2 known=true slots=B,C,—,—:1110 delete=1 warning=0 error=0 "
           "log=validity true|edited BC";
    QTest::newRow("erase a full name") << 43 << QByteArray("[0, 1, 2, 3]") << QByteArray("click(3); p.erase()")
        << "indices=0,1,2,255 position=3 end=3 known=true slots=A,B,C,—:1111 delete=1 warning=0 error=0 "
           "log=validity true|edited ABC";
    // Erasing the last glyph leaves end 0. Validity turns false, delete is disabled, the error
    // text shows, and edited carries an empty string.
    QTest::newRow("erase every glyph") << 43 << QByteArray("[0, 255, 255, 255]") << QByteArray("p.erase(); p.erase()")
        << "indices=255,255,255,255 position=0 end=0 known=true slots=—,—,—,—:1000 delete=0 warning=0 error=1 "
           "log=validity false|edited ";
    // Assigning resetGeneration brings back the original [0, …] and emits only validity true, with
    // no edited.
    QTest::newRow("a new generation resets") << 43 << QByteArray("[0, 255, 255, 255]")
        << QByteArray("p.erase(); log = []; p.resetGeneration = 1")
        << "indices=0,255,255,255 position=0 end=1 known=true slots=A,—,—,—:1100 delete=1 warning=0 error=0 "
           "log=validity true";
    QTest::newRow("unknown glyph") << 43 << QByteArray("[0, 60, 255, 255]") << QByteArray()
        << "indices=0,60,255,255 position=0 end=2 known=false slots=A,?,—,—:1110 delete=1 warning=1 error=0 log=";
    // Index 60 is past the 43-glyph alphabet, so it stays unknown. The edit reports validity false
    // and no edited.
    QTest::newRow("an edit that keeps the unknown glyph reports invalid only") << 43 << QByteArray("[0, 60, 255, 255]")
        << QByteArray("p.choose(2)")
        << "indices=2,60,255,255 position=1 end=2 known=false slots=C,?,—,—:1110 delete=1 warning=1 error=0 "
           "log=validity false";
    QTest::newRow("replacing the unknown glyph") << 43 << QByteArray("[0, 60, 255, 255]") << QByteArray("click(1); p.choose(2)")
        << "indices=0,2,255,255 position=2 end=2 known=true slots=A,C,—,—:1110 delete=1 warning=0 error=0 "
           "log=validity true|edited AC";
    // end counts the glyphs before the first 255. The 7 in slot 2 lies beyond that gap, so end is
    // 1 and slot 2 is disabled although it shows 'H'.
    QTest::newRow("a glyph after the end is outside the name") << 43 << QByteArray("[0, 255, 7, 255]") << QByteArray()
        << "indices=0,255,7,255 position=0 end=1 known=true slots=A,—,H,—:1100 delete=1 warning=0 error=0 log=";
    QTest::newRow("appending writes 255 over it") << 43 << QByteArray("[0, 255, 7, 255]") << QByteArray("click(1); p.choose(3)")
        << "indices=0,3,255,255 position=2 end=2 known=true slots=A,D,—,—:1110 delete=1 warning=0 error=0 "
           "log=validity true|edited AD";
    // With no slots at all, choose and erase change nothing and report nothing.
    QTest::newRow("empty original") << 43 << QByteArray("[]") << QByteArray("p.choose(1); p.erase()")
        << "indices= position=0 end=0 known=true slots=: delete=0 warning=0 error=1 log=";
}

void tst_CardNamePicker::edits()
{
    QFETCH(int, glyphs);
    QFETCH(QByteArray, original);
    QFETCH(QByteArray, actions);
    QFETCH(QString, state);

    KitFixture kit;
    // The alphabet is built from character codes 65 upward, so index 0 is 'A' and 5 is 'F'.
    // state() finds slots by the objectName 'cardNameSlot:N' and stops at the first N that has no
    // such item.
    QObject *root = kit.create(R"(
import QtQuick
import Orvanel
Item {
    width: 620; height: 400
    property var log: []
    property var created: []
    readonly property alias p: picker
    CardNamePicker {
        id: picker
        width: 600
        alphabet: Array.from({length: )" + QByteArray::number(glyphs) + R"(}, (_, i) => String.fromCharCode(65 + i))
        original: )" + original + R"(
        onEdited: value => log = log.concat(['edited ' + value])
        onValidity: valid => log = log.concat(['validity ' + valid])
    }
    function walk(item, visit) {
        visit(item)
        const kids = item.children
        for (let i = 0; kids && i < kids.length; ++i)
            walk(kids[i], visit)
    }
    function named(name) {
        let found = null
        walk(picker, item => { if (!found && item.objectName === name) found = item })
        return found
    }
    function click(slot) { named('cardNameSlot:' + slot).clicked() }
    function shown(text) {
        let found = 0
        walk(picker, item => { if (item.text === text && item.visible) found = 1 })
        return found
    }
    function state() {
        const slots = [], enabled = []
        for (let i = 0; named('cardNameSlot:' + i); ++i) {
            slots.push(named('cardNameSlot:' + i).text)
            enabled.push(named('cardNameSlot:' + i).enabled ? 1 : 0)
        }
        return 'indices=' + picker.indices.join(',') + ' position=' + picker.position + ' end=' + picker.end
            + ' known=' + picker.known + ' slots=' + slots.join(',') + ':' + enabled.join('')
            + ' delete=' + (named('cardNameDelete').enabled ? 1 : 0)
            + ' warning=' + shown('Unknown name is preserved unless edited')
            + ' error=' + shown('Choose at least one character.') + ' log=' + log.join('|')
    }
}
)", QSize(620, 400));
    QVERIFY(root);
    // Creation resets the picker: the only signals are its validity(true).
    QVERIFY(!root->property("log").toStringList().isEmpty());
    for (const QString &entry : root->property("log").toStringList())
        QCOMPARE(entry, QStringLiteral("validity true"));
    // Clearing the log keeps creation's validity signals apart from those caused by the actions.
    // Without it, every row's log would start with them.
    QQmlExpression clear(kit.engine().rootContext(), root, QStringLiteral("log = []"));
    clear.evaluate();
    // Rows with no actions only check the state right after creation.
    if (!actions.isEmpty()) {
        QQmlExpression act(kit.engine().rootContext(), root, QString::fromUtf8(actions));
        act.evaluate();
        // A script error in the actions would leave the state unchanged. Reporting it here keeps
        // it from showing up as a confusing state mismatch.
        QVERIFY2(!act.hasError(), qPrintable(act.error().toString()));
    }
    QQmlExpression read(kit.engine().rootContext(), root, QStringLiteral("state()"));
    QCOMPARE(read.evaluate().toString(), state);
    // Every row must also leave the fixture's record of unexpected warnings empty.
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

QTEST_MAIN(tst_CardNamePicker)
#include "tst_cardnamepicker.moc"
