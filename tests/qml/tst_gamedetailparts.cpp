// Parts of a game's details page: the softened artwork behind the banner, the synopsis and
// credits, and the settings menu's table of what the game, its core and its session allow.
#include "hugepicture.h"
#include "kitfixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QQmlContext>
#include <QQmlProperty>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// core is the client a test sets, null meaning no client; runtimeForGame returns it only when
// asked with expectedId, so a menu asking with another id sees no core.
const QByteArray fakeCores = R"(
import QtQml
QtObject {
    property var core: null
    // The client answers only for the id the menu must ask with.
    property string expectedId: ""
    function runtimeForGame(id) { return id === expectedId ? core : null }
}
)";

// supportsPreview ignores the id and returns preview, which the menu rows switch.
const QByteArray fakeInput = R"(
import QtQml
QtObject {
    property bool preview: true
    function supportsPreview(id) { return preview }
}
)";

// Exactly the members of a game core client that the menu reads.
const QByteArray fakeCore = R"(
import QtQml
QtObject {
    property bool configured: false
    property bool active: false
    property string state: "Stopped"
    property string gameId: ""
    property bool inputReloadSupported: false
}
)";

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A single-colour picture, so every pixel the backdrop draws from it starts from one known colour.
bool writePicture(const QString &path, QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image.save(path, "PNG");
}

// Each of red, green and blue must be within tolerance; alpha is not compared.
bool near(QColor a, QColor b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

// The menu's six entries in order: entry i's action is named gameSetting:<pages[i]>, and pages[i]
// is the string chosen emits for it.
const char *const pages[] = {"input", "native", "audio", "cards", "patches", "display"};

} // namespace

class tst_GameDetailParts : public QObject
{
    Q_OBJECT
public:
    // QTest calls initMain before the application object exists, so initKitTestMain runs once for
    // the whole binary.
    static void initMain() { initKitTestMain(); }

private slots:
    void init();
    void cleanup();
    void backdropPlacement();
    void backdropNothingUntilReady_data();
    void backdropNothingUntilReady();
    void backdropThemeAndResize();
    void information_data();
    void information();
    void menu_data();
    void menu();
    void menuChoices();
    void screenshot_data();
    void screenshot();

private:
    QQuickItem *load(const QByteArray &qml, QSize size = QSize(1040, 680));
    QQuickItem *item(const QString &name) const { return itemByName(m_root, name); }
    // A file URL string into the temporary folder, ready to paste into QML source.
    QString picture(const QString &name) const { return QUrl::fromLocalFile(m_pictures.filePath(name)).toString(); }
    // Looked up from the root each time, since the menu is created by load.
    QObject *menuObject() const { return findByName(m_root, "gameSettingsMenu"); }

    std::unique_ptr<KitFixture> m_kit;
    QObject *m_cores = nullptr;
    QObject *m_input = nullptr;
    QQuickItem *m_root = nullptr;
    // Lives as long as the test object; init rewrites its pictures before each test.
    QTemporaryDir m_pictures;
};

void tst_GameDetailParts::init()
{
    m_kit = std::make_unique<KitFixture>();
    // Published before any load, so the QML created later finds coreManager and inputBindingModel.
    m_cores = m_kit->publish("coreManager", fakeCores);
    m_input = m_kit->publish("inputBindingModel", fakeInput);
    // A 16:9 picture, which backdropPlacement's numbers rely on.
    QVERIFY(writePicture(m_pictures.filePath("wide.png"), {1920, 1080}, QColor("#c08040")));
    // Bytes that are not a picture, under a .png name.
    QVERIFY(writeFile(m_pictures.filePath("broken.png"), "no picture"));
    // The picture the 20000 x 20000 row expects to be refused.
    QVERIFY(hugepicture::write(m_pictures.filePath("huge.png")));
}

void tst_GameDetailParts::cleanup()
{
    // Warnings are read before the kit is destroyed, and the kit is destroyed even when they then
    // fail the check.
    if (m_kit) {
        const QString warnings = m_kit->unexpectedWarnings();
        m_kit.reset();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    m_root = nullptr;
}

QQuickItem *tst_GameDetailParts::load(const QByteArray &qml, QSize size)
{
    // Each snippet goes inside a Rectangle filled with Theme.window, so any pixel the parts do not
    // draw shows that colour, which backdropNothingUntilReady samples.
    m_root = qobject_cast<QQuickItem *>(m_kit->create("import QtQuick\nimport QtQuick.Layouts\nimport Orvanel\n"
                                                      "Rectangle { anchors.fill: parent; color: Theme.window\n"
                                                      + qml + "\n}", size));
    // The root is given the requested size directly as well as through create.
    if (m_root)
        m_root->setSize(size);
    return m_root;
}

// The worked example on screen: the picture covers the banner with its focal line in the middle.
void tst_GameDetailParts::backdropPlacement()
{
    QVERIFY(load("GameBackdrop { objectName: \"backdrop\"; width: 1000; height: 216; focalY: 0.43; source: \""
                 + picture("wide.png").toUtf8() + "\" }"));
    QQuickItem *backdrop = item("backdrop");
    QTRY_VERIFY(backdrop->property("ready").toBool());
    QQuickItem *frame = item("backdropFrame");
    QCOMPARE(frame->x(), 0.0);
    // Cover scaling: 1920×1080 at width 1000 is 562.5 tall, and the frame is placed so the line
    // focalY × 562.5 sits at the banner's middle, y = 108 − 0.43 × 562.5 = −133.875. y is clamped
    // between −(562.5 − 216) = −346.5 and 0, so the banner is never left uncovered.
    QCOMPARE(frame->y(), -133.875);
    QCOMPARE(frame->size(), QSizeF(1000, 562.5));
    // Values at and beyond the ends land on the clamps: focalY 0 gives 108 before clamping, 1
    // gives −454.5, and −2 and 9 go further past the same bounds.
    backdrop->setProperty("focalY", 0);
    QCOMPARE(frame->y(), 0.0);
    backdrop->setProperty("focalY", 1);
    QCOMPARE(frame->y(), -346.5);
    backdrop->setProperty("focalY", -2);
    QCOMPARE(frame->y(), 0.0);
    backdrop->setProperty("focalY", 9);
    QCOMPARE(frame->y(), -346.5);
}

void tst_GameDetailParts::backdropNothingUntilReady_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("empty") << QString();
    QTest::newRow("missing") << picture("gone.png");
    QTest::newRow("not a picture") << picture("broken.png");
    QTest::newRow("20000 x 20000") << picture("huge.png");
}

void tst_GameDetailParts::backdropNothingUntilReady()
{
    QFETCH(QString, source);
    QVERIFY(load("GameBackdrop { objectName: \"backdrop\"; width: 600; height: 200; source: \"" + source.toUtf8() + "\" }"));
    QTRY_VERIFY(item("backdropFrame")->property("status").toInt() != 2); // not Loading
    QVERIFY(!item("backdrop")->property("ready").toBool());
    // Only the loader's messages for missing, undecodable or oversized files are accepted here.
    for (const QString &warning : m_kit->takeWarnings()) {
        QVERIFY2(warning.contains("Cannot open") || warning.contains("Error decoding") || warning.contains("allocation limit"),
                 qPrintable(warning));
    }
    // No softened picture or washes are shown until a picture is ready.
    for (const char *name : {"backdropEffect", "backdropSideWash", "backdropBottomWash"})
        QVERIFY2(!item(name)->isVisible(), name);
    QVERIFY(!item("backdropComposition")->isVisible());
    const QImage image = m_kit->window()->grabWindow();
    // With nothing ready, the banner's centre shows the root's Theme.window colour.
    QCOMPARE(image.pixelColor(300, 100), themeColor(m_kit->singleton("Theme"), "window"));
}

// A theme switch changes the effect's opacity and the wash without loading again; after a
// resize the effect is the composition's size.
void tst_GameDetailParts::backdropThemeAndResize()
{
    QVERIFY(load("GameBackdrop { objectName: \"backdrop\"; width: parent.width; height: 216; source: \""
                 + picture("wide.png").toUtf8() + "\" }"));
    QQuickItem *backdrop = item("backdrop");
    QTRY_VERIFY(backdrop->property("ready").toBool());
    QQuickItem *frame = item("backdropFrame");
    // A reload would pass through Loading and a progress below 1.
    QSignalSpy reloads(frame, SIGNAL(progressChanged(qreal)));
    QQuickItem *effect = item("backdropEffect");
    // 0.53 under the starting theme, 0.72 under Graphite.
    QCOMPARE(effect->opacity(), 0.53);
    m_kit->settings().setTheme("Graphite");
    QCOMPARE(effect->opacity(), 0.72);
    QObject *theme = m_kit->singleton("Theme");
    QCOMPARE(reloads.size(), 0);
    QVERIFY(backdrop->property("ready").toBool());
    QTest::qWait(100);
    QImage image = m_kit->window()->grabWindow();
    // The leftmost column at banner height shows the theme's hero colour, within 12 per channel.
    QVERIFY(near(image.pixelColor(1, 100), themeColor(theme, "hero"), 12));

    m_kit->window()->resize(1600, 680);
    QTRY_COMPARE(backdrop->width(), 1600.0);
    // After the resize the effect follows the composition's size and the frame the new width.
    QCOMPARE(effect->width(), item("backdropComposition")->width());
    QCOMPARE(effect->height(), item("backdropComposition")->height());
    QCOMPARE(frame->width(), 1600.0);
}

void tst_GameDetailParts::information_data()
{
    QTest::addColumn<QVariantMap>("information");
    QTest::addColumn<QString>("synopsis");
    QTest::addColumn<QStringList>("credits");
    const QVariantList credits{QVariantMap{{"name", "Alice"}, {"note", "program ROM"}}, QVariantMap{{"name", "Bob"}},
                               QVariantMap{{"name", "Carol"}, {"note", ""}}};
    // Credits join name and note with a middle dot, and an empty or absent note adds nothing; a
    // dumpCredits that is not a list shows no credits, list entries that are not maps are dropped,
    // and markup is kept as literal text.
    QTest::newRow("empty") << QVariantMap{} << QString() << QStringList{};
    // The year does not appear in the synopsis.
    QTest::newRow("synopsis only") << QVariantMap{{"summary", "A shooter."}, {"year", 1996}} << "A shooter."
                                   << QStringList{};
    QTest::newRow("credits only") << QVariantMap{{"dumpCredits", credits}} << QString()
                                  << QStringList{"Alice · program ROM", "Bob", "Carol"};
    QTest::newRow("credits not a list") << QVariantMap{{"summary", "x"}, {"dumpCredits", "Alice"}} << "x" << QStringList{};
    QTest::newRow("entries not maps skipped")
        << QVariantMap{{"dumpCredits", QVariantList{"Alice", 3, QVariantList{}, QVariantMap{{"name", "Dan"}}}}}
        << QString() << QStringList{"Dan"};
    QTest::newRow("markup literal") << QVariantMap{{"summary", "<b>A & B</b>"},
                                                   {"dumpCredits", QVariantList{QVariantMap{{"name", "<i>Eve</i>"}}}}}
                                    << "<b>A & B</b>" << QStringList{"<i>Eve</i>"};
}

void tst_GameDetailParts::information()
{
    QFETCH(QVariantMap, information);
    QFETCH(QString, synopsis);
    QFETCH(QStringList, credits);
    QVERIFY(load("GameInformation { objectName: \"panel\"; width: 400 }"));
    QQuickItem *panel = item("panel");
    panel->setProperty("information", information);
    QQuickItem *summary = item("gameSynopsis");
    // Each part is hidden when it has nothing to show.
    QCOMPARE(summary->isVisible(), !synopsis.isEmpty());
    QCOMPARE(summary->property("text").toString(), synopsis);
    // Plain text, so markup in the data is never interpreted.
    QCOMPARE(summary->property("textFormat").toInt(), int(Qt::PlainText));
    QCOMPARE(item("gameCredits")->isVisible(), !credits.isEmpty());
    QStringList shown;
    // Only children named gameCredit count, in child order.
    for (QQuickItem *child : item("gameCredits")->childItems()) {
        if (child->objectName() == "gameCredit") {
            shown << child->property("text").toString();
            QCOMPARE(child->property("textFormat").toInt(), int(Qt::PlainText));
        }
    }
    QCOMPARE(shown, credits);
    // With nothing to show the panel takes no height; the short wait lets a wrong height appear
    // before the exact comparison.
    if (synopsis.isEmpty() && credits.isEmpty()) {
        QTest::qWait(50);
        QCOMPARE(panel->implicitHeight(), 0.0);
    } else {
        QTRY_VERIFY(panel->implicitHeight() > 0);
    }
}

// One row per situation: visibility and enabled state of the six entries, as "V" (visible and
// enabled), "d" (visible, disabled) or "-" (hidden), and the input entry's text.
void tst_GameDetailParts::menu_data()
{
    QTest::addColumn<QVariantMap>("core"); // empty: no client for the family
    QTest::addColumn<QVariantMap>("game");
    QTest::addColumn<QVariantMap>("session");
    QTest::addColumn<bool>("preview");
    QTest::addColumn<QString>("entries");
    QTest::addColumn<bool>("stopFirst");
    // This game supports every page except the offline display.
    const QVariantMap game{{"id", "igspc.a"}, {"inputSupported", true}, {"cabinetSettingsSupported", true},
                           {"cardsSupported", true}, {"patchesSupported", true}, {"offlineDisplaySupported", false}};
    const QVariantMap idleCore{{"configured", true}};
    const QVariantMap otherGame{{"configured", true}, {"active", true}, {"state", "Running"}, {"gameId", "igspc.b"}};
    const auto thisGame = [](const char *state, bool reload) {
        return QVariantMap{{"configured", true}, {"active", true}, {"state", state}, {"gameId", "igspc.a"},
                           {"inputReloadSupported", reload}};
    };
    const QVariantMap mine{{"active", true}, {"coreBusy", false}};
    // Without a configured core, only the input entry can show, and only when preview is
    // supported.
    QTest::newRow("no core, preview") << QVariantMap{} << game << QVariantMap{} << true << "V-----" << false;
    QTest::newRow("no core, no preview") << QVariantMap{} << game << QVariantMap{} << false << "------" << false;
    QTest::newRow("empty game") << QVariantMap{} << QVariantMap{} << QVariantMap{} << true << "V-----" << false;
    QTest::newRow("unconfigured core") << QVariantMap{{"configured", false}} << game << QVariantMap{} << true << "V-----"
                                       << false;
    QTest::newRow("idle core") << idleCore << game << QVariantMap{} << false << "VVVVV-" << false;
    QVariantMap offline = game;
    offline.insert("offlineDisplaySupported", true);
    QTest::newRow("offline display") << idleCore << offline
                                     << QVariantMap{} << false << "VVVVVV" << false;
    // A core running another game shows the five supported entries, all disabled.
    QTest::newRow("another game on the core") << otherGame << game << QVariantMap{{"coreBusy", true}} << false
                                              << "ddddd-" << false;
    // While this game runs, input is enabled only if the core reloads input live, otherwise it is
    // disabled and its text says to stop the game first; Starting counts as that second case even
    // with live reload.
    QTest::newRow("this game, no live input") << thisGame("Running", false) << game << mine << false << "ddVVdV" << true;
    QTest::newRow("this game, live input") << thisGame("Running", true) << game << mine << false << "VdVVdV" << false;
    QTest::newRow("this game starting") << thisGame("Starting", true) << game << mine << false << "ddVVdV" << true;
    QVariantMap truthy{{"id", "igspc.a"}, {"inputSupported", 1}, {"cabinetSettingsSupported", "true"},
                       {"cardsSupported", 1}, {"patchesSupported", "yes"}, {"offlineDisplaySupported", 1}};
    // Values that are true-like but not booleans, such as 1, "true" or "yes", mostly do not count
    // as support; the row pins exactly which single entry still shows.
    QTest::newRow("truthy non-booleans") << idleCore << truthy << QVariantMap{{"active", "true"}} << true << "--V---"
                                         << false;
}

void tst_GameDetailParts::menu()
{
    QFETCH(QVariantMap, core);
    QFETCH(QVariantMap, game);
    QFETCH(QVariantMap, session);
    QFETCH(bool, preview);
    QFETCH(QString, entries);
    QFETCH(bool, stopFirst);
    m_input->setProperty("preview", preview);
    m_cores->setProperty("expectedId", game.value("id").toString());
    // Only rows with a core publish a client; its properties are copied one by one, and
    // coreManager hands it out only for the game's id.
    if (!core.isEmpty()) {
        QObject *client = m_kit->publish("fakeClient", fakeCore);
        for (auto it = core.cbegin(); it != core.cend(); ++it)
            client->setProperty(it.key().toLatin1(), it.value());
        m_cores->setProperty("core", QVariant::fromValue(client));
    }
    QVERIFY(load("AppButton { id: configure; x: 600; y: 40; text: \"Configure\"\n"
                 "GameSettingsMenu { objectName: \"gameSettingsMenu\"; y: configure.height + 6 } }"));
    QObject *menu = menuObject();
    menu->setProperty("game", game);
    menu->setProperty("session", session);
    QMetaObject::invokeMethod(menu, "open");
    QTRY_VERIFY(menu->property("opened").toBool());
    // All six entries exist whatever their state; hidden ones have height 0 rather than being
    // removed.
    QCOMPARE(menu->property("count").toInt(), 6);
    QString seen;
    for (int i = 0; i < 6; ++i) {
        QQuickItem *entry = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, entry), Q_ARG(int, i));
        QVERIFY(entry);
        QObject *action = entry->property("action").value<QObject *>();
        QCOMPARE(action->objectName(), QString("gameSetting:") + pages[i]);
        const bool visible = entry->isVisible();
        QCOMPARE(entry->height(), visible ? 38.0 : 0.0);
        // Builds the V, d or - string one character per entry, in page order.
        seen += !visible ? '-' : action->property("enabled").toBool() ? 'V' : 'd';
    }
    QCOMPARE(seen, entries);
    QQuickItem *input = nullptr;
    QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, input), Q_ARG(int, 0));
    QCOMPARE(input->property("text").toString(),
             stopFirst ? QString::fromUtf8("Operation bindings · stop game first") : QString("Operation bindings"));
}

// Each entry names its page; Escape closes the menu and gives the focus back to the button.
void tst_GameDetailParts::menuChoices()
{
    QObject *client = m_kit->publish("fakeClient", fakeCore);
    client->setProperty("configured", true);
    m_cores->setProperty("core", QVariant::fromValue(client));
    m_cores->setProperty("expectedId", "igspc.a");
    QVERIFY(load("AppButton { id: configure; objectName: \"configure\"; x: 600; y: 40; text: \"Configure\"\n"
                 "onClicked: menu.open()\n"
                 "GameSettingsMenu { id: menu; objectName: \"gameSettingsMenu\"; y: configure.height + 6\n"
                 "game: ({ id: \"igspc.a\", inputSupported: true, cabinetSettingsSupported: true, cardsSupported: true,"
                 " patchesSupported: true, offlineDisplaySupported: true }) } }"));
    QObject *menu = menuObject();
    QSignalSpy chosen(menu, SIGNAL(chosen(QString)));
    // Triggering each action directly emits chosen with its page name, in page order.
    for (int i = 0; i < 6; ++i) {
        QQuickItem *entry = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, entry), Q_ARG(int, i));
        QMetaObject::invokeMethod(entry->property("action").value<QObject *>(), "trigger");
    }
    QCOMPARE(chosen.size(), 6);
    for (int i = 0; i < 6; ++i)
        QCOMPARE(chosen.at(i).at(0).toString(), QString::fromLatin1(pages[i]));
    // By keyboard alone: Down and Return choose, Escape closes.
    m_kit->setKeyboardNavigation(true);
    item("configure")->forceActiveFocus(Qt::TabFocusReason);
    QMetaObject::invokeMethod(menu, "open");
    QTRY_VERIFY(menu->property("opened").toBool());
    // The first Down highlights the first entry and the second reaches native, which Return
    // chooses as the seventh emission.
    QTest::keyClick(m_kit->window(), Qt::Key_Down);
    QTest::keyClick(m_kit->window(), Qt::Key_Down);
    QTest::keyClick(m_kit->window(), Qt::Key_Return);
    QCOMPARE(chosen.size(), 7);
    QCOMPARE(chosen.last().at(0).toString(), "native");
    QTRY_VERIFY(!menu->property("visible").toBool());
    QMetaObject::invokeMethod(menu, "open");
    QTRY_VERIFY(menu->property("opened").toBool());
    QTest::keyClick(m_kit->window(), Qt::Key_Escape);
    QTRY_VERIFY(!menu->property("visible").toBool());
    // Focus returns to the button the menu belongs to.
    QVERIFY(item("configure")->hasActiveFocus());
}

void tst_GameDetailParts::screenshot_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("size");
    // Across the four rows each scheme appears in both languages and both sizes.
    QTest::newRow("light-en-1040") << "Silver fox" << "en" << QSize(1040, 680);
    QTest::newRow("dark-en-2560") << "Graphite" << "en" << QSize(2560, 1440);
    QTest::newRow("light-zh_CN-2560") << "Silver fox" << "zh_CN" << QSize(2560, 1440);
    QTest::newRow("dark-zh_CN-1040") << "Graphite" << "zh_CN" << QSize(1040, 680);
}

// The banner with its backdrop, the panel and the open menu, saved under <build>/screenshots/.
void tst_GameDetailParts::screenshot()
{
    QFETCH(QString, scheme);
    QFETCH(QString, language);
    QFETCH(QSize, size);
    // Theme and language are set before loading, so the parts are built in them.
    m_kit->settings().setTheme(scheme);
    QVERIFY(m_kit->translations().setLocale(language));
    QObject *client = m_kit->publish("fakeClient", fakeCore);
    for (const auto &[key, value] : std::initializer_list<std::pair<const char *, QVariant>>{
             {"configured", true}, {"active", true}, {"state", "Running"}, {"gameId", "igspc.a"}})
        client->setProperty(key, value);
    m_cores->setProperty("core", QVariant::fromValue(client));
    m_cores->setProperty("expectedId", "igspc.a");
    QVERIFY(load("GameBackdrop { objectName: \"backdrop\"; width: parent.width; height: 216; focalY: 0.43; source: \""
                 + picture("wide.png").toUtf8() + "\" }\n"
                 "GameInformation { x: 26; y: 240; width: 600; information: ({ summary: \"A vertical shooter with a "
                 "long synopsis that wraps over more than one line of the panel.\", dumpCredits: [{ name: \"Alice\", "
                 "note: \"program ROM\" }, { name: \"Bob\" }] }) }\n"
                 "AppButton { id: configure; x: parent.width - 260; y: 240; width: 230; text: \"Configure\"\n"
                 "GameSettingsMenu { objectName: \"gameSettingsMenu\"; y: configure.height + 6\n"
                 "session: ({ active: true }); game: ({ id: \"igspc.a\", inputSupported: true, cardsSupported: true,"
                 " patchesSupported: true, cabinetSettingsSupported: true }) } }",
                 size));
    QTRY_VERIFY(item("backdrop")->property("ready").toBool());
    QMetaObject::invokeMethod(menuObject(), "open");
    QTRY_VERIFY(menuObject()->property("opened").toBool());
    QTest::qWait(300);
    const QImage image = m_kit->window()->grabWindow();
    // The output folder is taken from the ORVANEL_BINARY_DIR environment variable.
    const QString folder = QString::fromLocal8Bit(qgetenv("ORVANEL_BINARY_DIR")) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(folder));
    // The file name carries the data tag, one picture per row.
    QVERIFY(image.save(folder + "/gamedetailparts-" + QString::fromLatin1(QTest::currentDataTag()) + ".png"));
    QObject *theme = m_kit->singleton("Theme");
    QVERIFY(near(image.pixelColor(1, 100), themeColor(theme, "hero"), 12));
    // Nothing is drawn near the bottom centre, so that pixel is exactly the window colour.
    QCOMPARE(image.pixelColor(size.width() / 2, size.height() - 10), themeColor(theme, "window"));
}

QTEST_MAIN(tst_GameDetailParts)
#include "tst_gamedetailparts.moc"
