#include "filepicker.h"
#include "gamecoretestsupport.h"
#include "kitfixture.h"
#include "settingsmodel.h"
#include "settingstestsupport.h"
#include "translationmanager.h"

#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QQmlContext>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

// The game tools page over a real game core client whose core is orvanel_mock_core, seeded with
// patches, readers and cards: the sections, the patch draft and the leave protocol with the game
// stopped and running, and a core that dies under it.
using namespace orvanel;

namespace {

// The game id passed to openTools, start and the page's gameId. sectionsAndTitle expects it
// verbatim as the header title, because open() publishes no gameLibraryModel.
const QString kGame = QStringLiteral("igspc.rf5-m102cn");

// Written to tools.json and passed through ORVANEL_MOCK_TOOLS. Patch a is the only enabled one, so
// the draft starts as ["a"]. Reader 0 holds card-1 (Alice) at position 2, which cardsLive expects
// to read "Ready to insert". Reader 1 holds card-2 at position 4, read as "Card seated". Volume
// 120 and output Speakers are what notConnectedBeforeReady reads back, and sd1View 1 is the index
// displayViewsAndScaling expects.
const QByteArray kSeed = R"({
  "patches": [{"id": "a", "name": "Start A", "description": "<b>first</b>", "startup": true, "enabled": true},
              {"id": "b", "name": "Start B", "startup": true},
              {"id": "c", "name": "Plain C"}],
  "cards": [{"id": "card-1", "label": "Alice"}, {"id": "card-2", "label": "Bob"}],
  "readers": [{"selected": "card-1", "position": 2}, {"selected": "card-2", "position": 4}],
  "readersEnabled": true, "readersActive": true,
  "sd1ViewSupported": true, "sd1View": 1, "displayWritable": true,
  "volume": 120, "output": "Speakers", "windowPlacement": {"screens": 2}
})";

// Native options the mock core reports. The backend is inherited and effectively native, with at
// most 4 linked cabinets and 2 chosen, so linkedCabinets:1 to :4 exist and :2 is drawn primary.
// activeViews 3 with only the third window fullscreen gives viewWindow:1 and :2 but no :3, and
// makes viewFullscreen:2 primary.
const QByteArray kNativeOptions = R"({"executionBackend": null, "executionBackendInherited": true,
  "executionBackendEffective": "native", "nativeAvailable": true, "maxLinkedCabinets": 4, "linkedCabinets": 2,
  "c09NetworkSupported": true, "displayMode": "fit", "activeViews": 3, "windowFullscreen": [false, false, true]})";

} // namespace

// A single fixture object serves every slot. Its members hold the live client, kit and page of the
// current test, and cleanup() releases them after each one.
class tst_GameToolsPage : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls initMain before the application object exists, so what initKitTestMain sets
    // up applies to the whole run.
    static void initMain() { initKitTestMain(); }

private slots:
    // Runs after every test function and every data row.
    void cleanup();
    void sectionsAndTitle_data();
    void sectionsAndTitle();
    void notConnectedBeforeReady();
    void overlayHeaderAndMargins();
    // Checks that the patch draft follows clicks and survives a run of status snapshots.
    void patchDraftAndStatusSnapshots();
    void leaveStoppedWaitsForClosed();
    void saveAndDiscard_data();
    void saveAndDiscard();
    void keepEditingDropsTheRoute();
    void runningLeavesAtOnce();
    void nativePanelsSendOptions();
    void displayViewsAndScaling();
    void cardPickSendsReaders();
    void cardActionsStopped();
    void cardsLive();
    void cardExport_data();
    void cardExport();
    // The three killed tests send SIGKILL to the core's process directly from the test.
    void killedCoreWithDraft();
    void killedWhileClosing();
    void killedDuringSave();
    void busyClientDelaysTheRoute();
    void chineseTitle();
    void titleFollowsLanguageSetting();
    void overlayHost();
    void keyboardTabOrder();
    void focusRingsInEverySection_data();
    void focusRingsInEverySection();
    void sizes_data();
    void sizes();
    void thousandStatusSnapshots();
    void viperAudioWhileRunning();
    void titleFromLibrary();
    void screenshot_data();
    void screenshot();

private:
    // The client with the seeded mock core, and the page for `section` over it.
    QQuickItem *open(const QString &section, bool tools = true, const QByteArray &flags = {}, const QByteArray &extra = {});
    // Searches by objectName from the window's content item, or from its parent when it has one,
    // so items outside the content item are found too. It returns null when nothing matches.
    QQuickItem *item(const QString &name) const;
    // False both for a missing control and for one that exists but is hidden, so tests can compare
    // it against what a section should show.
    bool shown(const QString &name) const;
    // Fails the test if the control is missing or hidden, waits until it is enabled, then clicks
    // at mid-height and at most 12 px from the left edge. A 200 px wide row is hit at x 12, while
    // a 16 px button is hit at its centre, x 8.
    void click(const QString &name);
    QStringList patchRequests() const;
    // A stand-in client (the QML object below, with `extra` members) and the page over it.
    QObject *standIn(const QByteArray &extra, const QByteArray &page);
    // Calls the page's QML requestLeave with a route map that holds only kind, as a navigation
    // host would.
    void requestLeave(const char *kind);

    QByteArray m_script; // the mock core's script for the next open(), if any
    // cleanup() restores this default, so the raw-export capability that cardExport adds does not
    // reach later tests.
    QByteArray m_capabilities = "cards.editor:2,cards.delete:1"; // the mock core's, for the next open()
    // The program's settings and translation manager, for the tests that change the language.
    std::unique_ptr<FreshConfigRoot> m_config;
    std::unique_ptr<SettingsModel> m_settings;
    std::unique_ptr<TranslationManager> m_translation;
    // Holds the seed, script and record files. It is replaced by each open() and reset after
    // m_client in cleanup, so the record outlives the client.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<gamecoretest::ClientFixture> m_client;
    // The QML engine, window and warning capture. Every test creates one, through open(),
    // standIn() or directly.
    std::unique_ptr<KitFixture> m_kit;
    // Not owned here. It is set by open(), standIn() and the direct create calls, and cleanup()
    // does not clear it.
    QQuickItem *m_page = nullptr;
};

// Reads the unexpected warnings while the page is still alive, before anything is destroyed.
void tst_GameToolsPage::cleanup()
{
    // Tests that never built a kit have no warnings to check.
    if (m_kit) {
        const QString warnings = m_kit->unexpectedWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    // The kit goes first, because its engine's root context points at the translation manager and
    // the client. Settings and config follow, then the client, and the folder goes last.
    m_kit.reset();
    m_translation.reset();
    m_settings.reset();
    m_config.reset();
    m_client.reset();
    m_folder.reset();
    // Restores the default capabilities that cardExport widens, so the next open() starts with
    // editor and delete only.
    m_capabilities = "cards.editor:2,cards.delete:1";
}

// Returns null on any setup failure: a seed or script not fully written, or tools not opened or
// not ready within 20 s. Callers therefore wrap it in QVERIFY. With tools false the client exists
// but stays idle, for tests that open or start the game themselves.
QQuickItem *tst_GameToolsPage::open(const QString &section, bool tools, const QByteArray &flags, const QByteArray &extra)
{
    // A new folder per call keeps earlier tests' frames out of the record file.
    m_folder = std::make_unique<QTemporaryDir>();
    const QString seed = m_folder->filePath(QStringLiteral("tools.json"));
    QFile seedFile(seed);
    // A short write fails the open rather than seeding the core with truncated JSON.
    if (!seedFile.open(QIODevice::WriteOnly) || seedFile.write(kSeed) != kSeed.size())
        return nullptr;
    seedFile.close();
    // info-no-service-init is always present, and the test's flags are appended after a comma. For
    // example, the save-fails row gives "info-no-service-init,patches-fail".
    QByteArray behaviour = "info-no-service-init";
    if (!flags.isEmpty())
        behaviour += "," + flags;
    // The core's environment: the seed path, the native options, the behaviour flags, the file
    // where each received frame is recorded, and the capabilities it declares.
    m_client = std::make_unique<gamecoretest::ClientFixture>(std::initializer_list<std::pair<const char *, QByteArray>>{
        {"ORVANEL_MOCK_TOOLS", QFile::encodeName(seed)},
        {"ORVANEL_MOCK_NATIVE_OPTIONS", kNativeOptions},
        {"ORVANEL_MOCK_BEHAVIOUR", behaviour},
        {"ORVANEL_MOCK_RECORD", QFile::encodeName(m_folder->filePath(QStringLiteral("record.jsonl")))},
        {"ORVANEL_MOCK_CAPABILITIES", m_capabilities}});
    // The script is placed in the environment after the fixture exists but before openTools is
    // called. It is then cleared, so it applies to this open() only.
    if (!m_script.isEmpty()) {
        QFile script(m_folder->filePath(QStringLiteral("script.json")));
        if (!script.open(QIODevice::WriteOnly) || script.write(m_script) != m_script.size())
            return nullptr;
        m_client->environment.set("ORVANEL_MOCK_SCRIPT", QFile::encodeName(script.fileName()));
        m_script.clear();
    }
    // The kit is made after the client, so igsCore can point at the client before any QML is
    // created.
    m_kit = std::make_unique<KitFixture>();
    m_kit->engine().rootContext()->setContextProperty(QStringLiteral("igsCore"), m_client->client.get());
    // Waiting for ready() here means the page is created with the core's snapshot already present.
    if (tools) {
        if (!m_client->client->openTools(kGame) || !QTest::qWaitFor([this] { return m_client->client->ready(); }, 20000))
            return nullptr;
    }
    // The page gets the same game id and the requested section. extra is pasted in as further QML
    // bindings, such as overlayMode: true.
    QObject *root = m_kit->create("import QtQuick\nimport Orvanel\n"
                                  "GameToolsPage { width: 900; height: 700; gameId: '" + kGame.toUtf8()
                                      + "'; settingsSection: '" + section.toUtf8() + "'; " + extra + " }",
                                  QSize(900, 700));
    m_page = qobject_cast<QQuickItem *>(root);
    return m_page;
}

QQuickItem *tst_GameToolsPage::item(const QString &name) const
{
    return itemByName(m_kit->window()->contentItem()->parentItem() ? m_kit->window()->contentItem()->parentItem()
                                                                    : m_kit->window()->contentItem(),
                      name);
}

bool tst_GameToolsPage::shown(const QString &name) const
{
    QQuickItem *found = item(name);
    return found && found->isVisible();
}

void tst_GameToolsPage::click(const QString &name)
{
    QQuickItem *target = item(name);
    QVERIFY2(target && target->isVisible(), qPrintable(name));
    // Waits for controls whose enabled state depends on a pending answer or a busy flag, and fails
    // after the default QTRY timeout.
    QTRY_VERIFY2(target->isEnabled(), qPrintable(name));
    QTest::mouseClick(m_kit->window(), Qt::LeftButton, Qt::NoModifier,
                      target->mapToScene(QPointF(qMin(target->width() / 2, 12.0), target->height() / 2)).toPoint());
}

void tst_GameToolsPage::requestLeave(const char *kind)
{
    // Sent as a QVariantMap so QML receives a JS object. Tests later read kind from the route that
    // leaveApproved carries.
    const QVariant route = QVariantMap{{QStringLiteral("kind"), QString::fromLatin1(kind)}};
    QMetaObject::invokeMethod(m_page, "requestLeave", Q_ARG(QVariant, route));
}

// The id lists of the PATCHES requests that reached the core, joined by ",".
QStringList tst_GameToolsPage::patchRequests() const
{
    // Reads every frame recorded since open(), so the list is cumulative. A PATCHES request
    // enabling a and c appears as "a,c", and one with no ids appears as an empty string.
    QStringList found;
    for (const protocol::Envelope &frame : gamecoretest::recordedFrames(m_folder->filePath(QStringLiteral("record.jsonl")))) {
        if (frame.has_game_request() && frame.game_request().operation() == protocol::GameRequest::PATCHES) {
            QStringList ids;
            for (const std::string &id : frame.game_request().patches())
                ids << QString::fromStdString(id);
            found << ids.join(u',');
        }
    }
    return found;
}

// Each row names the one control, out of five markers, that must be visible. An empty control
// means none may show.
void tst_GameToolsPage::sectionsAndTitle_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("control"); // a control only that section shows
    QTest::newRow("audio") << "audio" << "Game volume" << "realVolume";
    QTest::newRow("display") << "display" << "Window settings" << "sd1ViewMode";
    QTest::newRow("cards") << "cards" << "Cards" << "realCardPicker1";
    QTest::newRow("patches") << "patches" << "Patches" << "realPatch:c";
    QTest::newRow("native") << "native" << "Cabinet configuration" << "inheritGameBackend";
    // Section matching is case-sensitive: "Native" gets the fallback audio title but shows none of
    // the five controls. Its subtitle still shows, because only the exact "native" hides it.
    QTest::newRow("other letter case") << "Native" << "Game volume" << "";
    QTest::newRow("unknown") << "input" << "Game volume" << "";
}

void tst_GameToolsPage::sectionsAndTitle()
{
    QFETCH(QString, section);
    QFETCH(QString, title);
    QFETCH(QString, control);
    QVERIFY(open(section));
    QCOMPARE(m_page->property("pageTitle").toString(), title);
    // Every section, the fallback included, reports itself as an input page.
    QCOMPARE(m_page->property("isInputPage").toBool(), true);
    // Each marker must be visible exactly when it is the row's control, so no section leaks
    // another section's controls.
    const QStringList controls{"realVolume", "sd1ViewMode", "realCardPicker1", "realPatch:c", "inheritGameBackend"};
    for (const QString &name : controls)
        QCOMPARE(shown(name), name == control);
    // The header's second line names the section, except for the cabinet configuration.
    QCOMPARE(shown(QStringLiteral("gameToolsSubtitle")), section != QLatin1String("native"));
    QCOMPARE(item(QStringLiteral("gameToolsTitle"))->property("text").toString(), kGame); // no library here
    // With the core ready at open(), no connection line is shown.
    QVERIFY(!shown(QStringLiteral("gameToolsConnection")));
}

void tst_GameToolsPage::notConnectedBeforeReady()
{
    // Opened with tools false: the client exists but has no core yet, so the page says Not
    // connected and hides the controls.
    QVERIFY(open(QStringLiteral("audio"), false));
    QVERIFY(shown(QStringLiteral("gameToolsConnection")));
    QCOMPARE(item(QStringLiteral("gameToolsConnection"))->property("text").toString(), QStringLiteral("Not connected"));
    QVERIFY(!shown(QStringLiteral("realVolume")));
    QVERIFY(m_client->client->openTools(kGame));
    // Once openTools has been called the line changes to connecting, and then disappears when the
    // controls appear.
    QTRY_COMPARE(item(QStringLiteral("gameToolsConnection"))->property("text").toString(), QStringLiteral("Connecting to core"));
    QTRY_VERIFY(shown(QStringLiteral("realVolume")));
    QVERIFY(!shown(QStringLiteral("gameToolsConnection")));
    QCOMPARE(item(QStringLiteral("realVolume"))->property("value").toInt(), 120);
    // The output line adds the device's state after the seeded name.
    QCOMPARE(item(QStringLiteral("audioOutput"))->property("text").toString(), QStringLiteral("Output: Speakers · Opened"));
}

void tst_GameToolsPage::overlayHeaderAndMargins()
{
    // In overlay mode the header title is hidden and the content starts 12 px from the page's left
    // edge.
    QVERIFY(open(QStringLiteral("audio"), true, {}, "overlayMode: true"));
    QVERIFY(!shown(QStringLiteral("gameToolsTitle")));
    QVERIFY(shown(QStringLiteral("realVolume")));
    QCOMPARE(item(QStringLiteral("realVolume"))->mapToItem(m_page, QPointF(0, 0)).x(), 12.0);
}

void tst_GameToolsPage::patchDraftAndStatusSnapshots()
{
    QVERIFY(open(QStringLiteral("patches")));
    // The draft starts from the core's enabled patches, which in kSeed is only a.
    QCOMPARE(m_page->property("patchDraft").toStringList(), QStringList{"a"});
    QCOMPARE(item(QStringLiteral("realPatch:a"))->property("checked").toBool(), true);
    // Descriptions are plain text.
    QVERIFY(shown(QStringLiteral("realPatch:b")));

    // Clicking startup patch b replaces a instead of adding to it, giving ["b"]. In
    // saveAndDiscard, clicking c, which is not a startup patch, adds to a and gives ["a","c"].
    click(QStringLiteral("realPatch:b"));
    QCOMPARE(m_page->property("patchDraft").toStringList(), QStringList{"b"});
    QVERIFY(m_page->property("dirty").toBool());
    QVERIFY(shown(QStringLiteral("unsavedPatches")));
    QVERIFY(!item(QStringLiteral("realPatch:a"))->property("checked").toBool());

    // Status snapshots rebuild no row and leave the draft alone.
    QQuickItem *box = item(QStringLiteral("realPatch:b"));
    // Twenty volume commands must produce snapshots without either model signal firing and without
    // moving the draft.
    QSignalSpy rows(m_page, SIGNAL(patchModelChanged()));
    QSignalSpy cards(m_page, SIGNAL(cardModelChanged()));
    QSignalSpy snapshots(m_client->client.get(), &GameCoreClient::snapshotChanged);
    for (int i = 0; i < 20; ++i) {
        QSignalSpy finished(m_client->client.get(), &GameCoreClient::commandFinished);
        m_client->client->setAudio(100 + i, false);
        // Each command is awaited through commandBusy before the next one is sent.
        QVERIFY(QTest::qWaitFor([&] { return !m_client->client->commandBusy(); }, 10000));
    }
    QTRY_VERIFY(snapshots.count() > 0);
    QCOMPARE(rows.count(), 0);
    QCOMPARE(cards.count(), 0);
    // The same pointer means b's delegate was not recreated, so its state survives the snapshots.
    QCOMPARE(item(QStringLiteral("realPatch:b")), box);
    QCOMPARE(m_page->property("patchDraft").toStringList(), QStringList{"b"});

    // Back to the core's choice: clean again.
    click(QStringLiteral("realPatch:a"));
    QCOMPARE(m_page->property("patchDraft").toStringList(), QStringList{"a"});
    // dirty compares the draft with the core's choice, not with a history of edits, so going back
    // to ["a"] clears it.
    QVERIFY(!m_page->property("dirty").toBool());
}

void tst_GameToolsPage::leaveStoppedWaitsForClosed()
{
    // With the game stopped, a leave is approved only after the core has closed. closingCore is
    // set first and is false again when approval arrives.
    QVERIFY(open(QStringLiteral("audio")));
    QSignalSpy approved(m_page, SIGNAL(leaveApproved(QVariant)));
    requestLeave("home");
    // Nothing is approved synchronously.
    QCOMPARE(approved.count(), 0);
    QVERIFY(m_page->property("closingCore").toBool());
    // Asked again while closing: ignored.
    requestLeave("close");
    QTRY_COMPARE(approved.count(), 1);
    // The single approval carries the first route's kind; the close asked during closing was
    // dropped.
    QCOMPARE(approved.first().first().toMap().value("kind").toString(), QStringLiteral("home"));
    QVERIFY(!m_page->property("closingCore").toBool());
    // The short wait gives any late duplicate approval time to show up.
    QTest::qWait(50);
    QCOMPARE(approved.count(), 1);
}

// sent lists the expected PATCHES frames. A save sends the draft a,c even when the core refuses it
// under patches-fail, and discarding sends nothing. leaves says whether the route is approved
// afterwards.
void tst_GameToolsPage::saveAndDiscard_data()
{
    QTest::addColumn<QByteArray>("flags");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("leaves");
    QTest::addColumn<QStringList>("sent");
    QTest::newRow("save") << QByteArray() << "realPatchSave" << true << QStringList{"a,c"};
    QTest::newRow("save fails") << QByteArray("patches-fail") << "realPatchSave" << false << QStringList{"a,c"};
    QTest::newRow("don't save") << QByteArray() << "realPatchDiscard" << true << QStringList();
}

void tst_GameToolsPage::saveAndDiscard()
{
    QFETCH(QByteArray, flags);
    QFETCH(QString, button);
    QFETCH(bool, leaves);
    QFETCH(QStringList, sent);
    QVERIFY(open(QStringLiteral("patches"), true, flags));
    click(QStringLiteral("realPatch:c"));
    QVERIFY(m_page->property("dirty").toBool());
    QSignalSpy approved(m_page, SIGNAL(leaveApproved(QVariant)));
    // Leaving with a dirty draft raises the confirmation instead of approving.
    requestLeave("back");
    QTRY_VERIFY(m_page->property("confirmationVisible").toBool());
    // A second route while asking is dropped.
    requestLeave("quit");
    QCOMPARE(m_page->property("pendingRoute").toMap().value("kind").toString(), QStringLiteral("back"));
    // The keep-editing button takes focus when the confirmation opens.
    QTRY_VERIFY(item(QStringLiteral("realPatchKeep"))->hasActiveFocus());

    click(button);
    if (leaves) {
        QTRY_COMPARE(approved.count(), 1);
        QCOMPARE(approved.first().first().toMap().value("kind").toString(), QStringLiteral("back"));
        QVERIFY(!m_page->property("dirty").toBool());
    } else {
        // On failure the page stops waiting, stays on the confirmation with the draft intact, and
        // shows the core's refusal.
        QTRY_VERIFY(!m_page->property("waitingSave").toBool());
        QTest::qWait(50);
        QCOMPARE(approved.count(), 0);
        QVERIFY(m_page->property("confirmationVisible").toBool());
        QVERIFY(m_page->property("dirty").toBool());
        QCOMPARE(m_page->property("patchDraft").toStringList(), (QStringList{"a", "c"}));
        QTRY_COMPARE(item(QStringLiteral("patchError"))->property("text").toString(),
                     QStringLiteral("The mock core refused the patches."));
    }
    // Compares the frames the core recorded, which separates a save that reached the core from one
    // that was only attempted in QML.
    QCOMPARE(patchRequests(), sent);
}

void tst_GameToolsPage::keepEditingDropsTheRoute()
{
    QVERIFY(open(QStringLiteral("patches")));
    click(QStringLiteral("realPatch:c"));
    QSignalSpy approved(m_page, SIGNAL(leaveApproved(QVariant)));
    requestLeave("back");
    QTRY_VERIFY(m_page->property("confirmationVisible").toBool());
    // Escape does not close it.
    QTest::keyClick(m_kit->window(), Qt::Key_Escape);
    QVERIFY(m_page->property("confirmationVisible").toBool());
    // Keep editing closes the confirmation and drops the route, but the draft and its dirty state
    // stay as they were.
    click(QStringLiteral("realPatchKeep"));
    QTRY_VERIFY(!m_page->property("confirmationVisible").toBool());
    // A cleared pendingRoute may reach C++ as null, as an invalid variant or as a null QJSValue,
    // so all three count as cleared.
    QVERIFY(m_page->property("pendingRoute").isNull() || !m_page->property("pendingRoute").isValid()
            || m_page->property("pendingRoute").value<QJSValue>().isNull());
    QVERIFY(m_page->property("dirty").toBool());
    QVERIFY(item(QStringLiteral("realPatch:c"))->property("checked").toBool());
    QCOMPARE(approved.count(), 0);
    // A later navigation asks again.
    requestLeave("back");
    QTRY_VERIFY(m_page->property("confirmationVisible").toBool());
}

void tst_GameToolsPage::runningLeavesAtOnce()
{
    // Opened without tools and then started, so the page sees a running game.
    QVERIFY(open(QStringLiteral("display"), false));
    QVERIFY(m_client->client->start(kGame));
    QTRY_VERIFY_WITH_TIMEOUT(m_client->client->active() && m_client->client->ready() && !m_client->client->busy(), 20000);
    // Window switches become enabled once the game is active.
    QTRY_VERIFY(item(QStringLiteral("gameFullscreen"))->isEnabled());
    QVERIFY(shown(QStringLiteral("returnToGame")));
    // Configuration waits for the next start; the windows switch now.
    QVERIFY(!item(QStringLiteral("gameImageScaling"))->isEnabled());
    click(QStringLiteral("gameFullscreen"));
    // The core answers the window command; a loaded machine can take a while.
    QTRY_VERIFY_WITH_TIMEOUT(m_client->client->fullscreen(), 20000);
    // The fullscreen button turns primary only after the client reports fullscreen, so it follows
    // core state rather than the click.
    QTRY_VERIFY(item(QStringLiteral("gameFullscreen"))->property("primary").toBool());

    QSignalSpy approved(m_page, SIGNAL(leaveApproved(QVariant)));
    requestLeave("close");
    // While the game runs the leave is approved synchronously, without closing the core; the
    // client stays active afterwards.
    QCOMPARE(approved.count(), 1);
    QVERIFY(m_client->client->active());
    QTest::qWait(50);
    QVERIFY(m_client->client->active());
    QCOMPARE(approved.count(), 1);
}

void tst_GameToolsPage::nativePanelsSendOptions()
{
    // Both the cabinet count buttons and the C09 choice are shown, because the native options mark
    // C09 as supported.
    QVERIFY(open(QStringLiteral("native")));
    QVERIFY(shown(QStringLiteral("linkedCabinets:4")));
    QVERIFY(shown(QStringLiteral("localC09Play")));
    click(QStringLiteral("localC09Play"));
    // The local play command must finish before the cabinet count is sent.
    QTRY_VERIFY(!m_client->client->commandBusy());
    click(QStringLiteral("linkedCabinets:3"));
    QTRY_COMPARE(item(QStringLiteral("linkedCabinets:3"))->property("primary").toBool(), true);
    const QVariantMap options = m_page->property("nativeOptions").toMap();
    // Local play leaves the server empty; a missing key and an empty string both pass here.
    QCOMPARE(options.value("c09Server").toString(), QString());
    QCOMPARE(options.value("linkedCabinets").toInt(), 3);
}

void tst_GameToolsPage::displayViewsAndScaling()
{
    QVERIFY(open(QStringLiteral("display")));
    // Two more views; the second shows fullscreen.
    QVERIFY(shown(QStringLiteral("viewWindow:1")));
    // Two extra views exist because activeViews is 3.
    QVERIFY(shown(QStringLiteral("viewWindow:2")));
    QVERIFY(!item(QStringLiteral("viewWindow:3")));
    QVERIFY(item(QStringLiteral("viewFullscreen:2"))->property("primary").toBool());
    QVERIFY(!item(QStringLiteral("viewFullscreen:1"))->property("primary").toBool());
    QCOMPARE(item(QStringLiteral("gameImageScaling"))->property("currentIndex").toInt(), 0); // no override yet
    // sd1View 1 from kSeed selects index 1.
    QCOMPARE(item(QStringLiteral("sd1ViewMode"))->property("currentIndex").toInt(), 1);
    QVERIFY(!item(QStringLiteral("gameWindowed"))->isEnabled()); // not running
    // Return to game only appears while the game runs.
    QVERIFY(!shown(QStringLiteral("returnToGame")));
}

void tst_GameToolsPage::cardPickSendsReaders()
{
    QVERIFY(open(QStringLiteral("cards")));
    QQuickItem *picker = item(QStringLiteral("realCardPicker0"));
    // Reader 0 starts on Alice, which is card-1 in kSeed.
    QCOMPARE(picker->property("currentText").toString(), QStringLiteral("Alice"));
    // Emits the combo box's activated signal directly, as a user choice would, without opening its
    // popup.
    QMetaObject::invokeMethod(picker, "activated", Q_ARG(int, 0)); // "No card"
    QTRY_COMPARE(picker->property("currentText").toString(), QStringLiteral("No card"));
    QList<std::string> readers;
    for (const protocol::Envelope &frame : gamecoretest::recordedFrames(m_folder->filePath(QStringLiteral("record.jsonl")))) {
        if (frame.has_game_request() && frame.game_request().operation() == protocol::GameRequest::READERS)
            readers << frame.game_request().cards(0) + "|" + frame.game_request().cards(1);
    }
    // Exactly one READERS frame is expected, so opening the page sent none.
    QCOMPARE(readers, QList<std::string>{"|card-2"});
}


// Before a start: create (with its toast), clone, and delete through the dialog that waits for
// the card's document.
void tst_GameToolsPage::cardActionsStopped()
{
    QVERIFY(open(QStringLiteral("cards")));
    QVERIFY(shown(QStringLiteral("realCardClone0")));
    QVERIFY(shown(QStringLiteral("realCardDelete0")));
    QVERIFY(!shown(QStringLiteral("realCardExport0"))); // no raw export declared
    // While stopped, the create button also selects the new card for its reader.
    QCOMPARE(item(QStringLiteral("realCardCreate0"))->property("text").toString(), QStringLiteral("Create and select"));

    // Creating for reader 1 names the card Card 3, after the two seeded ones, and stores card-3 in
    // liveCards under key "1".
    click(QStringLiteral("realCardCreate1"));
    QTRY_VERIFY(shown(QStringLiteral("cardCreationFeedback")));
    QCOMPARE(m_page->property("cardCreationMessage").toString(), QStringLiteral("Created “Card 3”."));
    QCOMPARE(m_page->property("liveCards").toMap().value("1").toString(), QStringLiteral("card-3"));
    QObject *timer = findByName(m_page, QStringLiteral("cardCreationTimer"));
    QVERIFY(timer && timer->property("running").toBool());
    // The toast's timer runs for 4000 ms after each message.
    QCOMPARE(timer->property("interval").toInt(), 4000);

    click(QStringLiteral("realCardClone0"));
    QTRY_COMPARE(m_page->property("cardCreationMessage").toString().startsWith(QStringLiteral("Cloned “")), true);
    // cardAction empties when the clone is done, so the model count below is final.
    QTRY_VERIFY(m_page->property("cardAction").toString().isEmpty());
    const int cards = m_page->property("cardModel").toList().size();
    QCOMPARE(cards, 5); // no card, the two seeded, the created and the clone

    click(QStringLiteral("realCardDelete1"));
    QObject *dialog = m_page->property("deleteConfirmation").value<QObject *>();
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->property("visible").toBool());
    // The card created for reader 1 is the one that reader holds now.
    QCOMPARE(dialog->property("label").toString(), QStringLiteral("Card 3"));
    // The cancel button has focus when the dialog opens.
    QTRY_VERIFY(item(QStringLiteral("cancelDeleteCard"))->hasActiveFocus());
    click(QStringLiteral("confirmDeleteCard"));
    QTRY_VERIFY(!dialog->property("visible").toBool());
    // The confirmed delete shrinks the model by one, from 5 to 4.
    QTRY_COMPARE(m_page->property("cardModel").toList().size(), cards - 1);
}

// While the game runs: the reader's position, insert and eject through the eject dialog.
void tst_GameToolsPage::cardsLive()
{
    // Opened without tools and started here, so the reader controls are drawn in their live form.
    QVERIFY(open(QStringLiteral("cards"), false));
    QVERIFY(m_client->client->start(kGame));
    QTRY_VERIFY_WITH_TIMEOUT(m_client->client->active() && m_client->client->ready() && !m_client->client->busy(), 20000);
    // Reader statuses appear only while the game runs, and the clone button is gone.
    QTRY_VERIFY(shown(QStringLiteral("readerStatus0")));
    QVERIFY(!shown(QStringLiteral("realCardClone0")));
    QCOMPARE(item(QStringLiteral("readerStatus0"))->property("text").toString(), QStringLiteral("Ready to insert"));
    QCOMPARE(item(QStringLiteral("readerStatus1"))->property("text").toString(), QStringLiteral("Card seated"));
    QCOMPARE(item(QStringLiteral("realCardCreate0"))->property("text").toString(), QStringLiteral("New card"));
    // Without live replacement the card stays the one chosen at the start.
    QVERIFY(!item(QStringLiteral("realCardPicker0"))->isEnabled());
    QVERIFY(!item(QStringLiteral("realCardCreate0"))->isEnabled());
    QVERIFY(!item(QStringLiteral("realCardEject0"))->isEnabled());

    // Insert seats the card on reader 0, and eject first asks through the eject dialog. Both
    // statuses follow the core's snapshot.
    click(QStringLiteral("realCardInsert0"));
    QTRY_COMPARE(item(QStringLiteral("readerStatus0"))->property("text").toString(), QStringLiteral("Card seated"));
    click(QStringLiteral("realCardEject0"));
    QTRY_VERIFY(shown(QStringLiteral("confirmEject")));
    click(QStringLiteral("confirmEject"));
    QTRY_COMPARE(item(QStringLiteral("readerStatus0"))->property("text").toString(), QStringLiteral("Ready to insert"));
}

void tst_GameToolsPage::cardExport_data()
{
    QTest::addColumn<QString>("target"); // in the test's folder
    QTest::addColumn<bool>("written");
    QTest::newRow("written") << "card.bin" << true;
    // A path inside a folder that does not exist, so the write must fail.
    QTest::newRow("folder missing") << "missing/card.bin" << false;
}

// A raw card image goes through the export picker to the file the user chose; a write that
// fails shows the client's reason and no "exported" toast.
void tst_GameToolsPage::cardExport()
{
    QFETCH(QString, target);
    QFETCH(bool, written);
    // Declaring raw export makes the export buttons appear; cleanup restores the default.
    m_capabilities = "cards.editor:2,cards.delete:1,cards.raw-export:1";
    QVERIFY(open(QStringLiteral("cards")));
    QTRY_VERIFY(shown(QStringLiteral("realCardExport1")));
    click(QStringLiteral("realCardExport1"));
    FilePicker *picker = nullptr;
    // The picker and its dialog may be built after the click, so both are awaited.
    QTRY_VERIFY((picker = qobject_cast<FilePicker *>(findByName(m_page, QStringLiteral("cardExportPicker"))))
                && picker->dialog());
    QCOMPARE(picker->fileMode(), FilePicker::SaveFile);
    QCOMPARE(picker->defaultSuffix(), QStringLiteral("bin"));
    QVERIFY(m_page->property("cardCreationMessage").toString().isEmpty());
    const QString path = m_folder->filePath(target);
    QFileDialog *dialog = picker->dialog();
    // Typed as the user types it: selectFile() leaves the name field alone once the shown dialog
    // has given it the focus, and the dialog would then take the accept for its folder.
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    name->setText(path);
    QCOMPARE(dialog->selectedFiles(), QStringList{path});
    // QFileDialog keeps its checks in a protected override of the public QDialog slot.
    static_cast<QDialog *>(dialog)->accept();
    if (written) {
        QTRY_VERIFY(shown(QStringLiteral("cardCreationFeedback")));
        QCOMPARE(m_page->property("cardCreationMessage").toString(), QStringLiteral("Card exported."));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The exported image holds 256 bytes.
        QCOMPARE(file.size(), 256);
        QVERIFY(!shown(QStringLiteral("gameToolsError")));
    } else {
        QTRY_VERIFY(!m_client->client->error().isEmpty());
        QTRY_VERIFY(shown(QStringLiteral("gameToolsError")));
        // The page shows the client's error text word for word.
        QCOMPARE(item(QStringLiteral("gameToolsError"))->property("text").toString(), m_client->client->error());
        QVERIFY(!QFile::exists(path));
        QTest::qWait(50);
        // The wait comes first, so a toast that arrived late would still be caught.
        QVERIFY(m_page->property("cardCreationMessage").toString().isEmpty());
        QVERIFY(!shown(QStringLiteral("cardCreationFeedback")));
    }
    // The action is over: another card can be worked on.
    QVERIFY(m_page->property("cardAction").toString().isEmpty());
    QVERIFY(item(QStringLiteral("realCardClone0"))->isEnabled());
}

// The core dies while the page waits for it to close: the leave still completes, once.
void tst_GameToolsPage::killedWhileClosing()
{
    // The ignore-close flag goes into the core's behaviour list. The leave below sets closingCore
    // synchronously, and the kill ends the wait.
    QVERIFY(open(QStringLiteral("audio"), true, "ignore-close"));
    QSignalSpy approved(m_page, SIGNAL(leaveApproved(QVariant)));
    requestLeave("back");
    QVERIFY(m_page->property("closingCore").toBool());
    const qint64 pid = m_client->client->coreProcessId();
    // A non-positive pid is never passed to kill(), where 0 or -1 would signal a process group or
    // every permitted process.
    if (pid > 0)
        ::kill(pid_t(pid), SIGKILL);
    // The core's death must end the wait with exactly one approval within 20 s.
    QTRY_COMPARE_WITH_TIMEOUT(approved.count(), 1, 20000);
    QVERIFY(!m_page->property("closingCore").toBool());
    QTest::qWait(100);
    QCOMPARE(approved.count(), 1);
}

// The core dies while a save waits for its answer: the save ends like a failed one, the draft
// stays, and the page can still be left, once.
void tst_GameToolsPage::killedDuringSave()
{
    // A script whose PATCHES operation answers with an empty frame list. The save stays
    // outstanding, and commandBusy stays true, until the core dies.
    m_script = R"({"formatVersion": 1, "operations": {"PATCHES": [{"frames": []}]}})";
    QVERIFY(open(QStringLiteral("patches")));
    click(QStringLiteral("realPatch:c"));
    QSignalSpy approved(m_page, SIGNAL(leaveApproved(QVariant)));
    requestLeave("back");
    QTRY_VERIFY(m_page->property("confirmationVisible").toBool());
    click(QStringLiteral("realPatchSave"));
    // waitingSave is set as soon as Save is clicked, before any answer arrives.
    QVERIFY(m_page->property("waitingSave").toBool());
    QTRY_VERIFY(m_client->client->commandBusy());
    // Nothing leaves while the save is out.
    requestLeave("quit");
    QCOMPARE(m_page->property("pendingRoute").toMap().value("kind").toString(), QStringLiteral("back"));
    const qint64 pid = m_client->client->coreProcessId();
    // This test requires a real pid and a successful kill.
    QVERIFY(pid > 0 && ::kill(pid_t(pid), SIGKILL) == 0);
    // The lost answer ends the save like a failed one: the confirmation stays open, and the a,c
    // draft and its dirty state are kept.
    QTRY_VERIFY_WITH_TIMEOUT(!m_page->property("waitingSave").toBool(), 10000);
    QVERIFY(m_page->property("confirmationVisible").toBool());
    QVERIFY(m_page->property("dirty").toBool());
    QCOMPARE(m_page->property("patchDraft").toStringList(), (QStringList{"a", "c"}));
    // The connection line returns once the core is gone.
    QTRY_VERIFY(shown(QStringLiteral("gameToolsConnection")));
    QCOMPARE(approved.count(), 0);
    // Discarding still works without a core and approves the original back route once.
    click(QStringLiteral("realPatchDiscard"));
    QTRY_COMPARE(approved.count(), 1);
    QCOMPARE(approved.first().first().toMap().value("kind").toString(), QStringLiteral("back"));
    QTest::qWait(100);
    QCOMPARE(approved.count(), 1);
}

// A route asked while the client is busy goes on by itself once it is idle.
void tst_GameToolsPage::busyClientDelaysTheRoute()
{
    // Tools are opened only after the page exists, so busy() is still true when the leave is
    // requested.
    QVERIFY(open(QStringLiteral("audio"), false));
    QSignalSpy approved(m_page, SIGNAL(leaveApproved(QVariant)));
    QVERIFY(m_client->client->openTools(kGame));
    QVERIFY(m_client->client->busy());
    requestLeave("back");
    // While the client is busy the page holds the route: no approval and no closing yet.
    QCOMPARE(approved.count(), 0);
    QVERIFY(!m_page->property("closingCore").toBool());
    // Once idle the page either closes the core first or approves directly; either way one
    // approval follows.
    QTRY_VERIFY_WITH_TIMEOUT(m_page->property("closingCore").toBool() || approved.count() == 1, 20000);
    QTRY_COMPARE(approved.count(), 1);
}

// The core dies with a draft on the page: it shows why, and can still be left, once.
void tst_GameToolsPage::killedCoreWithDraft()
{
    QVERIFY(open(QStringLiteral("patches")));
    click(QStringLiteral("realPatch:c"));
    QSignalSpy approved(m_page, SIGNAL(leaveApproved(QVariant)));
    requestLeave("back");
    QTRY_VERIFY(m_page->property("confirmationVisible").toBool());
    const qint64 pid = m_client->client->coreProcessId();
    // The core is killed while the confirmation is up with a dirty draft.
    QVERIFY(pid > 0 && ::kill(pid_t(pid), SIGKILL) == 0);
    QTRY_VERIFY_WITH_TIMEOUT(!m_client->client->ready(), 10000);
    QTRY_VERIFY(shown(QStringLiteral("gameToolsConnection")));
    // Both the connection line and the error line show.
    QTRY_VERIFY(shown(QStringLiteral("gameToolsError")));
    // A save that cannot be sent ends like a failed one.
    click(QStringLiteral("realPatchSave"));
    QTRY_VERIFY(!m_page->property("waitingSave").toBool());
    QVERIFY(m_page->property("confirmationVisible").toBool());
    QVERIFY(m_page->property("dirty").toBool());
    click(QStringLiteral("realPatchDiscard"));
    QTRY_COMPARE(approved.count(), 1);
    QTest::qWait(100);
    QCOMPARE(approved.count(), 1);
}

void tst_GameToolsPage::chineseTitle()
{
    QVERIFY(open(QStringLiteral("display")));
    // Switches the kit's translator to zh_CN after opening. The title updates through
    // retranslation, hence QTRY.
    QVERIFY(m_kit->translations().setLocale(QStringLiteral("zh_CN")));
    QTRY_COMPARE(m_page->property("pageTitle").toString(), QStringLiteral("窗口设置"));
    QCOMPARE(item(QStringLiteral("gameToolsSubtitle"))->property("text").toString(), QStringLiteral("窗口设置"));
    QCOMPARE(item(QStringLiteral("gameWindowed"))->property("text").toString(), QStringLiteral("窗口化"));
    m_page->setProperty("settingsSection", QStringLiteral("patches"));
    // A section change recomputes the title in the current locale, so it is compared without
    // waiting.
    QCOMPARE(m_page->property("pageTitle").toString(), QStringLiteral("补丁"));
    click(QStringLiteral("realPatch:c"));
    QCOMPARE(item(QStringLiteral("unsavedPatches"))->property("text").toString(), QStringLiteral("补丁更改未保存"));
    requestLeave("back");
    QTRY_VERIFY(m_page->property("confirmationVisible").toBool());
    // The confirmation's buttons are translated as well.
    QCOMPARE(item(QStringLiteral("realPatchKeep"))->property("text").toString(), QStringLiteral("继续编辑"));
}


// The language as the user changes it: "general.language" written through the settings model,
// the translation manager following it and the engine re-translating, as the program wires them.
void tst_GameToolsPage::titleFollowsLanguageSetting()
{
    QVERIFY(open(QStringLiteral("display")));
    // Built in the order config root, settings, translation manager; cleanup releases them in
    // reverse.
    m_config = std::make_unique<FreshConfigRoot>();
    m_settings = std::make_unique<SettingsModel>();
    TranslationManager::Sources sources;
    // The system's UI languages are pinned to en-US, so the title starts in English whatever the
    // machine's locale.
    sources.uiLanguages = [] { return QStringList{QStringLiteral("en-US")}; };
    m_translation = std::make_unique<TranslationManager>(m_settings.get(), nullptr, sources);
    // Each languageChanged makes the engine retranslate its qsTr bindings.
    QObject::connect(m_translation.get(), &TranslationManager::languageChanged, &m_kit->engine(), &QQmlEngine::retranslate);
    // The page finds this manager in the root context under translationManager.
    m_kit->engine().rootContext()->setContextProperty(QStringLiteral("translationManager"), m_translation.get());
    QCOMPARE(m_page->property("pageTitle").toString(), QStringLiteral("Window settings"));

    const auto setLanguage = [this](const char *language) {
        // Writes general.language at global scope and returns whether the settings model accepted
        // the write.
        return m_settings->writeOverride(QStringLiteral("general.language"), QString::fromLatin1(language), false,
                                         QStringLiteral("global"));
    };
    QVERIFY(setLanguage("chinese-simplified"));
    QTRY_COMPARE(m_page->property("pageTitle").toString(), QStringLiteral("窗口设置"));
    QCOMPARE(item(QStringLiteral("gameToolsSubtitle"))->property("text").toString(), QStringLiteral("窗口设置"));
    m_page->setProperty("settingsSection", QStringLiteral("cards"));
    QCOMPARE(m_page->property("pageTitle").toString(), QStringLiteral("卡片"));
    QVERIFY(setLanguage("english"));
    QTRY_COMPARE(m_page->property("pageTitle").toString(), QStringLiteral("Cards"));
    QCOMPARE(item(QStringLiteral("gameToolsSubtitle"))->property("text").toString(), QStringLiteral("Cards"));
    // Points translationManager back at the kit's own translations before cleanup destroys the
    // local manager, so no binding reads a deleted object.
    m_kit->engine().rootContext()->setContextProperty(QStringLiteral("translationManager"), &m_kit->translations());
}

// The overlay's way of hosting the page: its own navigation ("home", "close") through
// requestLeave, and "Return to game" closing it without bringing the window forward.
void tst_GameToolsPage::overlayHost()
{
    // The game is started so Return to game is offered.
    QVERIFY(open(QStringLiteral("audio"), false));
    QVERIFY(m_client->client->start(kGame));
    QTRY_VERIFY_WITH_TIMEOUT(m_client->client->active() && m_client->client->ready() && !m_client->client->busy(), 20000);
    // Hosts the page the way the overlay does: each approved route's kind is appended to routes,
    // and returnToGameRequested becomes a close navigation.
    QObject *hostObject = m_kit->create("import QtQuick\nimport Orvanel\n"
                                        "Item {\n"
                                        "  id: host\n"
                                        "  width: 640; height: 480\n"
                                        "  property var routes: []\n"
                                        "  property string shownPage: 'display'\n"
                                        "  function navigate(kind) { tools.requestLeave({ kind: kind }) }\n"
                                        "  GameToolsPage {\n"
                                        "    id: tools; objectName: 'overlayTools'; anchors.fill: parent\n"
                                        "    overlayMode: true; gameId: '" + kGame.toUtf8() + "'; settingsSection: host.shownPage\n"
                                        "    onLeaveApproved: route => { host.routes = host.routes.concat([route.kind]) }\n"
                                        "    onReturnToGameRequested: host.navigate('close')\n"
                                        "  }\n"
                                        "}\n",
                                        QSize(640, 480));
    QVERIFY(hostObject);
    // Controls are looked up under the hosted page itself, so every match comes from this
    // GameToolsPage.
    QQuickItem *tools = itemByName(qobject_cast<QQuickItem *>(hostObject), QStringLiteral("overlayTools"));
    QVERIFY(tools);
    QVERIFY(!itemByName(tools, QStringLiteral("gameToolsTitle"))->isVisible());
    QQuickItem *back = itemByName(tools, QStringLiteral("returnToGame"));
    QTRY_VERIFY(back->isVisible() && back->isEnabled());
    // Counts the frames asking the core to bring the window forward, before the click.
    const int foregrounds = [&] {
        int count = 0;
        for (const protocol::Envelope &frame : gamecoretest::recordedFrames(m_folder->filePath(QStringLiteral("record.jsonl"))))
            count += frame.has_game_request() && frame.game_request().foreground() ? 1 : 0;
        return count;
    }();
    QTest::mouseClick(m_kit->window(), Qt::LeftButton, Qt::NoModifier, back->mapToScene(QPointF(10, back->height() / 2)).toPoint());
    // The route is approved synchronously because the game is running.
    QCOMPARE(hostObject->property("routes").toStringList(), QStringList{"close"});
    QVERIFY(m_client->client->active());
    QTest::qWait(100);
    int after = 0;
    for (const protocol::Envelope &frame : gamecoretest::recordedFrames(m_folder->filePath(QStringLiteral("record.jsonl"))))
        after += frame.has_game_request() && frame.game_request().foreground() ? 1 : 0;
    // No new foreground request was recorded, so returning to the game through the overlay leaves
    // the window where it is.
    QCOMPARE(after, foregrounds);

    // The host's own navigation also goes through requestLeave and is approved at once while the
    // game runs.
    QMetaObject::invokeMethod(hostObject, "navigate", Q_ARG(QVariant, QStringLiteral("home")));
    QCOMPARE(hostObject->property("routes").toStringList(), (QStringList{"close", "home"}));
}

// Keyboard alone: Tab walks the audio controls in reading order and each shows its ring.
void tst_GameToolsPage::keyboardTabOrder()
{
    QVERIFY(open(QStringLiteral("audio")));
    QQuickItem *volume = item(QStringLiteral("realVolume"));
    QQuickItem *mute = item(QStringLiteral("realMute"));
    // Focus is given with a tab reason before keyboard navigation is switched on, and the focus
    // ring must then show.
    volume->forceActiveFocus(Qt::TabFocusReason);
    m_kit->setKeyboardNavigation(true);
    QVERIFY(volume->hasActiveFocus());
    QTRY_VERIFY(volume->property("keyboardFocusVisible").toBool());
    QTest::keyClick(m_kit->window(), Qt::Key_Tab);
    QTRY_VERIFY(mute->hasActiveFocus());
    QVERIFY(mute->property("keyboardFocusVisible").toBool());
    QTest::keyClick(m_kit->window(), Qt::Key_Space);
    QTRY_VERIFY(mute->property("checked").toBool()); // the core took it
    // Backtab returns along the same order.
    QTest::keyClick(m_kit->window(), Qt::Key_Backtab);
    QTRY_VERIFY(volume->hasActiveFocus());
}

// Each row pairs a section's first focusable control with the one that Tab must reach next.
void tst_GameToolsPage::focusRingsInEverySection_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("next"); // after Tab
    QTest::newRow("audio") << "audio" << "realVolume" << "realMute";
    QTest::newRow("display") << "display" << "gameImageScaling" << "sd1ViewMode";
    QTest::newRow("cards") << "cards" << "realReadersEnabled" << "realCardPicker0";
    QTest::newRow("patches") << "patches" << "realPatch:a" << "realPatch:b";
    QTest::newRow("native") << "native" << "inheritGameBackend" << "linkedCabinets:1";
}

// Keyboard alone in each section: Tab moves to the next control, which shows its ring, and
// Backtab comes back to the first, ring and all.
void tst_GameToolsPage::focusRingsInEverySection()
{
    QFETCH(QString, section);
    QFETCH(QString, first);
    QFETCH(QString, next);
    QVERIFY(open(section));
    QQuickItem *from = item(first);
    QQuickItem *to = item(next);
    QVERIFY2(from && from->isVisible(), qPrintable(first));
    QVERIFY2(to && to->isVisible(), qPrintable(next));
    from->forceActiveFocus(Qt::TabFocusReason);
    m_kit->setKeyboardNavigation(true);
    QVERIFY(from->hasActiveFocus());
    QTRY_VERIFY(from->property("keyboardFocusVisible").toBool());
    QTest::keyClick(m_kit->window(), Qt::Key_Tab);
    // On failure, the message names whichever item holds focus instead.
    QTRY_VERIFY2(to->hasActiveFocus(), qPrintable(m_kit->window()->activeFocusItem()
                                                      ? m_kit->window()->activeFocusItem()->objectName()
                                                      : QStringLiteral("nothing")));
    QVERIFY(to->property("keyboardFocusVisible").toBool());
    // Only the focused control shows its ring.
    QVERIFY(!from->property("keyboardFocusVisible").toBool());
    QTest::keyClick(m_kit->window(), Qt::Key_Backtab);
    QTRY_VERIFY(from->hasActiveFocus());
    QVERIFY(from->property("keyboardFocusVisible").toBool());
}

void tst_GameToolsPage::sizes_data()
{
    QTest::addColumn<QSize>("size");
    // The smallest size checked. sizes() expects stacked confirmation buttons when the width is
    // below 400.
    QTest::newRow("minimum") << QSize(360, 320);
    QTest::newRow("large") << QSize(2560, 1440);
}

// Every section fits the width it is given: nothing sticks out to the right.
void tst_GameToolsPage::sizes()
{
    QFETCH(QSize, size);
    QVERIFY(open(QStringLiteral("native")));
    // Window and page are resized together, because the page was created at a fixed 900 by 700.
    m_kit->window()->resize(size);
    m_page->setSize(size);
    for (const char *section : {"audio", "display", "cards", "patches", "native"}) {
        m_page->setProperty("settingsSection", QString::fromLatin1(section));
        // A short wait for the new section's layout.
        QTest::qWait(20);
        for (const char *name : {"realVolume", "gameImageScaling", "realCardPicker0", "realPatch:a", "gameExecutionBackend"}) {
            QQuickItem *control = item(QString::fromLatin1(name));
            // Controls absent from the current section are skipped, so each pass checks only what
            // that section shows.
            if (!control || !control->isVisible())
                continue;
            const QRectF box = control->mapRectToScene(QRectF(0, 0, control->width(), control->height()));
            // Half a pixel of slack absorbs rounding in scene coordinates.
            QVERIFY2(box.right() <= size.width() + 0.5, name);
            QVERIFY2(box.width() > 0, name);
        }
    }
    // The confirmation fits a narrow window, its buttons stacked.
    m_page->setProperty("settingsSection", QStringLiteral("patches"));
    click(QStringLiteral("realPatch:c"));
    requestLeave("back");
    QTRY_VERIFY(m_page->property("confirmationVisible").toBool());
    QQuickItem *save = item(QStringLiteral("realPatchSave"));
    QQuickItem *keep = item(QStringLiteral("realPatchKeep"));
    QTRY_VERIFY(save->width() > 0);
    QVERIFY(save->mapRectToScene(QRectF(0, 0, save->width(), save->height())).right() <= size.width());
    // Keep sits below Save exactly when the width is under 400: true for 360, false for 2560.
    QCOMPARE(keep->mapToScene(QPointF(0, 0)).y() > save->mapToScene(QPointF(0, 0)).y(), size.width() < 400);
}


QObject *tst_GameToolsPage::standIn(const QByteArray &extra, const QByteArray &page)
{
    m_kit = std::make_unique<KitFixture>();
    QObject *client = m_kit->publish(QStringLiteral("igsCore"),
                                     "import QtQml\n"
                                     "QtObject {\n"
                                     "  property bool ready: true; property bool busy: false; property bool active: false\n"
                                     "  property bool commandBusy: false; property string error: ''; property string systemId: 'igspc'\n"
                                     "  property var snapshot: ({}); property var cardDocument: ({})\n"
                                     "  property var calls: []\n"
                                     "  signal changed(); signal commandFinished(int operation, bool success)\n"
                                     "  signal cardCreated(int slot, string id); signal closed()\n"
                                     "  function leaveTools() { calls = calls.concat(['leaveTools']) }\n"
                                     "  function setNativeOptions(values) { calls = calls.concat([JSON.stringify(values)]) }\n"
                                     "  function foreground() { calls = calls.concat(['foreground']) }\n"
                                     "  " + extra + "\n"
                                     "}\n");
    QObject *root = m_kit->create("import QtQuick\nimport Orvanel\n"
                                  "GameToolsPage { width: 900; height: 700; gameId: 'konami-viper.x'; " + page + " }",
                                  QSize(900, 700));
    m_page = qobject_cast<QQuickItem *>(root);
    return client;
}

// "Audio smoothing" belongs to the Viper family; it stays usable while the game runs and asks
// for that one option.
void tst_GameToolsPage::viperAudioWhileRunning()
{
    QObject *client = standIn("Component.onCompleted: { systemId = 'konami-viper'; active = true;"
                              " snapshot = { nativeOptions: { audioStretch: true, executionBackend: 'native' } } }",
                              "settingsSection: 'audio'");
    QVERIFY(m_page);
    QVERIFY(shown(QStringLiteral("viperAudioStretch")));
    QVERIFY(item(QStringLiteral("viperAudioStretch"))->property("checked").toBool());
    click(QStringLiteral("viperAudioStretch"));
    // Even while active, the click sends only the changed option, as {"audioStretch":false}.
    QCOMPARE(client->property("calls").toStringList(), QStringList{R"({"audioStretch":false})"});
    // Out of the Viper family the box is not there.
    client->setProperty("systemId", QStringLiteral("igspc"));
    QVERIFY(!shown(QStringLiteral("viperAudioStretch")));
    // The cabinet configuration waits for the game to stop.
    m_page->setProperty("settingsSection", QStringLiteral("native"));
    // The backend selector is disabled while the game is active and enabled as soon as active
    // turns false.
    QVERIFY(!item(QStringLiteral("gameExecutionBackend"))->isEnabled());
    client->setProperty("active", false);
    QVERIFY(item(QStringLiteral("gameExecutionBackend"))->isEnabled());
}

void tst_GameToolsPage::titleFromLibrary()
{
    m_kit = std::make_unique<KitFixture>();
    m_kit->publish(QStringLiteral("gameLibraryModel"),
                   "import QtQml\nQtObject { function gameById(id) { return id === 'konami-viper.x' ? { title: '<i>Racing 5</i>' } : {} } }");
    // The client is not ready and is busy, so the page shows the connecting line.
    m_kit->publish(QStringLiteral("igsCore"), "import QtQml\nQtObject { property bool ready: false; property bool busy: true }");
    QObject *root = m_kit->create("import QtQuick\nimport Orvanel\n"
                                  "GameToolsPage { width: 900; height: 700; gameId: 'konami-viper.x'; settingsSection: 'native' }",
                                  QSize(900, 700));
    m_page = qobject_cast<QQuickItem *>(root);
    QVERIFY(m_page);
    QCOMPARE(item(QStringLiteral("gameToolsTitle"))->property("text").toString(), QStringLiteral("<i>Racing 5</i>"));
    // The title is plain text, so the markup appears literally.
    QCOMPARE(item(QStringLiteral("gameToolsTitle"))->property("textFormat").toInt(), int(Qt::PlainText));
    // The native section shows no subtitle.
    QVERIFY(!shown(QStringLiteral("gameToolsSubtitle")));
    QCOMPARE(item(QStringLiteral("gameToolsConnection"))->property("text").toString(), QStringLiteral("Connecting to core"));
}

// A thousand status snapshots whose lists stay the same: no row is rebuilt and an open card
// picker stays open. A stand-in client sends them, as fast as a core could not.
void tst_GameToolsPage::thousandStatusSnapshots()
{
    m_kit = std::make_unique<KitFixture>();
    QObject *client = m_kit->publish(QStringLiteral("igsCore"),
                                     "import QtQml\n"
                                     "QtObject {\n"
                                     "  property bool ready: true; property bool busy: false; property bool active: false\n"
                                     "  property bool commandBusy: false; property string error: ''; property string systemId: 'igspc'\n"
                                     "  property var snapshot: ({}); property var cardDocument: ({})\n"
                                     "  signal changed(); signal commandFinished(int operation, bool success)\n"
                                     "  signal cardCreated(int slot, string id); signal closed()\n"
                                     "  function leaveTools() {}\n"
                                     "}\n");
    // Every snapshot has the same patch, card and reader ids, but differs in volume, in patch a's
    // enabled flag and in reader position. For i = 1000 that gives volume 1000 % 400 = 200, a
    // enabled and position 0.
    const auto snapshot = [](int i) {
        return QVariantMap{
            {"volume", i % 400},
            {"patches", QVariantList{QVariantMap{{"id", "a"}, {"name", "A"}, {"enabled", i % 2 == 0}}}},
            {"cards", QVariantList{QVariantMap{{"id", ""}, {"label", "No card"}}, QVariantMap{{"id", "c1"}, {"label", "One"}}}},
            {"readers", QVariantList{QVariantMap{{"selected", "c1"}, {"position", i % 8}}}}};
    };
    // The first snapshot is in place before the page is created, so the page starts from it.
    client->setProperty("snapshot", snapshot(0));
    QObject *root = m_kit->create("import QtQuick\nimport Orvanel\n"
                                  "GameToolsPage { width: 900; height: 700; gameId: 'igspc.x'; settingsSection: 'cards' }",
                                  QSize(900, 700));
    m_page = qobject_cast<QQuickItem *>(root);
    QVERIFY(m_page);
    QQuickItem *picker = item(QStringLiteral("realCardPicker0"));
    QVERIFY(picker);
    // Opens reader 0's picker popup, which must stay open through the flood.
    click(QStringLiteral("realCardPicker0"));
    QObject *popup = picker->property("popup").value<QObject *>();
    QTRY_VERIFY(popup->property("opened").toBool());
    QSignalSpy rows(m_page, SIGNAL(patchModelChanged()));
    QSignalSpy cards(m_page, SIGNAL(cardModelChanged()));
    QSignalSpy draft(m_page, SIGNAL(patchDraftChanged()));
    // All thousand writes happen in one loop with no event processing between them.
    for (int i = 1; i <= 1000; ++i)
        client->setProperty("snapshot", snapshot(i));
    // values follows the last snapshot: 200.
    QCOMPARE(m_page->property("values").toMap().value("volume").toInt(), 1000 % 400);
    QCOMPARE(rows.count(), 0);
    QCOMPARE(cards.count(), 0);
    // Only the draft follows the core's choice (the lists stay); it is not being edited.
    QVERIFY(draft.count() > 0);
    QCOMPARE(item(QStringLiteral("realCardPicker0")), picker);
    QVERIFY(popup->property("opened").toBool());
    QVERIFY(popup->property("visible").toBool());
}

namespace {

// Colours match when red, green and blue each differ by at most 3; alpha is ignored. (10,20,30)
// and (13,17,30) match, while (14,20,30) does not.
bool near(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) <= 3 && qAbs(a.green() - b.green()) <= 3 && qAbs(a.blue() - b.blue()) <= 3;
}

} // namespace

void tst_GameToolsPage::screenshot_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("file");
    // Silver fox and Graphite are theme names passed to setTheme; file is the PNG written under
    // the screenshots folder.
    QTest::newRow("cards live, light") << "cards" << "Silver fox" << "en" << "tools-cards-light.png";
    QTest::newRow("cards live, dark, Chinese") << "cards" << "Graphite" << "zh_CN" << "tools-cards-dark-zh.png";
    QTest::newRow("patches, dark") << "patches" << "Graphite" << "en" << "tools-patches-dark.png";
    QTest::newRow("patches, light, Chinese") << "patches" << "Silver fox" << "zh_CN" << "tools-patches-light-zh.png";
    QTest::newRow("native, light") << "native" << "Silver fox" << "en" << "tools-native-light.png";
    QTest::newRow("native, dark, Chinese") << "native" << "Graphite" << "zh_CN" << "tools-native-dark-zh.png";
}

// Each section rendered for a person to look at (under <build>/screenshots/), with the colours
// that must show checked: the page's background, the toast's border, the dialog's primary
// button and the native section's primary count.
void tst_GameToolsPage::screenshot()
{
    QFETCH(QString, section);
    QFETCH(QString, scheme);
    QFETCH(QString, language);
    QFETCH(QString, file);
    const bool cards = section == QLatin1String("cards");
    // The cards rows open without tools and start the game, so the live reader controls are drawn.
    QVERIFY(open(section, !cards));
    // Theme and locale are applied after the page exists, so both switch live.
    m_kit->settings().setTheme(scheme);
    QVERIFY(m_kit->translations().setLocale(language));
    if (cards) {
        QVERIFY(m_client->client->start(kGame));
        QTRY_VERIFY_WITH_TIMEOUT(m_client->client->active() && m_client->client->ready() && !m_client->client->busy(), 20000);
        QTRY_VERIFY(shown(QStringLiteral("readerStatus0")));
        // Shows the toast directly through the page's showCardMessage instead of creating a card.
        QMetaObject::invokeMethod(m_page, "showCardMessage", Q_ARG(QVariant, QStringLiteral("Created “Card 3”.")));
        QTRY_VERIFY(shown(QStringLiteral("cardCreationFeedback")));
    } else if (section == QLatin1String("patches")) {
        click(QStringLiteral("realPatch:c"));
        requestLeave("back");
        QTRY_VERIFY(m_page->property("confirmationVisible").toBool());
    }
    QTest::qWait(300); // icons are rasterised asynchronously
    const QImage image = m_kit->window()->grabWindow();
    QVERIFY(!image.isNull());
    const QString folder = QString::fromLocal8Bit(qgetenv("ORVANEL_BINARY_DIR")) + QStringLiteral("/screenshots");
    // The folder is created on demand.
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(image.save(folder + QLatin1Char('/') + file));

    QObject *theme = m_kit->singleton("Theme");
    // Scene coordinates are scaled by the grab's device pixel ratio: at 2.0, scene point (4, 696)
    // reads image pixel (8, 1392).
    const qreal dpr = image.devicePixelRatio();
    const auto pixel = [&](QPointF at) { return image.pixelColor(QPoint(int(at.x() * dpr), int(at.y() * dpr))); };
    const auto inside = [&](const char *name, QPointF at) {
        QQuickItem *target = item(QString::fromLatin1(name));
        return target ? pixel(target->mapToScene(at)) : QColor();
    };
    if (section != QLatin1String("patches"))
        QVERIFY2(near(pixel(QPointF(4, 696)), themeColor(theme, "window")), "page background");
    if (cards) {
        QQuickItem *toast = item(QStringLiteral("cardCreationFeedback"));
        // Half a pixel below the toast's top edge lies on its border, and 12 px above its middle
        // lies in its fill.
        QVERIFY2(near(inside("cardCreationFeedback", QPointF(toast->width() / 2, 0.5)), themeColor(theme, "success")),
                 "toast border");
        QVERIFY2(near(inside("cardCreationFeedback", QPointF(toast->width() / 2, toast->height() / 2 - 12)),
                      themeColor(theme, "panel")), "toast fill");
    } else if (section == QLatin1String("patches")) {
        QVERIFY2(near(inside("realPatchSave", QPointF(6, 6)), themeColor(theme, "accent")), "primary Save");
    } else {
        // The seeded count of 2 linked cabinets is drawn in the accent colour, and 3 in the panel
        // colour.
        QVERIFY2(near(inside("linkedCabinets:2", QPointF(6, 6)), themeColor(theme, "accent")), "linked count");
        QVERIFY2(near(inside("linkedCabinets:3", QPointF(6, 6)), themeColor(theme, "panel")), "other count");
    }
}

// Builds the application after calling initMain, then runs every private slot with cleanup() after
// each.
QTEST_MAIN(tst_GameToolsPage)
#include "tst_gametoolspage.moc"
