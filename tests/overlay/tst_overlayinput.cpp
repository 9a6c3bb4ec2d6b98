// The translation of the overlay ring's words: keyboard usages to Qt keys and texts, flags to
// modifiers, viewport positions to scene positions, and which key presses the binding editor
// learns.
#include "overlayinput.h"

#include <QTest>

using namespace orvanel::overlayinput;

// Each data function below fills a table of rows, and its test slot of the same name without
// "_data" runs once per row, fetching the columns by name.
class tst_OverlayInput : public QObject
{
    Q_OBJECT

private slots:
    void keys_data()
    {
        QTest::addColumn<quint32>("usage");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("keypad");

        // The keypad column defaults to false, so only keypad rows pass it. An empty text means
        // the usage is expected to produce no text at all.
        const auto row = [](const char *name, quint32 usage, int key, const QString &text, bool keypad = false) {
            QTest::newRow(name) << usage << key << text << keypad;
        };
        // Usage 0 and usage 3 both map to Key_unknown, because the first mapped usage is 4.
        row("reserved", 0, Qt::Key_unknown, {});
        row("error roll-over", 3, Qt::Key_unknown, {});
        // Letters run from usage 4 to usage 29, a to z, 26 in all. Only the two ends of each run
        // are listed.
        row("a", 4, Qt::Key_A, "a");
        row("z", 29, Qt::Key_Z, "z");
        // Digits run from 30 to 38 for 1 to 9, and 39 is 0, so 0 comes after 9 rather than before
        // 1.
        row("1", 30, Qt::Key_1, "1");
        row("9", 38, Qt::Key_9, "9");
        row("0", 39, Qt::Key_0, "0");
        row("enter", 40, Qt::Key_Return, {});
        row("escape", 41, Qt::Key_Escape, {});
        row("backspace", 42, Qt::Key_Backspace, {});
        row("tab", 43, Qt::Key_Tab, {});
        row("space", 44, Qt::Key_Space, " ");
        row("minus", 45, Qt::Key_Minus, "-");
        row("equals", 46, Qt::Key_Equal, "=");
        row("left bracket", 47, Qt::Key_BracketLeft, "[");
        row("right bracket", 48, Qt::Key_BracketRight, "]");
        row("backslash", 49, Qt::Key_Backslash, "\\");
        // Usage 50 sits between two mapped punctuation keys and is still expected to be
        // Key_unknown.
        row("non-US hash", 50, Qt::Key_unknown, {});
        row("semicolon", 51, Qt::Key_Semicolon, ";");
        row("apostrophe", 52, Qt::Key_Apostrophe, "'");
        row("grave accent", 53, Qt::Key_QuoteLeft, "`");
        row("comma", 54, Qt::Key_Comma, ",");
        row("period", 55, Qt::Key_Period, ".");
        row("slash", 56, Qt::Key_Slash, "/");
        row("caps lock", 57, Qt::Key_CapsLock, {});
        row("F1", 58, Qt::Key_F1, {});
        row("F12", 69, Qt::Key_F12, {});
        row("print screen", 70, Qt::Key_Print, {});
        row("scroll lock", 71, Qt::Key_ScrollLock, {});
        row("pause", 72, Qt::Key_Pause, {});
        row("insert", 73, Qt::Key_Insert, {});
        row("home", 74, Qt::Key_Home, {});
        row("page up", 75, Qt::Key_PageUp, {});
        row("delete", 76, Qt::Key_Delete, {});
        row("end", 77, Qt::Key_End, {});
        row("page down", 78, Qt::Key_PageDown, {});
        row("right", 79, Qt::Key_Right, {});
        row("left", 80, Qt::Key_Left, {});
        row("down", 81, Qt::Key_Down, {});
        row("up", 82, Qt::Key_Up, {});
        row("num lock", 83, Qt::Key_NumLock, {});
        // Keypad rows reuse the main keyboard's Qt keys and texts, and only the keypad flag tells
        // them apart.
        row("keypad divide", 84, Qt::Key_Slash, "/", true);
        row("keypad multiply", 85, Qt::Key_Asterisk, "*", true);
        row("keypad minus", 86, Qt::Key_Minus, "-", true);
        row("keypad plus", 87, Qt::Key_Plus, "+", true);
        // Keypad enter must be Key_Enter, not the Key_Return that usage 40 gives, and it has no
        // text either.
        row("keypad enter", 88, Qt::Key_Enter, {}, true);
        row("keypad 1", 89, Qt::Key_1, "1", true);
        row("keypad 9", 97, Qt::Key_9, "9", true);
        row("keypad 0", 98, Qt::Key_0, "0", true);
        row("keypad point", 99, Qt::Key_Period, ".", true);
        row("non-US backslash", 100, Qt::Key_unknown, {});
        row("application", 101, Qt::Key_Menu, {});
        row("power", 102, Qt::Key_unknown, {});
        row("keypad equals", 103, Qt::Key_unknown, {});
        // F13 to F24 sit at 104 to 115, apart from F1 to F12 at 58 to 69, with unmapped usages
        // between them.
        row("F13", 104, Qt::Key_F13, {});
        row("F24", 115, Qt::Key_F24, {});
        row("execute", 116, Qt::Key_unknown, {});
        // The rows at 223 and 232 fence the modifier block from 224 to 231. In that block the left
        // and right keys give the same Qt key.
        row("last before the modifiers", 223, Qt::Key_unknown, {});
        row("left control", 224, Qt::Key_Control, {});
        row("left shift", 225, Qt::Key_Shift, {});
        row("left alt", 226, Qt::Key_Alt, {});
        row("left GUI", 227, Qt::Key_Meta, {});
        row("right control", 228, Qt::Key_Control, {});
        row("right shift", 229, Qt::Key_Shift, {});
        row("right alt", 230, Qt::Key_Alt, {});
        row("right GUI", 231, Qt::Key_Meta, {});
        row("after the modifiers", 232, Qt::Key_unknown, {});
        // The largest 32-bit usage must still fall through to Key_unknown.
        row("largest", 0xFFFFFFFFu, Qt::Key_unknown, {});
    }

    void keys()
    {
        QFETCH(quint32, usage);
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(bool, keypad);
        QCOMPARE(qtKey(usage), key);
        // With no flags, translateKey must agree with qtKey on the key.
        const KeyTranslation translated = translateKey(usage, 0);
        QCOMPARE(translated.key, key);
        QCOMPARE(translated.text, text);
        QCOMPARE(translated.keypad, keypad);
        // Shift changes the text of letters only.
        const QString shifted = translateKey(usage, kShift).text;
        // Only usages 4 to 29 are expected in upper case with Shift. For example, usage 30 still
        // gives "1", not a shifted symbol.
        QCOMPARE(shifted, usage >= 4 && usage <= 29 ? text.toUpper() : text);
    }

    void modifierFlags()
    {
        QCOMPARE(modifiers(0), Qt::KeyboardModifiers());
        // Flags combine: two modifier bits give both Qt modifiers.
        QCOMPARE(modifiers(kShift | kMeta), Qt::ShiftModifier | Qt::MetaModifier);
        // kPressed is a flag but not a modifier, so it must not appear in the result.
        QCOMPARE(modifiers(kControl | kAlt | kPressed), Qt::ControlModifier | Qt::AltModifier);
        // Here every bit except 8 to 11 is set, yet no modifier is expected. So the test needs all
        // four modifier flags inside those bits and every other bit ignored.
        QCOMPARE(modifiers(0xFFFFF0FFu), Qt::KeyboardModifiers());
        // Button indexes 0, 1 and 2 are left, right and middle. Index 3 stands for any other value
        // and gives NoButton.
        QCOMPARE(button(0), Qt::LeftButton);
        QCOMPARE(button(1), Qt::RightButton);
        QCOMPARE(button(2), Qt::MiddleButton);
        QCOMPARE(button(3), Qt::NoButton);
    }

    void positions_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QSize>("viewport");
        QTest::addColumn<QSize>("panel");
        QTest::addColumn<QPointF>("scene");
        // The panel is centred in the viewport, so the scene position is at minus half of viewport
        // minus panel. Here (1920 − 1100) / 2 = 410 and (1080 − 800) / 2 = 140, which gives (0,
        // 0).
        QTest::newRow("full panel corner") << QPoint(410, 140) << QSize(1920, 1080) << QSize(1100, 800) << QPointF(0, 0);
        // Offsets are (1920 − 440) / 2 = 740 and (1080 − 340) / 2 = 370. Then 410 − 740 = −330 and
        // 140 − 370 = −230.
        QTest::newRow("home panel") << QPoint(410, 140) << QSize(1920, 1080) << QSize(440, 340) << QPointF(-330, -230);
        // An odd difference keeps its half: (901 − 836) / 2 = 32.5 on both axes.
        QTest::newRow("odd difference") << QPoint(0, 0) << QSize(901, 601) << QSize(836, 536) << QPointF(-32.5, -32.5);
        // The half offset is (16384 − 1) / 2 = 8191.5. The expected value is computed in double so
        // that INT_MIN and INT_MAX do not wrap.
        QTest::newRow("extremes") << QPoint(INT_MIN, INT_MAX) << QSize(16384, 16384) << QSize(1, 1)
                                  << QPointF(double(INT_MIN) - 8191.5, double(INT_MAX) - 8191.5);
    }

    void positions()
    {
        QFETCH(QPoint, at);
        QFETCH(QSize, viewport);
        QFETCH(QSize, panel);
        QFETCH(QPointF, scene);
        QCOMPARE(scenePosition(at.x(), at.y(), viewport, panel), scene);
    }

    void routes_data()
    {
        QTest::addColumn<quint32>("usage");
        QTest::addColumn<quint32>("flags");
        QTest::addColumn<bool>("listening");
        QTest::addColumn<int>("route");
        const int deliver = int(KeyRoute::Deliver);
        const int drop = int(KeyRoute::Drop);
        const int capture = int(KeyRoute::Capture);
        // When the editor is not listening, every key is delivered, repeats included.
        QTest::newRow("not listening") << 4u << kPressed << false << deliver;
        QTest::newRow("press") << 4u << kPressed << true << capture;
        QTest::newRow("release") << 4u << 0u << true << deliver;
        // While listening, auto-repeats are dropped, even for Escape. So one held key is captured
        // once.
        QTest::newRow("repeat") << 4u << (kPressed | kAutoRepeat) << true << drop;
        QTest::newRow("repeated escape") << 41u << (kPressed | kAutoRepeat) << true << drop;
        // A fresh Escape press is delivered rather than captured, and so is a press with Control,
        // Alt or Meta. A press with Shift is still captured.
        QTest::newRow("escape") << 41u << kPressed << true << deliver;
        QTest::newRow("shift") << 4u << (kPressed | kShift) << true << capture;
        QTest::newRow("control") << 4u << (kPressed | kControl) << true << deliver;
        QTest::newRow("alt") << 4u << (kPressed | kAlt) << true << deliver;
        QTest::newRow("meta") << 4u << (kPressed | kMeta) << true << deliver;
        // Usage 200 has no Qt key, yet a press of it is still captured.
        QTest::newRow("unknown key") << 200u << kPressed << true << capture;
        QTest::newRow("repeat while not listening") << 4u << (kPressed | kAutoRepeat) << false << deliver;
    }

    void routes()
    {
        QFETCH(quint32, usage);
        QFETCH(quint32, flags);
        QFETCH(bool, listening);
        QFETCH(int, route);
        QCOMPARE(int(routeKey(usage, flags, listening)), route);
    }

    // Without a real core the overlay learns letters and digits only, not Space, Enter or arrows.
    void learnedNames_data()
    {
        QTest::addColumn<quint32>("usage");
        QTest::addColumn<QString>("name");
        QTest::newRow("a") << 4u << "A";
        QTest::newRow("z") << 29u << "Z";
        QTest::newRow("1") << 30u << "1";
        QTest::newRow("0") << 39u << "0";
        QTest::newRow("keypad 1") << 89u << "1";
        QTest::newRow("keypad 0") << 98u << "0";
        // Keypad digits get names, but the keypad point gets none, even though its text is ".".
        QTest::newRow("keypad point") << 99u << "";
        QTest::newRow("space") << 44u << "";
        QTest::newRow("enter") << 40u << "";
        QTest::newRow("left") << 80u << "";
        QTest::newRow("F1") << 58u << "";
        // Usage 300 lies past every mapped usage and gets no name.
        QTest::newRow("unknown") << 300u << "";
    }

    void learnedNames()
    {
        QFETCH(quint32, usage);
        QFETCH(QString, name);
        QCOMPARE(learnedKeyName(usage), name);
    }
};

// No application object is created, because the functions tested here are called directly with
// plain values.
QTEST_APPLESS_MAIN(tst_OverlayInput)
#include "tst_overlayinput.moc"
