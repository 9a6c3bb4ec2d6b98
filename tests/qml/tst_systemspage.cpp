// The systems page: the install tile and one card per system row, the columns, the status
// line rules, the menu, the artwork and tints, over a list model with the systems model's roles
// and over the real systems model.
#include "kitfixture.h"
#include "gamelibrarymodel.h"
#include "librarytestsupport.h"
#include "shellfixture.h"
#include "systemmodel.h"

#include <QDir>
#include <QImage>
#include <QQmlContext>
#include <QSignalSpy>
#include <QTest>

using namespace orvanel;
using namespace librarytest;

namespace {

// Rows as the systems model gives them; `status` is the core's own wording.
const QByteArray systemRows = R"(
import QtQml.Models
ListModel {
    ListElement { systemId: "igspc"; name: "IGS PC"; manufacturer: "IGS"; gameCount: 1; placeholder: false
                  coreVersion: "1.2"; coreInstalled: true; coreManaged: true; status: "Core Ready" }
    ListElement { systemId: "konami-viper"; name: "Konami Viper"; manufacturer: "Konami"; gameCount: 0
                  placeholder: false; coreVersion: "2.0"; coreInstalled: false; coreManaged: true
                  status: "Core files missing" }
    ListElement { systemId: "sega-hidden"; name: "Hidden"; manufacturer: "Nobody"; gameCount: 3
                  placeholder: false; coreVersion: ""; coreInstalled: false; coreManaged: true; status: "" }
    ListElement { systemId: "sega-nu"; name: "Sega Nu"; manufacturer: "Sega"; gameCount: 5; placeholder: true
                  coreVersion: ""; coreInstalled: false; coreManaged: false; status: "" }
    ListElement { systemId: "acme"; name: "<b>Acme</b><img src=x>"; manufacturer: "Acme &amp; Sons"; gameCount: 2
                  placeholder: false; coreVersion: "0.1"; coreInstalled: true; coreManaged: false; status: "" }
}
)";

// The page is anchored to fill the window, so each test sets the page's width and height through
// the size given to load().
const QByteArray page = "import QtQuick\nimport Orvanel\nSystemsPage { anchors.fill: parent }\n";

} // namespace

// Each slot loads the page through load(). That call builds one KitFixture per test, with
// systemRows published as "systemModel", unless the slot has already put its own kit in m_kit.
// cleanup() then drops the kit and fails the slot on any QML warning it collected.
class tst_SystemsPage : public QObject
{
    Q_OBJECT
public:
    static void initMain() { initKitTestMain(); }

private slots:
    void cleanup();
    void columns_data();
    void columns();
    void cardsAndStatus();
    void menu();
    void artwork();
    void signals_();
    void realModel();
    void followsLanguage();
    void keyboard();
    void shellWiring();
    void screenshot_data();
    void screenshot();

private:
    // The default 1040 width leaves a 988 area inside the two 26 page margins. That is above 720,
    // so the tiles lay out in two columns.
    QQuickItem *load(QSize size = QSize(1040, 680));
    QQuickItem *item(const QString &name) const { return itemByName(m_page, name); }
    // Every card and the install tile carry a child named "tileStatus", and this reads the text of
    // that child.
    QString status(const QString &card) const { return itemByName(item(card), "tileStatus")->property("text").toString(); }

    std::unique_ptr<KitFixture> m_kit;
    QQuickItem *m_page = nullptr;
};

// The warnings are read before the kit is reset and checked after it. This way the kit is
// destroyed even when QVERIFY2 fails and returns early. A slot that resets m_kit itself skips the
// check here.
void tst_SystemsPage::cleanup()
{
    if (m_kit) {
        const QString warnings = m_kit->unexpectedWarnings();
        m_kit.reset();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    m_page = nullptr;
}

QQuickItem *tst_SystemsPage::load(QSize size)
{
    // The model is published only when no kit exists yet. A slot that made its own kit with its
    // own "systemModel" keeps it, and each call creates a new page in the kit that is already
    // there.
    if (!m_kit) {
        m_kit = std::make_unique<KitFixture>();
        m_kit->publish("systemModel", systemRows);
    }
    m_page = qobject_cast<QQuickItem *>(m_kit->create(page, size));
    return m_page;
}

// One column while the area inside the page margins is narrower than 720.
void tst_SystemsPage::columns_data()
{
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("columns");
    // 52 is twice the theme's 26 page margin, so 771 leaves an area of 719 and 772 leaves 720.
    QTest::newRow("area 719") << 719 + 52 << 1;
    QTest::newRow("area 720") << 720 + 52 << 2;
}

void tst_SystemsPage::columns()
{
    QFETCH(int, windowWidth);
    QFETCH(int, columns);
    QVERIFY(load(QSize(windowWidth, 680)));
    QCOMPARE(item("systemTiles")->property("columns").toInt(), columns);
    QQuickItem *install = item("systemInstallCard");
    // The tile width is the area, less 16, less a 16 gap per extra column, split over the columns.
    // With 772 that is (720 - 16 - 16) / 2 = 344. With 771 it is (719 - 16) / 1 = 703.
    const qreal tile = (windowWidth - 52 - 16 - 16 * (columns - 1)) / qreal(columns);
    QCOMPARE(install->width(), tile);
    QCOMPARE(install->height(), 184.0);
}

void tst_SystemsPage::cardsAndStatus()
{
    QVERIFY(load());
    // The install tile first, then the shown cards in model order: the hidden row leaves no gap.
    QQuickItem *install = item("systemInstallCard");
    // Rows are 204 apart: the tile height of 184 plus a 20 gap. The install tile takes the first
    // slot, igspc the second, and konami-viper wraps to the next row. The test expects
    // "sega-hidden" to be hidden; its row has an empty coreVersion and status and no installed
    // core.
    QCOMPARE(install->position(), QPointF(0, 0));
    QCOMPARE(item("systemCard:igspc")->y(), 0.0);
    QVERIFY(item("systemCard:igspc")->x() > 0);
    QVERIFY(!item("systemCard:sega-hidden")->isVisible());
    QCOMPARE(item("systemCard:konami-viper")->position(), QPointF(0, 204));
    QCOMPARE(item("systemCard:sega-nu")->y(), 204.0);
    QCOMPARE(item("systemCard:acme")->position(), QPointF(0, 408));

    // Each status shows a different rule. igspc has a ready core and shows its count in the
    // singular, "1 game", not the core's "Core Ready". konami-viper, whose core is not installed,
    // shows the core's own wording. The placeholder counts "titles" and marks itself. acme shows
    // the plural.
    QCOMPARE(status("systemInstallCard"), ".ocore · .opkg");
    QCOMPARE(status("systemCard:igspc"), "1 game");
    QCOMPARE(status("systemCard:konami-viper"), "Core files missing");
    QCOMPARE(status("systemCard:sega-nu"), QString::fromUtf8("5 titles \u00B7 Placeholder"));
    QCOMPARE(status("systemCard:acme"), "2 games");
    // A placeholder has no menu.
    QVERIFY(!item("systemMenu:sega-nu")->isVisible());
    QVERIFY(item("systemMenu:igspc")->isVisible());

    // Markup shows as typed, in the theme's family, and the title and status line up with the
    // install tile's.
    QQuickItem *title = item("systemCardTitle:acme");
    // The name carries markup and the manufacturer carries an entity, so plain-text format is what
    // keeps the tags showing literally.
    QCOMPARE(title->property("text").toString(), "<b>Acme</b><img src=x>");
    QCOMPARE(title->property("textFormat").toInt(), int(Qt::PlainText));
    QCOMPARE(title->property("font").value<QFont>().family(), "Noto Sans");
    QCOMPARE(title->property("font").value<QFont>().pixelSize(), 22);
    QQuickItem *installTitle = item("installCardTitle");
    // The title and status of a system card sit at the same offsets as those of the install tile,
    // so text lines up across the row.
    QCOMPARE(title->position(), installTitle->position());
    QCOMPARE(itemByName(item("systemCard:acme"), "tileStatus")->position(),
             itemByName(install, "tileStatus")->position());
    QCOMPARE(installTitle->property("text").toString(), "Install packages");
}

void tst_SystemsPage::menu()
{
    QVERIFY(load());
    QQuickItem *card = item("systemCard:konami-viper");
    // The menu button is clicked through its signal rather than the mouse. The popup opens
    // asynchronously, hence QTRY for "opened".
    QMetaObject::invokeMethod(item("systemMenu:konami-viper"), "clicked");
    QObject *actions = findByName(card, "systemActions:konami-viper");
    QVERIFY(actions);
    QTRY_VERIFY(actions->property("opened").toBool());
    QCOMPARE(actions->property("width").toReal(), 210.0);
    // The 210-wide menu is right-aligned with a 10 inset from the card edge and drops to y 44,
    // below the button.
    QCOMPARE(actions->property("x").toReal(), card->width() - 210 - 10);
    QCOMPARE(actions->property("y").toReal(), 44.0);
    // konami-viper has a managed core that is not installed. Manage stays enabled, but core
    // settings and adding a game are expected disabled. igspc, with an installed core, gets core
    // settings.
    QVERIFY(findByName(card, "manageSystem:konami-viper")->property("enabled").toBool());
    QVERIFY(!findByName(card, "coreSettings:konami-viper")->property("enabled").toBool());
    QVERIFY(!findByName(card, "addSystemGame:konami-viper")->property("enabled").toBool());
    QCOMPARE(findByName(card, "manageSystem:konami-viper")->property("height").toReal(), 38.0);
    QVERIFY(findByName(item("systemCard:igspc"), "coreSettings:igspc")->property("enabled").toBool());
}

// The artwork by system id: its picture, size, tint per scheme, and its place in the tile.
void tst_SystemsPage::artwork()
{
    QVERIFY(load());
    // acme has no artwork: its source is empty, and its size and tints match sega-nu's. The other
    // three each have their own picture, size and pair of tints.
    const struct { const char *id; const char *source; QSize size; const char *dark; const char *light; } table[] = {
        {"igspc", "qrc:/system-art/igspc.svg", {240, 191}, "#3B2930", "#FBEDE8"},
        {"konami-viper", "qrc:/system-art/viper.svg", {720, 224}, "#3B2632", "#FBE8EC"},
        {"sega-nu", "qrc:/system-art/sega-nu.svg", {488, 171}, "#3B2A40", "#FBEAF1"},
        {"acme", "", {488, 171}, "#3B2A40", "#FBEAF1"}};
    for (const auto &row : table) {
        QQuickItem *card = item(QStringLiteral("systemCard:") + row.id);
        QQuickItem *art = item(QStringLiteral("systemArtwork:") + row.id);
        QCOMPARE(art->property("source").toUrl().toString(), QString::fromLatin1(row.source));
        // "*row.source != 0" is true only for a non-empty source, so the artwork is expected
        // visible exactly when it has a picture.
        QCOMPARE(art->isVisible(), *row.source != 0);
        QCOMPARE(art->property("sourceSize").toSize(), row.size);
        QCOMPARE(colorOf(card, "artworkTint"), QColor(row.light));
        m_kit->settings().setTheme("Graphite");
        QCOMPARE(colorOf(card, "artworkTint"), QColor(row.dark));
        // Switching back to "Silver fox" leaves the next row starting in the light scheme, where
        // its light tint is checked first.
        m_kit->settings().setTheme("Silver fox");
        if (*row.source) {
            QTRY_COMPARE(art->property("status").toInt(), 1); // Image.Ready
            // The image is mapped into card coordinates. The box is expected 84 tall, from 64 to
            // 148, inset 22 from the right edge, and starting 22 past the right end of the title.
            const QRectF box = art->mapRectToItem(card, QRectF(0, 0, art->width(), art->height()));
            QCOMPARE(box.top(), 64.0);
            QCOMPARE(box.bottom(), 148.0);
            QCOMPARE(box.right(), card->width() - 22);
            QQuickItem *title = item(QStringLiteral("systemCardTitle:") + row.id);
            QCOMPARE(box.left(), title->x() + title->width() + 22);
        }
    }
}

void tst_SystemsPage::signals_()
{
    QVERIFY(load());
    QSignalSpy opened(m_page, SIGNAL(systemRequested(QString)));
    QSignalSpy install(m_page, SIGNAL(installRequested()));
    QSignalSpy manage(m_page, SIGNAL(manageRequested(QString, QString)));
    QSignalSpy settings(m_page, SIGNAL(settingsRequested(QString)));
    QSignalSpy add(m_page, SIGNAL(addRequested(QString)));
    QQuickItem *card = item("systemCard:igspc");
    // A real mouse click at (40, 120) inside the card, away from the menu button, must emit
    // systemRequested with the card's id.
    QTest::mouseClick(m_kit->window(), Qt::LeftButton, {}, card->mapToScene(QPointF(40, 120)).toPoint());
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.at(0).at(0).toString(), "igspc");
    QMetaObject::invokeMethod(item("systemInstallCard"), "clicked");
    QCOMPARE(install.size(), 1);
    // The three menu entries are fired through their "triggered" signals without opening the menu.
    // The card's signals carry the system id, and the manage signal also carries the display name.
    for (const char *entry : {"manageSystem:igspc", "coreSettings:igspc", "addSystemGame:igspc"})
        QMetaObject::invokeMethod(findByName(card, entry), "triggered");
    QCOMPARE(manage.size(), 1);
    QCOMPARE(manage.at(0), (QVariantList{"igspc", "IGS PC"}));
    QCOMPARE(settings.at(0).at(0).toString(), "igspc");
    QCOMPARE(add.at(0).at(0).toString(), "igspc");
    // The menu button does not open the system.
    QTest::mouseClick(m_kit->window(), Qt::LeftButton, {},
                      item("systemMenu:igspc")->mapToScene(QPointF(16, 16)).toPoint());
    QCOMPARE(opened.size(), 1);
}

// Over the real systems model: one card per core, in the model's order, anew after a rebuild.
void tst_SystemsPage::realModel()
{
    // The test model is replaced here by a SystemModel over a CoreManager. konami-viper is given
    // one native entry so its card reads "1 game".
    LibraryEnvironment environment;
    environment.replaceSampleCores();
    std::unique_ptr<CoreManager> cores = environment.manager();
    cores->useNativeSystem("konami-viper", {entry("konami-viper.wcombat", "World Combat")});
    SystemModel systems(cores.get());
    m_kit = std::make_unique<KitFixture>();
    // The model lives on the stack. C++ ownership keeps the QML engine from deleting it when the
    // kit tears down.
    QQmlEngine::setObjectOwnership(&systems, QQmlEngine::CppOwnership);
    m_kit->engine().rootContext()->setContextProperty("systemModel", &systems);
    QVERIFY(load());
    QQuickItem *igs = item("systemCard:igspc");
    QQuickItem *viper = item("systemCard:konami-viper");
    QVERIFY(igs && viper);
    QVERIFY(igs->x() > 0 && viper->y() == 204);
    QCOMPARE(status("systemCard:konami-viper"), "1 game");
    QCOMPARE(item("systemCardTitle:konami-viper")->property("text").toString(), "Konami Viper");
    // There are 50 rapid rebuilds that alternate between no entries and two. The last one (i = 49,
    // odd) leaves two, so the card must settle on "2 games" and not on a stale count.
    for (int i = 0; i < 50; ++i)
        cores->useNativeSystem("konami-viper", i % 2 == 0 ? QVariantList{} : QVariantList{entry("konami-viper.a", "A"),
                                                                                       entry("konami-viper.b", "B")});
    QTRY_COMPARE(status("systemCard:konami-viper"), "2 games");
    // The kit is destroyed here, while `systems` and `cores` still exist. Otherwise the scene
    // would outlive the stack model it points at until cleanup() runs. With m_kit null, cleanup()
    // also skips its warning check.
    m_page = nullptr;
    m_kit.reset();
}

void tst_SystemsPage::followsLanguage()
{
    QVERIFY(load());
    // The switch is expected to retranslate the loaded page in place. That covers the core's
    // status wording, the plural count, the page title and the install tile title.
    QVERIFY(m_kit->translations().setLocale("zh_CN"));
    QCOMPARE(status("systemCard:konami-viper"), QString::fromUtf8("核心文件缺失"));
    QCOMPARE(status("systemCard:acme"), QString::fromUtf8("2 个游戏"));
    QCOMPARE(m_page->property("pageTitle").toString(), QString::fromUtf8("系统"));
    QCOMPARE(item("installCardTitle")->property("text").toString(), QString::fromUtf8("安装核心或游戏包"));
}

// Tab reaches the tiles and their menu buttons; the ring shows only after Tab.
void tst_SystemsPage::keyboard()
{
    QVERIFY(load());
    QQuickItem *install = item("systemInstallCard");
    // A mouse click gives focus without showing the focus ring. Only the Tab press after it is
    // expected to set keyboardFocusVisible.
    QTest::mouseClick(m_kit->window(), Qt::LeftButton, {}, install->mapToScene(QPointF(30, 120)).toPoint());
    QVERIFY(!install->property("keyboardFocusVisible").toBool());
    QTest::keyClick(m_kit->window(), Qt::Key_Tab);
    QQuickItem *igs = item("systemCard:igspc");
    QVERIFY(igs->hasActiveFocus());
    QVERIFY(igs->property("keyboardFocusVisible").toBool());
    QSignalSpy opened(m_page, SIGNAL(systemRequested(QString)));
    // Space on the focused card emits systemRequested, the same as a click.
    QTest::keyClick(m_kit->window(), Qt::Key_Space);
    QCOMPARE(opened.size(), 1);
    QTest::keyClick(m_kit->window(), Qt::Key_Tab);
    QVERIFY(item("systemMenu:igspc")->hasActiveFocus());
}

// The shell makes the page per visit and turns its signals into navigation, over the real
// core manager and models.
void tst_SystemsPage::shellWiring()
{
    LibraryEnvironment environment;
    environment.replaceSampleCores();
    std::unique_ptr<CoreManager> cores = environment.manager();
    cores->useNativeSystem("igspc", {entry("igspc.rf5", "Raiden Fighters")});
    cores->useNativeSystem("konami-viper", {entry("konami-viper.wcombat", "World Combat"),
                                            entry("konami-viper.p911", "Police 911")});
    SystemModel systems(cores.get());
    GameLibraryModel library(cores.get());
    ShellFixture fixture;
    QQmlContext *context = fixture.kit().engine().rootContext();
    // All three objects are stack or unique_ptr owned. C++ ownership stops the engine from
    // deleting them through the context properties.
    for (QObject *object : {static_cast<QObject *>(cores.get()), static_cast<QObject *>(&systems),
                            static_cast<QObject *>(&library)})
        QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    context->setContextProperty("coreManager", cores.get());
    context->setContextProperty("systemModel", &systems);
    context->setContextProperty("gameLibraryModel", &library);
    QVERIFY(fixture.load());
    QObject *addGame = fixture.attachDialog("addGameDialog");
    QQuickItem *browser = fixture.item("libraryBrowser");
    // The library browser starts on igspc's only game. The search text and favourite filter set
    // next are what systemRequested is expected to clear.
    QTRY_COMPARE(browser->property("selectedGameId").toString(), QString("igspc.rf5"));
    fixture.item("librarySearch")->setProperty("text", "police");
    fixture.item("favoriteFilter")->setProperty("checked", true);

    call(fixture.shell(), "navigate", {"systems"});
    QQuickItem *page = fixture.currentPage();
    QCOMPARE(page->objectName(), "systemsPage");
    QCOMPARE(fixture.section(), "systems");
    QCOMPARE(fixture.title(), "Systems");
    // Opening a system goes back to the same browser instance. It clears the search and filter,
    // points the system picker at the id, and selects that system's first game.
    QMetaObject::invokeMethod(page, "systemRequested", Q_ARG(QString, "konami-viper"));
    QCOMPARE(fixture.currentPage(), browser);
    QCOMPARE(fixture.item("librarySearch")->property("text").toString(), QString());
    QCOMPARE(fixture.item("favoriteFilter")->property("checked").toBool(), false);
    QCOMPARE(fixture.item("systemPicker")->property("currentValue").toString(), "konami-viper");
    QTRY_COMPARE(browser->property("selectedGameId").toString(), QString("konami-viper.wcombat"));

    // A new page per visit.
    call(fixture.shell(), "navigate", {"systems"});
    QVERIFY(fixture.currentPage() != page);
    page = fixture.currentPage();
    // The manage page takes the system id, the title joins the display name with "Manage
    // packages", and the section stays "systems". goBack returns to this same page instance, not a
    // new one.
    QMetaObject::invokeMethod(page, "manageRequested", Q_ARG(QString, "konami-viper"), Q_ARG(QString, "Konami Viper"));
    QTRY_COMPARE(fixture.currentPage()->objectName(), "packageManagerPage");
    QCOMPARE(fixture.currentPage()->property("systemId").toString(), "konami-viper");
    QCOMPARE(fixture.title(), QString::fromUtf8("Konami Viper · Manage packages"));
    QCOMPARE(fixture.section(), "systems");
    call(fixture.shell(), "goBack");
    QTRY_COMPARE(fixture.currentPage(), page);

    QMetaObject::invokeMethod(page, "installRequested");
    QTRY_COMPARE(fixture.currentPage()->objectName(), "installCenterPage");
    call(fixture.shell(), "goBack");
    QTRY_COMPARE(fixture.currentPage(), page);
    QMetaObject::invokeMethod(page, "addRequested", Q_ARG(QString, "igspc"));
    QCOMPARE(plain(addGame->property("calls")).toStringList(), QStringList{"begin:igspc:undefined"});
    // The core settings of the system, as the shell opens them for a configurable core.
    QMetaObject::invokeMethod(page, "settingsRequested", Q_ARG(QString, "igspc"));
    QTRY_COMPARE(fixture.currentPage()->objectName(), "settingsPage");
    QCOMPARE(fixture.currentPage()->property("settingScopeId").toString(), "igspc");
    // A system without a core opens nothing.
    call(fixture.shell(), "goBack");
    QTRY_COMPARE(fixture.currentPage(), page);
    // sega-nu has no core in this environment, so the request leaves the current page in place.
    QMetaObject::invokeMethod(page, "settingsRequested", Q_ARG(QString, "sega-nu"));
    QCOMPARE(fixture.currentPage(), page);

    // The library page's add button reaches the same dialog.
    call(fixture.shell(), "navigate", {"library"});
    QMetaObject::invokeMethod(fixture.item("addLibraryGame"), "clicked");
    // The library's add button uses the system picker, which still holds konami-viper from the
    // system opened earlier.
    QCOMPARE(plain(addGame->property("calls")).toStringList().last(), "begin:konami-viper:undefined");
    // This slot uses its own fixture and not m_kit, so cleanup() does not see its warnings and
    // they are checked here.
    const QString warnings = fixture.kit().unexpectedWarnings();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

void tst_SystemsPage::screenshot_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("size");
    QTest::newRow("light-en-1040") << "Silver fox" << "en" << QSize(1040, 680);
    QTest::newRow("dark-en-2560") << "Graphite" << "en" << QSize(2560, 1440);
    QTest::newRow("light-zh_CN-2560") << "Silver fox" << "zh_CN" << QSize(2560, 1440);
    QTest::newRow("dark-zh_CN-1040") << "Graphite" << "zh_CN" << QSize(1040, 680);
}

void tst_SystemsPage::screenshot()
{
    QFETCH(QString, scheme);
    QFETCH(QString, language);
    QFETCH(QSize, size);
    // A fresh kit is made so the scheme and locale are set before the page is created.
    m_kit = std::make_unique<KitFixture>();
    m_kit->publish("systemModel", systemRows);
    m_kit->settings().setTheme(scheme);
    QVERIFY(m_kit->translations().setLocale(language));
    QVERIFY(load(size));
    // The grab waits for the igspc artwork to be ready (status 1), so the picture is in the image.
    QTRY_COMPARE(item("systemArtwork:igspc")->property("status").toInt(), 1);
    QTest::qWait(300);
    const QImage image = m_kit->window()->grabWindow();
    const QString folder = QString::fromLocal8Bit(qgetenv("ORVANEL_BINARY_DIR")) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(image.save(folder + "/systemspage-" + QString::fromLatin1(QTest::currentDataTag()) + ".png"));

    QObject *theme = m_kit->singleton("Theme");
    const bool dark = scheme == "Graphite";
    const auto pixel = [&](const QString &name, QPointF at) { return image.pixelColor(item(name)->mapToScene(at).toPoint()); };
    // At the right end of the gradient, above the artwork, the tint shows.
    const auto rightEnd = [&](const QString &name) { return QPointF(item(name)->width() - 4, 30); };
    // The tint sits at the end of a gradient, so pixels are compared with up to 6 of difference
    // per channel and not exactly.
    const auto near = [](QColor a, QColor b) {
        return qAbs(a.red() - b.red()) <= 6 && qAbs(a.green() - b.green()) <= 6 && qAbs(a.blue() - b.blue()) <= 6;
    };
    QVERIFY(near(pixel("systemCard:igspc", rightEnd("systemCard:igspc")), QColor(dark ? "#3B2930" : "#FBEDE8")));
    QVERIFY(near(pixel("systemCard:acme", rightEnd("systemCard:acme")), QColor(dark ? "#3B2A40" : "#FBEAF1")));
    // The install tile has no artwork tint, so the right end of its gradient reads the theme's
    // panelRaised colour.
    QVERIFY(near(pixel("systemInstallCard", rightEnd("systemInstallCard")), themeColor(theme, "panelRaised")));
    // The left of a tile is its panel colour, the page around it the window's.
    QCOMPARE(pixel("systemCard:igspc", {8, 100}), themeColor(theme, "panel"));
    // The point 8 pixels in from the bottom-left corner of the window lies outside every tile, so
    // it shows the window colour.
    QCOMPARE(image.pixelColor(8, size.height() - 8), themeColor(theme, "window"));
}

QTEST_MAIN(tst_SystemsPage)
#include "tst_systemspage.moc"
