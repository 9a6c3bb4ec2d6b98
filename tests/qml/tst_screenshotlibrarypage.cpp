// The screenshot library page over the real screenshot model and settings model, with pictures
// written to a temporary capture folder (PNG, JPEG, BMP, a truncated PNG and text under a
// picture's name) and a stand-in library that hands over the games' gallery sources.
#include "hugepicture.h"
#include "kitfixture.h"
#include "settingsmodel.h"
#include "settingstestsupport.h"
#include "shellfixture.h"

#include <algorithm>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QQmlContext>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel;

namespace {

// The library's gallery sources; `revision` makes the page ask again.
const QByteArray kLibrary = R"(import QtQml
QtObject {
    property int revision: 0
    property var sources: []
    function gallerySources() { return sources }
})";

// External links: records the folders asked for.
const QByteArray kLinks = R"(import QtQml
QtObject {
    property var opened: []
    function openDirectory(url) { opened = opened.concat([String(url)]) }
})";

// The page is created hidden so that show() decides when it becomes visible; the scroll tests
// depend on the page seeing its visibility change, which is why they hide and show it again.
const QByteArray kPage = "import QtQuick\nimport Orvanel\nScreenshotLibraryPage { visible: false }";

// QFileDevice::setFileTime works only on an open file, so the file is opened read-write first; the
// result is false if either the open or the time change fails.
bool stamp(const QString &path, const QDateTime &time)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(time, QFileDevice::FileModificationTime);
}

} // namespace

class tst_ScreenshotLibraryPage : public QObject
{
    Q_OBJECT
public:
    // QTest calls initMain before it constructs the application object, so kit-wide setup that has
    // to come first goes here.
    static void initMain() { initKitTestMain(); }

private slots:
    void init();
    void cleanup();
    void columns_data();
    void columns();
    void countAndEmptyForms_data();
    void countAndEmptyForms();
    void clearingKeepsOrder();
    void scrollRestore();
    void hiddenBeforeRestore();
    void viewerOnFilteredRow();
    void coreNamesStay();
    void unreadablePicturesAndMarkup();
    void openDirectory();
    void keyboardWalk();
    void keysOnTilesAndViewer();
    void thousandsVanishWhileShown();
    void pictureOver20MiB();
    void screenshot_data();
    void screenshot();

private:
    // Pictures: "viper-raw-<n>.png" etc. in the capture folder, a minute apart, oldest first, all taken today.
    void write(const QString &name, const char *format, int minute);
    // Returns null if the kit could not create the page, so callers wrap it in QVERIFY before they
    // touch any item.
    QQuickItem *load(QSize size = QSize(1040, 680));
    void show();
    // Searches only under m_page, so it returns null until load() has succeeded.
    QQuickItem *named(const QString &name) const { return itemByName(m_page, name); }
    QQuickItem *grid() const { return named(QStringLiteral("screenshotLibraryGrid")); }
    // The page's own model object, read fresh on each call; its count and totalCount are what the
    // visible tiles and the count line are compared against.
    QObject *model() const { return m_page->property("libraryModel").value<QObject *>(); }
    // Tab from the focused item; the next one takes the focus and shows its ring.
    bool tabTo(const QString &name, Qt::Key key = Qt::Key_Tab);
    QString countLine() const { return named(QStringLiteral("screenshotLibraryCount"))->property("text").toString(); }

    // Declared in the order init() fills them; cleanup() resets them in a fixed order of its own.
    std::unique_ptr<FreshConfigRoot> m_config;
    std::unique_ptr<SettingsModel> m_settings;
    std::unique_ptr<QTemporaryDir> m_captures;
    std::unique_ptr<KitFixture> m_kit;
    // Both published objects come from m_kit, so these pointers are only good while m_kit exists.
    QObject *m_library = nullptr;
    QObject *m_links = nullptr;
    // Belongs to the kit's scene; it is cleared in cleanup() before the kit is reset so that
    // nothing keeps a pointer to a destroyed item.
    QQuickItem *m_page = nullptr;
};

// The capture folder is set on the settings model and exposed as "settingsModel" before any QML is
// created, so the page reads the temporary folder from its first binding.
void tst_ScreenshotLibraryPage::init()
{
    m_config = std::make_unique<FreshConfigRoot>();
    m_captures = std::make_unique<QTemporaryDir>();
    m_settings = std::make_unique<SettingsModel>();
    m_settings->setCaptureDirectoryUrl(QUrl::fromLocalFile(m_captures->path()));
    m_kit = std::make_unique<KitFixture>();
    m_kit->engine().rootContext()->setContextProperty(QStringLiteral("settingsModel"), m_settings.get());
    m_library = m_kit->publish(QStringLiteral("gameLibraryModel"), kLibrary);
    m_links = m_kit->publish(QStringLiteral("externalLinks"), kLinks);
}

// The kit goes first, before the settings model and capture folder that its page refers to, and
// the config root goes last.
void tst_ScreenshotLibraryPage::cleanup()
{
    m_page = nullptr;
    m_kit.reset();
    m_settings.reset();
    m_captures.reset();
    m_config.reset();
}

// The fill's red channel is 0x40 plus the minute, so each picture can be told apart by its colour:
// minute 6 gives 0x46, which screenshot() checks at the middle of a tile.
void tst_ScreenshotLibraryPage::write(const QString &name, const char *format, int minute)
{
    const QString path = m_captures->filePath(name);
    QImage image(64, 40, QImage::Format_RGB32);
    image.fill(QColor(0x40 + minute % 100, 0x70, 0xa0));
    QVERIFY(image.save(path, format));
    // An hour back, but never before today began: the "Today" filter counts calendar days.
    const QDateTime now = QDateTime::currentDateTime();
    // At 15:00 the base is 14:00, so minute 3 is stamped 14:03; at 00:20 an hour back would fall
    // on yesterday, so the base is today's midnight and minute 3 becomes 00:03.
    const QDateTime base = std::max(now.addSecs(-3600), now.date().startOfDay());
    QVERIFY(stamp(path, base.addSecs(60 * minute)));
}

QQuickItem *tst_ScreenshotLibraryPage::load(QSize size)
{
    // The kit sizes the window and this sets the page's own size as well, so the layout follows
    // the size that was asked for.
    m_page = qobject_cast<QQuickItem *>(m_kit->create(kPage, size));
    if (m_page)
        m_page->setSize(size);
    return m_page;
}

void tst_ScreenshotLibraryPage::show()
{
    // Making the page visible is what starts its listing; the wait lasts until the grid view has
    // as many delegates' rows as the model reports, so tiles exist before a test looks them up.
    m_page->setVisible(true);
    QTRY_VERIFY(grid()->property("count").toInt() == model()->property("count").toInt());
}

// Going by the rows, two columns need at least 490 px, which is 245 per cell: 489/2 is 244.5 and
// falls short. At 1000 px, four cells of 250 fit, while five would be 200 each, which is too
// narrow.
void tst_ScreenshotLibraryPage::columns_data()
{
    QTest::addColumn<int>("gridWidth");
    QTest::addColumn<int>("columns");
    QTest::newRow("narrower than a tile") << 200 << 1;
    QTest::newRow("489") << 489 << 1;
    QTest::newRow("490") << 490 << 2;
    QTest::newRow("1000") << 1000 << 4;
}

void tst_ScreenshotLibraryPage::columns()
{
    QFETCH(int, gridWidth);
    QFETCH(int, columns);
    write(QStringLiteral("igs-raw-1.png"), "PNG", 1);
    // The page is 52 px wider than the grid it holds, as the width compare below confirms, so the
    // window width is chosen to give the grid exactly gridWidth.
    QVERIFY(load(QSize(gridWidth + 52, 680)));
    show();
    QCOMPARE(grid()->width(), qreal(gridWidth));
    QCOMPARE(grid()->property("columns").toInt(), columns);
    QCOMPARE(grid()->property("cellWidth").toReal(), qreal(gridWidth) / columns);
    QQuickItem *tile = named(QStringLiteral("screenshotLibraryTile:0"));
    QVERIFY(tile);
    // Tiles sit 12 px inside their cell. At 1000 px with 4 columns the cell is 250 wide, so the
    // tile is 238 wide and 250*0.62+66-12 = 209 tall.
    QCOMPARE(tile->width(), qreal(gridWidth) / columns - 12);
    QCOMPARE(tile->height(), qreal(gridWidth) / columns * 0.62 + 66 - 12);
}

// Any set filter, even search text that is only blanks, turns the count into "N of M" and enables
// the reset button; an empty folder keeps the F12 hint even while it is filtered.
void tst_ScreenshotLibraryPage::countAndEmptyForms_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<bool>("clearShown");
    QTest::newRow("nothing anywhere") << 0 << "" << "0 screenshots" << "No screenshots yet"
                                      << "Press F12 during a game to take a screenshot." << false;
    QTest::newRow("nothing, filtered") << 0 << "x" << "0 of 0 screenshots" << "No screenshots yet"
                                       << "Press F12 during a game to take a screenshot." << true;
    QTest::newRow("none passes") << 3 << "no such game" << "0 of 3 screenshots" << "No matching screenshots"
                                 << "Try another game name or clear the filters." << true;
    QTest::newRow("some pass") << 3 << "raw-2" << "1 of 3 screenshots" << "" << "" << true;
    QTest::newRow("blanks are a filter") << 3 << "   " << "3 of 3 screenshots" << "" << "" << true;
    QTest::newRow("all") << 3 << "" << "3 screenshots" << "" << "" << false;
}

void tst_ScreenshotLibraryPage::countAndEmptyForms()
{
    QFETCH(int, files);
    QFETCH(QString, search);
    QFETCH(QString, count);
    QFETCH(QString, title);
    QFETCH(QString, hint);
    QFETCH(bool, clearShown);
    for (int i = 0; i < files; ++i)
        write(QStringLiteral("igs-raw-%1.png").arg(i + 1), "PNG", i);
    QVERIFY(load());
    show();
    // Setting the text property directly skips key events, so the count line is compared without
    // any wait.
    named(QStringLiteral("screenshotLibrarySearch"))->setProperty("text", search);
    QCOMPARE(countLine(), count);
    QQuickItem *empty = named(QStringLiteral("screenshotLibraryEmpty"));
    QCOMPARE(empty->isVisible(), !title.isEmpty());
    if (!title.isEmpty()) {
        QCOMPARE(named(QStringLiteral("screenshotLibraryEmptyTitle"))->property("text").toString(), title);
        QCOMPARE(named(QStringLiteral("screenshotLibraryEmptyHint"))->property("text").toString(), hint);
        QCOMPARE(named(QStringLiteral("screenshotLibraryEmptyClear"))->isVisible(), clearShown);
    }
    QCOMPARE(named(QStringLiteral("screenshotLibraryReset"))->isEnabled(), clearShown);
    if (clearShown) {
        // Emitting the button's clicked signal runs the page's handler right away, so the cleared
        // search and the full count can be checked straight after it.
        QMetaObject::invokeMethod(named(QStringLiteral("screenshotLibraryReset")), "clicked");
        QCOMPARE(named(QStringLiteral("screenshotLibrarySearch"))->property("text").toString(), QString());
        QCOMPARE(countLine(), QStringLiteral("%1 screenshots").arg(files));
    }
    // unexpectedWarnings comes back as a string; an empty string means none came.
    QVERIFY2(m_kit->unexpectedWarnings().isEmpty(), qPrintable(m_kit->unexpectedWarnings()));
}

void tst_ScreenshotLibraryPage::clearingKeepsOrder()
{
    write(QStringLiteral("igs-raw-1.png"), "PNG", 1);
    write(QStringLiteral("viper-raw-2.jpg"), "JPEG", 2);
    write(QStringLiteral("other-3.bmp"), "BMP", 3);
    QVERIFY(load());
    show();
    QCOMPARE(model()->property("totalCount").toInt(), 3);
    QQuickItem *sort = named(QStringLiteral("screenshotLibrarySort"));
    sort->setProperty("currentIndex", 1);
    // An order alone is no filter.
    QCOMPARE(countLine(), QStringLiteral("3 screenshots"));
    QVERIFY(!named(QStringLiteral("screenshotLibraryReset"))->isEnabled());
    QCOMPARE(model()->property("sortOrder").toString(), QStringLiteral("oldest"));
    QVariantMap first;
    // With the oldest first, row 0 is the picture stamped at minute 1.
    QVERIFY(QMetaObject::invokeMethod(model(), "screenshotAt", Q_RETURN_ARG(QVariantMap, first), Q_ARG(int, 0)));
    QCOMPARE(first.value("fileName").toString(), QStringLiteral("igs-raw-1.png"));
    named(QStringLiteral("screenshotLibrarySystem"))->setProperty("currentIndex", 2);
    named(QStringLiteral("screenshotLibraryPeriod"))->setProperty("currentIndex", 1);
    QCOMPARE(countLine(), QStringLiteral("1 of 3 screenshots"));
    QMetaObject::invokeMethod(named(QStringLiteral("screenshotLibraryReset")), "clicked");
    QCOMPARE(named(QStringLiteral("screenshotLibrarySystem"))->property("currentIndex").toInt(), 0);
    QCOMPARE(named(QStringLiteral("screenshotLibraryPeriod"))->property("currentIndex").toInt(), 0);
    QCOMPARE(sort->property("currentIndex").toInt(), 1);
    QCOMPARE(sort->property("displayText").toString(), QStringLiteral("Oldest first"));
    QCOMPARE(model()->property("sortOrder").toString(), QStringLiteral("oldest"));
    QCOMPARE(countLine(), QStringLiteral("3 screenshots"));
}

void tst_ScreenshotLibraryPage::scrollRestore()
{
    for (int i = 0; i < 40; ++i)
        write(QStringLiteral("igs-raw-%1.png").arg(i, 2, 10, QLatin1Char('0')), "PNG", i);
    QVERIFY(load());
    show();
    QQuickItem *view = grid();
    // The content has to reach more than 60 px past the view's height, otherwise a contentY of 60
    // would be clamped before it could be saved.
    QTRY_VERIFY(view->property("contentHeight").toReal() > view->height() + 60);
    view->setProperty("contentY", 60);
    QVERIFY(QMetaObject::invokeMethod(m_page, "rememberScroll"));
    QCOMPARE(m_page->property("savedContentY").toReal(), 60.0);
    m_page->setVisible(false);
    view->setProperty("contentY", 0);
    show();
    QTRY_COMPARE(view->property("contentY").toReal(), 60.0);

    // Most pictures go while hidden: the position is clamped, to 0 once everything fits.
    m_page->setVisible(false);
    // Removes pictures 02 to 39 and leaves 00 and 01, which fit without scrolling, so the saved 60
    // can no longer be reached.
    for (int i = 2; i < 40; ++i)
        QVERIFY(QFile::remove(m_captures->filePath(QStringLiteral("igs-raw-%1.png").arg(i, 2, 10, QLatin1Char('0')))));
    show();
    QCOMPARE(model()->property("count").toInt(), 2);
    QTRY_COMPARE(view->property("contentY").toReal(), 0.0);
    // The short wait catches a deferred restore that arrives late and puts the view back at the
    // saved position.
    QTest::qWait(50);
    QCOMPARE(view->property("contentY").toReal(), 0.0);
}

// Showing the page schedules a restore of savedContentY; hiding it again before that runs must
// cancel it, so the 30 set while hidden stays instead of the remembered 90.
void tst_ScreenshotLibraryPage::hiddenBeforeRestore()
{
    for (int i = 0; i < 40; ++i)
        write(QStringLiteral("igs-raw-%1.png").arg(i, 2, 10, QLatin1Char('0')), "PNG", i);
    QVERIFY(load());
    show();
    QQuickItem *view = grid();
    // The margin of 90 leaves room for contentY 90 to be set without clamping.
    QTRY_VERIFY(view->property("contentHeight").toReal() > view->height() + 90);
    view->setProperty("contentY", 90);
    QVERIFY(QMetaObject::invokeMethod(m_page, "rememberScroll"));
    m_page->setVisible(false);
    view->setProperty("contentY", 30);
    m_page->setVisible(true);
    m_page->setVisible(false); // before the deferred restore runs
    QTest::qWait(50);
    QCOMPARE(view->property("contentY").toReal(), 30.0);
}

void tst_ScreenshotLibraryPage::viewerOnFilteredRow()
{
    write(QStringLiteral("viper-raw-1.png"), "PNG", 1);
    write(QStringLiteral("igs-raw-2.png"), "PNG", 2);
    write(QStringLiteral("viper-raw-3.png"), "PNG", 3);
    write(QStringLiteral("viper-raw-4.png"), "PNG", 4);
    // A larger window than the default, so that the filtered tiles are laid out when they are
    // looked up.
    QVERIFY(load(QSize(1360, 840)));
    show();
    named(QStringLiteral("screenshotLibrarySystem"))->setProperty("currentIndex", 2);
    QCOMPARE(model()->property("count").toInt(), 3);
    QQuickItem *tile = nullptr;
    // After the filter the rows are viper-raw-4, viper-raw-3 and viper-raw-1, newest first, so row
    // 1 is viper-raw-3.
    QTRY_VERIFY((tile = named(QStringLiteral("screenshotLibraryTile:1"))));
    QCOMPARE(tile->property("fileName").toString(), QStringLiteral("viper-raw-3.png"));
    // The click lands 30 px below the tile's top, at its middle, which is inside the picture
    // rather than the caption.
    QTest::mouseClick(m_kit->window(), Qt::LeftButton, {}, tile->mapToScene(QPointF(tile->width() / 2, 30)).toPoint());
    QObject *viewer = m_page->property("imageViewer").value<QObject *>();
    QTRY_VERIFY(viewer->property("opened").toBool());
    // The viewer opens at the tile's row in the filtered model.
    QCOMPARE(viewer->property("current").toInt(), 1);
    QCOMPARE(viewer->property("galleryTitle").toString(), QStringLiteral("Screenshot library"));
}

void tst_ScreenshotLibraryPage::coreNamesStay()
{
    // No pictures are needed: the system box's options and the title are built when the page
    // loads.
    QVERIFY(m_kit->translations().setLocale(QStringLiteral("zh_CN")));
    QVERIFY(load());
    QQuickItem *system = named(QStringLiteral("screenshotLibrarySystem"));
    const QVariantList options = plain(system->property("model")).toList();
    QCOMPARE(options.size(), 3);
    // The first option's label is the translated "All cores", while the core names below it stay
    // as they are in every language.
    QVERIFY(options.at(0).toMap().value("label").toString() != QLatin1String("All cores"));
    QCOMPARE(options.at(1).toMap().value("label").toString(), QStringLiteral("IGS PC"));
    QCOMPARE(options.at(2).toMap().value("label").toString(), QStringLiteral("Konami Viper"));
    system->setProperty("currentIndex", 2);
    QCOMPARE(system->property("displayText").toString(), QStringLiteral("Konami Viper"));
    QVERIFY(m_page->property("pageTitle").toString() != QLatin1String("Screenshot library"));
}

// Three entries are listed: a readable PNG whose name is markup, a text file under a .png name,
// and a PNG cut in half. whole.png is removed once its bytes have been copied, so it is not
// listed.
void tst_ScreenshotLibraryPage::unreadablePicturesAndMarkup()
{
    write(QStringLiteral("<img src=x>.png"), "PNG", 1);
    QFile text(m_captures->filePath(QStringLiteral("notes.png")));
    QVERIFY(text.open(QIODevice::WriteOnly) && text.write("not a picture") > 0);
    text.close();
    QVERIFY(stamp(text.fileName(), QDateTime::currentDateTime().addSecs(-600)));
    write(QStringLiteral("whole.png"), "PNG", 2);
    QFile whole(m_captures->filePath(QStringLiteral("whole.png")));
    QVERIFY(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    whole.close();
    QFile truncated(m_captures->filePath(QStringLiteral("game-cut.png")));
    // Half of a valid PNG keeps the file's signature but loses the rest of its data, so it is
    // listed as a picture yet fails to decode.
    QVERIFY(truncated.open(QIODevice::WriteOnly) && truncated.write(bytes.left(bytes.size() / 2)) > 0);
    truncated.close();
    QVERIFY(QFile::remove(whole.fileName()));
    QVERIFY(stamp(truncated.fileName(), QDateTime::currentDateTime().addSecs(-300)));
    // The gallery source ties files that start with "game-" in the capture folder to a game whose
    // title holds markup, so game-cut.png is shown under that title.
    m_library->setProperty("sources", QVariantList{QVariantMap{
        {"id", "igspc.test"}, {"title", "<b>Bold</b> & co"}, {"browserTitle", "<b>Bold</b> & co"}, {"systemId", "igspc"},
        {"gallery", QVariantMap{{"directory", m_captures->path()}, {"prefix", "game-"}}}}});
    QVERIFY(load());
    show();
    QCOMPARE(model()->property("count").toInt(), 3);
    QTRY_COMPARE(itemsByName(m_page, QStringLiteral("screenshotLibraryImage")).size(), 3);
    for (int row = 0; row < 3; ++row) {
        QQuickItem *tile = named(QStringLiteral("screenshotLibraryTile:%1").arg(row));
        QQuickItem *image = itemByName(tile, QStringLiteral("screenshotLibraryImage"));
        const QString name = tile->property("fileName").toString();
        const bool readable = name == QLatin1String("<img src=x>.png");
        // QtQuick's Image.Status values: 1 is Ready and 3 is Error; only the markup-named file
        // decodes.
        QTRY_COMPARE(image->property("status").toInt(), readable ? 1 /* Ready */ : 3 /* Error */);
        QStringList shown;
        for (QQuickItem *item : itemsByName(tile, QString())) {
            if (item->isVisible() && item->inherits("QQuickText"))
                shown << item->property("text").toString();
        }
        QCOMPARE(shown.contains(QStringLiteral("Image unavailable")), !readable);
        // The title has to appear as its literal characters, and every text that starts with "<b>"
        // must use plain text, so that the tags are never rendered as markup.
        if (name == QLatin1String("game-cut.png")) {
            QVERIFY(shown.contains(QStringLiteral("<b>Bold</b> & co")));
            for (QQuickItem *item : itemsByName(tile, QString())) {
                if (item->inherits("QQuickText") && item->property("text").toString().startsWith(QLatin1String("<b>")))
                    QCOMPARE(item->property("textFormat").toInt(), int(Qt::PlainText));
            }
        }
    }
}

void tst_ScreenshotLibraryPage::openDirectory()
{
    QVERIFY(load());
    show();
    QQuickItem *button = named(QStringLiteral("screenshotLibraryOpenDirectory"));
    QVERIFY(button->isEnabled());
    QMetaObject::invokeMethod(button, "clicked");
    QCOMPARE(plain(m_links->property("opened")).toStringList(),
             QStringList{QUrl::fromLocalFile(m_captures->path()).toString()});
    // Destroying the QTemporaryDir deletes the folder, and the page has to notice this on its own:
    // the button disables and the count falls to zero.
    m_captures.reset(); // the folder vanishes
    QTRY_VERIFY(!button->isEnabled());
    QCOMPARE(countLine(), QStringLiteral("0 screenshots"));
}

// Returns false when the item is missing, when focus does not arrive within 5 s (a warning names
// the item that has it instead), or when the item has focus but shows no ring.
bool tst_ScreenshotLibraryPage::tabTo(const QString &name, Qt::Key key)
{
    QQuickItem *target = named(name);
    if (!target)
        return false;
    QTest::keyClick(m_kit->window(), key);
    if (!QTest::qWaitFor([target] { return target->hasActiveFocus(); }, 5000)) {
        QQuickItem *focused = m_kit->window()->activeFocusItem();
        qWarning() << "focus on" << (focused ? focused->objectName() : QString()) << "instead of" << name;
        return false;
    }
    // Buttons and boxes say so themselves; the search field draws its border in the accent.
    if (target->property("keyboardFocusVisible").isValid())
        return target->property("keyboardFocusVisible").toBool();
    return colorOf(readPath(target, "background").value<QObject *>(), "border.color")
           == themeColor(m_kit->singleton("Theme"), "accent");
}

// Keyboard alone, in the order the page reads: the header's button, the filter panel, then the
// tiles row by row; the clear button joins once a filter is set, and Backtab walks back.
void tst_ScreenshotLibraryPage::keyboardWalk()
{
    for (int i = 0; i < 3; ++i)
        write(QStringLiteral("igs-raw-%1.png").arg(i), "PNG", i);
    QVERIFY(load());
    show();
    QQuickItem *open = named(QStringLiteral("screenshotLibraryOpenDirectory"));
    // The focus is put on the button with a tab reason before keyboard navigation is switched on,
    // so its ring shows and the walk starts from a known item.
    open->forceActiveFocus(Qt::TabFocusReason);
    m_kit->setKeyboardNavigation(true);
    QTRY_VERIFY(open->property("keyboardFocusVisible").toBool());
    // The clear button is disabled while nothing is filtered, so Tab passes it by.
    for (const char *next : {"screenshotLibrarySearch", "screenshotLibrarySystem", "screenshotLibraryPeriod",
                             "screenshotLibrarySort", "screenshotLibraryTile:0", "screenshotLibraryTile:1"})
        QVERIFY2(tabTo(QLatin1String(next)), next);
    // The ring follows the focus: once the walk has moved on, the header button no longer draws
    // it.
    QVERIFY(!open->property("keyboardFocusVisible").toBool());
    // The focused tile's border is 2 px wide and its unfocused neighbour keeps 1 px.
    QCOMPARE(readPath(named(QStringLiteral("screenshotLibraryTile:1")), "background.border.width").toInt(), 2);
    QCOMPARE(readPath(named(QStringLiteral("screenshotLibraryTile:0")), "background.border.width").toInt(), 1);
    for (const char *back : {"screenshotLibraryTile:0", "screenshotLibrarySort", "screenshotLibraryPeriod"})
        QVERIFY2(tabTo(QLatin1String(back), Qt::Key_Backtab), back);

    // A core chosen with the arrow keys is a filter: the clear button takes its place in the
    // chain, and Space on it clears the filter and keeps the focus on the page.
    QVERIFY(tabTo(QStringLiteral("screenshotLibrarySystem"), Qt::Key_Backtab));
    // With the system box focused, Down moves it from All cores to index 1, IGS PC, and that alone
    // makes the page filtered.
    QTest::keyClick(m_kit->window(), Qt::Key_Down);
    QTRY_COMPARE(named(QStringLiteral("screenshotLibrarySystem"))->property("currentIndex").toInt(), 1);
    QVERIFY(m_page->property("filtered").toBool());
    QVERIFY(tabTo(QStringLiteral("screenshotLibraryPeriod")));
    QVERIFY(tabTo(QStringLiteral("screenshotLibrarySort")));
    QVERIFY(tabTo(QStringLiteral("screenshotLibraryReset")));
    QTest::keyClick(m_kit->window(), Qt::Key_Space);
    QTRY_VERIFY(!m_page->property("filtered").toBool());
    QCOMPARE(named(QStringLiteral("screenshotLibrarySystem"))->property("currentIndex").toInt(), 0);
    QVERIFY(m_kit->window()->activeFocusItem());

    // Typing in the search field filters at once.
    named(QStringLiteral("screenshotLibrarySearch"))->forceActiveFocus(Qt::TabFocusReason);
    // Of igs-raw-0 to igs-raw-2, only igs-raw-2.png contains "raw-2".
    for (const char key : {'r', 'a', 'w', '-', '2'})
        QTest::keyClick(m_kit->window(), key);
    QCOMPARE(countLine(), QStringLiteral("1 of 3 screenshots"));
    QVERIFY2(m_kit->unexpectedWarnings().isEmpty(), qPrintable(m_kit->unexpectedWarnings()));
}

// Space on a tile opens the viewer on its row, the arrow keys page through the listed
// screenshots, and Escape closes it and gives the focus, ring and all, back to the tile.
void tst_ScreenshotLibraryPage::keysOnTilesAndViewer()
{
    for (int i = 0; i < 3; ++i)
        write(QStringLiteral("igs-raw-%1.png").arg(i), "PNG", i);
    QVERIFY(load());
    show();
    QQuickItem *tile = nullptr;
    // The tile can be created after show() returns, so the test polls for it.
    QTRY_VERIFY((tile = named(QStringLiteral("screenshotLibraryTile:1"))));
    tile->forceActiveFocus(Qt::TabFocusReason);
    m_kit->setKeyboardNavigation(true);
    QTRY_VERIFY(tile->property("keyboardFocusVisible").toBool());
    QObject *viewer = m_page->property("imageViewer").value<QObject *>();
    QTest::keyClick(m_kit->window(), Qt::Key_Space);
    QTRY_VERIFY(viewer->property("opened").toBool());
    QCOMPARE(viewer->property("current").toInt(), 1);
    // Right moves the viewer from row 1 to row 2, the last of the three pictures.
    QTest::keyClick(m_kit->window(), Qt::Key_Right);
    QTRY_COMPARE(viewer->property("current").toInt(), 2);
    QTest::keyClick(m_kit->window(), Qt::Key_Escape);
    QTRY_VERIFY(!viewer->property("visible").toBool());
    // Focus is handed back to the tile that opened the viewer, not to the page or the grid.
    QTRY_VERIFY(tile->hasActiveFocus());
    QVERIFY(tile->property("keyboardFocusVisible").toBool());
    // Escape on the page itself does nothing: no filter, no scroll, no viewer changes.
    QTest::keyClick(m_kit->window(), Qt::Key_Escape);
    QVERIFY(!viewer->property("visible").toBool());
    QCOMPARE(model()->property("count").toInt(), 3);
    QVERIFY2(m_kit->unexpectedWarnings().isEmpty(), qPrintable(m_kit->unexpectedWarnings()));
}

// Thousands of pictures on show, then the whole capture folder goes, file by file: the page
// follows without hanging or a flood of warnings and ends in its empty state.
void tst_ScreenshotLibraryPage::thousandsVanishWhileShown()
{
    // The PNG is encoded once into memory and the same bytes are written 3000 times; these files
    // are not back-dated, so their times are simply when they were written.
    const int files = 3000;
    QImage image(64, 40, QImage::Format_RGB32);
    image.fill(QColor(0x50, 0x70, 0xa0));
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"));
    }
    for (int i = 0; i < files; ++i) {
        // Four-digit padding keeps all 3000 names distinct and the same length.
        QFile file(m_captures->filePath(QStringLiteral("igs-raw-%1.png").arg(i, 4, 10, QLatin1Char('0'))));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    QVERIFY(load());
    show();
    QCOMPARE(model()->property("totalCount").toInt(), files);
    QCOMPARE(countLine(), QStringLiteral("3000 screenshots"));
    QTRY_VERIFY(!itemsByName(m_page, QStringLiteral("screenshotLibraryImage")).isEmpty());
    // Warnings from the initial loading are dropped here, so the cap below counts only those
    // raised while the files disappear.
    m_kit->takeWarnings();

    // removeRecursively deletes the folder itself as well, so the open-folder button must disable
    // too.
    QVERIFY(QDir(m_captures->path()).removeRecursively());
    // The model may take a while to catch up with 3000 removals, so this wait gets 30 s instead of
    // the default timeout.
    QTRY_COMPARE_WITH_TIMEOUT(model()->property("totalCount").toInt(), 0, 30000);
    QTRY_VERIFY(named(QStringLiteral("screenshotLibraryEmpty"))->isVisible());
    QCOMPARE(named(QStringLiteral("screenshotLibraryEmptyTitle"))->property("text").toString(), QStringLiteral("No screenshots yet"));
    QCOMPARE(countLine(), QStringLiteral("0 screenshots"));
    QTRY_VERIFY(!named(QStringLiteral("screenshotLibraryOpenDirectory"))->isEnabled());
    QCOMPARE(grid()->property("count").toInt(), 0);
    // Pictures that were loading when their files went may say so once each, never more.
    const QStringList warnings = m_kit->takeWarnings();
    QVERIFY2(warnings.size() <= 50, qPrintable(warnings.join('\n')));
    // The page still answers: a search on the empty folder is the filtered empty form.
    named(QStringLiteral("screenshotLibrarySearch"))->setProperty("text", QStringLiteral("raw"));
    QCOMPARE(countLine(), QStringLiteral("0 of 0 screenshots"));
}

// A picture file past 20 MiB (a large private chunk after the image data) is listed like any
// other and its thumbnail decodes at twice the tile's size, not at the file's own.
void tst_ScreenshotLibraryPage::pictureOver20MiB()
{
    const QString large = m_captures->filePath(QStringLiteral("igs-raw-large.png"));
    // The padded file is over 21 MiB and still carries 640 px of image data, so any decode at full
    // size would show in implicitWidth.
    QVERIFY(hugepicture::writePadded(large, 21 * 1024 * 1024, QColor(0x46, 0x70, 0xa0)));
    write(QStringLiteral("igs-raw-small.png"), "PNG", 1);
    QVERIFY(load());
    show();
    QCOMPARE(model()->property("count").toInt(), 2);
    QQuickItem *tile = nullptr;
    QTRY_VERIFY((tile = named(QStringLiteral("screenshotLibraryTile:0"))));
    QCOMPARE(tile->property("fileName").toString(), QStringLiteral("igs-raw-large.png"));
    QQuickItem *picture = itemByName(tile, QStringLiteral("screenshotLibraryImage"));
    // A file this large can take longer to decode, hence the 30 s limit.
    QTRY_COMPARE_WITH_TIMEOUT(picture->property("status").toInt(), 1 /* Ready */, 30000);
    const QSize decoded = picture->property("sourceSize").toSize();
    // sourceSize is twice the displayed size, rounded up: a picture shown 100.3 by 62.2 px is
    // decoded at 201 by 125.
    QCOMPARE(decoded, QSize(int(std::ceil(2 * picture->width())), int(std::ceil(2 * picture->height()))));
    // Decoded below the file's own 640 px, not at full size.
    QVERIFY2(picture->property("implicitWidth").toReal() < 640, qPrintable(picture->property("implicitWidth").toString()));
    QVERIFY2(m_kit->unexpectedWarnings().isEmpty(), qPrintable(m_kit->unexpectedWarnings()));
}

void tst_ScreenshotLibraryPage::screenshot_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("files");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QSize>("size");
    // Each row sets the colour scheme, language, number of pictures, search text and window size;
    // the data tag also becomes part of the saved file's name.
    QTest::newRow("full, light") << "Silver fox" << "en" << 7 << "" << QSize(1040, 680);
    QTest::newRow("full, dark, Chinese, large") << "Graphite" << "zh_CN" << 7 << "" << QSize(1600, 1000);
    QTest::newRow("empty, dark") << "Graphite" << "en" << 0 << "" << QSize(1040, 680);
    QTest::newRow("filtered, light, Chinese") << "Silver fox" << "zh_CN" << 7 << "nothing like it" << QSize(1040, 680);
}

void tst_ScreenshotLibraryPage::screenshot()
{
    QFETCH(QString, scheme);
    QFETCH(QString, language);
    QFETCH(int, files);
    QFETCH(QString, search);
    QFETCH(QSize, size);
    m_kit->settings().setTheme(scheme);
    QVERIFY(m_kit->translations().setLocale(language));
    for (int i = 0; i < files; ++i)
        write(QStringLiteral("%1-%2.png").arg(i % 2 ? "igs-raw" : "viper-raw").arg(i), "PNG", i);
    QVERIFY(load(size));
    show();
    named(QStringLiteral("screenshotLibrarySearch"))->setProperty("text", search);
    // A fixed pause lets the theme, the translations and the thumbnails settle before the window
    // is grabbed.
    QTest::qWait(300);
    const QImage image = m_kit->window()->grabWindow();
    const QString folder = QString::fromLocal8Bit(qgetenv("ORVANEL_BINARY_DIR")) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(folder));
    // The data tag turns into a file name by replacing ", " and then spaces with dashes: "full,
    // dark, Chinese, large" becomes screenshots-full-dark-Chinese-large.png.
    QVERIFY(image.save(folder + QStringLiteral("/screenshots-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1String(", "), QLatin1String("-")).replace(QLatin1Char(' '), QLatin1Char('-')))));

    QObject *theme = m_kit->singleton("Theme");
    // Allows 2 units per channel, so smoothing and blending do not fail a colour that is otherwise
    // right.
    const auto near = [](QColor a, QColor b) {
        return qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2 && qAbs(a.blue() - b.blue()) <= 2;
    };
    // The pixel 10 px in from the bottom-left corner shows the window colour in every row.
    QVERIFY(near(image.pixelColor(10, size.height() - 10), themeColor(theme, "window")));
    QQuickItem *tile = named(QStringLiteral("screenshotLibraryTile:0"));
    // A tile is shown only when there are pictures and no search; the filtered row's search
    // matches nothing, so it shows the empty form.
    const bool listed = files > 0 && search.isEmpty();
    QCOMPARE(tile && tile->isVisible(), listed);
    if (listed) {
        // The tile's fill beside its time line, and the picture's own colour in the frame's middle.
        const QPoint fill = tile->mapToScene(QPointF(tile->width() - 4, tile->height() - 12)).toPoint();
        QVERIFY(near(image.pixelColor(fill), themeColor(theme, "panel")));
        QQuickItem *picture = itemByName(tile, QStringLiteral("screenshotLibraryImage"));
        const QPoint middle = picture->mapToScene(QPointF(picture->width() / 2, picture->height() / 2)).toPoint();
        // The first tile is viper-raw-6, so its picture's colour is 0x40 + 6 in red, as write()
        // filled it.
        QVERIFY2(near(image.pixelColor(middle), QColor(0x40 + 6, 0x70, 0xa0)), qPrintable(image.pixelColor(middle).name()));
    } else {
        QVERIFY(named(QStringLiteral("screenshotLibraryEmpty"))->isVisible());
    }
}

// QTEST_MAIN runs initMain before the application object is created.
QTEST_MAIN(tst_ScreenshotLibraryPage)
#include "tst_screenshotlibrarypage.moc"
