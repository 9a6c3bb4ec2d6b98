// The game browser over the real core manager and library models: the selection pass while
// catalogues are pending, search, keyboard, system choice, the add button, the list pane, and
// the grid's columns, held layouts, zoom wheel and return from an opened card.
#include "gamelibrarymodel.h"
#include "kitfixture.h"
#include "librarytestsupport.h"

#include <QDir>
#include <QImage>
#include <QPointer>
#include <QQmlContext>
#include <QQmlProperty>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QtQuickTest/quicktest.h>

using namespace orvanel;
using namespace librarytest;

namespace {

// Only what the browser reads of the core manager.
const QByteArray pendingCores = R"(
import QtQml
QtObject {
    property bool catalogPending: false
    signal catalogStateChanged()
}
)";

QVariantList viperGames()
{
    return {entry("konami-viper.wcombat", "World Combat"), entry("konami-viper.p911", "Police 911"),
            entry("konami-viper.gtirb", "GTI Club"), entry("konami-viper.sscope", "Silent Scope")};
}

QVariantList igsGames()
{
    return {entry("igspc.rf5", "Raiden Fighters"), entry("igspc.ddp", "DoDonPachi")};
}

// Enough games for a grid that scrolls through many rows.
QVariantList manyGames(int count)
{
    QVariantList games;
    for (int i = 0; i < count; ++i)
        games << entry(QStringLiteral("konami-viper.g%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Game %1").arg(i));
    return games;
}

void sendWheel(QQuickWindow *window, QQuickItem *item, QPoint angle, QPoint pixel, Qt::KeyboardModifiers modifiers)
{
    const QPointF local(item->width() / 2, item->height() / 2);
    const QPointF scene = item->mapToScene(local);
    QWheelEvent event(scene, window->mapToGlobal(scene.toPoint()), pixel, angle, Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &event);
}

// Every item below the root, in tree order.
QList<QQuickItem *> itemsBelow(QQuickItem *root)
{
    QList<QQuickItem *> items;
    for (QQuickItem *child : root->childItems())
        items << child << itemsBelow(child);
    return items;
}

// Reads a card's reflow state at the moment a layout is applied.
class CardWatch : public QObject
{
    Q_OBJECT
public:
    explicit CardWatch(QQuickItem *watched) : card(watched) {}
    QPointer<QQuickItem> card;
    bool armed = false;
public slots:
    void record() { armed = card && card->property("animateReflow").toBool(); }
};

} // namespace

class tst_GameBrowser : public QObject
{
    Q_OBJECT
public:
    static void initMain() { initKitTestMain(); }

private slots:
    void init();
    void cleanup();
    void selectionPass_data();
    void selectionPass();
    void shellChoiceIsRememberedAndShown();
    void searchFollowsEveryKeystroke();
    void oddSearchTexts_data();
    void oddSearchTexts();
    void keyboard();
    void focusRing();
    void selectSystem();
    void addButton();
    void listPane_data();
    void listPane();
    void viewSizesOnSwitch();
    void withoutBackEnds();
    void gridColumnsAndDetails();
    void gridHoldsResizeBurst();
    void glideStartsWhereDrawn_data();
    void glideStartsWhereDrawn();
    void reflowKeepsCardsAndStarts();
    void scrolledRowsShowTheirGames();
    void gridKeyboard_data();
    void gridKeyboard();
    void zoomWheel_data();
    void zoomWheel();
    void wheelStrip_data();
    void wheelStrip();
    void glideEnds_data();
    void glideEnds();
    void rebuildsWhileTyping();
    void rebuildsDuringReflow();
    void screenshot_data();
    void screenshot();

private:
    QQuickItem *load(QSize size = QSize(1040, 680), bool withLibrary = true);
    QQuickItem *item(const QString &name) const { return itemByName(m_browser, name); }
    QString selected() const { return m_browser->property("selectedGameId").toString(); }
    QObject *games() const { return m_browser->property("games").value<QObject *>(); }
    QString gameIdAt(int row) const
    {
        QString id;
        QMetaObject::invokeMethod(games(), "gameIdAt", Q_RETURN_ARG(QString, id), Q_ARG(int, row));
        return id;
    }
    // The cards the grid shows now (its rows in the reuse pool are hidden).
    QList<QQuickItem *> shownCards(QQuickItem *grid) const
    {
        QList<QQuickItem *> cards;
        for (QQuickItem *card : itemsBelow(grid->property("contentItem").value<QQuickItem *>())) {
            if (card->isVisible() && card->objectName().startsWith("gameCard:"))
                cards << card;
        }
        return cards;
    }
    int count() const { return games()->property("count").toInt(); }

    std::unique_ptr<LibraryEnvironment> m_environment;
    std::unique_ptr<CoreManager> m_cores;
    std::unique_ptr<GameLibraryModel> m_library;
    std::unique_ptr<KitFixture> m_kit;
    QObject *m_coreStandIn = nullptr;
    QQuickItem *m_browser = nullptr;
};

void tst_GameBrowser::init()
{
    m_environment = std::make_unique<LibraryEnvironment>();
    m_environment->replaceSampleCores();
    m_cores = m_environment->manager();
    m_cores->useNativeSystem("igspc", igsGames());
    m_cores->useNativeSystem("konami-viper", viperGames());
    m_library = std::make_unique<GameLibraryModel>(m_cores.get());
    m_kit = std::make_unique<KitFixture>();
    m_coreStandIn = m_kit->publish("coreManager", pendingCores);
}

void tst_GameBrowser::cleanup()
{
    if (m_kit) {
        const QString warnings = m_kit->unexpectedWarnings();
        m_kit.reset();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    m_browser = nullptr;
    m_library.reset();
    m_cores.reset();
    m_environment.reset();
}

QQuickItem *tst_GameBrowser::load(QSize size, bool withLibrary)
{
    if (withLibrary) {
        QQmlEngine::setObjectOwnership(m_library.get(), QQmlEngine::CppOwnership);
        m_kit->engine().rootContext()->setContextProperty("gameLibraryModel", m_library.get());
    }
    m_browser = qobject_cast<QQuickItem *>(m_kit->create("import QtQuick\nimport Orvanel\n"
                                                          "LibraryPage { anchors.fill: parent }\n", size));
    return m_browser;
}

// Nothing is chosen while catalogues are pending; then the remembered game if the collection
// shows it, else the first row, else nothing. The pass's own choice is not remembered.
void tst_GameBrowser::selectionPass_data()
{
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("expected");

    QTest::newRow("remembered game") << "konami-viper.gtirb" << "" << "konami-viper.gtirb";
    QTest::newRow("nothing remembered") << "" << "" << "igspc.rf5";
    QTest::newRow("remembered game gone") << "konami-viper.gone" << "" << "igspc.rf5";
    QTest::newRow("remembered game filtered out") << "igspc.ddp" << "police" << "konami-viper.p911";
    QTest::newRow("nothing matches") << "igspc.ddp" << "zzz" << "";
}

void tst_GameBrowser::selectionPass()
{
    QFETCH(QString, remembered);
    QFETCH(QString, search);
    QFETCH(QString, expected);
    if (!remembered.isEmpty())
        m_library->rememberSelection(remembered);
    const QString stored = m_library->lastSelectedGameId();
    m_coreStandIn->setProperty("catalogPending", true);
    QVERIFY(load());
    item("librarySearch")->setProperty("text", search);
    QTest::qWait(20);
    QCOMPARE(selected(), QString());
    QCOMPARE(m_browser->property("restoreSelection").toBool(), true);

    m_coreStandIn->setProperty("catalogPending", false);
    QMetaObject::invokeMethod(m_coreStandIn, "catalogStateChanged");
    QTRY_COMPARE(m_browser->property("restoreSelection").toBool(), false);
    QCOMPARE(selected(), expected);
    // The pass does not overwrite what the user last chose.
    QCOMPARE(m_library->lastSelectedGameId(), stored);
}

void tst_GameBrowser::shellChoiceIsRememberedAndShown()
{
    QVERIFY(load(QSize(1040, 300)));
    QTRY_COMPARE(selected(), QString("igspc.rf5"));
    m_browser->setProperty("selectedGameId", "konami-viper.sscope");
    QCOMPARE(m_library->lastSelectedGameId(), "konami-viper.sscope");
    QQuickItem *list = item("gameList");
    QTRY_COMPARE(list->property("currentIndex").toInt(), 5);
    QVERIFY(item("gameItem:konami-viper.sscope")->property("selected").toBool());
    QVERIFY(!item("gameItem:igspc.rf5") || !item("gameItem:igspc.rf5")->property("selected").toBool());

    // While a catalogue is pending, a game missing from the unfiltered collection stays.
    m_coreStandIn->setProperty("catalogPending", true);
    m_browser->setProperty("selectedGameId", "konami-viper.later");
    QMetaObject::invokeMethod(m_browser, "ensureSelection");
    QCOMPARE(selected(), "konami-viper.later");
    // With a filter on, the first row is taken, and not remembered.
    item("librarySearch")->setProperty("text", "club");
    QTRY_COMPARE(selected(), "konami-viper.gtirb");
    QCOMPARE(m_library->lastSelectedGameId(), "konami-viper.sscope");
}

// Each typed or deleted character filters at once: no Return, no delay. A row that stays keeps
// its item: the list is not made anew at each keystroke.
void tst_GameBrowser::searchFollowsEveryKeystroke()
{
    QVERIFY(load());
    QQuickItem *field = item("librarySearch");
    field->forceActiveFocus();
    QTRY_COMPARE(selected(), QString("igspc.rf5"));
    const QPointer<QQuickItem> kept = item("gameItem:konami-viper.sscope");
    QVERIFY(kept);
    const QList<QPair<QString, int>> steps{{"s", 3}, {"si", 1}, {"sil", 1}, {"silx", 0}};
    for (const auto &[typed, rows] : steps) {
        QTest::keyClick(m_kit->window(), typed.back().toLatin1());
        QCOMPARE(field->property("text").toString(), typed);
        QCOMPARE(count(), rows);
        QCOMPARE(item("libraryGameCount")->property("text").toString(), QString::number(rows));
        if (rows > 0) {
            QTRY_VERIFY(item("gameItem:konami-viper.sscope"));
            QCOMPARE(item("gameItem:konami-viper.sscope"), kept.data());
        }
    }
    QQuickItem *empty = item("gameListEmpty");
    QVERIFY(empty->isVisible());
    QCOMPARE(empty->property("text").toString(), "No matching games");
    QCOMPARE(empty->property("font").value<QFont>().pixelSize(), 12);
    QCOMPARE(empty->property("font").value<QFont>().family(), "Noto Sans");
    QTRY_COMPARE(selected(), QString());
    QTest::keyClick(m_kit->window(), Qt::Key_Backspace);
    QCOMPARE(count(), 1);
    QVERIFY(!empty->isVisible());
    QTest::keyClick(m_kit->window(), 'x');
    QCOMPARE(count(), 0);
    QTRY_COMPARE(selected(), QString());
    field->setProperty("text", "");
    QCOMPARE(count(), 6);
    QTRY_COMPARE(selected(), QString("igspc.rf5"));
}

void tst_GameBrowser::oddSearchTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("first");
    QTest::newRow("10,000 characters") << QString(10000, QLatin1Char('a')) << 0 << "";
    QTest::newRow("expression characters") << "(.*[" << 0 << "";
    // Taken literally: every game id has a dot.
    QTest::newRow("dot") << "." << 6 << "igspc.rf5";
    QTest::newRow("CJK") << QString::fromUtf8("雷电") << 0 << "";
    QTest::newRow("emoji") << QString::fromUtf8("🎮") << 0 << "";
    QTest::newRow("markup") << "<b>x</b><img src=x>" << 0 << "";
    QTest::newRow("padded") << "  combat  " << 1 << "konami-viper.wcombat";
}

void tst_GameBrowser::oddSearchTexts()
{
    QFETCH(QString, text);
    QFETCH(int, rows);
    QFETCH(QString, first);
    QVERIFY(load());
    item("librarySearch")->setProperty("text", text);
    QCOMPARE(count(), rows);
    QTRY_COMPARE(selected(), first);
}

// Up and Down clamp at the ends, also from a focused row; Return opens the current row; rows
// are not Tab stops.
void tst_GameBrowser::keyboard()
{
    QVERIFY(load());
    QTRY_COMPARE(selected(), QString("igspc.rf5"));
    QQuickItem *list = item("gameList");
    list->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(m_kit->window(), Qt::Key_Up);
    QCOMPARE(selected(), "igspc.rf5");
    QTest::keyClick(m_kit->window(), Qt::Key_Down);
    QCOMPARE(selected(), "igspc.ddp");
    QCOMPARE(m_library->lastSelectedGameId(), "igspc.ddp");
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(m_kit->window(), Qt::Key_Down);
    QCOMPARE(selected(), "konami-viper.sscope");
    QCOMPARE(list->property("currentIndex").toInt(), 5);

    // A clicked row has the focus: the arrows still move the selection, from the list.
    QQuickItem *row = item("gameItem:konami-viper.p911");
    QTRY_VERIFY(row && row->isVisible());
    QTest::mouseClick(m_kit->window(), Qt::LeftButton, {}, row->mapToScene(QPointF(20, 20)).toPoint());
    QCOMPARE(selected(), "konami-viper.p911");
    QVERIFY(row->hasActiveFocus());
    QTest::keyClick(m_kit->window(), Qt::Key_Up);
    QCOMPARE(selected(), "konami-viper.wcombat");
    QVERIFY(list->hasActiveFocus());

    // Return opens the current row, which selects it as a click does.
    list->setProperty("currentIndex", 3);
    m_browser->setProperty("selectedGameId", "igspc.rf5");
    list->setProperty("currentIndex", 3);
    QTest::keyClick(m_kit->window(), Qt::Key_Return);
    QCOMPARE(selected(), "konami-viper.p911");

    // Tab leaves the list for the next control, never a row.
    QCOMPARE(row->property("activeFocusOnTab").toBool(), false);
    QCOMPARE(list->property("activeFocusOnTab").toBool(), true);

    // An empty list ignores the arrows and Return, also straight after the rows left, while the
    // view still holds the item that was current.
    list->forceActiveFocus(Qt::TabFocusReason);
    const QString remembered = m_library->lastSelectedGameId();
    item("librarySearch")->setProperty("text", "nothing like it");
    QTest::keyClick(m_kit->window(), Qt::Key_Return);
    QCOMPARE(m_library->lastSelectedGameId(), remembered);
    QTRY_COMPARE(selected(), QString());
    QTest::keyClick(m_kit->window(), Qt::Key_Down);
    QTest::keyClick(m_kit->window(), Qt::Key_Return);
    QCOMPARE(selected(), QString());
}

// The list's ring shows only while the keyboard brought the focus to it.
void tst_GameBrowser::focusRing()
{
    QVERIFY(load());
    QTRY_COMPARE(selected(), QString("igspc.rf5"));
    QQuickItem *list = item("gameList");
    QQuickItem *ring = item("gameListFocusRing");
    QQuickItem *field = item("librarySearch");
    QTest::mouseClick(m_kit->window(), Qt::LeftButton, {}, field->mapToScene(QPointF(20, 10)).toPoint());
    list->forceActiveFocus(Qt::OtherFocusReason);
    QVERIFY(list->hasActiveFocus());
    QVERIFY(!ring->isVisible());
    // Tab from the search field passes the system picker, then reaches the list.
    field->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(m_kit->window(), Qt::Key_Tab);
    QVERIFY(item("systemPicker")->hasActiveFocus());
    QTest::keyClick(m_kit->window(), Qt::Key_Tab);
    QVERIFY(list->hasActiveFocus());
    QVERIFY(ring->isVisible());
    QTest::mouseClick(m_kit->window(), Qt::LeftButton, {}, field->mapToScene(QPointF(20, 10)).toPoint());
    QVERIFY(!ring->isVisible());
}

void tst_GameBrowser::selectSystem()
{
    QVERIFY(load());
    QQuickItem *search = item("librarySearch");
    QQuickItem *favorites = item("favoriteFilter");
    QQuickItem *picker = item("systemPicker");
    search->setProperty("text", "a");
    favorites->setProperty("checked", true);
    QVariant result;
    QMetaObject::invokeMethod(m_browser, "selectSystem", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, "sega-none"));
    QCOMPARE(result.toBool(), false);
    QCOMPARE(search->property("text").toString(), "a");
    QCOMPARE(favorites->property("checked").toBool(), true);
    QCOMPARE(picker->property("currentIndex").toInt(), 0);

    QMetaObject::invokeMethod(m_browser, "selectSystem", Q_RETURN_ARG(QVariant, result),
                              Q_ARG(QVariant, "konami-viper"));
    QCOMPARE(result.toBool(), true);
    QCOMPARE(search->property("text").toString(), QString());
    QCOMPARE(favorites->property("checked").toBool(), false);
    QCOMPARE(picker->property("currentValue").toString(), "konami-viper");
    QCOMPARE(count(), 4);
    QTRY_COMPARE(selected(), QString("konami-viper.wcombat"));

    // An empty id is "All systems", shown translated.
    QMetaObject::invokeMethod(m_browser, "selectSystem", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, ""));
    QCOMPARE(result.toBool(), true);
    QCOMPARE(count(), 6);
    QCOMPARE(picker->property("displayText").toString(), "All systems");
    QVERIFY(m_kit->translations().setLocale("zh_CN"));
    QCOMPARE(picker->property("displayText").toString(), QString::fromUtf8("全部系统"));
}

void tst_GameBrowser::addButton()
{
    QVERIFY(load());
    QSignalSpy added(m_browser, SIGNAL(addRequested(QString)));
    QQuickItem *button = item("addLibraryGame");
    QMetaObject::invokeMethod(button, "clicked");
    item("systemPicker")->setProperty("currentIndex", 2);
    QMetaObject::invokeMethod(button, "clicked");
    m_browser->setProperty("systemId", "igspc");
    QMetaObject::invokeMethod(button, "clicked");
    QCOMPARE(added.size(), 3);
    QCOMPARE(added.at(0).at(0).toString(), QString());
    QCOMPARE(added.at(1).at(0).toString(), "konami-viper");
    QCOMPARE(added.at(2).at(0).toString(), "igspc");
    // A fixed system hides the picker and narrows the collection.
    QVERIFY(!item("systemPicker")->isVisible());
    QCOMPARE(count(), 2);
}

// The list pane's width and colour, and the gold of the favourites filter while it is on, on
// screen in both schemes.
void tst_GameBrowser::listPane_data()
{
    QTest::addColumn<int>("pageWidth");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<int>("paneWidth");
    QTest::newRow("999 light") << 999 << "Silver fox" << 270;
    QTest::newRow("1000 dark") << 1000 << "Graphite" << 300;
}

void tst_GameBrowser::listPane()
{
    QFETCH(int, pageWidth);
    QFETCH(QString, scheme);
    QFETCH(int, paneWidth);
    m_kit->settings().setTheme(scheme);
    QVERIFY(load(QSize(pageWidth, 680)));
    QQuickItem *pane = item("browsingPane");
    QCOMPARE(qRound(pane->width()), paneWidth);
    QQuickItem *favorites = item("favoriteFilter");
    favorites->setProperty("checked", true);
    QTest::qWait(50);
    const QImage image = m_kit->window()->grabWindow();
    QObject *theme = m_kit->singleton("Theme");
    QCOMPARE(image.pixelColor(paneWidth - 6, 660), themeColor(theme, "panel"));
    QCOMPARE(image.pixelColor(paneWidth - 1, 660), themeColor(theme, "borderSubtle"));
    QCOMPARE(image.pixelColor(paneWidth + 20, 660), themeColor(theme, "window"));
    // The star's filled middle is gold.
    const QPoint star = favorites->mapToScene(QPointF(favorites->width() / 2, favorites->height() / 2 + 1)).toPoint();
    QCOMPARE(image.pixelColor(star), themeColor(theme, "gold"));
}

// A switch to the grid sizes the grid's area before the grid makes its cards, so no card is made
// for the list pane's narrow area; the hidden list keeps its size, and follows its pane again
// once it shows, also after the window changed size meanwhile.
void tst_GameBrowser::viewSizesOnSwitch()
{
    QVERIFY(load(QSize(1040, 680)));
    QQuickItem *area = item("gameListArea");
    QQuickItem *list = item("gameList");
    QQuickItem *grid = item("gameGrid");
    QCOMPARE(list->width(), area->width() - 16);
    QCOMPARE(list->height(), area->height());
    const QSizeF listSize = list->size();

    // At once, without waiting for a frame.
    m_library->setViewMode("grid");
    QVERIFY(area->width() > listSize.width() + 500);
    QCOMPARE(grid->width(), area->width() - 16);
    QVERIFY(grid->property("count").toInt() > 0);
    QQuickItem *card = item("gameCard:igspc.ddp");
    QVERIFY(card);
    QCOMPARE(card->width(), grid->property("cellWidth").toReal() - 16);
    QCOMPARE(list->size(), listSize);

    m_kit->window()->resize(999, 680);
    QTRY_COMPARE(qRound(area->width()), 999 - 2 * 26);
    QCOMPARE(list->size(), listSize);
    m_library->setViewMode("list");
    QTRY_COMPARE(qRound(item("browsingPane")->width()), 270);
    QTRY_COMPARE(list->width(), area->width() - 16);
    QCOMPARE(list->height(), area->height());
    QVERIFY(list->width() < listSize.width());
}

// Without the library and the core manager the page shows its empty state and warns of nothing.
void tst_GameBrowser::withoutBackEnds()
{
    m_kit = std::make_unique<KitFixture>();
    QVERIFY(load(QSize(1040, 680), false));
    QCOMPARE(count(), 0);
    QVERIFY(item("gameListEmpty")->isVisible());
    QCOMPARE(selected(), QString());
    QCOMPARE(item("systemPicker")->property("displayText").toString(), "All systems");
}

void tst_GameBrowser::gridColumnsAndDetails()
{
    m_library->setViewMode("grid");
    m_library->setGridZoomStep(2);
    QVERIFY(load(QSize(1040, 680)));
    QQuickItem *grid = item("gameGrid");
    QVERIFY(grid->isVisible());
    QTRY_VERIFY(grid->property("layoutReady").toBool());
    // 1040 less the page margins and the wheel strip.
    QCOMPARE(grid->property("layoutWidth").toReal(), 1040.0 - 2 * 26 - 16);
    QCOMPARE(grid->property("columns").toInt(), 4);
    // A browser that opens on the grid makes no details until a card is opened.
    QVERIFY(!item("gameDetailsPage"));
    QQuickItem *card = item("gameCard:konami-viper.p911");
    QTRY_VERIFY(card && card->isVisible());
    QCOMPARE(card->width(), grid->property("cellWidth").toReal() - 16);

    grid->setProperty("contentY", 40);
    QTest::mouseClick(m_kit->window(), Qt::LeftButton, {}, card->mapToScene(QPointF(30, 120)).toPoint());
    QCOMPARE(selected(), "konami-viper.p911");
    QVERIFY(m_browser->property("canGoBack").toBool());
    QVERIFY(!grid->isVisible());
    QVERIFY(item("gameDetailsPage")->isVisible());
    QCOMPARE(item("gameDetailsPage")->property("gameId").toString(), "konami-viper.p911");

    QMetaObject::invokeMethod(m_browser, "goBack");
    QTRY_VERIFY(grid->hasActiveFocus());
    QVERIFY(qAbs(grid->property("contentY").toReal() - m_browser->property("gridReturnY").toReal()) <= 1);
    // Once made, the details stay, hidden, for the next card.
    QVERIFY(item("gameDetailsPage") && !item("gameDetailsPage")->isVisible());

    // A change of view mode leaves the details.
    QTest::mouseClick(m_kit->window(), Qt::LeftButton, {}, card->mapToScene(QPointF(30, 120)).toPoint());
    QVERIFY(m_browser->property("gridDetails").toBool());
    m_library->setViewMode("list");
    QVERIFY(!m_browser->property("gridDetails").toBool());
    // The hidden grid keeps no cards while the list shows; back in the grid they come again.
    QCOMPARE(grid->property("count").toInt(), 0);
    m_library->setViewMode("grid");
    QTRY_VERIFY(grid->property("count").toInt() > 0);
    QTRY_VERIFY(item("gameCard:konami-viper.p911"));

    // Return straight after every row has left, before the grid has laid out again and while
    // it still holds the card that was current, opens nothing.
    grid->setProperty("currentIndex", 1);
    QTRY_VERIFY(grid->property("currentItem").value<QQuickItem *>());
    grid->forceActiveFocus(Qt::TabFocusReason);
    item("librarySearch")->setProperty("text", "nothing like it");
    QTest::keyClick(m_kit->window(), Qt::Key_Return);
    QVERIFY(!m_browser->property("gridDetails").toBool());
    // An empty collection says so in the grid, a size larger than the list's.
    QQuickItem *empty = item("gameGridEmpty");
    QVERIFY(empty->isVisible());
    QCOMPARE(empty->property("font").value<QFont>().pixelSize(), 13);
    QTRY_COMPARE(selected(), QString());
}

// A burst of width changes keeps the columns until 100 ms after the last one.
void tst_GameBrowser::gridHoldsResizeBurst()
{
    m_library->setViewMode("grid");
    m_library->setGridZoomStep(2);
    QVERIFY(load(QSize(1360, 680)));
    QQuickItem *grid = item("gameGrid");
    QTRY_VERIFY(grid->property("layoutReady").toBool());
    QCOMPARE(grid->property("columns").toInt(), 5);
    QSignalSpy layouts(grid, SIGNAL(reflowStarted(bool)));
    // The cards hear the signal first: an animated reflow arms every card that is not pooled.
    CardWatch watch(item("gameCard:igspc.ddp"));
    QObject::connect(grid, SIGNAL(reflowStarted(bool)), &watch, SLOT(record()));
    for (int width = 1360; width >= 1040; width -= 40) {
        m_kit->window()->resize(width, 680);
        QTest::qWait(10);
        QCOMPARE(grid->property("columns").toInt(), 5);
    }
    QTRY_COMPARE(grid->property("columns").toInt(), 4);
    QCOMPARE(layouts.size(), 1);
    QCOMPARE(layouts.at(0).at(0).toBool(), true);
    QCOMPARE(watch.armed, true);
    // The card glides to its new cell and comes to rest there.
    QTRY_COMPARE(grid->property("reflowActive").toBool(), false);
    QCOMPARE(watch.card->property("reflowAnimating").toBool(), false);
    QCOMPARE(watch.card->property("animateReflow").toBool(), false);
    QCOMPARE(watch.card->x(), grid->property("cellWidth").toReal());
    QCOMPARE(watch.card->property("presentationX").toReal(), watch.card->x());

    // While hidden, a step change is applied at once.
    QMetaObject::invokeMethod(item("gameCard:igspc.rf5"), "clicked");
    QVERIFY(m_browser->property("gridDetails").toBool());
    m_library->setGridZoomStep(4);
    QCOMPARE(grid->property("columns").toInt(), 2);
}

// A card at rest is drawn at its place in the scrolled grid; when a new layout moves it, it
// glides from where it was drawn, also with the grid scrolled, and ends at its new place.
void tst_GameBrowser::glideStartsWhereDrawn_data()
{
    QTest::addColumn<qreal>("scrolled");
    QTest::newRow("at the top") << 0.0;
    QTest::newRow("scrolled") << 90.0;
}

void tst_GameBrowser::glideStartsWhereDrawn()
{
    QFETCH(qreal, scrolled);
    m_library->setViewMode("grid");
    m_library->setGridZoomStep(2);
    QVERIFY(load(QSize(1360, 420)));
    QQuickItem *grid = item("gameGrid");
    QTRY_VERIFY(grid->property("layoutReady").toBool());
    // Five columns: the last game starts the second row, which the grid is scrolled towards.
    const QPointer<QQuickItem> card = item("gameCard:konami-viper.sscope");
    QVERIFY(card);
    const auto drawn = [&] { return card->mapToScene(QPointF(0, 0)); };
    const auto apart = [](QPointF a, QPointF b) { return QLineF(a, b).length(); };
    // Where the grid lays the card out, without the glide's offset.
    const auto place = [&] { return card->parentItem()->mapToScene(card->position()); };
    grid->setProperty("contentY", scrolled);
    QCOMPARE(grid->property("contentY").toReal(), scrolled);
    QVERIFY(apart(drawn(), place()) < 0.5);
    // Scrolled on at rest, the card moves with the content.
    grid->setProperty("contentY", scrolled + 20);
    QVERIFY(apart(drawn(), place()) < 0.5);
    grid->setProperty("contentY", scrolled);
    const QPointF before = drawn();

    QSignalSpy layouts(grid, SIGNAL(reflowStarted(bool)));
    m_kit->window()->resize(1040, 420);
    QVERIFY(layouts.wait(2000));
    QCOMPARE(layouts.at(0).at(0).toBool(), true);
    QCOMPARE(grid->property("columns").toInt(), 4);
    QCOMPARE(item("gameCard:konami-viper.sscope"), card.data());
    QVERIFY(card->property("animateReflow").toBool());
    // Its new place is elsewhere, but the glide starts where the card was drawn.
    QVERIFY(apart(place(), before) > 50);
    QVERIFY2(apart(drawn(), before) <= 1,
             qPrintable(QString("drawn at %1,%2 instead of %3,%4").arg(drawn().x()).arg(drawn().y()).arg(before.x()).arg(before.y())));

    QTRY_COMPARE(grid->property("reflowActive").toBool(), false);
    QVERIFY(apart(drawn(), place()) < 0.5);
    grid->setProperty("contentY", grid->property("contentY").toReal() + 10);
    QVERIFY(apart(drawn(), place()) < 0.5);
}

// After a new layout every game that had a card keeps it and glides from where it was drawn;
// a card that shows a game which had none glides from that game's place in the old layout.
void tst_GameBrowser::reflowKeepsCardsAndStarts()
{
    m_cores->useNativeSystem("konami-viper", manyGames(60));
    m_library->setViewMode("grid");
    m_library->setGridZoomStep(2);
    QVERIFY(load(QSize(1360, 420)));
    QQuickItem *grid = item("gameGrid");
    QTRY_VERIFY(grid->property("layoutReady").toBool());
    QCOMPARE(grid->property("columns").toInt(), 5);
    const qreal oldCell = grid->property("cellWidth").toReal();
    const qreal oldHeight = grid->property("cellHeight").toReal();
    // Scrolled by a row and a half, so the top row is cut.
    grid->setProperty("contentY", grid->property("originY").toReal() + 1.5 * oldHeight);
    const qreal oldContentY = grid->property("contentY").toReal();
    const qreal oldFirstRow = grid->property("originY").toReal();
    QHash<QString, std::pair<QQuickItem *, QPointF>> before;
    for (QQuickItem *card : shownCards(grid))
        before.insert(card->property("gameId").toString(), {card, card->mapToScene(QPointF(0, 0))});
    QVERIFY(before.size() >= 10);

    QSignalSpy layouts(grid, SIGNAL(reflowStarted(bool)));
    m_kit->window()->resize(1040, 420);
    QVERIFY(layouts.wait(2000));
    QCOMPARE(grid->property("columns").toInt(), 4);
    // The top row starts with the same game (the sixth, now in the second row), as far scrolled.
    QCOMPARE(grid->property("contentY").toReal(),
             grid->property("originY").toReal() + 1.5 * grid->property("cellHeight").toReal());
    int kept = 0;
    int fresh = 0;
    for (QQuickItem *card : shownCards(grid)) {
        const QString id = card->property("gameId").toString();
        const int index = card->property("index").toInt();
        QCOMPARE(id, gameIdAt(index));
        QVERIFY(card->property("animateReflow").toBool());
        const QPointF drawn = card->mapToScene(QPointF(0, 0));
        QPointF start;
        if (before.contains(id)) {
            QCOMPARE(before.value(id).first, card);
            start = before.value(id).second;
            ++kept;
        } else {
            const QPointF old((index % 5) * oldCell, oldFirstRow + (index / 5) * oldHeight - oldContentY);
            start = grid->mapToScene(old);
            QVERIFY(qAbs(card->width() - (oldCell - 16)) <= 1);
            ++fresh;
        }
        QVERIFY2(QLineF(drawn, start).length() <= 1,
                 qPrintable(QString("%1 drawn at %2,%3, not at %4,%5").arg(id).arg(drawn.x()).arg(drawn.y()).arg(start.x()).arg(start.y())));
    }
    QVERIFY(kept >= 10);
    QVERIFY(fresh > 0);

    // At rest each card is drawn at its own place.
    QTRY_COMPARE(grid->property("reflowActive").toBool(), false);
    for (QQuickItem *card : shownCards(grid)) {
        QVERIFY(QLineF(card->mapToScene(QPointF(0, 0)), card->parentItem()->mapToScene(card->position())).length() < 0.5);
        QCOMPARE(card->width(), grid->property("cellWidth").toReal() - 16);
    }
}

// Scrolling hands rows on rather than making new ones, and every row then shows its own games
// at their places, also after a scroll back up and a jump.
void tst_GameBrowser::scrolledRowsShowTheirGames()
{
    m_cores->useNativeSystem("konami-viper", manyGames(120));
    m_library->setViewMode("grid");
    m_library->setGridZoomStep(2);
    QVERIFY(load(QSize(1040, 680)));
    QQuickItem *grid = item("gameGrid");
    QTRY_VERIFY(grid->property("layoutReady").toBool());
    const int columns = grid->property("columns").toInt();
    const qreal cellWidth = grid->property("cellWidth").toReal();
    const qreal cellHeight = grid->property("cellHeight").toReal();
    QSet<QQuickItem *> rows;
    const auto check = [&] {
        const qreal top = grid->property("contentY").toReal();
        const QList<QQuickItem *> cards = shownCards(grid);
        QSet<int> inView;
        for (QQuickItem *card : cards) {
            const int index = card->property("index").toInt();
            QCOMPARE(card->property("gameId").toString(), gameIdAt(index));
            const QPointF place = card->parentItem()->mapToItem(grid, card->position());
            const QPointF expected((index % columns) * cellWidth, grid->property("originY").toReal() + (index / columns) * cellHeight - top);
            QVERIFY2(QLineF(place, expected).length() < 0.5,
                     qPrintable(QString("%1 (%2) at %3,%4, not %5,%6").arg(card->objectName()).arg(index).arg(place.x()).arg(place.y()).arg(expected.x()).arg(expected.y())));
            rows.insert(card->parentItem());
            if (expected.y() + cellHeight > 0 && expected.y() < grid->height())
                inView.insert(index);
        }
        // Every game in view has its card.
        const int first = int(std::floor((top - grid->property("originY").toReal()) / cellHeight)) * columns;
        for (int index = std::max(0, first); index < std::min(count(), first + 2 * columns); ++index)
            QVERIFY2(inView.contains(index), qPrintable(QString::number(index)));
    };
    check();
    for (int step = 0; step < 40; ++step) {
        grid->setProperty("contentY", grid->property("contentY").toReal() + 120);
        QCoreApplication::processEvents();
        check();
    }
    for (int step = 0; step < 10; ++step) {
        grid->setProperty("contentY", grid->property("contentY").toReal() - 120);
        check();
    }
    QMetaObject::invokeMethod(grid, "positionViewAtIndex", Q_ARG(QVariant, 100), Q_ARG(QVariant, 0));
    check();
    // 40 steps of 120 cross about 19 rows; only a handful of rows were ever made.
    QVERIFY2(rows.size() < 10, qPrintable(QString::number(rows.size())));

    // A change of one game reaches its card; a narrower collection moves every later card on.
    const QString shown = gameIdAt(101);
    QQuickItem *card = item("gameCard:" + shown);
    QVERIFY(card);
    QCOMPARE(card->property("favorite").toBool(), false);
    m_library->toggleFavorite(shown);
    QTRY_COMPARE(card->property("favorite").toBool(), true);
    for (const char *search : {"Game 1", "Game 11", "Game", ""}) {
        item("librarySearch")->setProperty("text", QString::fromLatin1(search));
        // The rows take a changed collection in at their next layout, before the next frame.
        QVERIFY(QQuickTest::qWaitForPolish(grid));
        check();
        QCOMPARE(shownCards(grid).isEmpty(), count() == 0);
    }
}

// The arrow keys move the current card over the rows as a grid view's do, without wrapping; the
// current card is kept in view and Return opens it.
void tst_GameBrowser::gridKeyboard_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    // Six games in four columns: 0 1 2 3 / 4 5.
    QTest::newRow("right to the next row") << 3 << int(Qt::Key_Right) << 4;
    QTest::newRow("left to the row above") << 4 << int(Qt::Key_Left) << 3;
    QTest::newRow("down keeps the column") << 1 << int(Qt::Key_Down) << 5;
    QTest::newRow("down with no card below") << 2 << int(Qt::Key_Down) << 2;
    QTest::newRow("up keeps the column") << 5 << int(Qt::Key_Up) << 1;
    QTest::newRow("up in the top row") << 0 << int(Qt::Key_Up) << 0;
    QTest::newRow("left at the first") << 0 << int(Qt::Key_Left) << 0;
    QTest::newRow("right at the last") << 5 << int(Qt::Key_Right) << 5;
}

void tst_GameBrowser::gridKeyboard()
{
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, expected);
    m_library->setViewMode("grid");
    m_library->setGridZoomStep(2);
    QVERIFY(load(QSize(1040, 400)));
    QQuickItem *grid = item("gameGrid");
    QTRY_VERIFY(grid->property("layoutReady").toBool());
    QCOMPARE(grid->property("columns").toInt(), 4);
    grid->forceActiveFocus(Qt::TabFocusReason);
    grid->setProperty("currentIndex", start);
    QTest::keyClick(m_kit->window(), Qt::Key(key));
    QCOMPARE(grid->property("currentIndex").toInt(), expected);
    auto *current = grid->property("currentItem").value<QQuickItem *>();
    QVERIFY(current);
    QCOMPARE(current->property("gameId").toString(), gameIdAt(expected));
    QCOMPARE(current->property("selected").toBool(), true);
    // With keyboard navigation the current card alone has the ring, while the grid has the focus.
    m_kit->setKeyboardNavigation(true);
    for (QQuickItem *card : shownCards(grid))
        QCOMPARE(card->property("keyboardCurrent").toBool(), card == current);
    item("librarySearch")->forceActiveFocus(Qt::TabFocusReason);
    QCOMPARE(current->property("keyboardCurrent").toBool(), false);
    grid->forceActiveFocus(Qt::TabFocusReason);
    m_kit->setKeyboardNavigation(false);
    // The current card lies wholly in view.
    const QPointF top = current->parentItem()->mapToItem(grid, current->position());
    QVERIFY(top.y() >= -0.5);
    QVERIFY(top.y() + current->height() <= grid->height() + 0.5);
    QTest::keyClick(m_kit->window(), Qt::Key_Return);
    QCOMPARE(selected(), gameIdAt(expected));
    QVERIFY(m_browser->property("gridDetails").toBool());
}

void tst_GameBrowser::zoomWheel_data()
{
    QTest::addColumn<int>("startStep");
    QTest::addColumn<QList<QPoint>>("angles");
    QTest::addColumn<QList<QPoint>>("pixels");
    QTest::addColumn<int>("step");
    QTest::addColumn<qreal>("pending");
    QTest::newRow("two half notches") << 2 << QList<QPoint>{{0, 60}, {0, 60}} << QList<QPoint>{{}, {}} << 3 << 0.0;
    QTest::newRow("pixels only") << 1 << QList<QPoint>{{}} << QList<QPoint>{{0, 100}} << 3 << 0.5;
    QTest::newRow("notch at the top") << 4 << QList<QPoint>{{0, 120}} << QList<QPoint>{{}} << 4 << 0.0;
    QTest::newRow("towards the user") << 2 << QList<QPoint>{{0, -120}} << QList<QPoint>{{}} << 1 << 0.0;
}

void tst_GameBrowser::zoomWheel()
{
    QFETCH(int, startStep);
    QFETCH(QList<QPoint>, angles);
    QFETCH(QList<QPoint>, pixels);
    QFETCH(int, step);
    QFETCH(qreal, pending);
    m_library->setViewMode("grid");
    m_library->setGridZoomStep(startStep);
    QVERIFY(load());
    QQuickItem *grid = item("gameGrid");
    QTRY_VERIFY(grid->property("layoutReady").toBool());
    const qreal before = grid->property("contentY").toReal();
    for (qsizetype i = 0; i < angles.size(); ++i)
        sendWheel(m_kit->window(), grid, angles.at(i), pixels.at(i), Qt::ControlModifier);
    QCOMPARE(m_library->gridZoomStep(), step);
    QCOMPARE(grid->property("pendingZoomSteps").toReal(), pending);
    QCOMPARE(grid->property("contentY").toReal(), before);
    // The wheel strip zooms as well.
    m_library->setGridZoomStep(2);
    grid->setProperty("pendingZoomSteps", 0);
    sendWheel(m_kit->window(), item("libraryWheelStrip"), {0, 120}, {}, Qt::ControlModifier);
    QCOMPARE(m_library->gridZoomStep(), 3);
}

// The strip beside the views scrolls the one shown: 60 a notch, else the pixel delta when there
// is one, within the content; in the grid it first ends a running reflow.
void tst_GameBrowser::wheelStrip_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QPoint>("angle");
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<qreal>("scrolled"); // -1: to the end of the content
    QTest::newRow("a notch towards the user") << "list" << QPoint(0, -120) << QPoint() << 60.0;
    QTest::newRow("a notch away, at the top") << "list" << QPoint(0, 120) << QPoint() << 0.0;
    QTest::newRow("the pixel delta first") << "list" << QPoint(0, -120) << QPoint(0, -25) << 25.0;
    QTest::newRow("past the end") << "list" << QPoint() << QPoint(0, -5000) << -1.0;
    QTest::newRow("the grid") << "grid" << QPoint(0, -120) << QPoint() << 60.0;
}

void tst_GameBrowser::wheelStrip()
{
    QFETCH(QString, view);
    QFETCH(QPoint, angle);
    QFETCH(QPoint, pixel);
    QFETCH(qreal, scrolled);
    m_library->setViewMode(view);
    QVERIFY(load(QSize(1040, view == "grid" ? 400 : 300)));
    QQuickItem *scrolling = item(view == "grid" ? "gameGrid" : "gameList");
    if (view == "grid") {
        QTRY_VERIFY(scrolling->property("layoutReady").toBool());
        scrolling->setProperty("reflowActive", true);
    }
    QTRY_COMPARE(selected(), QString("igspc.rf5"));
    QTest::qWait(20);
    const qreal end = scrolling->property("contentHeight").toReal() - scrolling->height();
    QVERIFY(end > 60);
    QCOMPARE(scrolling->property("contentY").toReal(), 0.0);
    sendWheel(m_kit->window(), item("libraryWheelStrip"), angle, pixel, Qt::NoModifier);
    QCOMPARE(scrolling->property("contentY").toReal(), scrolled < 0 ? end : scrolled);
    if (view == "grid")
        QCOMPARE(scrolling->property("reflowActive").toBool(), false);
}

// Whatever the user does to the grid ends a running glide at once.
void tst_GameBrowser::glideEnds_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::newRow("a key") << "key";
    QTest::newRow("a card pressed") << "card";
    QTest::newRow("the list shown") << "list";
}

void tst_GameBrowser::glideEnds()
{
    QFETCH(QString, trigger);
    m_library->setViewMode("grid");
    QVERIFY(load());
    QQuickItem *grid = item("gameGrid");
    QTRY_VERIFY(grid->property("layoutReady").toBool());
    QQuickItem *card = item("gameCard:igspc.ddp");
    QVERIFY(card);
    // A glide under way, set directly: a slow machine could see a real one end by itself.
    grid->setProperty("reflowActive", true);
    const QPoint onCard = card->mapToScene(QPointF(30, 30)).toPoint();
    if (trigger == "key") {
        grid->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(m_kit->window(), Qt::Key_Right);
    } else if (trigger == "card") {
        QTest::mousePress(m_kit->window(), Qt::LeftButton, {}, onCard);
    } else {
        m_library->setViewMode("list");
    }
    QCOMPARE(grid->property("reflowActive").toBool(), false);
    if (trigger == "card")
        QTest::mouseRelease(m_kit->window(), Qt::LeftButton, {}, onCard);
}

// Core rebuilds arriving while the user types leave the rows, the count and the selection
// consistent.
void tst_GameBrowser::rebuildsWhileTyping()
{
    QVERIFY(load());
    QQuickItem *field = item("librarySearch");
    field->forceActiveFocus();
    for (int i = 0; i < 50; ++i) {
        m_cores->useNativeSystem("konami-viper", i % 2 ? viperGames() : viperGames().mid(0, 2));
        if (i % 10 == 0)
            QTest::keyClick(m_kit->window(), i == 0 ? 'o' : 'b');
    }
    QCOMPARE(field->property("text").toString(), "obbbb");
    QCOMPARE(count(), 0);
    QTRY_COMPARE(selected(), QString());
    field->setProperty("text", "");
    QTRY_COMPARE(selected(), QString("igspc.rf5"));
    QQuickItem *list = item("gameList");
    QTRY_COMPARE(list->property("count").toInt(), count());
    QVERIFY(count() == 4 || count() == 6);
}

// Rebuilds while the cards glide to a new width leave one card per row, none stale.
void tst_GameBrowser::rebuildsDuringReflow()
{
    m_library->setViewMode("grid");
    QVERIFY(load(QSize(1360, 680)));
    QQuickItem *grid = item("gameGrid");
    QTRY_VERIFY(grid->property("layoutReady").toBool());
    QSignalSpy layouts(grid, SIGNAL(reflowStarted(bool)));
    m_kit->window()->resize(1040, 680);
    QVERIFY(layouts.wait(2000));
    for (int i = 0; i < 50; ++i)
        m_cores->useNativeSystem("konami-viper", i % 2 ? viperGames().mid(0, 2) : viperGames());
    QTRY_COMPARE(grid->property("reflowActive").toBool(), false);
    QTRY_COMPARE(grid->property("count").toInt(), count());
    QStringList shown;
    for (QQuickItem *card : itemsBelow(grid->property("contentItem").value<QQuickItem *>())) {
        if (card->isVisible() && card->objectName().startsWith("gameCard:"))
            shown << card->property("gameId").toString();
    }
    QStringList rows;
    for (int row = 0; row < count(); ++row) {
        QString id;
        QMetaObject::invokeMethod(games(), "gameIdAt", Q_RETURN_ARG(QString, id), Q_ARG(int, row));
        rows << id;
    }
    shown.sort();
    rows.sort();
    QCOMPARE(shown, rows);
}

void tst_GameBrowser::screenshot_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("size");
    struct Look { const char *name; const char *scheme; const char *language; QSize size; };
    const Look looks[] = {{"light-en-1040", "Silver fox", "en", {1040, 680}},
                          {"dark-en-2560", "Graphite", "en", {2560, 1440}},
                          {"light-zh_CN-2560", "Silver fox", "zh_CN", {2560, 1440}},
                          {"dark-zh_CN-1040", "Graphite", "zh_CN", {1040, 680}}};
    for (const char *view : {"list", "grid", "details", "empty"}) {
        for (const Look &look : looks) {
            QTest::newRow(qPrintable(QString::fromLatin1(view) + '-' + look.name))
                << view << look.scheme << look.language << look.size;
        }
    }
}

// Saves the browser under <build>/screenshots/ for a person to look at, and checks the pane,
// card and filter colours in the picture.
void tst_GameBrowser::screenshot()
{
    QFETCH(QString, view);
    QFETCH(QString, scheme);
    QFETCH(QString, language);
    QFETCH(QSize, size);
    m_kit->settings().setTheme(scheme);
    QVERIFY(m_kit->translations().setLocale(language));
    m_library->setViewMode(view == "grid" || view == "details" ? "grid" : "list");
    m_library->setGridZoomStep(2);
    m_library->toggleFavorite("konami-viper.gtirb");
    m_library->rememberSelection("konami-viper.p911");
    QVERIFY(load(size));
    QTRY_COMPARE(selected(), QString("konami-viper.p911"));
    QQuickItem *grid = item("gameGrid");
    if (view == "grid" || view == "details")
        QTRY_VERIFY(grid->property("layoutReady").toBool());
    if (view == "details")
        QMetaObject::invokeMethod(item("gameCard:konami-viper.p911"), "clicked");
    if (view == "empty") {
        item("favoriteFilter")->setProperty("checked", true);
        item("librarySearch")->setProperty("text", "<b>x</b>");
    }
    QTest::qWait(300); // icons are rasterised asynchronously
    const QImage image = m_kit->window()->grabWindow();
    QVERIFY(!image.isNull());
    const QString folder = QString::fromLocal8Bit(qgetenv("ORVANEL_BINARY_DIR")) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(image.save(folder + "/gamebrowser-" + QString::fromLatin1(QTest::currentDataTag()) + ".png"));

    QObject *theme = m_kit->singleton("Theme");
    const auto token = [&](const char *name) { return themeColor(theme, name); };
    const auto pixel = [&](QQuickItem *on, QPointF at) { return image.pixelColor(on->mapToScene(at).toPoint()); };
    const int bottom = size.height() - 8;
    if (view == "list" || view == "empty") {
        QQuickItem *pane = item("browsingPane");
        QCOMPARE(qRound(pane->width()), size.width() < 1000 ? 270 : 300);
        QCOMPARE(image.pixelColor(qRound(pane->width()) - 6, bottom), token("panel"));
        QCOMPARE(image.pixelColor(qRound(pane->width()) + 40, bottom), token("window"));
    }
    if (view == "list") {
        QQuickItem *row = item("gameItem:konami-viper.p911");
        QCOMPARE(pixel(row, {4, row->height() / 2}), token("selection"));
    }
    if (view == "grid") {
        QCOMPARE(image.pixelColor(8, bottom), token("window"));
        QQuickItem *card = item("gameCard:igspc.ddp");
        // The artwork frame stands on the window colour while there is no picture.
        QCOMPARE(pixel(card, {card->width() / 2, 30}), token("window"));
        QQuickItem *chosen = item("gameCard:konami-viper.p911");
        QCOMPARE(pixel(chosen, {0, chosen->height() / 2}), token("accent"));
        QQuickItem *star = item("cardFavorite:konami-viper.gtirb");
        QCOMPARE(pixel(star, {star->width() / 2, star->height() / 2 + 1}), token("gold"));
    }
    if (view == "details") {
        QVERIFY(!item("browsingPane")->isVisible());
        // The opened card's details take the whole page; the body's margin keeps the window colour.
        QCOMPARE(qRound(item("gameDetailsPage")->width()), size.width());
        QCOMPARE(image.pixelColor(8, bottom), token("window"));
    }
    if (view == "empty") {
        QVERIFY(item("gameListEmpty")->isVisible());
        QQuickItem *favorites = item("favoriteFilter");
        QCOMPARE(pixel(favorites, {favorites->width() / 2, favorites->height() / 2 + 1}), token("gold"));
    }
}

QTEST_MAIN(tst_GameBrowser)
#include "tst_gamebrowser.moc"
