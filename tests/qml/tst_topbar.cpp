/*
 * Most tests create a TopBar alone, 800 by 48, in an 800 by 120 window, with an object published
 * as gameLibraryModel before creation. The bar appends each viewRequested mode and each
 * backRequested as "back" to its "requests" list, so tests can see what it asked for without the
 * bar changing anything. shellWiring and gridChoiceClosesDetailView instead load the whole shell
 * through ShellFixture and push a page from libraryLikePage. They check that the bar follows the
 * top page and what the shell does with the bar's requests. Items are found by objectName, and
 * geometry is compared in scene coordinates.
 */
#include "kitfixture.h"
#include "shellfixture.h"

#include <QAccessible>
#include <QTest>

// The top bar: which items show for its inputs and where, the card-size slider against the
// game library model, the list/grid switch, and how the shell feeds it from the current page.
class tst_TopBar : public QObject
{
    Q_OBJECT
public:
    static void initMain() { initKitTestMain(); }

private slots:
    void init();
    void cleanup();
    void states_data();
    void states();
    void alignsWithWindowButtons();
    void sliderFollowsModel_data();
    void sliderFollowsModel();
    void sliderWritesModel_data();
    void sliderWritesModel();
    void viewSwitch_data();
    void viewSwitch();
    void backButton();
    void shellWiring_data();
    void shellWiring();
    void gridChoiceClosesDetailView();

private:
    // Looks up by objectName under the bar; states treats a missing card-size slider as not shown.
    QQuickItem *named(const char *name) const { return itemByName(m_bar, QString::fromLatin1(name)); }
    QColor token(const char *name) { return themeColor(m_kit->singleton("Theme"), name); }
    std::unique_ptr<KitFixture> m_kit;
    // Written by the tests through its gridZoomStep and viewMode properties to drive the bar, and
    // read back to see what the bar or shell wrote.
    QObject *m_library = nullptr;
    QQuickItem *m_bar = nullptr;
};

namespace {

// Gives the item's own rectangle in scene coordinates; the tests measure right margins as
// m_bar->width() minus its right edge.
QRectF sceneRect(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// A library page with the view switch and a detail view that goBack() closes.
const QByteArray libraryLikePage = R"(
import QtQuick
Item {
    property string sectionId: "library"
    property string pageTitle: "Library"
    property bool supportsViewSwitch: true
    property bool canGoBack: false
    property int backs: 0
    function goBack() { ++backs; canGoBack = false }
}
)";

} // namespace

// Runs before every test function and data row, so each row starts with a new bar; the model is
// published first so the bar's bindings find it at creation.
void tst_TopBar::init()
{
    m_kit = std::make_unique<KitFixture>();
    m_library = m_kit->publish(QStringLiteral("gameLibraryModel"), standins::library);
    m_bar = qobject_cast<QQuickItem *>(m_kit->create(
        "import QtQuick\nimport Orvanel\n"
        "TopBar {\n"
        "    width: 800; height: 48\n"
        "    property var requests: []\n"
        "    onViewRequested: function(mode) { requests = requests.concat([mode]) }\n"
        "    onBackRequested: requests = requests.concat([\"back\"])\n"
        "}", QSize(800, 120)));
    QVERIFY(m_bar);
}

// Unlike the toggle tests, the fixture is destroyed before the check, so it goes away even when
// the warning check fails.
void tst_TopBar::cleanup()
{
    const QString warnings = m_kit->unexpectedWarnings();
    m_kit.reset();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

// The right margin is 26 when the view switch is hidden and 3 when it shows; the last row combines
// the card size with a back button and no view switch.
void tst_TopBar::states_data()
{
    QTest::addColumn<bool>("canGoBack");
    QTest::addColumn<bool>("zoomVisible");
    QTest::addColumn<bool>("viewSwitchVisible");
    QTest::addColumn<qreal>("rightMargin");
    QTest::newRow("title only") << false << false << false << 26.0;
    QTest::newRow("back and title") << true << false << false << 26.0;
    QTest::newRow("view switch") << false << false << true << 3.0;
    QTest::newRow("back, view switch") << true << false << true << 3.0;
    QTest::newRow("zoom and view switch") << false << true << true << 3.0;
    QTest::newRow("zoom alone") << true << true << false << 26.0;
}

void tst_TopBar::states()
{
    QFETCH(bool, canGoBack);
    QFETCH(bool, zoomVisible);
    QFETCH(bool, viewSwitchVisible);
    QFETCH(qreal, rightMargin);
    m_bar->setProperty("canGoBack", canGoBack);
    m_bar->setProperty("zoomVisible", zoomVisible);
    m_bar->setProperty("viewSwitchVisible", viewSwitchVisible);
    m_bar->setProperty("sectionTitle", QStringLiteral("Systems"));
    QTRY_COMPARE(named("backButton")->isVisible(), canGoBack);
    QCOMPARE(named("cardSizeGroup")->isVisible(), zoomVisible);
    // The card size is made when it first shows.
    QQuickItem *zoom = named("libraryZoom");
    QCOMPARE(zoom && zoom->isVisible(), zoomVisible);
    QCOMPARE(named("libraryViewSwitch")->isVisible(), viewSwitchVisible);
    QCOMPARE(named("topBarTitle")->property("text").toString(), QStringLiteral("Systems"));

    // A hidden item takes no room: the title starts at the margin or 14 after the back button.
    QTRY_COMPARE(sceneRect(named("topBarTitle")).left(), canGoBack ? 26.0 + 34 + 14 : 26.0);
    const QRectF title = sceneRect(named("topBarTitle"));
    if (canGoBack) {
        const QRectF back = sceneRect(named("backButton"));
        QCOMPARE(back.left(), 26.0);
        QCOMPARE(back.size(), QSizeF(34, 34));
        QCOMPARE(title.left(), back.right() + 14);
    } else {
        QCOMPARE(title.left(), 26.0);
    }
    // The last visible item on the right ends at the right margin.
    QQuickItem *last = viewSwitchVisible ? named("libraryViewSwitch") : zoomVisible ? named("cardSizeGroup") : nullptr;
    if (last)
        QTRY_COMPARE(m_bar->width() - sceneRect(last).right(), rightMargin);
    // When both show, the 14-pixel gap separates the card-size group from the view switch.
    if (zoomVisible && viewSwitchVisible)
        QCOMPARE(sceneRect(named("libraryViewSwitch")).left() - sceneRect(named("cardSizeGroup")).right(), 14.0);
}

// Grid centre 23 from the right edge means 777 in an 800-wide bar. The 40-wide grid button then
// spans 757 to 797, leaving the 3-pixel margin from states. The list centre at 731 spans 711 to
// 751, a 6-pixel gap before grid.
void tst_TopBar::alignsWithWindowButtons()
{
    m_bar->setProperty("viewSwitchVisible", true);
    QTRY_COMPARE(m_bar->width() - sceneRect(named("libraryView:grid")).center().x(), 23.0);
    const QRectF grid = sceneRect(named("libraryView:grid"));
    const QRectF list = sceneRect(named("libraryView:list"));
    QCOMPARE(m_bar->width() - grid.center().x(), 23.0);
    QCOMPARE(m_bar->width() - list.center().x(), 69.0);
    QCOMPARE(grid.size(), QSizeF(40, 32));
    // The divider along the bottom edge.
    QCOMPARE(colorOf(m_bar, "color"), token("window"));
}

void tst_TopBar::sliderFollowsModel_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("sizeName");
    // Steps are the model's gridZoomStep values; each row pairs a step with the size name the
    // slider must show.
    QTest::newRow("compact") << 0 << "Compact";
    QTest::newRow("medium") << 2 << "Medium";
    QTest::newRow("large") << 3 << "Large";
    QTest::newRow("extra large") << 4 << "Extra large";
}

void tst_TopBar::sliderFollowsModel()
{
    QFETCH(int, step);
    QFETCH(QString, sizeName);
    m_bar->setProperty("zoomVisible", true);
    QQuickItem *slider = named("libraryZoom");
    // No QTRY: the slider's value must follow the model at once through a binding.
    m_library->setProperty("gridZoomStep", step);
    QCOMPARE(slider->property("value").toInt(), step);
    QVERIFY(readPath(slider, QStringLiteral("ToolTip.text")).toString().startsWith(sizeName + QStringLiteral(" · ")));
    QCOMPARE(readPath(slider, QStringLiteral("Accessible.description")).toString(), sizeName);
    QCOMPARE(readPath(slider, QStringLiteral("Accessible.name")).toString(), QStringLiteral("Card size"));
    QCOMPARE(readPath(slider, QStringLiteral("ToolTip.delay")).toInt(), 500);
}

void tst_TopBar::sliderWritesModel_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<qreal>("moveTo");
    QTest::addColumn<int>("expected");
    QTest::newRow("to the largest") << 3 << 4.0 << 4;
    QTest::newRow("back to medium") << 4 << 2.0 << 2;
    QTest::newRow("rounded") << 2 << 0.6 << 1;
}

// Setting "value" does not emit "moved", so the signal is invoked by hand to stand for a user
// drag; only then is the rounded step written to the model, e.g. 0.6 becomes 1.
void tst_TopBar::sliderWritesModel()
{
    QFETCH(int, start);
    QFETCH(qreal, moveTo);
    QFETCH(int, expected);
    m_bar->setProperty("zoomVisible", true);
    QQuickItem *slider = named("libraryZoom");
    m_library->setProperty("gridZoomStep", start);
    slider->setProperty("value", moveTo);
    QMetaObject::invokeMethod(slider, "moved");
    QCOMPARE(m_library->property("gridZoomStep").toInt(), expected);
    // Still bound: a change made elsewhere moves the slider.
    m_library->setProperty("gridZoomStep", 0);
    QCOMPARE(slider->property("value").toInt(), 0);
}

void tst_TopBar::viewSwitch_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("grid") << "grid";
    QTest::newRow("list") << "list";
}

void tst_TopBar::viewSwitch()
{
    QFETCH(QString, mode);
    m_bar->setProperty("viewSwitchVisible", true);
    // Waits for layout and then moves the pointer off the bar, so no hover fill interferes with
    // the selected and unselected colours below.
    QTRY_COMPARE(m_bar->width() - sceneRect(named("libraryView:grid")).center().x(), 23.0); // laid out
    moveAway(m_bar->window());
    // Selection follows the model's viewMode, not the bar's own clicks.
    m_library->setProperty("viewMode", mode);
    for (const QString &button : {QStringLiteral("list"), QStringLiteral("grid")}) {
        QQuickItem *item = itemByName(m_bar, QStringLiteral("libraryView:") + button);
        const bool selected = button == mode;
        QCOMPARE(item->property("modeSelected").toBool(), selected);
        QCOMPARE(colorOf(item, "background.color"), selected ? token("selection") : QColor(Qt::transparent));
        QCOMPARE(colorOf(item, "foreground"), selected ? token("accent") : token("textFaint"));
        QCOMPARE(readPath(item, QStringLiteral("Accessible.checked")).toBool(), selected);
        QCOMPARE(readPath(item, QStringLiteral("Accessible.role")).toInt(), int(QAccessible::RadioButton));
        QCOMPARE(readPath(item, QStringLiteral("background.radius")).toReal(), 6.0);
    }
    // Clicking the selected mode still asks for it; the bar never writes the mode itself.
    QQuickItem *selected = itemByName(m_bar, QStringLiteral("libraryView:") + mode);
    QMetaObject::invokeMethod(selected, "clicked");
    QMetaObject::invokeMethod(itemByName(m_bar, QStringLiteral("libraryView:list")), "clicked");
    // Both clicks are recorded in order, while the model keeps its mode; with the bar alone,
    // nothing carries a request into the model.
    QCOMPARE(plain(m_bar->property("requests")).toStringList(), (QStringList{mode, QStringLiteral("list")}));
    QCOMPARE(m_library->property("viewMode").toString(), mode);
    // An unselected hovered button shows the hover fill; a focus ring only under keyboard navigation.
    QQuickItem *other = itemByName(m_bar, mode == QLatin1String("grid") ? QStringLiteral("libraryView:list")
                                                                       : QStringLiteral("libraryView:grid"));
    hover(other);
    QTRY_COMPARE(colorOf(other, "background.color"), token("hover"));
    moveAway(m_bar->window());
    // The focus ring, a 2-pixel border, appears only under keyboard navigation; turning navigation
    // off removes it while focus remains.
    m_kit->setKeyboardNavigation(true);
    other->forceActiveFocus(Qt::TabFocusReason);
    QCOMPARE(readPath(other, QStringLiteral("background.border.width")).toInt(), 2);
    m_kit->setKeyboardNavigation(false);
    QCOMPARE(readPath(other, QStringLiteral("background.border.width")).toInt(), 0);
}

void tst_TopBar::backButton()
{
    m_bar->setProperty("canGoBack", true);
    QQuickItem *back = named("backButton");
    QCOMPARE(back->property("iconName").toString(), QStringLiteral("back"));
    QCOMPARE(back->property("iconSize").toInt(), 20);
    QCOMPARE(back->property("tooltip").toString(), QStringLiteral("Back"));
    hover(back);
    // Hover fills the background but adds no border; the press checked below adds none either.
    QTRY_COMPARE(colorOf(back, "background.color"), token("hover"));
    QCOMPARE(readPath(back, QStringLiteral("background.border.width")).toInt(), 0);
    QCOMPARE(colorOf(back, "ink"), token("text"));
    // Guards the ink check: if "text" and "hover" were equal, the ink would not be distinguishable
    // from the hover fill.
    QVERIFY(token("text") != token("hover"));
    press(back);
    QCOMPARE(readPath(back, QStringLiteral("background.border.width")).toInt(), 0);
    release(back);
    // The request is recorded on release, so exactly one "back" follows the press and release.
    QCOMPARE(plain(m_bar->property("requests")).toStringList(), QStringList{"back"});
}

// The card-size control shows only in grid mode with the detail view closed.
void tst_TopBar::shellWiring_data()
{
    QTest::addColumn<QString>("viewMode");
    QTest::addColumn<bool>("detailOpen");
    QTest::addColumn<bool>("zoom");
    QTest::newRow("grid shows the card size") << "grid" << false << true;
    QTest::newRow("list has no card size") << "list" << false << false;
    QTest::newRow("detail view hides the card size") << "grid" << true << false;
}

void tst_TopBar::shellWiring()
{
    QFETCH(QString, viewMode);
    QFETCH(bool, detailOpen);
    QFETCH(bool, zoom);
    ShellFixture fixture;
    QObject *library = fixture.publish(QStringLiteral("gameLibraryModel"), standins::library);
    QVERIFY(fixture.load());
    library->setProperty("viewMode", viewMode);
    // Checked before any push: the shell's own library page offers the view switch, and with a
    // single page there is no back button.
    QVERIFY(fixture.item(QStringLiteral("libraryViewSwitch"))->isVisible()); // the library page offers it
    QVERIFY(!fixture.item(QStringLiteral("backButton"))->isVisible());
    QQuickItem *page = fixture.push(fixture.component(libraryLikePage));
    page->setProperty("canGoBack", detailOpen);
    QCOMPARE(fixture.item(QStringLiteral("libraryViewSwitch"))->isVisible(), true);
    QCOMPARE(fixture.item(QStringLiteral("cardSizeGroup"))->isVisible(), zoom);
    // After the push, two pages are on the stack, so back shows even with the page's canGoBack
    // false.
    QCOMPARE(fixture.item(QStringLiteral("backButton"))->isVisible(), true); // two pages on the stack
    QCOMPARE(fixture.title(), QStringLiteral("Library"));
    // A title carrying a name from outside is shown as typed.
    page->setProperty("pageTitle", QStringLiteral("<b>Sega</b> · Manage packages"));
    QCOMPARE(fixture.title(), QStringLiteral("<b>Sega</b> · Manage packages"));
    // PlainText keeps outside text such as the "<b>" tags from being rendered as markup.
    QCOMPARE(fixture.item(QStringLiteral("topBarTitle"))->property("textFormat").toInt(), int(Qt::PlainText));
    // A page without a title of its own shows the fallback title.
    page->setProperty("pageTitle", QString());
    // An empty pageTitle falls back to the application name.
    QCOMPARE(fixture.title(), QStringLiteral("Orvanel"));
    const QString warnings = fixture.kit().unexpectedWarnings();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

// After clearing the stack and pushing one page, depth is 1, so the back button can only come from
// the page's own canGoBack. In the shell, choosing grid while a detail view is open calls the
// page's goBack once and leaves grid selected without popping the page. Choosing list does not
// call goBack and does write "list" to the model.
void tst_TopBar::gridChoiceClosesDetailView()
{
    ShellFixture fixture;
    QObject *library = fixture.publish(QStringLiteral("gameLibraryModel"), standins::library);
    QVERIFY(fixture.load());
    library->setProperty("viewMode", QStringLiteral("grid"));
    QMetaObject::invokeMethod(fixture.item(QStringLiteral("pageStack")), "clear");
    QQuickItem *page = fixture.push(fixture.component(libraryLikePage));
    page->setProperty("canGoBack", true);
    QVERIFY(fixture.item(QStringLiteral("backButton"))->isVisible()); // the inner level alone
    QMetaObject::invokeMethod(fixture.item(QStringLiteral("libraryView:grid")), "clicked");
    QCOMPARE(page->property("backs").toInt(), 1);
    QCOMPARE(library->property("viewMode").toString(), QStringLiteral("grid"));
    QCOMPARE(fixture.depth(), 1);
    QMetaObject::invokeMethod(fixture.item(QStringLiteral("libraryView:list")), "clicked");
    QCOMPARE(page->property("backs").toInt(), 1); // only the grid choice closes it
    QCOMPARE(library->property("viewMode").toString(), QStringLiteral("list"));
    const QString warnings = fixture.kit().unexpectedWarnings();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

QTEST_MAIN(tst_TopBar)
#include "tst_topbar.moc"
