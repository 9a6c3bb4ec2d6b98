/*
 * Tests the QML Sidebar component. Each test function gets a new one, built by a new KitFixture at
 * 174×800 inside a 400×800 window. An inline handler collects every navigateRequested section, and
 * "about" for aboutRequested, into a requests array. Tests find entries by the object name
 * "navigation:" plus an id from entryIds. They compare entry properties with Theme colour tokens
 * read through the same fixture, so the expected colours follow the active theme. cleanup reads
 * the fixture's unexpected warnings before destroying it, then fails the test if any were
 * collected.
 */
#include "kitfixture.h"
#include "shellfixture.h"

#include <QFont>
#include <QTest>
#include <QtQuickTest/quicktest.h>

// The sidebar on its own: which entry is highlighted for a section, the colours of every
// pointer and focus state, the signals of its entries, the branding geometry, the order of
// the Tab chain, and a language switch with a resize in the same turn.
class tst_Sidebar : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls initMain before it constructs the application object, so the kit-wide setup
    // in initKitTestMain runs first.
    static void initMain() { initKitTestMain(); }

private slots:
    void init();
    void cleanup();
    void highlight_data();
    void highlight();
    void hoverColours_data();
    void hoverColours();
    void focusRing_data();
    void focusRing();
    void entriesSignal_data();
    void entriesSignal();
    void brandingGeometry();
    void entryGeometry();
    void sectionIcons_data();
    void sectionIcons();
    void tabOrder();
    void followsTheme();
    void languageSwitchThenResize_data();
    void languageSwitchThenResize();

private:
    // Entries are named "navigation:" plus their id. entriesSignal relies on itemByName returning
    // null for an id that has no entry.
    QQuickItem *entry(const QString &id) const { return itemByName(m_sidebar, QStringLiteral("navigation:") + id); }
    // The token is read from the fixture's Theme singleton on every call. After followsTheme
    // switches the theme, the same names give the new colours.
    QColor token(const char *name) { return themeColor(m_kit->singleton("Theme"), name); }
    // Created in init and reset in cleanup, so no engine, window or warning carries over between
    // test functions.
    std::unique_ptr<KitFixture> m_kit;
    QQuickItem *m_sidebar = nullptr;
};

namespace {

// The entries in their expected top-to-bottom and Tab order. tabOrder, entryGeometry and
// languageSwitchThenResize all depend on this order. "about" is an entry here, but highlight_data
// shows it never becomes a highlighted section.
const QStringList entryIds = {"announcements", "systems", "library", "screenshots", "about", "settings"};

// Requires the entry's contentItem to have its icon as child 0 and its label as child 1. The at()
// calls assume both children exist.
QQuickItem *iconOf(QQuickItem *entry)
{
    return entry->property("contentItem").value<QQuickItem *>()->childItems().at(0);
}

QQuickItem *labelOf(QQuickItem *entry)
{
    return entry->property("contentItem").value<QQuickItem *>()->childItems().at(1);
}

// Maps the item's own box into scene coordinates, so items with different parents (entries,
// separators, branding) can be measured against each other.
QRectF sceneRect(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

} // namespace

void tst_Sidebar::init()
{
    m_kit = std::make_unique<KitFixture>();
    // Each handler assigns a new array one element longer, so after a single click requests holds
    // exactly one name, which entriesSignal compares.
    m_sidebar = qobject_cast<QQuickItem *>(m_kit->create(
        "import QtQuick\nimport Orvanel\n"
        "Sidebar {\n"
        "    width: 174; height: 800\n"
        "    property var requests: []\n"
        "    onNavigateRequested: function(section) { requests = requests.concat([section]) }\n"
        "    onAboutRequested: requests = requests.concat([\"about\"])\n"
        "}", QSize(400, 800)));
    QVERIFY(m_sidebar);
    // The brand icon is polled until its status reaches 1. The geometry tests then measure a
    // loaded image, not an empty one.
    QTRY_COMPARE(itemByName(m_sidebar, QStringLiteral("sidebarBrandIcon"))->property("status").toInt(), 1); // Ready
}

void tst_Sidebar::cleanup()
{
    // Warnings are taken before the reset, because the fixture that gathered them is destroyed by
    // it. Verifying afterwards means a failure still leaves the fixture torn down.
    const QString warnings = m_kit->unexpectedWarnings();
    m_kit.reset();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

// A highlighted settings entry is the one case that stays at normal weight. "about" never
// highlights, and the case-sensitive row "Library" matches nothing.
void tst_Sidebar::highlight_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("highlighted"); // empty: none
    QTest::addColumn<bool>("bold");
    QTest::newRow("library") << "library" << "library" << true;
    QTest::newRow("notice") << "announcements" << "announcements" << true;
    QTest::newRow("gallery") << "screenshots" << "screenshots" << true;
    QTest::newRow("settings keeps normal weight") << "settings" << "settings" << false;
    QTest::newRow("about is never a section") << "about" << "" << false;
    QTest::newRow("exact comparison") << "Library" << "" << false;
    QTest::newRow("no section") << "" << "" << false;
}

void tst_Sidebar::highlight()
{
    QFETCH(QString, section);
    QFETCH(QString, highlighted);
    QFETCH(bool, bold);
    // The properties are compared right after the assignment, with no wait, so the entry bindings
    // must follow currentSection at once.
    m_sidebar->setProperty("currentSection", section);
    for (const QString &id : entryIds) {
        QQuickItem *item = entry(id);
        // Example, row "library": only the library entry gets the selection fill, an accent icon
        // and DemiBold. Every other entry gets a transparent fill, a textMuted icon and Normal
        // weight. The label colour is text in both cases, and the border width is 0 because no
        // keyboard focus is involved.
        const bool on = id == highlighted;
        QCOMPARE(item->property("highlighted").toBool(), on);
        QCOMPARE(colorOf(item, "background.color"), on ? token("selection") : QColor(Qt::transparent));
        QCOMPARE(readPath(item, QStringLiteral("background.border.width")).toInt(), 0);
        QCOMPARE(colorOf(iconOf(item), "color"), on ? token("accent") : token("textMuted"));
        QCOMPARE(colorOf(labelOf(item), "color"), token("text"));
        const int weight = labelOf(item)->property("font").value<QFont>().weight();
        // Row "settings": on is true but bold is false, so the expected weight is Normal.
        QCOMPARE(weight, on && bold ? int(QFont::DemiBold) : int(QFont::Normal));
    }
}

// The background column names the Theme token expected under the pointer. A highlighted entry
// keeps selection. "about" shows hover even while currentSection is "about", because it never
// highlights.
void tst_Sidebar::hoverColours_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("hovered");
    QTest::addColumn<QString>("background");
    QTest::newRow("idle entry") << "library" << "systems" << "hover";
    QTest::newRow("highlighted entry keeps its fill") << "library" << "library" << "selection";
    QTest::newRow("about") << "library" << "about" << "hover";
    QTest::newRow("about while 'about' is current") << "about" << "about" << "hover";
}

void tst_Sidebar::hoverColours()
{
    QFETCH(QString, section);
    QFETCH(QString, hovered);
    QFETCH(QString, background);
    m_sidebar->setProperty("currentSection", section);
    QQuickItem *item = entry(hovered);
    hover(item);
    // Hover arrives through the event loop, so the hovered flag is polled before the colour is
    // read.
    QTRY_VERIFY(item->property("hovered").toBool());
    // toLatin1 turns the column into the char pointer that token takes.
    QCOMPARE(colorOf(item, "background.color"), token(background.toLatin1()));
    // Pressing adds no colour of its own.
    press(item);
    QCOMPARE(colorOf(item, "background.color"), token(background.toLatin1()));
    release(item);
}

// Expected rule: the ring shows only for Tab or Backtab focus, while keyboard navigation is on and
// no pointer hovers or presses the entry. Mouse focus never shows it.
void tst_Sidebar::focusRing_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("navigation");
    QTest::addColumn<QString>("pointer"); // "", "hovered" or "pressed"
    QTest::addColumn<bool>("ring");
    const int tab = Qt::TabFocusReason;
    const int mouse = Qt::MouseFocusReason;
    QTest::newRow("library, mouse focus") << "library" << mouse << true << "" << false;
    QTest::newRow("systems, mouse focus") << "systems" << mouse << true << "" << false;
    QTest::newRow("settings, mouse focus") << "settings" << mouse << true << "" << false;
    QTest::newRow("library, Tab, keyboard navigation") << "library" << tab << true << "" << true;
    QTest::newRow("library, Tab, pointer navigation") << "library" << tab << false << "" << false;
    QTest::newRow("settings, Backtab") << "settings" << int(Qt::BacktabFocusReason) << true << "" << true;
    QTest::newRow("about, Tab") << "about" << tab << true << "" << true;
    QTest::newRow("hovered hides the ring") << "systems" << tab << true << "hovered" << false;
    QTest::newRow("pressed hides the ring") << "systems" << tab << true << "pressed" << false;
}

void tst_Sidebar::focusRing()
{
    QFETCH(QString, id);
    QFETCH(int, reason);
    QFETCH(bool, navigation);
    QFETCH(QString, pointer);
    QFETCH(bool, ring);
    QQuickItem *item = entry(id);
    // The pointer is moved off the window first, so a pointer state from an earlier step does not
    // affect the focus rows. The pointer rows hover on purpose below.
    moveAway(m_sidebar->window());
    // Set before focusing, because the ring depends on this flag as well as on the focus reason.
    m_kit->setKeyboardNavigation(navigation);
    item->forceActiveFocus(Qt::FocusReason(reason));
    QVERIFY(item->hasActiveFocus());
    if (!pointer.isEmpty()) {
        // Every pointer row uses Tab, so before the pointer arrives the ring must follow the
        // navigation flag alone.
        QCOMPARE(item->property("keyboardFocusVisible").toBool(), navigation);
        hover(item);
        if (pointer == QLatin1String("pressed"))
            press(item);
        // A real pointer press would end keyboard navigation; it is restored to test the entry's own rule.
        m_kit->setKeyboardNavigation(navigation);
    }
    QCOMPARE(item->property("keyboardFocusVisible").toBool(), ring);
    // The ring shows as a border width of 2. The border colour stays accent either way, so only
    // the width tells the two states apart.
    QCOMPARE(readPath(item, QStringLiteral("background.border.width")).toInt(), ring ? 2 : 0);
    QCOMPARE(colorOf(item, "background.border.color"), token("accent"));
    // Only a press is ended here. A hover is left for moveAway below.
    if (pointer == QLatin1String("pressed"))
        endPointerState(item, pointer);
    // A later focus by the mouse removes the ring again.
    entry(id == QLatin1String("about") ? QStringLiteral("library") : QStringLiteral("about"))->forceActiveFocus(Qt::MouseFocusReason);
    item->forceActiveFocus(Qt::MouseFocusReason);
    moveAway(m_sidebar->window());
    QCOMPARE(readPath(item, QStringLiteral("background.border.width")).toInt(), 0);
}

// Each entry must request its own id. "about" arrives through aboutRequested, not
// navigateRequested. The last row shows that clicking the current entry again still emits.
void tst_Sidebar::entriesSignal_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("request");
    for (const QString &id : entryIds)
        QTest::newRow(qPrintable(id)) << id << id;
    QTest::newRow("current entry again") << "library" << "library";
}

void tst_Sidebar::entriesSignal()
{
    QFETCH(QString, id);
    QFETCH(QString, request);
    // library is made current before the click, so the highlight check below can show that the
    // click did not move it.
    m_sidebar->setProperty("currentSection", QStringLiteral("library"));
    // Synchronously, before the call returns.
    QMetaObject::invokeMethod(entry(id), "clicked");
    // One click must give exactly one request, neither none nor a second emission.
    QCOMPARE(plain(m_sidebar->property("requests")).toStringList(), QStringList{request});
    // The sidebar does not move its highlight itself: that is the shell's answer.
    QVERIFY(entry(QStringLiteral("library"))->property("highlighted").toBool());
    // The sidebar has no developer entry at all.
    QVERIFY(!itemByName(m_sidebar, QStringLiteral("navigation:developer")));
}

void tst_Sidebar::brandingGeometry()
{
    QQuickItem *icon = itemByName(m_sidebar, QStringLiteral("sidebarBrandIcon"));
    QQuickItem *name = itemByName(m_sidebar, QStringLiteral("sidebarBrandName"));
    QQuickItem *subtitle = itemByName(m_sidebar, QStringLiteral("sidebarBrandSubtitle"));
    const QRectF bar = sceneRect(m_sidebar);
    const QRectF iconRect = sceneRect(icon);
    const QRectF nameRect = sceneRect(name);
    const QRectF subtitleRect = sceneRect(subtitle);
    // The icon is drawn at 144×144 from a source of twice that size, with mipmapping for the
    // downscale.
    QCOMPARE(iconRect.size(), QSizeF(144, 144));
    QCOMPARE(icon->property("sourceSize").toSize(), QSize(288, 288));
    QVERIFY(icon->property("mipmap").toBool());
    // The sidebar is 174 wide and the icon 144, which leaves 30. Centred, that is 15 on each side,
    // so the 14 minimum holds with 1 to spare.
    QVERIFY(iconRect.left() - bar.left() >= 14 && bar.right() - iconRect.right() >= 14);
    QVERIFY(nameRect.top() - iconRect.bottom() >= 4);
    // The subtitle starts at the name's bottom edge, or at most 1 px below it.
    QVERIFY(subtitleRect.top() >= nameRect.bottom() && subtitleRect.top() <= nameRect.bottom() + 1);
    QCOMPARE(subtitle->property("text").toString(), QStringLiteral("emulator"));
    QVERIFY(subtitle->property("font").value<QFont>().letterSpacing() <= 0.5);
    // Each branding item must sit within 1 px of the sidebar's centre line, 87 px from its left
    // edge.
    for (const QRectF &rect : {iconRect, nameRect, subtitleRect})
        QVERIFY2(qAbs(rect.center().x() - bar.center().x()) <= 1, qPrintable(QString::number(rect.center().x())));
    // Below the branding: 18 bottom margin plus the column's spacing of 6.
    QVERIFY(qAbs(sceneRect(entry(QStringLiteral("announcements"))).top() - subtitleRect.bottom() - 24) <= 1);
}

void tst_Sidebar::entryGeometry()
{
    const QRectF notice = sceneRect(entry(QStringLiteral("announcements")));
    const QRectF upper = sceneRect(itemByName(m_sidebar, QStringLiteral("sidebarSeparator:upper")));
    const QRectF systems = sceneRect(entry(QStringLiteral("systems")));
    const QRectF library = sceneRect(entry(QStringLiteral("library")));
    const QRectF settings = sceneRect(entry(QStringLiteral("settings")));
    // The upper separator sits exactly 7 px below the notice entry and 7 px above systems.
    QCOMPARE(upper.top() - notice.bottom(), 7.0);
    QCOMPARE(systems.top() - upper.bottom(), 7.0);
    QVERIFY(library.top() >= systems.bottom());
    // This subtracts a scene coordinate from the sidebar's height, which holds only while the
    // sidebar sits at the scene's top.
    QCOMPARE(m_sidebar->height() - settings.bottom(), 14.0);
    for (const QString &id : entryIds) {
        QCOMPARE(entry(id)->height(), 43.0);
        // 174 − 28 = 146, which leaves 14 px on each side of every entry.
        QCOMPARE(entry(id)->width(), 174.0 - 28);
    }
    // A label too long for its row is elided; the row never grows.
    QQuickItem *label = labelOf(entry(QStringLiteral("library")));
    // The label has a fixed width of 92. Longer text is cut with an ellipsis instead of widening
    // the row.
    QCOMPARE(label->width(), 92.0);
    QCOMPARE(label->property("elide").toInt(), int(Qt::ElideRight));
}

void tst_Sidebar::sectionIcons_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("systems") << "systems";
    QTest::newRow("library") << "library";
    QTest::newRow("screenshots") << "screenshots";
}

void tst_Sidebar::sectionIcons()
{
    QFETCH(QString, id);
    QQuickItem *icon = itemByName(m_sidebar, QStringLiteral("navigationIcon:") + id);
    QVERIFY(icon);
    QCOMPARE(icon->property("name").toString(), id);
    QCOMPARE(icon->size(), QSizeF(22, 22));
    // A pathData of at least 20 characters shows that a real vector path was set, not an empty or
    // stub string.
    QVERIFY(icon->property("pathData").toString().size() >= 20);
}

void tst_Sidebar::tabOrder()
{
    QQuickItem *item = entry(entryIds.first());
    // Each forward step of the focus chain must land on the next id, so nothing else can sit
    // between two entries.
    for (qsizetype i = 1; i < entryIds.size(); ++i) {
        item = item->nextItemInFocusChain(true);
        QCOMPARE(item, entry(entryIds.at(i)));
    }
}

void tst_Sidebar::followsTheme()
{
    m_sidebar->setProperty("currentSection", QStringLiteral("library"));
    const auto check = [this] {
        QCOMPARE(colorOf(m_sidebar, "color"), token("sidebar"));
        QCOMPARE(colorOf(itemByName(m_sidebar, QStringLiteral("sidebarSeparator:upper")), "color"), token("borderSubtle"));
        QCOMPARE(colorOf(itemByName(m_sidebar, QStringLiteral("sidebarSeparator:lower")), "color"), token("border"));
        QCOMPARE(colorOf(itemByName(m_sidebar, QStringLiteral("sidebarEdge")), "color"), token("borderSubtle"));
        QCOMPARE(colorOf(entry(QStringLiteral("library")), "background.color"), token("selection"));
        QCOMPARE(colorOf(itemByName(m_sidebar, QStringLiteral("sidebarBrandName")), "color"), token("text"));
    };
    // The checks run once in the starting theme and again after the switch. The final inequality
    // proves the switch really changed the sidebar colour, so the second pass is not trivially the
    // same.
    check();
    const QColor lightSidebar = colorOf(m_sidebar, "color");
    // Graphite is switched through the fixture's settings, the same path token reads through.
    m_kit->settings().setTheme(QStringLiteral("Graphite"));
    check();
    QVERIFY(colorOf(m_sidebar, "color") != lightSidebar);
}

// Labels are listed in entryIds order. The "back" row switches to zh_CN first, so the switch under
// test returns to English.
void tst_Sidebar::languageSwitchThenResize_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("labels"); // of the entries, in their order
    QTest::newRow("to Chinese") << "zh_CN" << QStringList{"公告", "系统", "游戏库", "图库", "关于", "设置"};
    QTest::newRow("to Chinese and back") << "en"
                                         << QStringList{"Notice", "Systems", "Library", "Gallery", "About", "Settings"};
}

// A language switch gives the entries new labels while the window may be resized in the same
// turn, before the sidebar's column is arranged again: it arranges only the entries that live.
void tst_Sidebar::languageSwitchThenResize()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, labels);
    QQuickWindow *window = m_kit->window();
    // For the English row, Chinese is applied and laid out first, so the switch being tested is
    // zh_CN to en.
    if (locale == QLatin1String("en")) {
        QVERIFY(m_kit->translations().setLocale(QStringLiteral("zh_CN")));
        QVERIFY(QQuickTest::qWaitForPolish(window));
    }
    QVERIFY(QQuickTest::qWaitForPolish(window));
    QVERIFY(m_kit->translations().setLocale(locale));
    // Whatever the switch took away goes, then the sidebar is resized before the next frame.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The sidebar and the window both shrink to 640 in the same turn as the language switch.
    m_sidebar->setHeight(640);
    window->resize(400, 640);
    QCoreApplication::processEvents();
    QVERIFY(QQuickTest::qWaitForPolish(window));
    qreal bottom = 0;
    // Entries must follow each other without overlapping, each 43 px high, each with the new
    // language's label.
    for (qsizetype i = 0; i < entryIds.size(); ++i) {
        QQuickItem *item = entry(entryIds.at(i));
        QVERIFY2(item, qPrintable(entryIds.at(i)));
        QCOMPARE(labelOf(item)->property("text").toString(), labels.at(i));
        const QRectF box = sceneRect(item);
        QVERIFY2(box.top() >= bottom, qPrintable(entryIds.at(i)));
        QCOMPARE(box.height(), 43.0);
        bottom = box.bottom();
    }
    // The last entry, settings, keeps its 14 px bottom margin: 640 − 14 = 626.
    QCOMPARE(bottom, 640.0 - 14);
    // Exactly one library entry must exist, so the switch left no duplicate behind.
    QCOMPARE(itemsByName(m_sidebar, QStringLiteral("navigation:library")).size(), 1);
}

QTEST_MAIN(tst_Sidebar)
#include "tst_sidebar.moc"
