/*
 * Checks glyphPreviewRows() against expectations written out in full. rows() reads each row's
 * "label" and the size of its "bindings" list and compares them in order. bindings() is
 * data-driven, with one data row per preview row index. It turns each binding into a glyph string
 * through glyphOf and a label string, then compares both lists against bindings_data. The tests
 * use only the map keys shown, so a renamed key fails as a mismatch rather than a crash.
 */
#include "glyphpreviewrows.h"

#include <QTest>

using orvanel::startup::glyphPreviewRows;

// The glyph preview's sample rows: their order and titles, and every binding as the input names
// complete it, written out here so that a change in either shows.
class tst_GlyphPreviewRows : public QObject
{
    Q_OBJECT

private slots:
    void rows();
    void bindings_data();
    void bindings();
};

// "type/code/label" of a completed binding, "-" for a plain one without glyph fields.
static QString glyphOf(const QVariantMap &binding)
{
    // A binding without a "glyphType" key counts as plain, whatever else it holds. When the type
    // is present, an absent or empty code or label becomes an empty segment: "key//1" means an
    // empty code with label "1", and "key/enter/" means code "enter" with an empty label.
    if (!binding.contains(QStringLiteral("glyphType")))
        return QStringLiteral("-");
    return binding.value(QStringLiteral("glyphType")).toString() + QLatin1Char('/')
           + binding.value(QStringLiteral("glyphCode")).toString() + QLatin1Char('/')
           + binding.value(QStringLiteral("glyphLabel")).toString();
}

void tst_GlyphPreviewRows::rows()
{
    const QVariantList rows = glyphPreviewRows();
    QStringList titles;
    QList<int> counts;
    for (const QVariant &row : rows) {
        titles << row.toMap().value(QStringLiteral("label")).toString();
        // size() returns qsizetype, so the cast lets the values go into a QList<int> and match the
        // literal below.
        counts << int(row.toMap().value(QStringLiteral("bindings")).toList().size());
    }
    QCOMPARE(titles, (QStringList{"Start button", "Steering", "Accelerator", "Brake", "Keyboard", "Mouse", "Mouse wheel", "Xbox",
                                  "PlayStation", "Switch", "Other inputs"}));
    // Each count equals the length of the matching lists in bindings_data; for example Steering's
    // 5 matches its five glyphs and five labels. A row that changes must be updated in both
    // places.
    QCOMPARE(counts, (QList<int>{4, 5, 3, 3, 5, 5, 4, 3, 3, 3, 2}));
}

void tst_GlyphPreviewRows::bindings_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("glyphs");
    QTest::addColumn<QStringList>("labels");
    // The integer is the row's position in glyphPreviewRows() and must follow the title order
    // checked in rows(). The tags repeat those titles, so a failure names the row.
    QTest::newRow("Start button") << 0
        << QStringList{QStringLiteral("key/enter/"), QStringLiteral("key//1"), QStringLiteral("key/numpad-enter/Num"), QStringLiteral("button//Menu")}
        << QStringList{QStringLiteral("Return"), QStringLiteral("Digit1"), QStringLiteral("NumpadEnter"), QStringLiteral("Menu")};
    QTest::newRow("Steering") << 1
        << QStringList{QStringLiteral("key//A"), QStringLiteral("key/arrow-left/"), QStringLiteral("key//D"), QStringLiteral("key/arrow-right/"), QStringLiteral("stick/horizontal/L")}
        << QStringList{QStringLiteral("A"), QStringLiteral("Left"), QStringLiteral("D"), QStringLiteral("Right"), QStringLiteral("Left stick \u00b7 horizontal")};
    QTest::newRow("Accelerator") << 2
        << QStringList{QStringLiteral("key//W"), QStringLiteral("key/arrow-up/"), QStringLiteral("trigger//RT")}
        << QStringList{QStringLiteral("W"), QStringLiteral("Up"), QStringLiteral("RT")};
    QTest::newRow("Brake") << 3
        << QStringList{QStringLiteral("key//S"), QStringLiteral("key/arrow-down/"), QStringLiteral("trigger//LT")}
        << QStringList{QStringLiteral("S"), QStringLiteral("Down"), QStringLiteral("LT")};
    QTest::newRow("Keyboard") << 4
        << QStringList{QStringLiteral("key//L Ctrl"), QStringLiteral("key//R Ctrl"), QStringLiteral("key//Space"), QStringLiteral("key/numpad/Num 1"), QStringLiteral("key//F1")}
        << QStringList{QStringLiteral("LeftControl"), QStringLiteral("RightControl"), QStringLiteral("Space"), QStringLiteral("Numpad1"), QStringLiteral("F1")};
    QTest::newRow("Mouse") << 5
        << QStringList{QStringLiteral("mouse/left/"), QStringLiteral("mouse/right/"), QStringLiteral("mouse/middle/"), QStringLiteral("mouse/back/"), QStringLiteral("mouse/forward/")}
        << QStringList{QStringLiteral("Left mouse button"), QStringLiteral("Right mouse button"), QStringLiteral("Middle mouse button"), QStringLiteral("Mouse button 4"), QStringLiteral("Mouse button 5")};
    QTest::newRow("Mouse wheel") << 6
        << QStringList{QStringLiteral("mouse/wheel-up/"), QStringLiteral("mouse/wheel-down/"), QStringLiteral("mouse/wheel-horizontal-left/"), QStringLiteral("mouse/wheel-horizontal-right/")}
        << QStringList{QStringLiteral("Wheel up"), QStringLiteral("Wheel down"), QStringLiteral("Wheel left"), QStringLiteral("Wheel right")};
    QTest::newRow("Xbox") << 7
        << QStringList{QStringLiteral("face/south/"), QStringLiteral("shoulder//LB"), QStringLiteral("shoulder//RB")}
        << QStringList{QStringLiteral("A"), QStringLiteral("LB"), QStringLiteral("RB")};
    QTest::newRow("PlayStation") << 8
        << QStringList{QStringLiteral("face/west/"), QStringLiteral("shoulder//L1"), QStringLiteral("trigger//R2")}
        << QStringList{QStringLiteral("Square"), QStringLiteral("L1"), QStringLiteral("R2")};
    QTest::newRow("Switch") << 9
        << QStringList{QStringLiteral("face/east/"), QStringLiteral("shoulder//L"), QStringLiteral("trigger//ZR")}
        << QStringList{QStringLiteral("A"), QStringLiteral("L"), QStringLiteral("ZR")};
    // Both bindings here carry no glyph fields, so each yields "-" and only the label tells them
    // apart.
    QTest::newRow("Other inputs") << 10
        << QStringList{QStringLiteral("-"), QStringLiteral("-")}
        << QStringList{QStringLiteral("Button 17"), QStringLiteral("Note 38 \u00b7 CH 10")};
}

void tst_GlyphPreviewRows::bindings()
{
    QFETCH(int, row);
    QFETCH(QStringList, glyphs);
    QFETCH(QStringList, labels);
    // at() requires row to be below the row count; rows() fixes that count at 11, and indices 0 to
    // 10 are used.
    const QVariantList bindings = glyphPreviewRows().at(row).toMap().value(QStringLiteral("bindings")).toList();
    QStringList shownGlyphs;
    QStringList shownLabels;
    for (const QVariant &binding : bindings) {
        shownGlyphs << glyphOf(binding.toMap());
        shownLabels << binding.toMap().value(QStringLiteral("label")).toString();
    }
    // Comparing whole lists fails on a differing length as well as on any differing entry, so
    // extra or missing bindings are caught.
    QCOMPARE(shownGlyphs, glyphs);
    QCOMPARE(shownLabels, labels);
}

// QTEST_APPLESS_MAIN creates no application object, so building the preview rows must not need
// one.
QTEST_APPLESS_MAIN(tst_GlyphPreviewRows)
#include "tst_glyphpreviewrows.moc"
