/*
 * Each test builds a fresh temporary library, exposes it to QML as the "crosshairProfiles" context
 * property, and only then creates the component under test inside the kit's window. Most slots are
 * data-driven: a _data method fills a table and the matching test fetches one row per run. Editor
 * tests wrap CrosshairParameters in an Item whose log array collects every edited payload, read
 * back through edits(). The editor never applies its own edits, so a test that wants the next
 * state sets a new draft itself. cleanup fails the run on any unexpected QML warning, then
 * destroys the kit before the profiles object it publishes and the library last.
 */
#include "kitfixture.h"
#include "shellfixture.h"

#include "crosshairtestsupport.h"

#include <QJSValue>
#include <QQmlContext>
#include <QTest>

// The shared crosshair parts: the preview (size, opacity, aim point, decoding size, repaint on a
// library change) and the colour field over the real library, and the parameter editor's rows
// per style and what each user action reports.
// Types ASCII text key by key into the window's focused item.
static void typeText(QWindow *window, const QString &text)
{
    // toLatin1 yields a null character for anything outside Latin-1, so only plain ASCII text
    // types as expected.
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

// QTest runs each private slot in turn, calling init before it and cleanup after it, so no fixture
// or m_root carries over between tests.
class tst_CrosshairParts : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls initMain before it constructs the application object, so setup placed here
    // precedes any Qt instance.
    static void initMain() { initKitTestMain(); }

private slots:
    void init();
    void cleanup();
    void previewPlacement_data();
    void previewPlacement();
    void previewRepaintsOnRevisionAlone();
    void colourFieldTyping_data();
    void colourFieldTyping();
    void colourDialog();
    void rowsPerStyle_data();
    void rowsPerStyle();
    void metricEdits_data();
    void metricEdits();
    void typedValues_data();
    void typedValues();
    void togglesAndChoices();
    void noEchoOnDraftChange();

private:
    QQuickItem *createEditor(const QVariantMap &draft);
    // Only meaningful after createEditor has set m_root; each entry is one change map, in the
    // order the editor emitted them.
    QVariantList edits() const { return plain(m_root->property("log")).toList(); }

    std::unique_ptr<crosshairtest::TempLibrary> m_library;
    std::unique_ptr<orvanel::CrosshairProfiles> m_profiles;
    std::unique_ptr<KitFixture> m_kit;
    // Not owned here; it points into what m_kit->create built, so cleanup clears it before
    // resetting the kit.
    QQuickItem *m_root = nullptr;
};

namespace {

// Every appearance key, as the library fills a drawn cross.
QVariantMap fullDraft(const QVariantMap &overrides = {})
{
    // A cross with an outline and the aim point at the centre. Drawn-style tests start here, so a
    // row only needs to state the keys it changes.
    QVariantMap draft{{"style", "cross"},   {"size", 24},         {"opacity", 100},     {"colorMode", "custom"},
                      {"color", "#ffffff"}, {"tint", "original"}, {"lengthX", 10},      {"lengthY", 20},
                      {"linked", false},    {"thickness", 2},     {"gap", 4},           {"diameter", 20},
                      {"dot", false},       {"dotSize", 3},       {"dotShape", "circle"}, {"outline", true},
                      {"outlineColor", "#101820"}, {"outlineWidth", 1}, {"hotspotX", 0.5}, {"hotspotY", 0.5}};
    // insert overwrites an existing key and adds a new one. For example, {"style", "png"} gives a
    // PNG draft with every other key at its default.
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        draft.insert(it.key(), it.value());
    return draft;
}

QQuickItem *spin(QQuickItem *root, const QString &key)
{
    // Spin boxes are named "crosshairSpin:" followed by the draft key they edit, such as
    // "crosshairSpin:gap".
    return itemByName(root, QStringLiteral("crosshairSpin:") + key);
}

// Types text into a focused spin box's editor and confirms it with Return.
void typeInto(QQuickItem *spinBox, const QString &text)
{
    // Focus comes first so the key clicks reach this editor. Ctrl+A then Backspace clears the
    // current text, so the typed text replaces the value instead of being appended, and Return
    // commits it.
    spinBox->forceActiveFocus();
    QQuickWindow *window = spinBox->window();
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Backspace);
    typeText(window, text);
    QTest::keyClick(window, Qt::Key_Return);
}

} // namespace

void tst_CrosshairParts::init()
{
    // The context property is set before any component is created, so QML that refers to
    // crosshairProfiles resolves it on its first evaluation.
    m_library = std::make_unique<crosshairtest::TempLibrary>();
    m_profiles = m_library->make();
    m_kit = std::make_unique<KitFixture>();
    m_kit->engine().rootContext()->setContextProperty(QStringLiteral("crosshairProfiles"), m_profiles.get());
}

void tst_CrosshairParts::cleanup()
{
    // m_kit is null when init failed before creating it; the warning check is then skipped and
    // only the resets run.
    if (m_kit) {
        const QString warnings = m_kit->unexpectedWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    m_root = nullptr;
    m_kit.reset();
    m_profiles.reset();
    m_library.reset();
}

void tst_CrosshairParts::previewPlacement_data()
{
    QTest::addColumn<QVariantMap>("appearance");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("side");
    QTest::addColumn<QPointF>("topLeft");
    QTest::addColumn<double>("opacity");
    QTest::addColumn<int>("decoded"); // -1: the image's own size

    // The item is 200 × 200: its centre is (100, 100).
    QTest::newRow("no size") << QVariantMap{{"style", "cross"}} << 1.0 << 24.0 << QPointF(88, 88) << 1.0 << 24;
    // The missing size falls back to 24, so scale 2 gives 48 and a top-left of 100 − 24 = 76.
    QTest::newRow("size 0 at 2") << QVariantMap{{"style", "cross"}, {"size", 0}} << 2.0 << 48.0 << QPointF(76, 76)
                                 << 1.0 << 48;
    // 128 × 4 = 512, so the top-left is 100 − 256 = −156 and the sight spills past the 200-pixel
    // item on every side.
    QTest::newRow("128 at 4 overflows") << QVariantMap{{"style", "ring"}, {"size", 128}} << 4.0 << 512.0
                                        << QPointF(-156, -156) << 1.0 << 512;
    // 25 × 1.5 = 37.5, so the top-left is 100 − 18.75 = 81.25. The decoding size rounds 37.5 up to
    // 38, not down to 37.
    QTest::newRow("decoded size rounds up") << QVariantMap{{"style", "dot"}, {"size", 25}} << 1.5 << 37.5
                                            << QPointF(81.25, 81.25) << 1.0 << 38;
    QTest::newRow("half opacity") << QVariantMap{{"style", "cross"}, {"size", 20}, {"opacity", 50}} << 1.0 << 20.0
                                  << QPointF(90, 90) << 0.5 << 20;
    QTest::newRow("opacity 0") << QVariantMap{{"style", "cross"}, {"size", 20}, {"opacity", 0}} << 1.0 << 20.0
                               << QPointF(90, 90) << 0.0 << 20;
    // The hotspot is a fraction of the side that lands on the centre. With (0, 0), the image's
    // top-left corner sits at (100, 100).
    QTest::newRow("png hotspot top left") << QVariantMap{{"style", "png"}, {"size", 32}, {"hotspotX", 0}, {"hotspotY", 0}}
                                          << 1.0 << 32.0 << QPointF(100, 100) << 1.0 << -1;
    // x = 100 − 0.25 × 40 = 90 and y = 100 − 1 × 40 = 60, so the aim point is a quarter in from
    // the left at the bottom edge.
    QTest::newRow("png hotspot elsewhere") << QVariantMap{{"style", "png"}, {"size", 40}, {"hotspotX", 0.25}, {"hotspotY", 1}}
                                           << 1.0 << 40.0 << QPointF(90, 60) << 1.0 << -1;
    // A PNG without a hotspot is centred like a drawn style: 100 − 32 / 2 = 84.
    QTest::newRow("png without hotspot") << QVariantMap{{"style", "png"}, {"size", 32}} << 1.0 << 32.0
                                         << QPointF(84, 84) << 1.0 << -1;
    // The same hotspot that moves a PNG leaves a drawn cross centred at 84, and the drawn cross
    // still gets a decoding size.
    QTest::newRow("drawn ignores hotspot") << QVariantMap{{"style", "cross"}, {"size", 32}, {"hotspotX", 0}, {"hotspotY", 0}}
                                           << 1.0 << 32.0 << QPointF(84, 84) << 1.0 << 32;
}

void tst_CrosshairParts::previewPlacement()
{
    QFETCH(QVariantMap, appearance);
    QFETCH(double, scale);
    QFETCH(double, side);
    QFETCH(QPointF, topLeft);
    QFETCH(double, opacity);
    QFETCH(int, decoded);

    auto *preview = qobject_cast<QQuickItem *>(
        m_kit->create("import Orvanel\nCrosshairPreview { width: 200; height: 200 }", QSize(200, 200)));
    QVERIFY(preview);
    preview->setProperty("previewScale", scale);
    preview->setProperty("appearance", appearance);
    QQuickItem *image = itemByName(preview, QStringLiteral("renderedCrosshair"));
    QVERIFY(image);
    // sightSize is the preview's computed side. The image must match it in both dimensions, which
    // the next two checks confirm.
    QCOMPARE(preview->property("sightSize").toDouble(), side);
    QCOMPARE(image->width(), side);
    QCOMPARE(image->height(), side);
    QCOMPARE(QPointF(image->x(), image->y()), topLeft);
    QCOMPARE(preview->opacity(), opacity);
    const QSize sourceSize = image->property("sourceSize").toSize();
    // A negative decoded column means the preview leaves sourceSize unset or empty, so a PNG
    // decodes at its stored pixel size.
    if (decoded < 0)
        QVERIFY2(!sourceSize.isValid() || sourceSize.isEmpty(), "a PNG keeps its own pixels");
    else
        QCOMPARE(sourceSize, QSize(decoded, decoded));
    // Drawn styles come from the library (which refuses a size of 0); a PNG appearance without a
    // stored image shows nothing.
    const QString source = image->property("source").toUrl().toString();
    // The size default of 24 mirrors the preview's own fallback. In the "size 0 at 2" row the
    // sight is still 48 wide, yet the source must not be a data URL, because the library draws
    // nothing at size 0.
    QCOMPARE(source.startsWith(QLatin1String("data:image/png;base64,")),
             appearance.value("style") != "png" && appearance.value("size", 24).toInt() != 0);
}

void tst_CrosshairParts::previewRepaintsOnRevisionAlone()
{
    // A stand-in library whose image changes while the appearance does not.
    m_kit->publish(QStringLiteral("crosshairProfiles"), R"(
import QtQml
QtObject {
    property int revision: 0
    // Counted without notifying, so the preview's binding does not depend on the count.
    property var counter: ({ calls: 0 })
    function previewImage(values, player) { counter.calls++; return "data:image/png;base64,r" + revision + "p" + player }
})");
    auto *preview = qobject_cast<QQuickItem *>(m_kit->create(
        "import Orvanel\nCrosshairPreview { width: 60; height: 60; player: 3; appearance: ({ style: \"cross\" }) }"));
    QVERIFY(preview);
    // The published object is fetched back from the context so the test can change its revision
    // from C++.
    QObject *fake = m_kit->engine().rootContext()->contextProperty(QStringLiteral("crosshairProfiles")).value<QObject *>();
    QQuickItem *image = itemByName(preview, QStringLiteral("renderedCrosshair"));
    // "r0p3" comes from revision 0 and the preview's player 3, which shows that the preview passes
    // its player through to previewImage.
    QCOMPARE(image->property("source").toUrl().toString(), QStringLiteral("data:image/png;base64,r0p3"));
    // Re-reads counter.calls on every call, because counter is a plain JS object and does not
    // notify.
    const auto calls = [fake] { return plain(fake->property("counter")).toMap().value("calls").toInt(); };
    const int before = calls();
    fake->setProperty("revision", 1);
    // Only revision changed, yet previewImage ran exactly once more. The preview's binding
    // therefore depends on the library's revision, not just on its appearance.
    QCOMPARE(calls(), before + 1);
    QCOMPARE(image->property("source").toUrl().toString(), QStringLiteral("data:image/png;base64,r1p3"));
}

void tst_CrosshairParts::colourFieldTyping_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("emitted");

    // The case is kept exactly as typed. Compare the dialog path, which reports lower case.
    QTest::newRow("mixed case kept") << "#AbC12f" << "#AbC12f" << QStringList{"#AbC12f"};
    // Six characters are shown, but Return reports nothing because the value is not a complete
    // colour.
    QTest::newRow("five digits") << "#12345" << "#12345" << QStringList{};
    // "#1234567" has eight characters; the eighth key is dropped and "#123456" is both shown and
    // reported.
    QTest::newRow("eighth character refused") << "#1234567" << "#123456" << QStringList{"#123456"};
    // The 'g' key is dropped and the remaining seven characters make "#12345a".
    QTest::newRow("letter outside a-f refused") << "#12g345a" << "#12345a" << QStringList{"#12345a"};
    // The leading 'a' is refused because the first character must be '#'. The rest then types
    // normally to "#aaaaaa".
    QTest::newRow("first character must be #") << "a#aaaaaa" << "#aaaaaa" << QStringList{"#aaaaaa"};
}

void tst_CrosshairParts::colourFieldTyping()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QStringList, emitted);

    m_root = qobject_cast<QQuickItem *>(m_kit->create(R"(
import QtQuick
import Orvanel
Item {
    property var log: []
    CrosshairColorField { objectName: "field"; width: 300; value: "#ffffff"; onEdited: color => log = log.concat([color]) }
})"));
    QVERIFY(m_root);
    QQuickItem *text = itemByName(m_root, QStringLiteral("colorText"));
    // The inner text editor, not the field, takes focus. Ctrl+A then Backspace clears the initial
    // "#ffffff".
    text->forceActiveFocus();
    QTest::keyClick(m_kit->window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(m_kit->window(), Qt::Key_Backspace);
    typeText(m_kit->window(), typed);
    // Checked before Return, so this shows what input filtering kept, separate from what commit
    // reports.
    QCOMPARE(text->property("text").toString(), shown);
    QTest::keyClick(m_kit->window(), Qt::Key_Return);
    QCOMPARE(plain(m_root->property("log")).toStringList(), emitted);
    // The field never sets its own value; the swatch keeps showing it.
    QCOMPARE(itemByName(m_root, QStringLiteral("field"))->property("value").toString(), QStringLiteral("#ffffff"));
}

void tst_CrosshairParts::colourDialog()
{
    m_root = qobject_cast<QQuickItem *>(m_kit->create(R"(
import QtQuick
import Orvanel
Item {
    property var log: []
    CrosshairColorField { objectName: "field"; width: 300; value: "#102030"; onEdited: color => log = log.concat([color]) }
})"));
    QVERIFY(m_root);
    // The dialog is looked up as a QObject rather than through itemByName, because it is not found
    // among the items.
    QObject *dialog = findByName(m_root, QStringLiteral("colorDialog"));
    QVERIFY(dialog);
    // The dialog opens preset to the field's current value.
    QCOMPARE(dialog->property("selectedColor").value<QColor>(), QColor("#102030"));
    // The dialog's answer, as its accept and reject buttons give it.
    dialog->setProperty("selectedColor", QColor("#ABCDEF"));
    // Emitting rejected directly stands in for pressing its cancel button; nothing may be
    // reported.
    QMetaObject::invokeMethod(dialog, "rejected");
    QVERIFY(plain(m_root->property("log")).toStringList().isEmpty());
    // selectedColor is set again so the accepted case does not depend on whatever rejection left
    // behind.
    dialog->setProperty("selectedColor", QColor("#ABCDEF"));
    QMetaObject::invokeMethod(dialog, "accepted");
    // Accepting reports the colour's lower-case name, so "#ABCDEF" becomes "#abcdef".
    QCOMPARE(plain(m_root->property("log")).toStringList(), QStringList{"#abcdef"});
}

QQuickItem *tst_CrosshairParts::createEditor(const QVariantMap &draft)
{
    // The editor is 360 wide inside a 400 × 1400 window. The alias and objectName let tests reach
    // it from the root.
    m_root = qobject_cast<QQuickItem *>(m_kit->create(R"(
import QtQuick
import Orvanel
Item {
    property var log: []
    property alias editor: editor
    CrosshairParameters { id: editor; objectName: "editor"; width: 360; onEdited: changes => log = log.concat([changes]) }
})", QSize(400, 1400)));
    // Returns null on a failed create, so each caller's QVERIFY(editor) stops the test.
    if (!m_root)
        return nullptr;
    QQuickItem *editor = itemByName(m_root, QStringLiteral("editor"));
    // The draft is set after creation through the property, as a page hands one over.
    editor->setProperty("draft", draft);
    return editor;
}

void tst_CrosshairParts::rowsPerStyle_data()
{
    QTest::addColumn<QVariantMap>("overrides");
    QTest::addColumn<QStringList>("shown");

    // Every drawn style with custom colour and an outline shows these row groups; each row below
    // builds its expectation from them.
    const QStringList common{"size", "opacity", "crosshairFollowPlayer", "crosshairColor", "crosshairSwatches"};
    const QStringList lines{"crosshairLinked", "lengthX", "lengthY", "gap", "thickness"};
    const QStringList outline{"crosshairCenterDot", "crosshairOutline", "outlineWidth", "crosshairOutlineColor"};
    QTest::newRow("cross") << QVariantMap{} << common + lines + outline;
    // A linked T edits one length, so lengthY is hidden.
    QTest::newRow("t, linked") << QVariantMap{{"style", "t"}, {"linked", true}}
                               << common + QStringList{"crosshairLinked", "lengthX", "gap", "thickness"} + outline;
    // Ring-cross adds diameter to the full line rows.
    QTest::newRow("ring-cross") << QVariantMap{{"style", "ring-cross"}} << common + lines + QStringList{"diameter"} + outline;
    // A ring shows no line rows and no centre-dot toggle, yet with dot on it shows the dot's size
    // and shape.
    QTest::newRow("ring with dot") << QVariantMap{{"style", "ring"}, {"dot", true}}
                                   << common + QStringList{"thickness", "diameter", "dotSize", "crosshairDotShape"} + outline;
    // The dot style has no centre-dot toggle and no line rows, but it keeps the dot rows and all
    // three outline rows.
    QTest::newRow("dot") << QVariantMap{{"style", "dot"}}
                         << common + QStringList{"dotSize", "crosshairDotShape", "crosshairOutline", "outlineWidth",
                                                 "crosshairOutlineColor"};
    // Player colour hides the colour field and swatches, and outline off hides its width and
    // colour but keeps the toggle.
    QTest::newRow("corners, no outline, player colour")
        << QVariantMap{{"style", "corners"}, {"outline", false}, {"colorMode", "player"}}
        << QStringList{"size", "opacity", "crosshairFollowPlayer"} + lines + QStringList{"crosshairCenterDot", "crosshairOutline"};
    // dot is true here, but a PNG shows no dot rows; only tint and the aim point join the common
    // rows.
    QTest::newRow("png") << QVariantMap{{"style", "png"}, {"dot", true}}
                         << common + QStringList{"crosshairTint", "hotspotX", "hotspotY"};
}

void tst_CrosshairParts::rowsPerStyle()
{
    QFETCH(QVariantMap, overrides);
    QFETCH(QStringList, shown);

    QQuickItem *editor = createEditor(fullDraft(overrides));
    QVERIFY(editor);
    const QStringList metrics{"size", "opacity", "lengthX", "lengthY", "gap", "thickness", "diameter", "dotSize",
                              "outlineWidth", "hotspotX", "hotspotY"};
    const QStringList others{"crosshairFollowPlayer", "crosshairColor", "crosshairSwatches", "crosshairTint",
                             "crosshairLinked", "crosshairCenterDot", "crosshairDotShape", "crosshairOutline",
                             "crosshairOutlineColor"};
    for (const QString &key : metrics + others) {
        // Metric rows are named "crosshairMetric:" plus the key; the other rows go by their plain
        // name. Every row must exist for every style, so a hidden row has to be invisible rather
        // than absent.
        QQuickItem *row = itemByName(editor, metrics.contains(key) ? QStringLiteral("crosshairMetric:") + key : key);
        QVERIFY2(row, qPrintable(key));
        QVERIFY2(row->isVisible() == shown.contains(key), qPrintable(key));
    }
}

void tst_CrosshairParts::metricEdits_data()
{
    QTest::addColumn<QVariantMap>("overrides");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QVariantMap>("stepUp");

    // With linked on, one step up on lengthX reports both lengths at 19.
    QTest::newRow("linked length") << QVariantMap{{"linked", true}, {"lengthX", 18}} << "lengthX" << "18"
                                   << QVariantMap{{"lengthX", 19}, {"lengthY", 19}};
    QTest::newRow("free length") << QVariantMap{{"lengthX", 18}} << "lengthX" << "18" << QVariantMap{{"lengthX", 19}};
    // Thickness shows one decimal and steps by 0.5: 2 shows as "2.0" and steps to 2.5.
    QTest::newRow("thickness") << QVariantMap{{"thickness", 2}} << "thickness" << "2.0" << QVariantMap{{"thickness", 2.5}};
    // The aim point shows two decimals and steps by 0.01: 0.5 shows as "0.50" and steps to 0.51.
    QTest::newRow("aim point") << QVariantMap{{"style", "png"}, {"hotspotX", 0.5}} << "hotspotX" << "0.50"
                               << QVariantMap{{"hotspotX", 0.51}};
    // A stored 400 shows clamped to 128. Up at the top of the range reports nothing.
    QTest::newRow("above range held") << QVariantMap{{"size", 400}} << "size" << "128" << QVariantMap();
    // A stored 0 shows as the minimum of 0.5, and one step goes from the shown 0.5 to 1.0, not
    // from the stored 0.
    QTest::newRow("below range held") << QVariantMap{{"outlineWidth", 0}} << "outlineWidth" << "0.5"
                                      << QVariantMap{{"outlineWidth", 1.0}};
}

void tst_CrosshairParts::metricEdits()
{
    QFETCH(QVariantMap, overrides);
    QFETCH(QString, key);
    QFETCH(QString, shown);
    QFETCH(QVariantMap, stepUp);

    QQuickItem *editor = createEditor(fullDraft(overrides));
    QVERIFY(editor);
    QQuickItem *box = spin(editor, key);
    QVERIFY(box);
    QCOMPARE(box->property("displayText").toString(), shown);
    // The empty log before any key press shows that clamping a value for display is not reported
    // as an edit.
    QVERIFY(edits().isEmpty());
    box->forceActiveFocus();
    QTest::keyClick(m_kit->window(), Qt::Key_Up);
    if (stepUp.isEmpty())
        QVERIFY(edits().isEmpty());
    else
        QCOMPARE(edits(), QVariantList{stepUp});
}

void tst_CrosshairParts::typedValues_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("emitted");

    QTest::newRow("thickness exact") << "thickness" << "2.5" << 2.5;
    // 2.3 is 0.3 from 2.0 and 0.2 from 2.5, so it rounds to the nearer step, 2.5.
    QTest::newRow("thickness to nearest step") << "thickness" << "2.3" << 2.5;
    QTest::newRow("aim point") << "hotspotX" << "0.25" << 0.25;
    QTest::newRow("whole units") << "gap" << "7" << 7.0;
}

void tst_CrosshairParts::typedValues()
{
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QFETCH(double, emitted);

    // The hotspotX row is visible only in the PNG style, so that row switches the draft to PNG.
    QQuickItem *editor = createEditor(fullDraft(key == "hotspotX" ? QVariantMap{{"style", "png"}} : QVariantMap{}));
    QVERIFY(editor);
    typeInto(spin(editor, key), typed);
    const QVariantList log = edits();
    QCOMPARE(log.size(), 1);
    const QVariantMap change = log.first().toMap();
    // A typed value reports a map holding only its own key, never the whole draft.
    QCOMPARE(change.keys(), QStringList{key});
    QCOMPARE(change.value(key).toDouble(), emitted);
}

void tst_CrosshairParts::togglesAndChoices()
{
    QQuickItem *editor = createEditor(fullDraft({{"lengthX", 10}, {"lengthY", 20}, {"tint", "sepia"}}));
    QVERIFY(editor);
    // Turning linked on while lengthX is 10 and lengthY is 20 also reports lengthY as 10, so both
    // lengths agree.
    clickItem(itemByName(editor, "crosshairLinked"), QPointF(10, 10));
    QCOMPARE(edits().last().toMap(), (QVariantMap{{"linked", true}, {"lengthY", 10}}));
    // The editor does not apply its own edits, so the test sets the linked draft itself before
    // unlinking.
    editor->setProperty("draft", fullDraft({{"linked", true}, {"lengthX", 10}, {"lengthY", 20}}));
    clickItem(itemByName(editor, "crosshairLinked"), QPointF(10, 10));
    // Unlinking reports the draft's own lengthY of 20 alongside linked false.
    QCOMPARE(edits().last().toMap(), (QVariantMap{{"linked", false}, {"lengthY", 20}}));

    // Swatches are named "crosshairSwatch:" plus their colour; emitting clicked reports that
    // colour as a custom colour.
    QQuickItem *swatch = itemByName(editor, "crosshairSwatch:#dca0ff");
    QMetaObject::invokeMethod(swatch, "clicked");
    QCOMPARE(edits().last().toMap(), (QVariantMap{{"color", "#dca0ff"}}));

    clickItem(itemByName(editor, "crosshairFollowPlayer"), QPointF(10, 10));
    QCOMPARE(edits().last().toMap(), (QVariantMap{{"colorMode", "player"}}));

    // The PNG style makes the tint row visible for this check.
    editor->setProperty("draft", fullDraft({{"style", "png"}, {"tint", "sepia"}}));
    QQuickItem *tint = itemByName(editor, "crosshairTint");
    // With tint sepia the box still shows index 0, and activating index 0 reports "original".
    QCOMPARE(tint->property("currentIndex").toInt(), 0);
    QMetaObject::invokeMethod(tint, "activated", Q_ARG(int, 0));
    QCOMPARE(edits().last().toMap(), (QVariantMap{{"tint", "original"}}));
    editor->setProperty("draft", fullDraft({{"dotShape", "diamond"}, {"dot", true}}));
    QQuickItem *shape = itemByName(editor, "crosshairDotShape");
    // With dotShape diamond the box shows index 0, and index 1 reports "square".
    QCOMPARE(shape->property("currentIndex").toInt(), 0);
    QMetaObject::invokeMethod(shape, "activated", Q_ARG(int, 1));
    QCOMPARE(edits().last().toMap(), (QVariantMap{{"dotShape", "square"}}));
    // Six edits: two from the link toggle, then one each from the swatch, follow-player, tint and
    // shape. Replacing the draft added none.
    QCOMPARE(edits().size(), 6);
}

void tst_CrosshairParts::noEchoOnDraftChange()
{
    QQuickItem *editor = createEditor(fullDraft());
    QVERIFY(editor);
    editor->setProperty("draft", fullDraft({{"size", 64}, {"thickness", 3.5}, {"colorMode", "player"}, {"dot", true},
                                            {"linked", true}, {"tint", "solid"}, {"color", "#123456"}}));
    // Two draft replacements with different values must not make the editor report anything back.
    editor->setProperty("draft", fullDraft({{"style", "png"}, {"hotspotX", 2}}));
    QVERIFY(edits().isEmpty());
    // A stored hotspotX of 2 shows clamped to "1.00".
    QCOMPARE(spin(editor, "hotspotX")->property("displayText").toString(), QStringLiteral("1.00"));
}

QTEST_MAIN(tst_CrosshairParts)
#include "tst_crosshairparts.moc"
