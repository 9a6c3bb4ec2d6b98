/*
 * Drives the GameCrosshairDialog component through its QML properties and invokable functions,
 * with a fresh store for each test. init makes a temporary library and its CrosshairProfiles,
 * exposes that as the crosshairProfiles context property, publishes two small QML objects as
 * inputBindingModel and gameLibraryModel, and creates the dialog inside a full-size root item.
 * Every test opens the dialog through begin, reads its edited state through draft and the drafts
 * property, and finds controls by objectName with control. cleanup fails the test on any
 * unexpected warning, then destroys the QML before the profiles and the library.
 */
#include "kitfixture.h"
#include "shellfixture.h"

#include "crosshairtestsupport.h"
#include "pagescreenshot.h"
#include "settingstestsupport.h"

#include <QQmlContext>
#include <QTest>

// The game crosshair dialog over the real library on a temporary store, with stand-ins for the
// game library (`gameById`) and the input binding model (`gameId`, `draftCrosshairSize`,
// `acknowledgeCrosshairEditor`): opening, templates, copying, the preview cells, saving and
// closing without saving, each write while another process holds the store, pictures in both
// schemes and languages, and the keyboard alone.
class tst_GameCrosshairDialog : public QObject
{
    Q_OBJECT
public:
    // QTest calls initMain before the application object exists, so the kit's setup in
    // initKitTestMain runs once for the whole test binary.
    static void initMain() { initKitTestMain(); }

private slots:
    void init();
    void cleanup();
    void beginClamps_data();
    void beginClamps();
    void stagedSize_data();
    void stagedSize();
    void templateShown_data();
    void templateShown();
    void templateChoiceCarriesDotAndVisibility();
    void noCrosshairShrinks();
    void copySources();
    void saveAndDeleteTemplates();
    void previewCells_data();
    void previewCells();
    void saveWritesAllPlayers();
    void escapeWritesNothing();
    void lockedStore_data();
    void lockedStore();
    void screenshot_data();
    void screenshot();
    void keyboardOnly();

private:
    void begin(const QString &game, int count, int player);
    // Reads the selected player's edited appearance, passing the property through plain before
    // converting it to a map so it compares as an ordinary QVariantMap.
    QVariantMap draft() const { return plain(m_dialog->property("draft")).toMap(); }
    // Searches the whole window's content item, not only the dialog, so controls inside the
    // secondary dialogs (template name, copy source, confirm buttons) are found too. It returns
    // null when nothing has that objectName, which beginClamps relies on to count the player
    // buttons.
    QQuickItem *control(const QString &name) const
    {
        return itemByName(m_kit->window()->contentItem(), name);
    }

    // Reset last in cleanup, because the profiles are made from this library.
    std::unique_ptr<crosshairtest::TempLibrary> m_library;
    std::unique_ptr<orvanel::CrosshairProfiles> m_profiles;
    std::unique_ptr<KitFixture> m_kit;
    // Raw pointers to objects the kit returned; cleanup resets the kit, after which they must not
    // be used.
    QObject *m_input = nullptr;
    QObject *m_games = nullptr;
    QObject *m_dialog = nullptr;
};

void tst_GameCrosshairDialog::init()
{
    m_library = std::make_unique<crosshairtest::TempLibrary>();
    // The profiles come from the library, so m_library must exist first.
    m_profiles = m_library->make();
    m_kit = std::make_unique<KitFixture>();
    // Set before any QML is created, so the dialog's references to crosshairProfiles resolve when
    // it is built.
    m_kit->engine().rootContext()->setContextProperty(QStringLiteral("crosshairProfiles"), m_profiles.get());
    // staged is keyed by player number; JavaScript looks up staged[2] under the key "2", so the
    // QVariantMap{{"2", n}} the tests set matches. draftCrosshairSize returns 0 for a player with
    // nothing staged, and acknowledgeCrosshairEditor appends the game and the player count, so one
    // save leaves [game, count].
    m_input = m_kit->publish(QStringLiteral("inputBindingModel"), R"(
import QtQml
QtObject {
    property string gameId: "igspc.gun"
    property var staged: ({})
    property var acknowledged: []
    function draftCrosshairSize(player) { return staged[player] === undefined ? 0 : staged[player] }
    function acknowledgeCrosshairEditor(game, players) { acknowledged = acknowledged.concat([game, players.length]) }
})");
    // Only igspc.gun has a title with markup, to show the title is passed through as text; any
    // other unknown id, such as igspc.gone in copySources, gets an empty object and its label
    // falls back to the id.
    m_games = m_kit->publish(QStringLiteral("gameLibraryModel"), R"(
import QtQml
QtObject {
    function gameById(id) {
        return id === "igspc.gun" ? { id: id, title: "Gun <b>Club</b>" } : id === "igspc.other" ? { id: id, title: "Other" } : ({})
    }
})");
    // The dialog is wrapped in a full-size Item and reached through the dialog alias, which is how
    // m_dialog is fetched below.
    auto *root = qobject_cast<QQuickItem *>(m_kit->create(R"(
import QtQuick
import Orvanel
Item {
    anchors.fill: parent
    property alias dialog: dialog
    GameCrosshairDialog { id: dialog }
})", QSize(1100, 860)));
    QVERIFY(root);
    m_dialog = root->property("dialog").value<QObject *>();
}

void tst_GameCrosshairDialog::cleanup()
{
    // Guards against a cleanup after an init that stopped before the kit was made.
    if (m_kit) {
        const QString warnings = m_kit->unexpectedWarnings();
        // Any warning the kit did not expect fails the test that just ran, even when all its
        // checks passed.
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    // Teardown runs in the reverse of init: the QML goes first while the profiles it refers to
    // still exist, then the profiles, then the library they were made from.
    m_dialog = nullptr;
    m_kit.reset();
    m_profiles.reset();
    m_library.reset();
}

void tst_GameCrosshairDialog::begin(const QString &game, int count, int player)
{
    // Arguments are the game id, the player count and the player selected first; QTRY_VERIFY waits
    // because opened can turn true after the call returns.
    call(m_dialog, "begin", {game, count, player});
    QTRY_VERIFY(m_dialog->property("opened").toBool());
}

void tst_GameCrosshairDialog::beginClamps_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("initial");
    QTest::addColumn<int>("players");
    QTest::addColumn<int>("selected");

    // Columns are count, requested player, expected player count and expected selection. A count
    // of 0 is raised to 1 and 6 lowered to 4; a requested player above the count or below 1 is
    // brought into range, e.g. count 2 with player 3 selects 2, and count 3 with player 0 selects
    // 1.
    QTest::newRow("no players") << 0 << 1 << 1 << 1;
    QTest::newRow("six players") << 6 << 4 << 4 << 4;
    QTest::newRow("player above count") << 2 << 3 << 2 << 2;
    QTest::newRow("player 0") << 3 << 0 << 3 << 1;
}

void tst_GameCrosshairDialog::beginClamps()
{
    QFETCH(int, count);
    QFETCH(int, initial);
    QFETCH(int, players);
    QFETCH(int, selected);

    begin(QStringLiteral("igspc.gun"), count, initial);
    QCOMPARE(m_dialog->property("playerCount").toInt(), players);
    QCOMPARE(m_dialog->property("player").toInt(), selected);
    // One draft per shown player, so drafts has the clamped length, not the requested one.
    QCOMPARE(plain(m_dialog->property("drafts")).toList().size(), players);
    qreal right = -1;
    // Buttons 1 to 4 are probed: each exists exactly when p is within the clamped count, and only
    // the selected one is primary.
    for (int p = 1; p <= 4; ++p) {
        QQuickItem *button = control(QStringLiteral("crosshairPlayer:%1").arg(p));
        QCOMPARE(button != nullptr, p <= players);
        if (button) {
            QCOMPARE(button->property("primary").toBool(), p == selected);
            // Side by side, in order.
            QTRY_VERIFY2(button->x() > right, qPrintable(QString::number(button->x())));
            right = button->x() + button->width() - 1;
        }
    }
    // The game's title appears with its markup as given, after a middle dot.
    QCOMPARE(m_dialog->property("title").toString(), QStringLiteral("Crosshairs · Gun <b>Club</b>"));
}

void tst_GameCrosshairDialog::stagedSize_data()
{
    QTest::addColumn<QString>("modelGame");
    QTest::addColumn<int>("staged");
    QTest::addColumn<bool>("replaced");

    // Player 2's saved size is replaced by the staged one only when the input model's gameId is
    // the game being opened and the staged value is nonzero; 0 counts as nothing staged.
    QTest::newRow("same game") << "igspc.gun" << 40 << true;
    QTest::newRow("nothing staged") << "igspc.gun" << 0 << false;
    QTest::newRow("another game") << "igspc.other" << 40 << false;
}

void tst_GameCrosshairDialog::stagedSize()
{
    QFETCH(QString, modelGame);
    QFETCH(int, staged);
    QFETCH(bool, replaced);

    m_input->setProperty("gameId", modelGame);
    m_input->setProperty("staged", QVariantMap{{"2", staged}});
    const int saved = m_profiles->gameProfile(QStringLiteral("igspc.gun"), 2).value("size").toInt();
    // The saved size must differ from 40, otherwise the replaced and kept cases would look the
    // same.
    QVERIFY(saved != 40);
    begin(QStringLiteral("igspc.gun"), 2, 2);
    QCOMPARE(draft().value("size").toInt(), replaced ? 40 : saved);
    const QVariantList drafts = plain(m_dialog->property("drafts")).toList();
    // Player 1 had nothing staged, so its draft keeps the stored size.
    QCOMPARE(drafts.at(0).toMap().value("size").toInt(), m_profiles->gameProfile(QStringLiteral("igspc.gun"), 1).value("size").toInt());
}

void tst_GameCrosshairDialog::templateShown_data()
{
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<QString>("shown");

    // Retired built-in ids show as the current shape they map to, an id with no profile (empty or
    // deleted) shows as a custom appearance, and visibility off shows as builtin-none whatever
    // templateId says.
    QTest::newRow("retired cross-dot") << QVariantMap{{"templateId", "builtin-cross-dot"}} << "builtin-cross";
    QTest::newRow("retired split cross") << QVariantMap{{"templateId", "builtin-split-cross"}} << "builtin-cross";
    QTest::newRow("retired ring-dot") << QVariantMap{{"templateId", "builtin-ring-dot"}} << "builtin-ring";
    QTest::newRow("no template") << QVariantMap{{"templateId", ""}} << "";
    QTest::newRow("deleted template") << QVariantMap{{"templateId", "custom-gone"}} << "";
    QTest::newRow("visibility off") << QVariantMap{{"templateId", "builtin-ring"}, {"visibility", "off"}} << "builtin-none";
}

void tst_GameCrosshairDialog::templateShown()
{
    QFETCH(QVariantMap, values);
    QFETCH(QString, shown);

    begin(QStringLiteral("igspc.gun"), 1, 1);
    call(m_dialog, "edit", {values});
    QQuickItem *choice = control(QStringLiteral("crosshairTemplateChoice"));
    QVERIFY(choice);
    // The expected name is read from the library by id, so the check does not hard-code template
    // names.
    const QString expected = shown.isEmpty() ? QStringLiteral("Custom appearance")
                                             : m_profiles->profile(shown).value("name").toString();
    QCOMPARE(choice->property("displayText").toString(), expected);
}

void tst_GameCrosshairDialog::templateChoiceCarriesDotAndVisibility()
{
    // A custom template with its own dot and size, to compare against built-ins, which keep the
    // draft's dot.
    const QString custom = m_profiles->saveTemplate(QVariantMap{{"style", "ring"}, {"dot", false}, {"size", 50}},
                                                    QStringLiteral("Big ring"));
    begin(QStringLiteral("igspc.gun"), 1, 1);
    // Dot true and visibility automatic are set first; both survive choosing builtin-ring.
    call(m_dialog, "edit", {QVariantMap{{"dot", true}, {"visibility", "automatic"}}});
    call(m_dialog, "chooseTemplate", {m_profiles->profile(QStringLiteral("builtin-ring"))});
    QCOMPARE(draft().value("templateId").toString(), QStringLiteral("builtin-ring"));
    QCOMPARE(draft().value("dot").toBool(), true);
    QCOMPARE(draft().value("visibility").toString(), QStringLiteral("automatic"));

    // A saved custom template brings its own values instead: dot becomes false and size 50.
    call(m_dialog, "chooseTemplate", {m_profiles->profile(custom)});
    QCOMPARE(draft().value("dot").toBool(), false);
    QCOMPARE(draft().value("size").toInt(), 50);

    // A dot style keeps its dot when another built-in shape is chosen.
    call(m_dialog, "chooseTemplate", {m_profiles->profile(QStringLiteral("builtin-dot"))});
    call(m_dialog, "chooseTemplate", {m_profiles->profile(QStringLiteral("builtin-cross"))});
    QCOMPARE(draft().value("dot").toBool(), true);

    // Without a visibility the choice shows "Always show" and the template sets "always".
    call(m_dialog, "edit", {QVariantMap{{"visibility", QVariant()}}});
    // In crosshairVisibility, index 0 is always and index 1 is automatic.
    QCOMPARE(control("crosshairVisibility")->property("currentIndex").toInt(), 0);
    QMetaObject::invokeMethod(control("crosshairVisibility"), "activated", Q_ARG(int, 1));
    QCOMPARE(draft().value("visibility").toString(), QStringLiteral("automatic"));
}

void tst_GameCrosshairDialog::noCrosshairShrinks()
{
    begin(QStringLiteral("igspc.gun"), 2, 1);
    // Above 340 while the editing controls are shown; choosing no crosshair must bring it to 340
    // or less.
    QVERIFY(m_dialog->property("height").toDouble() > 340);
    QQuickItem *choice = control(QStringLiteral("crosshairTemplateChoice"));
    const QVariantList profiles = m_profiles->profiles();
    // The test takes the template choice's indices to follow the order of profiles(), so
    // builtin-none's position there is the index to activate; none stays -1 if it is absent.
    int none = -1;
    for (int i = 0; i < profiles.size(); ++i)
        if (profiles.at(i).toMap().value("id") == QLatin1String("builtin-none"))
            none = i;
    // activated is emitted as a user choice would be, rather than setting currentIndex, so the
    // dialog's handler runs.
    QMetaObject::invokeMethod(choice, "activated", Q_ARG(int, none));
    QCOMPARE(draft().value("visibility").toString(), QStringLiteral("off"));
    QCOMPARE(draft().value("templateId").toString(), QStringLiteral("builtin-none"));
    QVERIFY(m_dialog->property("noCrosshair").toBool());
    QTRY_VERIFY(m_dialog->property("height").toDouble() <= 340);
    QVERIFY(control("noCrosshairNotice")->isVisible());
    for (const char *hidden : {"gameCrosshairParameters", "crosshairVisibility", "openCopyCrosshair",
                               "deleteCrosshairTemplate", "gameCrosshairPreviewOptions"})
        QVERIFY2(!control(hidden)->isVisible(), hidden);
    // The other player keeps a crosshair.
    call(m_dialog, "chooseTemplate", {m_profiles->profile(QStringLiteral("builtin-ring"))});
    // Leaving no crosshair sets visibility back to always rather than keeping off.
    QCOMPARE(draft().value("visibility").toString(), QStringLiteral("always"));
    QVERIFY(!m_dialog->property("noCrosshair").toBool());
}

void tst_GameCrosshairDialog::copySources()
{
    // Two saved games: players 1 and 2 of the open game, and player 3 of a game the library model
    // does not know.
    QVERIFY(m_profiles->saveGame(QStringLiteral("igspc.gun"), {QVariantMap{{"player", 1}, {"style", "dot"}},
                                                                 QVariantMap{{"player", 2}, {"style", "ring"}, {"size", 77}}}));
    QVERIFY(m_profiles->saveGame(QStringLiteral("igspc.gone"), {QVariantMap{{"player", 3}, {"style", "t"}}}));
    begin(QStringLiteral("igspc.gun"), 2, 1);
    QStringList labels;
    // The selected player's own entry is not offered, so only P2 of the open game appears; the
    // unknown game's label uses its id.
    for (const QVariant &source : plain(m_dialog->property("copySources")).toList())
        labels << source.toMap().value("label").toString();
    // Sorted, because the order of copySources is not part of the check.
    labels.sort();
    QCOMPARE(labels, (QStringList{"Gun <b>Club</b> · P2", "igspc.gone · P3"}));
    QVERIFY(control("openCopyCrosshair")->isEnabled());

    QMetaObject::invokeMethod(control("openCopyCrosshair"), "clicked");
    QObject *copy = findByName(m_kit->window(), QStringLiteral("copyCrosshairDialog"));
    QTRY_VERIFY(copy->property("opened").toBool());
    QQuickItem *source = control("copyCrosshairSource");
    const QVariantList sources = plain(m_dialog->property("copySources")).toList();
    // The index of player 2's entry is looked up rather than assumed.
    for (int i = 0; i < sources.size(); ++i)
        if (sources.at(i).toMap().value("player").toInt() == 2)
            source->setProperty("currentIndex", i);
    QMetaObject::invokeMethod(control("confirmCopyCrosshair"), "clicked");
    QTRY_VERIFY(!copy->property("visible").toBool());
    // The draft takes the source's style and size.
    QCOMPARE(draft().value("size").toInt(), 77);
    QCOMPARE(draft().value("style").toString(), QStringLiteral("ring"));
}

void tst_GameCrosshairDialog::saveAndDeleteTemplates()
{
    begin(QStringLiteral("igspc.gun"), 2, 2);
    call(m_dialog, "edit", {QVariantMap{{"size", 66}}});
    QMetaObject::invokeMethod(control("openSaveCrosshairTemplate"), "clicked");
    QObject *saveDialog = findByName(m_kit->window(), QStringLiteral("saveCrosshairTemplateDialog"));
    QTRY_VERIFY(saveDialog->property("opened").toBool());
    // Cross is already a template name, so this first save must fail.
    control("crosshairTemplateName")->setProperty("text", QStringLiteral("Cross"));
    QMetaObject::invokeMethod(control("confirmSaveCrosshairTemplate"), "clicked");
    // A taken name: the dialog stays with the library's error.
    QVERIFY(saveDialog->property("visible").toBool());
    QVERIFY(!m_profiles->error().isEmpty());
    control("crosshairTemplateName")->setProperty("text", QStringLiteral("Sixty-six"));
    QMetaObject::invokeMethod(control("confirmSaveCrosshairTemplate"), "clicked");
    QTRY_VERIFY(!saveDialog->property("visible").toBool());
    // Saving points the draft at the new template's id, and the template becomes deletable.
    const QString id = draft().value("templateId").toString();
    QCOMPARE(m_profiles->profile(id).value("size").toInt(), 66);
    QCOMPARE(control("gameCrosshairStatus")->property("text").toString(), QStringLiteral("Template saved."));
    QVERIFY(m_dialog->property("deletableTemplate").toBool());

    QMetaObject::invokeMethod(control("deleteCrosshairTemplate"), "clicked");
    QObject *deleteDialog = findByName(m_kit->window(), QStringLiteral("deleteCrosshairTemplateDialog"));
    QTRY_VERIFY(deleteDialog->property("opened").toBool());
    // The delete dialog names the template it will remove.
    QCOMPARE(deleteDialog->property("targetName").toString(), QStringLiteral("Sixty-six"));
    QMetaObject::invokeMethod(control("confirmDeleteCrosshairTemplate"), "clicked");
    QTRY_VERIFY(!deleteDialog->property("visible").toBool());
    QVERIFY(m_profiles->profile(id).isEmpty());
    // Deleting the template the draft used clears templateId but keeps the draft's values, so size
    // stays 66.
    QCOMPARE(draft().value("templateId").toString(), QString());
    QCOMPARE(draft().value("size").toInt(), 66);
    QCOMPARE(control("gameCrosshairStatus")->property("text").toString(), QStringLiteral("Crosshair profile deleted."));
    // Templates are the library's at once; the game appearances wait for "Save".
    QVERIFY(m_profiles->savedPlayers().isEmpty());
}

void tst_GameCrosshairDialog::previewCells_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("all");
    QTest::addColumn<QList<QRectF>>("cells"); // as fractions of the area

    // One player fills the area, two split it into halves side by side, three and four use a 2×2
    // grid with the lower right quarter empty for three; with allPlayers false only the selected
    // player's cell shows, filling the area.
    QTest::newRow("one player") << 1 << true << QList<QRectF>{{0, 0, 1, 1}};
    QTest::newRow("two players") << 2 << true << QList<QRectF>{{0, 0, 0.5, 1}, {0.5, 0, 0.5, 1}};
    QTest::newRow("three players") << 3 << true << QList<QRectF>{{0, 0, 0.5, 0.5}, {0.5, 0, 0.5, 0.5}, {0, 0.5, 0.5, 0.5}};
    QTest::newRow("four players") << 4 << true
                                  << QList<QRectF>{{0, 0, 0.5, 0.5}, {0.5, 0, 0.5, 0.5}, {0, 0.5, 0.5, 0.5}, {0.5, 0.5, 0.5, 0.5}};
    QTest::newRow("selected only") << 4 << false << QList<QRectF>{{0, 0, 1, 1}};
}

void tst_GameCrosshairDialog::previewCells()
{
    QFETCH(int, count);
    QFETCH(bool, all);
    QFETCH(QList<QRectF>, cells);

    // The last player is selected so the single-cell row can check that its cell is that player's.
    begin(QStringLiteral("igspc.gun"), count, count);
    m_dialog->setProperty("allPlayers", all);
    QQuickItem *area = control(QStringLiteral("gameCrosshairPreviewArea"));
    QVERIFY(area);
    // Waits for layout to give the area a usable height before measuring.
    QTRY_VERIFY(area->height() >= 240);
    QList<QQuickItem *> found;
    // Cells are gathered in player order, matching the order of the expected list.
    for (int p = 1; p <= 4; ++p)
        if (QQuickItem *cell = itemByName(area, QStringLiteral("crosshairPreviewCell:%1").arg(p)))
            found << cell;
    QCOMPARE(found.size(), cells.size());
    for (int i = 0; i < found.size(); ++i) {
        // Fractions scale by the area's size; with an area 600 wide, the second of two cells is
        // expected at x 300 with width 300.
        const QRectF expected(cells.at(i).x() * area->width(), cells.at(i).y() * area->height(),
                              cells.at(i).width() * area->width(), cells.at(i).height() * area->height());
        QCOMPARE(QRectF(found.at(i)->x(), found.at(i)->y(), found.at(i)->width(), found.at(i)->height()), expected);
    }
    if (!all)
        QVERIFY(itemByName(area, QStringLiteral("crosshairPreviewCell:%1").arg(count)));
}

void tst_GameCrosshairDialog::saveWritesAllPlayers()
{
    // Player 1 has 44 staged, so saving must write that into player 1 even though player 2 is the
    // one edited.
    m_input->setProperty("staged", QVariantMap{{"1", 44}});
    begin(QStringLiteral("igspc.gun"), 2, 1);
    // Switching players keeps player 1's draft.
    m_dialog->setProperty("player", 2);
    call(m_dialog, "edit", {QVariantMap{{"style", "dot"}}});
    // Preview options carry over to the next use.
    m_dialog->setProperty("light", true);
    m_dialog->setProperty("zoom", 4);
    m_dialog->setProperty("allPlayers", false);
    // One save writes every player's draft and acknowledges the game with its player count, 2.
    QMetaObject::invokeMethod(control("saveGameCrosshairs"), "clicked");
    QTRY_VERIFY(!m_dialog->property("visible").toBool());
    QCOMPARE(m_profiles->gameProfile(QStringLiteral("igspc.gun"), 1).value("size").toInt(), 44);
    QCOMPARE(m_profiles->gameProfile(QStringLiteral("igspc.gun"), 2).value("style").toString(), QStringLiteral("dot"));
    QCOMPARE(plain(m_input->property("acknowledged")).toList(), (QVariantList{"igspc.gun", 2}));

    // With nothing staged, a 44 in the reopened draft can only come from the store.
    m_input->setProperty("staged", QVariantMap());
    begin(QStringLiteral("igspc.gun"), 2, 1);
    QCOMPARE(m_dialog->property("light").toBool(), true);
    QCOMPARE(m_dialog->property("zoom").toInt(), 4);
    QCOMPARE(m_dialog->property("allPlayers").toBool(), false);
    QCOMPARE(draft().value("size").toInt(), 44);
    // The light preview fill; screenshot checks the same colour.
    QCOMPARE(control("gameCrosshairPreviewArea")->property("color").value<QColor>(), QColor("#eceff3"));
}

void tst_GameCrosshairDialog::escapeWritesNothing()
{
    begin(QStringLiteral("igspc.gun"), 1, 1);
    call(m_dialog, "edit", {QVariantMap{{"size", 99}}});
    // Escape closes without saving: nothing reaches the store or the acknowledgement list, and
    // reopening rebuilds the draft from the store, so the 99 is gone.
    QTest::keyClick(m_kit->window(), Qt::Key_Escape);
    QTRY_VERIFY(!m_dialog->property("visible").toBool());
    QVERIFY(m_profiles->savedPlayers().isEmpty());
    QVERIFY(plain(m_input->property("acknowledged")).toList().isEmpty());
    begin(QStringLiteral("igspc.gun"), 1, 1);
    QVERIFY(draft().value("size").toInt() != 99);
}

void tst_GameCrosshairDialog::lockedStore_data()
{
    // The helper builds one row per operation with an operation column and also supplies the
    // exclusive column fetched below.
    crosshairtest::addLockedStoreRows({{"save", QStringLiteral("save")},
                                       {"save as template", QStringLiteral("template")},
                                       {"delete template", QStringLiteral("delete")}});
}

// Another process holds the store's write lock through the write: the library's message shows,
// every dialog involved stays open, the drafts are kept, nothing is stored or acknowledged, and the
// image the drafts protect stays on disk.
void tst_GameCrosshairDialog::lockedStore()
{
    QFETCH(QString, operation);
    QFETCH(bool, exclusive);
    // An imported picture template, whose image the draft will name.
    const QString pic = m_profiles->importPng(m_library->file(QStringLiteral("a.png"), crosshairtest::pngBytes(32)),
                                              QStringLiteral("Pic"));
    QVERIFY(!pic.isEmpty());
    begin(QStringLiteral("igspc.gun"), 2, 1);
    call(m_dialog, "chooseTemplate", {m_profiles->profile(pic)});
    call(m_dialog, "edit", {QVariantMap{{"size", 70}}});
    // The template's image is replaced meanwhile: only the draft still names the old one.
    QVERIFY(m_profiles->replacePng(pic, m_library->file(QStringLiteral("b.png"), crosshairtest::pngBytes(64))));
    // Two stored images: the old one the draft still names and its replacement.
    QCOMPARE(m_library->storedImages().size(), 2);
    // Snapshot of the drafts, compared after the failed write.
    const QVariant drafts = plain(m_dialog->property("drafts"));

    // side is the secondary dialog for the template operations and stays null for save, whose
    // button is on the main dialog.
    QObject *side = nullptr;
    QString confirm = QStringLiteral("saveGameCrosshairs");
    if (operation == QLatin1String("template")) {
        QMetaObject::invokeMethod(control("openSaveCrosshairTemplate"), "clicked");
        side = findByName(m_kit->window(), QStringLiteral("saveCrosshairTemplateDialog"));
        QTRY_VERIFY(side->property("opened").toBool());
        control("crosshairTemplateName")->setProperty("text", QStringLiteral("Seventy"));
        confirm = QStringLiteral("confirmSaveCrosshairTemplate");
    } else if (operation == QLatin1String("delete")) {
        QMetaObject::invokeMethod(control("deleteCrosshairTemplate"), "clicked");
        side = findByName(m_kit->window(), QStringLiteral("deleteCrosshairTemplateDialog"));
        QTRY_VERIFY(side->property("opened").toBool());
        confirm = QStringLiteral("confirmDeleteCrosshairTemplate");
    }
    // Store bytes and image list are captured after the dialogs open and before the lock, so the
    // comparison covers only the locked press.
    const QByteArray stored = m_library->rawPayload();
    const QStringList images = m_library->storedImages();

    WriteLockHolder lock;
    // The row's exclusive flag chooses how the lock is taken; every row expects the press to fail
    // while it is held.
    QVERIFY(lock.acquire(m_library->databasePath(), exclusive));
    // The checks right after the press have no QTRY_, so the failure must be reported before the
    // click returns.
    QMetaObject::invokeMethod(control(confirm), "clicked");
    QVERIFY(!m_profiles->error().isEmpty());
    QVERIFY(m_dialog->property("visible").toBool());
    QQuickItem *status = control(QStringLiteral("gameCrosshairStatus"));
    QVERIFY(status->isVisible());
    QCOMPARE(status->property("text").toString(), m_profiles->error());
    if (side) {
        QVERIFY(side->property("visible").toBool());
        QVERIFY2(showsText(side, m_profiles->error()), "the secondary dialog shows the library's message");
    }
    QCOMPARE(plain(m_dialog->property("drafts")), drafts);
    // Released before the store is compared and the press retried.
    lock.release();

    QCOMPARE(m_library->rawPayload(), stored);
    QCOMPARE(m_library->storedImages(), images);
    QVERIFY(plain(m_input->property("acknowledged")).toList().isEmpty());
    // Pic still exists and keeps its name, including in the delete row.
    QCOMPARE(m_profiles->profile(pic).value("name").toString(), QStringLiteral("Pic"));
    // Once the store is free, the same press goes through.
    QMetaObject::invokeMethod(control(confirm), "clicked");
    // The retry closes the side dialog for the template rows and the main dialog for save, and
    // clears the library's error.
    QTRY_VERIFY(!(side ? side : m_dialog)->property("visible").toBool());
    QCOMPARE(m_profiles->error(), QString());
}

void tst_GameCrosshairDialog::screenshot_data()
{
    // Rows for each look at 1040×680; applyLook sets the row's look and returns the window size to
    // wait for.
    pagescreenshot::addLooks(QSize(1040, 680));
}

// Three players, the first with a dot: the preview area's dark and light fills and the dot at the
// centre of the first cell; then "No crosshair" in its short form.
void tst_GameCrosshairDialog::screenshot()
{
    QFETCH(QString, language);
    const QSize window = pagescreenshot::applyLook(*m_kit);
    QVERIFY(window.isValid());
    QTRY_COMPARE(m_kit->window()->size(), window);
    begin(QStringLiteral("igspc.gun"), 3, 1);
    call(m_dialog, "chooseTemplate", {m_profiles->profile(QStringLiteral("builtin-dot"))});
    QQuickItem *area = control(QStringLiteral("gameCrosshairPreviewArea"));
    QQuickItem *cell = itemByName(area, QStringLiteral("crosshairPreviewCell:1"));
    QVERIFY(cell);
    // The same scene is grabbed with both fills; the dot at the centre of cell 1 must differ from
    // the fill by more than 120 in summed red, green and blue distance.
    for (const bool light : {false, true}) {
        m_dialog->setProperty("light", light);
        // Gives the fill change time to be painted before the grab.
        QTest::qWait(300);
        const QImage image = m_kit->window()->grabWindow();
        QVERIFY(image.save(pagescreenshot::path(light ? QStringLiteral("gamecrosshairs-light") : QStringLiteral("gamecrosshairs"))));
        const QColor fill(light ? "#eceff3" : "#253044");
        // An 8×8 patch near the area's top left corner must be the fill colour.
        QVERIFY(pagescreenshot::colourIn(image, area, fill, QRectF(4, 4, 8, 8)));
        const QColor centre = image.pixelColor(cell->mapToScene(QPointF(cell->width() / 2, cell->height() / 2)).toPoint());
        QVERIFY2(qAbs(centre.red() - fill.red()) + qAbs(centre.green() - fill.green()) + qAbs(centre.blue() - fill.blue()) > 120,
                 qPrintable(centre.name()));
        // The dialog leaves at least 32 pixels of the window free in each direction.
        QVERIFY(m_dialog->property("width").toReal() <= window.width() - 32);
        QVERIFY(m_dialog->property("height").toReal() <= window.height() - 32);
    }
    // Only the English look's button reads Save, which shows the row's language was applied.
    QCOMPARE(control("saveGameCrosshairs")->property("text").toString() == QStringLiteral("Save"), language == QLatin1String("en"));
    // Player labels stay P1 in every language.
    QCOMPARE(control("crosshairPlayer:1")->property("text").toString(), QStringLiteral("P1"));
    call(m_dialog, "chooseTemplate", {m_profiles->profile(QStringLiteral("builtin-none"))});
    QTRY_VERIFY(m_dialog->property("height").toDouble() <= 340);
    QTest::qWait(300);
    QVERIFY(m_kit->window()->grabWindow().save(pagescreenshot::path(QStringLiteral("gamecrosshairs-none"))));
    // light is reset before closing because preview options carry over to the next opening.
    m_dialog->setProperty("light", false);
    QMetaObject::invokeMethod(m_dialog, "close");
    QTRY_VERIFY(!m_dialog->property("visible").toBool());
}

// The player buttons are reached with Tab and pressed with Space; a secondary dialog closes on
// Escape and leaves the dialog open; a press outside does not close the dialog, Escape does.
void tst_GameCrosshairDialog::keyboardOnly()
{
    QWindow *window = m_kit->window();
    // With keyboard navigation on, focus shows on the buttons, checked through
    // keyboardFocusVisible below.
    m_kit->setKeyboardNavigation(true);
    begin(QStringLiteral("igspc.gun"), 2, 1);
    // From the header's close button, where the focus starts, through the players and the left
    // column to the footer's buttons, and round again.
    QTRY_VERIFY(m_kit->window()->activeFocusItem());
    QTest::qWait(50);
    // tabChain lists objectNames in Tab order, up to 80 steps; the chain begins at the first
    // player button.
    const QStringList chain = tabChain(m_kit->window(), false, 80);
    QVERIFY2(chain.size() > 6, qPrintable(chain.join(", ")));
    QCOMPARE(chain.mid(0, 3), (QStringList{"crosshairPlayer:1", "crosshairPlayer:2", "crosshairTemplateChoice"}));
    QCOMPARE(chain.mid(chain.size() - 2), (QStringList{"cancelGameCrosshairs", "saveGameCrosshairs"}));
    // The parameters group is not a Tab stop, and the visibility choice comes after the template
    // choice.
    QVERIFY2(chain.indexOf("gameCrosshairParameters") < 0 && chain.indexOf("crosshairVisibility") > 2,
             qPrintable(chain.join(", ")));
    QVERIFY(chain.indexOf("openSaveCrosshairTemplate") > chain.indexOf("crosshairVisibility"));
    // From the close button, the first Tab reaches player 1 and the second player 2.
    QTest::keyClick(window, Qt::Key_Tab);
    QTest::keyClick(window, Qt::Key_Tab);
    QQuickItem *second = control("crosshairPlayer:2");
    QTRY_VERIFY(second->hasActiveFocus());
    QVERIFY(second->property("keyboardFocusVisible").toBool());
    QTest::keyClick(window, Qt::Key_Space);
    QCOMPARE(m_dialog->property("player").toInt(), 2);

    // Focus is moved directly, with a Tab reason so it counts as keyboard focus.
    control("openSaveCrosshairTemplate")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Space);
    QObject *saveDialog = findByName(window, QStringLiteral("saveCrosshairTemplateDialog"));
    QTRY_VERIFY(saveDialog->property("opened").toBool());
    // The name field takes focus when the save dialog opens.
    QTRY_VERIFY(control("crosshairTemplateName")->hasActiveFocus());
    QTest::keyClick(window, Qt::Key_Escape);
    QTRY_VERIFY(!saveDialog->property("visible").toBool());
    QVERIFY(m_dialog->property("visible").toBool());

    // A click at the window's corner, outside the dialog, must not close it; the wait gives a
    // close time to happen.
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    QTest::qWait(100);
    QVERIFY(m_dialog->property("visible").toBool());
    QTest::keyClick(window, Qt::Key_Escape);
    QTRY_VERIFY(!m_dialog->property("visible").toBool());
    // Closing by Escape saved nothing.
    QVERIFY(m_profiles->savedPlayers().isEmpty());
}

QTEST_MAIN(tst_GameCrosshairDialog)
#include "tst_gamecrosshairdialog.moc"
