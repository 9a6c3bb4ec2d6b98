// The game grid's card and the game list's row: artwork, favourites, availability, focus and
// session states, over stand-ins that count the calls, and the favourite and availability over
// the real library model. Markup in titles stays text and never loads anything.
#include "gamelibrarymodel.h"
#include "hugepicture.h"
#include "kitfixture.h"
#include "librarytestsupport.h"

#include <QDir>
#include <QImage>
#include <QJSValue>
#include <QQmlContext>
#include <QQmlProperty>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace librarytest;

namespace {

// The library's record calls, counted outside the QML property system so that counting never
// re-runs the binding that called.
class FakeLibrary : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int revision READ currentRevision NOTIFY changed)
    Q_PROPERTY(QVariantMap variants MEMBER variants)
    Q_PROPERTY(QVariantMap games MEMBER games)
public:
    // revision is read-only to QML; bump is the only path that changes it and emits its notify
    // signal.
    int currentRevision() const { return revision; }
    int revision = 0;
    QVariantMap variants;
    QVariantMap games;
    // Counters are mutable so the const invokables can count, and they are plain fields, so
    // reading them never notifies QML.
    mutable int variantCalls = 0;
    mutable int gameCalls = 0;
    // Ids passed to toggleFavorite, in call order.
    QStringList toggled;

    Q_INVOKABLE QVariantMap selectedVariant(const QString &id) const
    {
        ++variantCalls;
        // An unknown id gives an invalid QVariant, whose toMap is an empty map.
        return variants.value(id).toMap();
    }
    Q_INVOKABLE QVariantMap cardRecord(const QString &id) const
    {
        ++gameCalls;
        return games.value(id).toMap();
    }
    Q_INVOKABLE void toggleFavorite(const QString &id) { toggled << id; }
    // changed is revision's NOTIFY, so every binding that reads revision is re-evaluated and calls
    // the record methods again.
    void bump() { ++revision; emit changed(); }
signals:
    void changed();
};

// Published as sessionManager. gameState falls back to a stopped, inactive state for ids not in
// states. Tests write states and then revision, so that bindings re-read.
const QByteArray fakeSessions = R"(
import QtQml
QtObject {
    property int revision: 0
    property var states: ({})
    function gameState(id) { return states[id] || ({ state: "Stopped", active: false }) }
}
)";

// The required roles a test does not set itself.
QString defaults(const QString &more)
{
    // Adds "favorite: false; " and "placeholder: false; " unless more already contains that role
    // followed by a colon. For example, "favorite: true" becomes "placeholder: false; favorite:
    // true".
    QString result;
    for (const char *role : {"favorite", "placeholder"}) {
        if (!more.contains(QLatin1String(role) + QLatin1Char(':')))
            result += QLatin1String(role) + QStringLiteral(": false; ");
    }
    return result + more;
}

// Cards are found by their own object name, "gameCard:" and the id.
QByteArray card(const QString &gameId, const QString &title, const QString &more = QString())
{
    // The title goes between quotes unchanged, so a caller's title must already escape quotes for
    // QML, as markupStaysText does.
    return QStringLiteral("GameGridItem { width: 216; height: 230; gameId: \"%1\"; title: \"%2\"; "
                          "systemName: \"IGS PC\"; %3 }")
        .arg(gameId, title, defaults(more))
        .toUtf8();
}

QByteArray row(const QString &gameId, const QString &systemName, const QString &more = QString())
{
    // The default title is "Title " plus the id, such as "Title g", which rowStates expects in
    // accessible names; a title in more suppresses it.
    const QString title = more.contains(QLatin1String("title:")) ? QString() : QStringLiteral("title: \"Title %1\"; ").arg(gameId);
    return QStringLiteral("GameListItem { width: 300; gameId: \"%1\"; %3systemName: \"%2\"; %4 }")
        .arg(gameId, systemName, title, defaults(more))
        .toUtf8();
}

bool writePicture(const QString &path, QSize size, QColor color)
{
    // A solid-colour PNG; the result is whether saving succeeded.
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image.save(path, "PNG");
}

} // namespace

class tst_GameItems : public QObject
{
    Q_OBJECT
public:
    static void initMain() { initKitTestMain(); }

private slots:
    void init();
    void cleanup();
    void cover_data();
    void cover();
    void availabilityLine();
    void favoriteStar();
    void cardBorder();
    void titleToolTip();
    void recordsReadOnChangeOnly();
    void realLibrary();
    void markupStaysText();
    void rowStates_data();
    void rowStates();
    void rowBadgeAndPlaceholder();
    void rowFocusRing();
    void screenshot_data();
    void screenshot();

private:
    // With the default 760×320 window, the Flow is 720 wide, which fits three 216-wide cards per
    // line with 16 spacing.
    QQuickItem *load(const QByteArray &items, QSize size = QSize(760, 320));
    // Both look-ups search under m_root, so they need a successful load first.
    QQuickItem *item(const QString &name) const { return itemByName(m_root, name); }
    bool shown(const QString &name) const { return shownByName(m_root, name); }

    std::unique_ptr<KitFixture> m_kit;
    // Kept outside the engine with C++ ownership, so the QML side never deletes it; init replaces
    // it for each test.
    std::unique_ptr<FakeLibrary> m_library;
    // Set by init from the fixture's publish; it belongs to the current fixture's engine.
    QObject *m_sessions = nullptr;
    QQuickItem *m_root = nullptr;
    // One temporary directory for the whole run; tests rewrite the files they need each time.
    QTemporaryDir m_pictures;
};

void tst_GameItems::init()
{
    m_kit = std::make_unique<KitFixture>();
    m_library = std::make_unique<FakeLibrary>();
    // C++ ownership stops the JavaScript garbage collector from deleting the library object handed
    // to QML.
    QQmlEngine::setObjectOwnership(m_library.get(), QQmlEngine::CppOwnership);
    // The context property must be set before load, so the first binding evaluation already finds
    // the library.
    m_kit->engine().rootContext()->setContextProperty("gameLibraryModel", m_library.get());
    m_sessions = m_kit->publish("sessionManager", fakeSessions);
}

void tst_GameItems::cleanup()
{
    if (m_kit) {
        const QString warnings = m_kit->unexpectedWarnings();
        // The fixture is destroyed before the check, so a failed check still leaves no window
        // behind for the next test.
        m_kit.reset();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    // m_root pointed into the destroyed window.
    m_root = nullptr;
}

QQuickItem *tst_GameItems::load(const QByteArray &items, QSize size)
{
    // Items go into a Flow inset 20 with spacing 16, so cards run left to right and wrap to new
    // lines.
    m_root = qobject_cast<QQuickItem *>(m_kit->create(
        "import QtQuick\nimport Orvanel\nRectangle { anchors.fill: parent; color: Theme.window\n"
        "Flow { x: 20; y: 20; width: parent.width - 40; spacing: 16\n" + items + "\n} }", size));
    // The root is sized to the window explicitly; the Flow's width is taken from it, minus 40.
    if (m_root)
        m_root->setSize(size);
    return m_root;
}

// The variant's own artwork wins over the game's; without either, or while a picture loads or
// fails, the library icon and the system name stand in the frame.
void tst_GameItems::cover_data()
{
    // shown is the file expected as the cover source, and ready means the image reaches status
    // Ready.
    QTest::addColumn<QString>("variantPicture");
    QTest::addColumn<QString>("gamePicture");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("ready");
    QTest::newRow("variant's own") << "variant.png" << "game.png" << "variant.png" << true;
    QTest::newRow("game's") << "" << "game.png" << "game.png" << true;
    QTest::newRow("none") << "" << "" << "" << false;
    // A broken variant picture stays the source instead of falling back to the game's; only the
    // placeholder covers it.
    QTest::newRow("not a picture") << "broken.png" << "game.png" << "broken.png" << false;
    QTest::newRow("missing file") << "" << "gone.png" << "gone.png" << false;
    // The 20000×20000 file stays the source but must not reach Ready.
    QTest::newRow("20000 x 20000") << "huge.png" << "game.png" << "huge.png" << false;
}

void tst_GameItems::cover()
{
    QFETCH(QString, variantPicture);
    QFETCH(QString, gamePicture);
    QFETCH(QString, shown);
    QFETCH(bool, ready);
    QVERIFY(writePicture(m_pictures.filePath("variant.png"), {64, 48}, Qt::red));
    QVERIFY(writePicture(m_pictures.filePath("game.png"), {64, 48}, Qt::blue));
    QVERIFY(writeFile(m_pictures.filePath("broken.png"), "not a picture"));
    QVERIFY(hugepicture::write(m_pictures.filePath("huge.png")));
    const auto url = [&](const QString &name) {
        return name.isEmpty() ? QString() : QUrl::fromLocalFile(m_pictures.filePath(name)).toString();
    };
    // The variant record names the game id whose record holds the game picture, so the card reads
    // the variant first and then that game's record.
    m_library->setProperty("variants", QVariantMap{{"igspc.a", QVariantMap{{"gameId", "igspc.a-jp"},
                                                                             {"background", url(variantPicture)}}}});
    m_library->setProperty("games", QVariantMap{{"igspc.a-jp", QVariantMap{{"background", url(gamePicture)}}}});
    QVERIFY(load(card("igspc.a", "Alpha")));
    QQuickItem *cover = item("gameCardCover");
    QCOMPARE(cover->property("source").toUrl().toString(), url(shown));
    // sourceSize caps decoding at 640×480 whatever the file's size.
    QCOMPARE(cover->property("sourceSize").toSize(), QSize(640, 480));
    QCOMPARE(cover->property("asynchronous").toBool(), true);
    // Status 1 is Ready and 2 is Loading; a failing source only has to finish loading, ending in
    // any state but Loading.
    if (ready)
        QTRY_COMPARE(cover->property("status").toInt(), 1);
    else
        QTRY_VERIFY(cover->property("status").toInt() != 2); // not Loading
    // A picture that cannot be loaded is Qt's own warning, and nothing else.
    for (const QString &warning : m_kit->takeWarnings()) {
        QVERIFY2(warning.contains("Cannot open") || warning.contains("Error decoding") || warning.contains("allocation limit"),
                 qPrintable(warning));
    }
    // The placeholder shows exactly when the cover is not Ready.
    QCOMPARE(item("gameCardPlaceholder")->isVisible(), !ready);
    // The same image object takes a new source when the variant changes.
    m_library->setProperty("variants", QVariantMap{{"igspc.a", QVariantMap{{"background", url("game.png")}}}});
    m_library->bump();
    // The same item pointer proves the image was given a new source rather than recreated.
    QCOMPARE(item("gameCardCover"), cover);
    QCOMPARE(cover->property("source").toUrl().toString(), url("game.png"));
    // QTRY because the new picture loads asynchronously before the placeholder hides.
    QTRY_VERIFY(!item("gameCardPlaceholder")->isVisible());
}

void tst_GameItems::availabilityLine()
{
    const QVariantMap broken{{"error", "Missing boot file"}};
    // Both broken cards get a record with an error; igspc.ok has no record at all and still shows
    // normally.
    m_library->setProperty("games", QVariantMap{{"igspc.bad", broken}, {"igspc.bad2", broken}});
    QVERIFY(load(card("igspc.bad", "Broken", "") + "\n"
                 + card("igspc.bad2", "Broken", "showSystemName: false") + "\n"
                 + card("igspc.ok", "Fine", "")));
    QObject *theme = m_kit->singleton("Theme");
    QQuickItem *shown = item("gameCard:igspc.bad");
    QQuickItem *line = itemByName(shown, "gameCardSystem");
    // An error turns the system line into "Unavailable" and colours both line and title with the
    // warning token.
    QCOMPARE(line->property("text").toString(), "Unavailable");
    QCOMPARE(colorOf(line, "color"), themeColor(theme, "warning"));
    QCOMPARE(colorOf(itemByName(shown, "gameCardTitle"), "color"), themeColor(theme, "warning"));
    // With the system name hidden, only the title signals the error.
    QVERIFY(!itemByName(item("gameCard:igspc.bad2"), "gameCardSystem")->isVisible());
    QCOMPARE(colorOf(itemByName(item("gameCard:igspc.bad2"), "gameCardTitle"), "color"), themeColor(theme, "warning"));
    QQuickItem *fine = itemByName(item("gameCard:igspc.ok"), "gameCardSystem");
    QCOMPARE(fine->property("text").toString(), "IGS PC");
    QCOMPARE(colorOf(fine, "color"), themeColor(theme, "textFaint"));
    // The locale change retranslates the line in place; the working card's line keeps the system
    // name.
    QVERIFY(m_kit->translations().setLocale("zh_CN"));
    QCOMPARE(line->property("text").toString(), QString::fromUtf8("不可用"));
    QCOMPARE(fine->property("font").value<QFont>().family(), "Noto Sans");
}

void tst_GameItems::favoriteStar()
{
    QVERIFY(load(card("igspc.f", "Fav", "favorite: true") + "\n"
                 + card("igspc.p", "Placeholder", "favorite: true; placeholder: true") + "\n"
                 + card("igspc.n", "Plain", "")));
    QObject *theme = m_kit->singleton("Theme");
    QQuickItem *star = item("cardFavorite:igspc.f");
    // A favourite's star stays visible without hover, filled and gold.
    QVERIFY(star->isVisible());
    QCOMPARE(star->property("iconFilled").toBool(), true);
    QCOMPARE(colorOf(star, "foreground"), themeColor(theme, "gold"));
    QCOMPARE(star->property("tooltip").toString(), "Remove from favorites");
    hover(item("gameCard:igspc.p"));
    // A placeholder card hides its star even under the pointer; this is checked at once, without
    // waiting.
    QVERIFY(!shown("cardFavorite:igspc.p"));
    moveAway(m_kit->window());
    QVERIFY(!shown("cardFavorite:igspc.n"));
    hover(item("gameCard:igspc.n"));
    // QTRY because a plain card's star appears only once hover registers.
    QTRY_VERIFY(shown("cardFavorite:igspc.n"));
    QQuickItem *plainStar = item("cardFavorite:igspc.n");
    QCOMPARE(plainStar->property("iconFilled").toBool(), false);
    QCOMPARE(colorOf(plainStar, "foreground"), themeColor(theme, "text"));
    QCOMPARE(plainStar->property("tooltip").toString(), "Add to favorites");

    // The star takes its click; the rest of the card opens the game.
    QSignalSpy opened(item("gameCard:igspc.n"), SIGNAL(openRequested(QString)));
    // A click at (16, 16) inside the star toggles the favourite through the library and must not
    // open the game.
    QTest::mouseClick(m_kit->window(), Qt::LeftButton, {}, plainStar->mapToScene({16, 16}).toPoint());
    QCOMPARE(m_library->toggled, QStringList{"igspc.n"});
    QCOMPARE(opened.size(), 0);
    // A click at (40, 180) lands on the card but away from the star, and emits openRequested with
    // the id.
    QTest::mouseClick(m_kit->window(), Qt::LeftButton, {}, item("gameCard:igspc.n")->mapToScene({40, 180}).toPoint());
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.at(0).at(0).toString(), "igspc.n");
    // A keyboard-focused card shows its star without the pointer.
    moveAway(m_kit->window());
    QVERIFY(!shown("cardFavorite:igspc.n"));
    m_kit->setKeyboardNavigation(true);
    // The root takes focus first so that the Tab-reason focus below is a real change of focus.
    m_root->forceActiveFocus();
    item("gameCard:igspc.n")->forceActiveFocus(Qt::TabFocusReason);
    QVERIFY(shown("cardFavorite:igspc.n"));
}

void tst_GameItems::cardBorder()
{
    QVERIFY(load(card("igspc.a", "Alpha", "") + "\n"
                 + card("igspc.b", "Beta", "selected: true")));
    QObject *theme = m_kit->singleton("Theme");
    const auto border = [&](const char *name) {
        // The card's background item carries the border whose width and colour are compared.
        QQuickItem *background = item(name)->property("background").value<QQuickItem *>();
        return std::make_pair(readPath(background, "border.width").toInt(), readPath(background, "border.color").value<QColor>());
    };
    QCOMPARE(border("gameCard:igspc.a"), std::make_pair(1, themeColor(theme, "borderSubtle")));
    // Selection alone changes only the colour to accent; the width stays 1.
    QCOMPARE(border("gameCard:igspc.b"), std::make_pair(1, themeColor(theme, "accent")));
    // Focus by click draws no ring; by keyboard, 2 px, kept while pressed.
    QTest::mouseClick(m_kit->window(), Qt::LeftButton, {}, item("gameCard:igspc.a")->mapToScene({40, 180}).toPoint());
    // Focus given by mouse click keeps the border at 1, with no ring.
    QCOMPARE(border("gameCard:igspc.a").first, 1);
    m_kit->setKeyboardNavigation(true);
    m_root->forceActiveFocus();
    item("gameCard:igspc.a")->forceActiveFocus(Qt::TabFocusReason);
    QCOMPARE(border("gameCard:igspc.a"), std::make_pair(2, themeColor(theme, "accent")));
    QTest::keyPress(m_kit->window(), Qt::Key_Space);
    // Holding Space presses the card, and the keyboard ring stays at 2 throughout.
    QVERIFY(item("gameCard:igspc.a")->property("pressed").toBool());
    QCOMPARE(border("gameCard:igspc.a").first, 2);
    QTest::keyRelease(m_kit->window(), Qt::Key_Space);
    // Turning keyboard navigation off removes the ring even though the card keeps focus.
    m_kit->setKeyboardNavigation(false);
    QCOMPARE(border("gameCard:igspc.a").first, 1);
}

// The tool tip is for a title the card cuts short.
void tst_GameItems::titleToolTip()
{
    // 21 characters repeated 8 times, 168 in all, which the 216-wide card must cut short.
    const QString longTitle = QString("Supercalifragilistic ").repeated(8);
    QVERIFY(load(card("igspc.s", "Short", "") + "\n"
                 + card("igspc.l", longTitle, "")));
    QVERIFY(!itemByName(item("gameCard:igspc.s"), "gameCardTitle")->property("truncated").toBool());
    QVERIFY(itemByName(item("gameCard:igspc.l"), "gameCardTitle")->property("truncated").toBool());
    hover(item("gameCard:igspc.s"));
    // A title that fits gives no tool tip; this is checked at once.
    QCOMPARE(item("gameCard:igspc.s")->property("titleToolTipShown").toBool(), false);
    hover(item("gameCard:igspc.l"));
    // QTRY because the tool tip for a cut title appears after a delay.
    QTRY_COMPARE(item("gameCard:igspc.l")->property("titleToolTipShown").toBool(), true);
}

// Hover, focus and selection call nothing; a new revision or game id reads each record once.
void tst_GameItems::recordsReadOnChangeOnly()
{
    QVERIFY(load(card("igspc.a", "Alpha", "")));
    const auto calls = [&] {
        return std::make_pair(m_library->variantCalls, m_library->gameCalls);
    };
    QQuickItem *reused = item("gameCard:igspc.a");
    const auto before = calls();
    // Loading reads each record exactly once.
    QCOMPARE(before, std::make_pair(1, 1));
    hover(reused);
    reused->setProperty("selected", true);
    reused->forceActiveFocus(Qt::TabFocusReason);
    moveAway(m_kit->window());
    // Hover, selection, focus and moving away must leave both counters unchanged.
    QCOMPARE(calls(), before);
    m_library->bump();
    // One revision bump re-reads each record exactly once: 1 becomes 2.
    QCOMPARE(calls(), std::make_pair(2, 2));
    reused->setProperty("gameId", "igspc.b");
    // A new gameId also reads each record once, and the card's object name follows the id.
    QCOMPARE(calls(), std::make_pair(3, 3));
    QCOMPARE(reused->objectName(), "gameCard:igspc.b");
}

// Over the real library: the star toggles the family's favourite, and an unavailable game says so.
void tst_GameItems::realLibrary()
{
    LibraryEnvironment environment;
    environment.replaceSampleCores();
    // Two native entries for the system; the second carries an error, so it counts as unavailable.
    std::unique_ptr<orvanel::CoreManager> cores = environment.manager();
    cores->useNativeSystem("igspc", {entry("igspc.rf5", "Raiden Fighters"),
                                     entry("igspc.ddp", "DoDonPachi", {{"error", "Missing program ROM"}})});
    orvanel::GameLibraryModel library(cores.get());
    m_kit = std::make_unique<KitFixture>();
    m_kit->publish("sessionManager", fakeSessions);
    // C++ ownership, because the model is a local on the stack and must not be deleted by the
    // engine.
    QQmlEngine::setObjectOwnership(&library, QQmlEngine::CppOwnership);
    m_kit->engine().rootContext()->setContextProperty("gameLibraryModel", &library);
    QVERIFY(load(card("igspc.rf5", "Raiden Fighters", "") + "\n"
                 + card("igspc.ddp", "DoDonPachi", "")));
    hover(item("gameCard:igspc.rf5"));
    // QTRY until hover has created the star.
    QTRY_VERIFY(item("cardFavorite:igspc.rf5"));
    // Invoking clicked runs the star's click handling without a pointer event.
    QMetaObject::invokeMethod(item("cardFavorite:igspc.rf5"), "clicked");
    QCOMPARE(library.gameById("igspc.rf5").value("favorite").toBool(), true);
    QCOMPARE(itemByName(item("gameCard:igspc.ddp"), "gameCardSystem")->property("text").toString(), "Unavailable");
    QCOMPARE(itemByName(item("gameCard:igspc.rf5"), "gameCardSystem")->property("text").toString(), "IGS PC");
    // The fixture is destroyed here, while the local library still exists; cleanup then finds
    // m_kit null.
    QString warnings = m_kit->unexpectedWarnings();
    m_kit.reset();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

void tst_GameItems::markupStaysText()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    // markup escapes its quotes for a QML string literal; shown is the text the title holds once
    // QML unescapes it.
    const QString markup = QStringLiteral("<img src=\\\"http://127.0.0.1:%1/x.png\\\">Beta").arg(server.serverPort());
    const QString shown = QStringLiteral("<img src=\"http://127.0.0.1:%1/x.png\">Beta").arg(server.serverPort());
    // The session state carries the markup too, so the row's status line is tested with it.
    m_sessions->setProperty("states", QVariantMap{{"igspc.m", QVariantMap{{"state", markup}, {"active", true}}}});
    QVERIFY(load(card("igspc.m", markup, "") + "\n"
                 + row("igspc.m", "IGS PC", "title: \"" + markup + "\"")));
    QCOMPARE(itemByName(item("gameCard:igspc.m"), "gameCardTitle")->property("text").toString(), shown);
    QCOMPARE(itemByName(item("gameCard:igspc.m"), "gameCardTitle")->property("textFormat").toInt(), int(Qt::PlainText));
    QCOMPARE(itemByName(item("gameItem:igspc.m"), "gameItemTitle")->property("textFormat").toInt(), int(Qt::PlainText));
    QCOMPARE(itemByName(item("gameItem:igspc.m"), "gameItemStatus")->property("textFormat").toInt(), int(Qt::PlainText));
    // If any text were read as rich text, the img tag would try to fetch from the local server;
    // 200 ms and a further 100 ms must pass with no connection.
    QTest::qWait(200);
    QVERIFY(!server.hasPendingConnections());
    QVERIFY(!server.waitForNewConnection(100));
}

void tst_GameItems::rowStates_data()
{
    QTest::addColumn<QVariantMap>("session");
    QTest::addColumn<bool>("runningIcon");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("statusColor");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QString>("accessibleName");
    const auto state = [](const char *name, bool active) { return QVariantMap{{"state", name}, {"active", active}}; };
    // A stopped game shows the system name in the faint colour, with a plain title.
    QTest::newRow("stopped") << state("Stopped", false) << false << "IGS PC" << "textFaint" << false << false << "Title g";
    QTest::newRow("starting") << state("Starting", true) << false << "Starting" << "warning" << true << true
                              << "Title g, Starting";
    QTest::newRow("running") << state("Running", true) << true << "Running" << "success" << true << false
                             << "Title g, Running";
    QTest::newRow("stopping") << state("Stopping", true) << false << "Stopping" << "warning" << true << true
                              << "Title g, Stopping";
    QTest::newRow("crashed") << state("Crashed", false) << false << "Crashed" << "danger" << false << false << "Title g";
    // An empty map reads like a stopped game.
    QTest::newRow("no keys") << QVariantMap{} << false << "IGS PC" << "textFaint" << false << false << "Title g";
    // A non-boolean active still shows the running icon from the state, while the line, colour and
    // weight stay as for a stopped game.
    QTest::newRow("active not a bool") << QVariantMap{{"state", "Running"}, {"active", "yes"}} << true << "IGS PC"
                                       << "textFaint" << false << false << "Title g";
}

void tst_GameItems::rowStates()
{
    QFETCH(QVariantMap, session);
    QFETCH(bool, runningIcon);
    QFETCH(QString, status);
    QFETCH(QString, statusColor);
    QFETCH(bool, bold);
    QFETCH(bool, busy);
    QFETCH(QString, accessibleName);
    QVERIFY(load(row("g", "IGS PC", "")));
    // States are written first, then revision is raised, because the row re-reads its state when
    // revision changes.
    m_sessions->setProperty("states", QVariantMap{{"g", session}});
    m_sessions->setProperty("revision", 1);
    QQuickItem *r = item("gameItem:g");
    QCOMPARE(itemByName(r, "gameItemRunning")->isVisible(), runningIcon);
    // The running icon and the badge letter replace each other.
    QCOMPARE(itemByName(r, "gameItemBadgeLetter")->isVisible(), !runningIcon);
    QQuickItem *line = itemByName(r, "gameItemStatus");
    QCOMPARE(line->property("text").toString(), status);
    QCOMPARE(colorOf(line, "color"), themeColor(m_kit->singleton("Theme"), statusColor.toLatin1()));
    QCOMPARE(itemByName(r, "gameItemTitle")->property("font").value<QFont>().weight(),
             bold ? QFont::DemiBold : QFont::Normal);
    QCOMPARE(shownByName(r, "gameItemBusy"), busy);
    if (busy)
        QVERIFY(itemByName(r, "gameItemBusy")->property("running").toBool());
    // Accessible.name is an attached property, so it is read through QQmlProperty in the row's own
    // context.
    QCOMPARE(QQmlProperty::read(r, "Accessible.name", qmlContext(r)).toString(), accessibleName);
    // The states are translated in place.
    QVERIFY(m_kit->translations().setLocale("zh_CN"));
    // The system name is not translated, so only state texts must change under the new locale.
    if (status != "IGS PC")
        QVERIFY(line->property("text").toString() != status);
}

void tst_GameItems::rowBadgeAndPlaceholder()
{
    QVERIFY(load(row("a", "IGS PC", "favorite: true") + "\n"
                 + row("b", "Konami Viper", "") + "\n" + row("c", "igs lower", "")
                 + "\n" + row("d", "IGS PC", "favorite: true; placeholder: true")));
    QCOMPARE(itemByName(item("gameItem:a"), "gameItemBadgeLetter")->property("text").toString(), "I");
    QCOMPARE(itemByName(item("gameItem:b"), "gameItemBadgeLetter")->property("text").toString(), "V");
    // The test expects "V" for "igs lower", not the first letter of the name.
    QCOMPARE(itemByName(item("gameItem:c"), "gameItemBadgeLetter")->property("text").toString(), "V");
    QCOMPARE(item("gameItem:a")->height(), 70.0);
    // Placeholder rows are 60 high against 70 for normal rows.
    QCOMPARE(item("gameItem:d")->height(), 60.0);
    QVERIFY(shownByName(item("gameItem:a"), "gameItemFavorite"));
    // A placeholder row hides badge, status and favourite, even when it is a favourite.
    for (const char *name : {"gameItemBadge", "gameItemStatus", "gameItemFavorite"})
        QVERIFY2(!shownByName(item("gameItem:d"), name), name);
    // Selected: the fill and the bar, kept under the pointer.
    item("gameItem:b")->setProperty("selected", true);
    hover(item("gameItem:b"));
    QQuickItem *background = item("gameItem:b")->property("background").value<QQuickItem *>();
    // Under the pointer a selected row keeps the selection fill rather than a hover colour.
    QCOMPARE(colorOf(background, "color"), themeColor(m_kit->singleton("Theme"), "selection"));
    QQuickItem *bar = itemByName(item("gameItem:b"), "gameItemSelectionBar");
    QVERIFY(bar->isVisible());
    // The selection bar is 3×28 and shown only when the row is selected.
    QCOMPARE(bar->size(), QSizeF(3, 28));
    QCOMPARE(itemByName(item("gameItem:b"), "gameItemTitle")->property("font").value<QFont>().weight(), QFont::DemiBold);
}

// The ring follows Tab only, and never while the row is held down.
void tst_GameItems::rowFocusRing()
{
    QVERIFY(load(row("a", "IGS PC", "")));
    QQuickItem *r = item("gameItem:a");
    QQuickItem *background = r->property("background").value<QQuickItem *>();
    QTest::mouseClick(m_kit->window(), Qt::LeftButton, {}, r->mapToScene({20, 20}).toPoint());
    QVERIFY(r->hasActiveFocus());
    // Focus from a click leaves keyboardFocusVisible false and no border.
    QCOMPARE(r->property("keyboardFocusVisible").toBool(), false);
    QCOMPARE(readPath(background, "border.width").toInt(), 0);
    m_kit->setKeyboardNavigation(true);
    m_root->forceActiveFocus();
    r->forceActiveFocus(Qt::TabFocusReason);
    QCOMPARE(r->property("keyboardFocusVisible").toBool(), true);
    QCOMPARE(readPath(background, "border.width").toInt(), 2);
    QTest::keyPress(m_kit->window(), Qt::Key_Space);
    QVERIFY(r->property("pressed").toBool());
    // While Space holds the row down, the ring drops to 0 and returns to 2 on release; the card
    // instead keeps it.
    QCOMPARE(readPath(background, "border.width").toInt(), 0);
    QTest::keyRelease(m_kit->window(), Qt::Key_Space);
    QCOMPARE(readPath(background, "border.width").toInt(), 2);
}

void tst_GameItems::screenshot_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("language");
    // The data tag becomes part of the screenshot's file name.
    QTest::newRow("light-en") << "Silver fox" << "en";
    QTest::newRow("dark-en") << "Graphite" << "en";
    QTest::newRow("light-zh_CN") << "Silver fox" << "zh_CN";
    QTest::newRow("dark-zh_CN") << "Graphite" << "zh_CN";
}

// Cards and rows in their states, saved under <build>/screenshots/ for a person to look at; the
// gold star and the selection fill are checked in the picture.
void tst_GameItems::screenshot()
{
    QFETCH(QString, scheme);
    QFETCH(QString, language);
    // Theme and locale are applied to the fixture from init before load, so the first frame uses
    // them.
    m_kit->settings().setTheme(scheme);
    QVERIFY(m_kit->translations().setLocale(language));
    QVERIFY(writePicture(m_pictures.filePath("cover.png"), {320, 240}, QColor("#4a6d8c")));
    m_library->setProperty("games", QVariantMap{
        {"igspc.cover", QVariantMap{{"background", QUrl::fromLocalFile(m_pictures.filePath("cover.png")).toString()}}},
        {"igspc.bad", QVariantMap{{"error", "Missing"}}}});
    const auto state = [](const char *name, bool active) { return QVariantMap{{"state", name}, {"active", active}}; };
    m_sessions->setProperty("states", QVariantMap{{"s1", state("Starting", true)}, {"s2", state("Running", true)},
                                                  {"s3", state("Stopping", true)}, {"s4", state("Crashed", false)}});
    QByteArray items = card("igspc.cover", "Raiden Fighters", "favorite: true") + "\n"
                       + card("igspc.plain", "DoDonPachi", "selected: true") + "\n"
                       + card("igspc.bad", "A very long title that the card has to cut after two lines") + "\n"
                       + card("igspc.title-only", "Title only", "placeholder: true") + "\n"
                       + "Column { width: 320; spacing: 0\n";
    // s0 is selected and a favourite, s1 to s4 take the four session states set above, and s5 is a
    // placeholder.
    items += row("s0", "IGS PC", "selected: true; favorite: true") + "\n" + row("s1", "Konami Viper") + "\n"
             + row("s2", "IGS PC") + "\n" + row("s3", "IGS PC") + "\n" + row("s4", "Konami Viper") + "\n"
             + row("s5", "IGS PC", "placeholder: true") + "\n}";
    QVERIFY(load(items, QSize(1040, 680)));
    // Waits until the cover is Ready so the grab shows the picture and not the placeholder.
    QTRY_COMPARE(item("gameCardCover")->property("status").toInt(), 1);
    QTest::qWait(300); // icons are rasterised asynchronously
    const QImage image = m_kit->window()->grabWindow();
    const QString folder = QString::fromLocal8Bit(qgetenv("ORVANEL_BINARY_DIR")) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(image.save(folder + "/gameitems-" + QString::fromLatin1(QTest::currentDataTag()) + ".png"));

    QObject *theme = m_kit->singleton("Theme");
    QQuickItem *star = item("cardFavorite:igspc.cover");
    // One below the star's centre reads the filled glyph, which must be exactly gold.
    QCOMPARE(image.pixelColor(star->mapToScene({star->width() / 2, star->height() / 2 + 1}).toPoint()),
             themeColor(theme, "gold"));
    QQuickItem *selectedRow = item("gameItem:s0");
    // 40 in from the right edge and 4 down lands in the selected row's fill, clear of its text.
    QCOMPARE(image.pixelColor(selectedRow->mapToScene({selectedRow->width() - 40, 4}).toPoint()),
             themeColor(theme, "selection"));
    // x 1 lands on the selection bar at the row's left edge, drawn in accent.
    QCOMPARE(image.pixelColor(selectedRow->mapToScene({1, selectedRow->height() / 2}).toPoint()),
             themeColor(theme, "accent"));
    // The running game's play icon, filled in the success colour; the whole last row is in view.
    QQuickItem *play = itemByName(item("gameItem:s2"), "gameItemRunning");
    QCOMPARE(image.pixelColor(play->mapToScene({play->width() / 2 - 1, play->height() / 2}).toPoint()),
             themeColor(theme, "success"));
    QQuickItem *last = item("gameItem:s5");
    // The last row's bottom edge must lie within the 680-high window.
    QVERIFY(last->mapToScene({0, last->height()}).y() <= 680);
}

QTEST_MAIN(tst_GameItems)
#include "tst_gameitems.moc"
