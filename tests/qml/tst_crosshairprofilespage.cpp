/*
 * Each test loads a ShellFixture whose engine sees a fresh temporary library as crosshairProfiles,
 * pushes the profiles page, and checks that it sits under the settings section with its title.
 * Helpers reach page items and dialogs through the shell by objectName. select scrolls the grid
 * until the profile's tile exists and then clicks it. pick swaps the picker's portal request for
 * one that reports success and answers through portalResponse. Tests change profiles directly
 * through m_profiles and assert on what the page shows: selectedId, the status line, button states
 * and open dialogs. The locked-store test holds the database's write lock around a single press
 * and compares the stored payload and image list before and after.
 */
#include "kitfixture.h"
#include "shellfixture.h"

#include "crosshairtestsupport.h"
#include "filepicker.h"
#include "pagescreenshot.h"
#include "settingstestsupport.h"

#include <QQmlContext>
#include <QTest>

using orvanel::FilePicker;

// The crosshair profiles page pushed through the shell over the real library on a temporary
// store and image folder: which actions each selection allows, importing and replacing PNGs
// written at test time, the editor's save, cancel and image protection, deleting, and each write
// while another process holds the store; pictures in both schemes and languages, and the page and
// its dialogs worked with the keyboard alone.
// Types ASCII text key by key into the window's focused item.
static void typeText(QWindow *window, const QString &text)
{
    // toLatin1 yields a null character outside Latin-1, so only ASCII text types correctly.
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

// init and cleanup wrap every slot, so each test gets its own library, store and shell.
class tst_CrosshairProfilesPage : public QObject
{
    Q_OBJECT
public:
    // Runs before QTEST_MAIN constructs the application object.
    static void initMain() { initKitTestMain(); }

private slots:
    void init();
    void cleanup();
    void availability_data();
    void availability();
    void importNames_data();
    void importNames();
    void failedImportAndReplace();
    void editTemplateSavesNewProfile();
    void editCustomInPlace();
    void cancelChangesNothingAndReleasesImages();
    void nameIssueBlocksSave();
    void deleteShowsUses();
    void tileClickClearsFeedbackOnly();
    void lockedStore_data();
    void lockedStore();
    void screenshot_data();
    void screenshot();
    void keyboardOnly();

private:
    QObject *page() const { return m_page; }
    // Looks an item up through the shell by objectName. Like dialog below, it serves the page and
    // the dialogs it opens alike.
    QQuickItem *item(const QString &name) const { return m_shell->item(name); }
    // Dialogs are fetched as QObject so popups, which are not found as items, can be reached.
    QObject *dialog(const QString &name) const { return m_shell->object(name); }
    void click(const QString &name);
    void select(const QString &id);
    // Opens the picker with the named button and answers it with the URL.
    void pick(const QString &button, const QUrl &file);
    // The visible status text, or an empty string when the line is hidden.
    QString status() const;
    // Finds a user-made profile by name, ignoring built-ins.
    QString customId(const QString &name) const;

    std::unique_ptr<crosshairtest::TempLibrary> m_library;
    std::unique_ptr<orvanel::CrosshairProfiles> m_profiles;
    std::unique_ptr<ShellFixture> m_shell;
    // Not owned here; the shell built it, so cleanup clears it before resetting the shell.
    QQuickItem *m_page = nullptr;
};

void tst_CrosshairProfilesPage::init()
{
    m_library = std::make_unique<crosshairtest::TempLibrary>();
    m_profiles = m_library->make();
    m_shell = std::make_unique<ShellFixture>();
    // The context property must be in place before load, so the shell's QML finds the library on
    // its first evaluation.
    m_shell->kit().engine().rootContext()->setContextProperty(QStringLiteral("crosshairProfiles"), m_profiles.get());
    QVERIFY(m_shell->load());
    // The pushed page is kept for tests that read or set its properties directly.
    m_page = m_shell->push(m_shell->component("import Orvanel\nCrosshairProfilesPage {}"));
    QVERIFY(m_page);
    QCOMPARE(m_page->objectName(), QStringLiteral("crosshairProfilesPage"));
    QCOMPARE(m_shell->section(), QStringLiteral("settings"));
    QCOMPARE(m_shell->title(), QStringLiteral("Crosshair profiles"));
}

void tst_CrosshairProfilesPage::cleanup()
{
    // m_shell is null when init failed before creating it; the warning check is then skipped.
    if (m_shell) {
        const QString warnings = m_shell->kit().unexpectedWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    m_page = nullptr;
    m_shell.reset();
    m_profiles.reset();
    m_library.reset();
}

void tst_CrosshairProfilesPage::click(const QString &name)
{
    QQuickItem *target = item(name);
    QVERIFY2(target, qPrintable(name));
    // A hidden or disabled target fails the test instead of receiving a click that the UI would
    // not allow.
    QVERIFY2(target->isVisible() && target->isEnabled(), qPrintable(name));
    clickItem(target);
}

void tst_CrosshairProfilesPage::select(const QString &id)
{
    // The grid makes tiles only for the rows in view: bring the profile's row in first.
    const QVariantList profiles = m_profiles->profiles();
    for (int i = 0; i < profiles.size(); ++i) {
        if (profiles.at(i).toMap().value("id").toString() == id)
            QMetaObject::invokeMethod(item(QStringLiteral("crosshairProfileGrid")), "positionViewAtIndex", Q_ARG(int, i),
                                      Q_ARG(int, 4 /* GridView.Contain */));
    }
    // Waits until the delegate for that row has been created.
    QTRY_VERIFY2(item(QStringLiteral("crosshairProfile:") + id), qPrintable(id));
    QQuickItem *tile = item(QStringLiteral("crosshairProfile:") + id);
    QMetaObject::invokeMethod(tile, "clicked");
    // A tile click must set the page's selection to the tile's id.
    QCOMPARE(m_page->property("selectedId").toString(), id);
}

void tst_CrosshairProfilesPage::pick(const QString &button, const QUrl &file)
{
    auto *picker = qobject_cast<FilePicker *>(findByName(m_page, QStringLiteral("crosshairPicker")));
    QVERIFY(picker);
    // The request is replaced with one that returns true, so no portal is called. The answer then
    // arrives through portalResponse below.
    picker->setPortalRequest([](const FilePicker &) { return true; });
    QCOMPARE(picker->title(), QStringLiteral("Import crosshair PNG"));
    QCOMPARE(picker->nameFilters(), QStringList{"PNG (*.png)"});
    QCOMPARE(picker->fileMode(), FilePicker::OpenFile);
    // An empty button name means the "Replace PNG…" button, found by its text.
    if (button.isEmpty()) {
        // The "Replace PNG…" button has no object name.
        for (QQuickItem *candidate : m_page->findChildren<QQuickItem *>()) {
            if (candidate->property("text").toString() == QStringLiteral("Replace PNG…")) {
                QMetaObject::invokeMethod(candidate, "clicked");
                break;
            }
        }
    } else {
        QMetaObject::invokeMethod(item(button), "clicked");
    }
    // Response code 0 means success in the desktop portal protocol, and uris carries the single
    // chosen file URL.
    const QVariantMap results{{"uris", QStringList{file.toString()}}};
    // QVERIFY fails the test if the picker has no portalResponse slot to invoke.
    QVERIFY(QMetaObject::invokeMethod(picker, "portalResponse", Q_ARG(uint, 0), Q_ARG(QVariantMap, results)));
}

QString tst_CrosshairProfilesPage::status() const
{
    QQuickItem *line = item(QStringLiteral("crosshairProfilesStatus"));
    // A hidden line reads as empty, so tests compare with QString() to check that nothing shows.
    return line->isVisible() ? line->property("text").toString() : QString();
}

QString tst_CrosshairProfilesPage::customId(const QString &name) const
{
    for (const QVariant &profile : m_profiles->profiles()) {
        const QVariantMap map = profile.toMap();
        // Built-ins are skipped so that a built-in with the same name is never returned.
        if (map.value("name").toString() == name && !map.value("builtin").toBool())
            return map.value("id").toString();
    }
    return QString();
}

void tst_CrosshairProfilesPage::availability_data()
{
    QTest::addColumn<QString>("selection"); // "custom" for a profile made by the test
    QTest::addColumn<QList<bool>>("enabled"); // import, duplicate, edit, replace, delete

    // A fresh page selects builtin-cross, and a built-in cannot have its image replaced or be
    // deleted.
    QTest::newRow("fresh page") << QString() << QList<bool>{true, true, true, false, false};
    // The "no crosshair" entry has nothing to duplicate or edit, so only import stays enabled.
    QTest::newRow("no crosshair") << "builtin-none" << QList<bool>{true, false, false, false, false};
    QTest::newRow("built-in ring") << "builtin-ring" << QList<bool>{true, true, true, false, false};
    QTest::newRow("custom") << "custom" << QList<bool>{true, true, true, true, true};
    // An id the library does not know leaves only import enabled.
    QTest::newRow("missing id") << "gone" << QList<bool>{true, false, false, false, false};
    // The page keeps the deleted id as its selection, but every action except import turns off.
    QTest::newRow("deleted elsewhere") << "deleted" << QList<bool>{true, false, false, false, false};
}

void tst_CrosshairProfilesPage::availability()
{
    QFETCH(QString, selection);
    QFETCH(QList<bool>, enabled);

    if (selection == QLatin1String("custom")) {
        select(m_profiles->saveTemplate(QVariantMap{{"style", "ring"}}, QStringLiteral("Mine")));
    } else if (selection == QLatin1String("deleted")) {
        // Selected here, then deleted through the library as a game's dialog does.
        const QString id = m_profiles->saveTemplate(QVariantMap{{"style", "ring"}}, QStringLiteral("Mine"));
        select(id);
        // The second argument of remove is passed as true.
        QVERIFY(m_profiles->remove(id, true));
        QCOMPARE(m_page->property("selectedId").toString(), id);
    } else if (selection == QLatin1String("gone")) {
        // No tile exists for "gone", so the id is written straight into selectedId.
        m_page->setProperty("selectedId", selection);
    } else if (!selection.isEmpty()) {
        select(selection);
    } else {
        QCOMPARE(m_page->property("selectedId").toString(), QStringLiteral("builtin-cross"));
    }

    QQuickItem *replace = nullptr;
    // The unnamed replace button is found by its text; if several match, the last one is kept.
    for (QQuickItem *candidate : m_page->findChildren<QQuickItem *>())
        if (candidate->property("text").toString() == QStringLiteral("Replace PNG…"))
            replace = candidate;
    QVERIFY(replace);
    const QList<QQuickItem *> buttons{item("crosshairImport"), item("duplicateCrosshairProfile"),
                                      item("editCrosshairProfile"), replace, item("deleteCrosshairProfile")};
    for (int i = 0; i < buttons.size(); ++i)
        QVERIFY2(buttons.at(i)->isEnabled() == enabled.at(i), qPrintable(QString::number(i)));
}

void tst_CrosshairProfilesPage::importNames_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("expected");

    QTest::newRow("upper-case extension") << "Target.PNG" << "Target";
    // With nothing before the extension, the name falls back to "Crosshair".
    QTest::newRow("only the extension") << ".png" << "Crosshair";
    // The file URL escapes the space and the percent sign, and the profile name comes out decoded.
    QTest::newRow("a space, escaped in the URL") << "Red dot.png" << "Red dot";
    QTest::newRow("a percent sign, escaped in the URL") << "50%.png" << "50%";
    QTest::newRow("non-ASCII") << "准星.png" << "准星";
    // A 90-character base name is cut to its first 80 characters.
    QTest::newRow("long name cut to 80") << QString(90, QLatin1Char('n')) + ".png" << QString(80, QLatin1Char('n'));
}

void tst_CrosshairProfilesPage::importNames()
{
    QFETCH(QString, fileName);
    QFETCH(QString, expected);

    // The test writes the file under "in/" in the temporary library and passes its URL to the
    // picker.
    const QUrl file = m_library->file(QStringLiteral("in/") + fileName, crosshairtest::pngBytes(32));
    pick(QStringLiteral("crosshairImport"), file);
    const QString id = customId(expected);
    QVERIFY2(!id.isEmpty(), qPrintable(expected));
    QCOMPARE(m_page->property("selectedId").toString(), id);
    QCOMPARE(status(), QStringLiteral("Crosshair imported. The image is saved in application data."));
    // The new profile's tile shows as the primary, selected one.
    QVERIFY(item(QStringLiteral("crosshairProfile:") + id)->property("primary").toBool());
}

void tst_CrosshairProfilesPage::failedImportAndReplace()
{
    const QString mine = m_profiles->saveTemplate(QVariantMap{{"style", "cross"}}, QStringLiteral("Mine"));
    select(mine);
    // 2 MiB and one byte: refused by the library, whose message shows.
    const QUrl tooLarge = m_library->file(QStringLiteral("big.png"),
                                          crosshairtest::paddedTo(crosshairtest::pngBytes(32), 2 * 1024 * 1024 + 1));
    const int before = m_profiles->profiles().size();
    pick(QStringLiteral("crosshairImport"), tooLarge);
    // A refused import adds no profile and keeps the previous selection.
    QCOMPARE(m_profiles->profiles().size(), before);
    QCOMPARE(m_page->property("selectedId").toString(), mine);
    QVERIFY(!m_profiles->error().isEmpty());
    QCOMPARE(status(), m_profiles->error());
    // The library's error is shown in the theme's danger colour.
    QCOMPARE(colorOf(item("crosshairProfilesStatus"), "color"), themeColor(m_shell->kit().singleton("Theme"), "danger"));

    // Replacing the drawn profile's image turns it into a PNG profile.
    pick(QString(), m_library->file(QStringLiteral("new.png"), crosshairtest::pngBytes(48)));
    QCOMPARE(m_profiles->profile(mine).value("style").toString(), QStringLiteral("png"));
    QCOMPARE(m_page->property("selectedId").toString(), mine);
    QCOMPARE(status(), QStringLiteral("Crosshair image replaced."));
}

void tst_CrosshairProfilesPage::editTemplateSavesNewProfile()
{
    select(QStringLiteral("builtin-ring"));
    const QVariantMap templateBefore = m_profiles->profile(QStringLiteral("builtin-ring"));
    click(QStringLiteral("editCrosshairProfile"));
    QObject *editor = dialog(QStringLiteral("crosshairProfileEditor"));
    QTRY_VERIFY(editor->property("opened").toBool());
    QCOMPARE(editor->property("title").toString(), QStringLiteral("Edit crosshair profile"));
    // An empty targetId means saving creates a new profile; a built-in is never edited in place.
    QCOMPARE(editor->property("targetId").toString(), QString());
    const QString copy = m_profiles->copyName("builtin-ring");
    // The name field starts with the library's copy name for the template.
    QCOMPARE(item("crosshairProfileName")->property("text").toString(), copy);
    // Emitting edited on the parameters with a partial map stands in for the user changing the
    // size to 60.
    QMetaObject::invokeMethod(itemByName(editor->property("contentItem").value<QQuickItem *>(), "crosshairProfileParameters"),
                              "edited", Q_ARG(QVariant, QVariant(QVariantMap{{"size", 60}})));
    click(QStringLiteral("saveCrosshairProfileEdit"));
    // Saving closes the dialog, and the new profile becomes the selection.
    QTRY_VERIFY(!editor->property("visible").toBool());
    const QString id = m_page->property("selectedId").toString();
    QVERIFY(id != QLatin1String("builtin-ring"));
    QCOMPARE(m_profiles->profile(id).value("size").toInt(), 60);
    QCOMPARE(m_profiles->profile(id).value("name").toString(), copy);
    // The built-in template is compared with its earlier snapshot, which shows that it stayed
    // unchanged.
    QCOMPARE(m_profiles->profile(QStringLiteral("builtin-ring")), templateBefore);
    QCOMPARE(status(), QStringLiteral("Crosshair profile saved."));
    // The editor empties its draft after a save.
    QVERIFY(editor->property("draft").toMap().isEmpty());
}

void tst_CrosshairProfilesPage::editCustomInPlace()
{
    const QString mine = m_profiles->saveTemplate(QVariantMap{{"style", "cross"}, {"size", 30}}, QStringLiteral("Mine"));
    select(mine);
    const int count = m_profiles->profiles().size();
    click(QStringLiteral("editCrosshairProfile"));
    QObject *editor = dialog(QStringLiteral("crosshairProfileEditor"));
    QTRY_VERIFY(editor->property("opened").toBool());
    QCOMPARE(item("crosshairProfileName")->property("text").toString(), QStringLiteral("Mine"));
    // An unchanged custom profile can be saved at once; its own name does not count as taken.
    QVERIFY(item("saveCrosshairProfileEdit")->isEnabled());
    click(QStringLiteral("saveCrosshairProfileEdit"));
    QTRY_VERIFY(!editor->property("visible").toBool());
    // Saving in place adds no profile and keeps the id and the stored size of 30.
    QCOMPARE(m_profiles->profiles().size(), count);
    QCOMPARE(m_page->property("selectedId").toString(), mine);
    QCOMPARE(m_profiles->profile(mine).value("size").toInt(), 30);

    // Duplicate always prepares a new profile under a copy name.
    click(QStringLiteral("duplicateCrosshairProfile"));
    QTRY_VERIFY(editor->property("opened").toBool());
    // Even for a custom profile, duplicate clears targetId, so the save below adds one profile.
    QCOMPARE(editor->property("targetId").toString(), QString());
    QCOMPARE(item("crosshairProfileName")->property("text").toString(), m_profiles->copyName(mine));
    click(QStringLiteral("saveCrosshairProfileEdit"));
    QTRY_VERIFY(!editor->property("visible").toBool());
    QCOMPARE(m_profiles->profiles().size(), count + 1);
    QVERIFY(m_page->property("selectedId").toString() != mine);
}

void tst_CrosshairProfilesPage::cancelChangesNothingAndReleasesImages()
{
    const QString id = m_profiles->importPng(m_library->file(QStringLiteral("a.png"), crosshairtest::pngBytes(32)),
                                             QStringLiteral("Pic"));
    QVERIFY(!id.isEmpty());
    select(id);
    const QVariantMap stored = m_profiles->profile(id);
    click(QStringLiteral("editCrosshairProfile"));
    QObject *editor = dialog(QStringLiteral("crosshairProfileEditor"));
    QTRY_VERIFY(editor->property("opened").toBool());
    QMetaObject::invokeMethod(itemByName(editor->property("contentItem").value<QQuickItem *>(), "crosshairProfileParameters"),
                              "edited", Q_ARG(QVariant, QVariant(QVariantMap{{"opacity", 10}})));
    // The edit is merged into the editor's draft without touching the stored profile.
    QCOMPARE(editor->property("draft").toMap().value("opacity").toInt(), 10);
    // Meanwhile the profile's image is replaced elsewhere: the open draft keeps the old one alive.
    QVERIFY(m_profiles->replacePng(id, m_library->file(QStringLiteral("b.png"), crosshairtest::pngBytes(64))));
    // Two images: the replacement, plus the old one kept because the open draft still names it.
    QCOMPARE(m_library->storedImages().size(), 2);
    click(QStringLiteral("cancelCrosshairProfileEdit"));
    QTRY_VERIFY(!editor->property("visible").toBool());
    // Cancelling releases the draft's hold, which leaves only the replacement on disk.
    QCOMPARE(m_library->storedImages().size(), 1);
    // Cancel discards the draft's opacity of 10.
    QCOMPARE(m_profiles->profile(id).value("opacity"), stored.value("opacity"));
    QVERIFY(editor->property("draft").toMap().isEmpty());
    QCOMPARE(editor->property("targetId").toString(), QString());

    // Reopened, the editor shows the stored values again.
    click(QStringLiteral("editCrosshairProfile"));
    QTRY_VERIFY(editor->property("opened").toBool());
    // Reopening loads the stored opacity, not the cancelled 10.
    QCOMPARE(editor->property("draft").toMap().value("opacity"), stored.value("opacity"));
    QTest::keyClick(m_shell->window(), Qt::Key_Escape);
    QTRY_VERIFY(!editor->property("visible").toBool());
}

void tst_CrosshairProfilesPage::nameIssueBlocksSave()
{
    const QString mine = m_profiles->saveTemplate(QVariantMap{{"style", "cross"}}, QStringLiteral("Mine"));
    m_profiles->saveTemplate(QVariantMap{{"style", "dot"}}, QStringLiteral("Other"));
    select(mine);
    click(QStringLiteral("editCrosshairProfile"));
    QObject *editor = dialog(QStringLiteral("crosshairProfileEditor"));
    QTRY_VERIFY(editor->property("opened").toBool());
    QQuickItem *name = item("crosshairProfileName");
    name->forceActiveFocus();
    // Ctrl+A selects the whole name, so typing "Other" replaces it.
    QTest::keyClick(m_shell->window(), Qt::Key_A, Qt::ControlModifier);
    typeText(m_shell->window(), QStringLiteral("Other"));
    // "Other" belongs to another profile, so the editor reports the name-taken issue, disables
    // save and shows the issue text.
    QCOMPARE(editor->property("nameIssue").toString(), crosshairtest::kNameTaken);
    QVERIFY(!item("saveCrosshairProfileEdit")->isEnabled());
    QCOMPARE(item("crosshairProfileIssue")->property("text").toString(), crosshairtest::kNameTaken);
    QTest::keyClick(m_shell->window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(m_shell->window(), Qt::Key_Backspace);
    // An empty name gives the name-form issue instead.
    QCOMPARE(editor->property("nameIssue").toString(), crosshairtest::kNameForm);
    typeText(m_shell->window(), QStringLiteral("Renamed"));
    QVERIFY(item("saveCrosshairProfileEdit")->isEnabled());
    // Calls save directly and expects true, then checks that the rename reached the library.
    QVERIFY(call(editor, "save").toBool());
    QCOMPARE(m_profiles->profile(mine).value("name").toString(), QStringLiteral("Renamed"));
}

void tst_CrosshairProfilesPage::deleteShowsUses()
{
    const QString mine = m_profiles->saveTemplate(QVariantMap{{"style", "cross"}}, QStringLiteral("Mine"));
    for (int player = 1; player <= 3; ++player)
        QVERIFY(m_profiles->assign(QStringLiteral("igspc.game"), player, mine));
    select(mine);
    click(QStringLiteral("deleteCrosshairProfile"));
    QObject *confirm = dialog(QStringLiteral("deleteCrosshairProfileDialog"));
    QTRY_VERIFY(confirm->property("opened").toBool());
    // The count in the message comes from those three assignments.
    QCOMPARE(item("deleteCrosshairProfileUses")->property("text").toString(),
             QStringLiteral("Used as a starting point by 3 game/player configurations. Their saved appearances will be kept."));
    click(QStringLiteral("cancelDeleteCrosshairProfile"));
    QTRY_VERIFY(!confirm->property("visible").toBool());
    // Cancelling the confirmation leaves the profile stored.
    QVERIFY(!m_profiles->profile(mine).isEmpty());

    click(QStringLiteral("deleteCrosshairProfile"));
    QTRY_VERIFY(confirm->property("opened").toBool());
    click(QStringLiteral("confirmDeleteCrosshairProfile"));
    QTRY_VERIFY(!confirm->property("visible").toBool());
    QVERIFY(m_profiles->profile(mine).isEmpty());
    // After a delete, the selection falls back to builtin-cross.
    QCOMPARE(m_page->property("selectedId").toString(), QStringLiteral("builtin-cross"));
    QCOMPARE(status(), QStringLiteral("Crosshair profile deleted."));
}

void tst_CrosshairProfilesPage::tileClickClearsFeedbackOnly()
{
    // Feedback is set directly, as if a save had just finished; a tile click must clear it.
    m_page->setProperty("feedback", QStringLiteral("Crosshair profile saved."));
    select(QStringLiteral("builtin-dot"));
    QCOMPARE(status(), QString());
    // A library error outlasts a click on a tile.
    QCOMPARE(m_profiles->importPng(QUrl(QStringLiteral("https://example.invalid/x.png")), QStringLiteral("X")), QString());
    QVERIFY(!m_profiles->error().isEmpty());
    select(QStringLiteral("builtin-ring"));
    // The library error still shows after a tile click; only the page's own feedback is cleared.
    QCOMPARE(status(), m_profiles->error());
}

void tst_CrosshairProfilesPage::lockedStore_data()
{
    // Each row pairs a name with the operation it tests; the helper adds the exclusive column that
    // the test fetches.
    crosshairtest::addLockedStoreRows({{"save in place", QStringLiteral("edit")},
                                       {"save a template's copy", QStringLiteral("template")},
                                       {"delete", QStringLiteral("delete")}});
}

// Another process holds the store's write lock through the write: the library's message shows
// where the user is, the dialog stays with its draft, nothing is stored, and the image an open
// draft protects stays on disk.
void tst_CrosshairProfilesPage::lockedStore()
{
    QFETCH(QString, operation);
    QFETCH(bool, exclusive);
    const QString id = m_profiles->importPng(m_library->file(QStringLiteral("a.png"), crosshairtest::pngBytes(32)),
                                             QStringLiteral("Pic"));
    QVERIFY(!id.isEmpty());
    // The template case selects builtin-ring, because saving it creates a copy rather than writing
    // the built-in.
    select(operation == QLatin1String("template") ? QStringLiteral("builtin-ring") : id);
    QObject *open = nullptr;
    QString confirm;
    if (operation == QLatin1String("delete")) {
        click(QStringLiteral("deleteCrosshairProfile"));
        open = dialog(QStringLiteral("deleteCrosshairProfileDialog"));
        confirm = QStringLiteral("confirmDeleteCrosshairProfile");
    } else {
        click(QStringLiteral("editCrosshairProfile"));
        open = dialog(QStringLiteral("crosshairProfileEditor"));
        confirm = QStringLiteral("saveCrosshairProfileEdit");
    }
    QTRY_VERIFY(open->property("opened").toBool());
    if (operation != QLatin1String("delete")) {
        QMetaObject::invokeMethod(itemByName(open->property("contentItem").value<QQuickItem *>(), "crosshairProfileParameters"),
                                  "edited", Q_ARG(QVariant, QVariant(QVariantMap{{"opacity", 10}})));
        // The stored image is replaced meanwhile: only the open draft still names the old one.
        if (operation == QLatin1String("edit"))
            QVERIFY(m_profiles->replacePng(id, m_library->file(QStringLiteral("b.png"), crosshairtest::pngBytes(64))));
    }
    // Snapshots of the store's bytes, the image files and the profile count, taken before the
    // locked press.
    const QByteArray stored = m_library->rawPayload();
    const QStringList images = m_library->storedImages();
    const int profiles = m_profiles->profiles().size();

    WriteLockHolder lock;
    // The lock is taken on the library's database file, exclusive or not as the row says.
    QVERIFY(lock.acquire(m_library->databasePath(), exclusive));
    click(confirm);
    QVERIFY(!m_profiles->error().isEmpty());
    // The failed write leaves the dialog open, keeps its draft and shows the library's message
    // both in the dialog and on the page.
    QVERIFY(open->property("visible").toBool());
    QCOMPARE(status(), m_profiles->error());
    QVERIFY2(showsText(open, m_profiles->error()), "the dialog shows the library's message");
    if (operation != QLatin1String("delete"))
        QCOMPARE(open->property("draft").toMap().value("opacity").toInt(), 10);
    lock.release();

    // Nothing changed while the lock was held, so the image the draft protects is still on disk.
    QCOMPARE(m_library->rawPayload(), stored);
    QCOMPARE(m_library->storedImages(), images);
    QCOMPARE(m_profiles->profiles().size(), profiles);
    QCOMPARE(m_page->property("selectedId").toString(),
             operation == QLatin1String("template") ? QStringLiteral("builtin-ring") : id);
    // Once the store is free, the same press goes through.
    click(confirm);
    QTRY_VERIFY(!open->property("visible").toBool());
    QCOMPARE(m_profiles->error(), QString());
}

void tst_CrosshairProfilesPage::screenshot_data()
{
    // The rows come from pagescreenshot with a 1040 × 680 window and include the language column
    // the test fetches.
    pagescreenshot::addLooks(QSize(1040, 680));
}

// The page with the selected built-in cross, then the editor over a built-in dot: the tiles'
// fixed fill, the selected tile's accent, the editor's preview box with the dot at its centre.
void tst_CrosshairProfilesPage::screenshot()
{
    QFETCH(QString, language);
    // applyLook returns the window size it set; the test waits for the window to reach it.
    const QSize window = pagescreenshot::applyLook(m_shell->kit());
    QVERIFY(window.isValid());
    QTRY_COMPARE(m_shell->window()->size(), window);
    QObject *theme = m_shell->kit().singleton("Theme");
    QTRY_VERIFY(item(QStringLiteral("crosshairProfile:builtin-ring")));
    // Waits for rendering to settle before grabbing the window.
    QTest::qWait(200);
    QImage image = m_shell->window()->grabWindow();
    QVERIFY(image.save(pagescreenshot::path(QStringLiteral("crosshairprofiles"))));
    // The import button reads "Import PNG…" only in English.
    QCOMPARE(item("crosshairImport")->property("text").toString() == QStringLiteral("Import PNG…"), language == QLatin1String("en"));
    // The built-in names follow the language too.
    QStringList tileTexts;
    // Collects the text of every child of the tile, since the name is not in a named item.
    for (QQuickItem *child : item(QStringLiteral("crosshairProfile:builtin-none"))->findChildren<QQuickItem *>())
        tileTexts << child->property("text").toString();
    QVERIFY2(tileTexts.contains(language == QLatin1String("en") ? QStringLiteral("No crosshair") : QString::fromUtf8("无准星")),
             qPrintable(tileTexts.join(", ")));
    QQuickItem *ring = itemByName(item(QStringLiteral("crosshairProfile:builtin-ring")), QStringLiteral("crosshairTilePreview"));
    // Samples an 8 × 8 patch inside the tile's preview for its fixed fill.
    QVERIFY(pagescreenshot::colourIn(image, ring, QColor("#273345"), QRectF(4, 4, 8, 8)));
    QQuickItem *selected = item(QStringLiteral("crosshairProfile:builtin-cross"));
    QVERIFY(selected->property("primary").toBool());
    // The accent strip runs along the bottom of the selected tile. The same rectangle on the
    // unselected ring tile must not show it.
    QVERIFY(pagescreenshot::colourIn(image, selected, themeColor(theme, "accent"), QRectF(6, selected->height() - 8, 20, 4)));
    QVERIFY(!pagescreenshot::colourIn(image, item(QStringLiteral("crosshairProfile:builtin-ring")), themeColor(theme, "accent"),
                                      QRectF(6, selected->height() - 8, 20, 4)));

    select(QStringLiteral("builtin-dot"));
    click(QStringLiteral("editCrosshairProfile"));
    QObject *editor = dialog(QStringLiteral("crosshairProfileEditor"));
    QTRY_VERIFY(editor->property("opened").toBool());
    QTest::qWait(300);
    image = m_shell->window()->grabWindow();
    QVERIFY(image.save(pagescreenshot::path(QStringLiteral("crosshairprofileeditor"))));
    QQuickItem *box = item(QStringLiteral("crosshairProfileEditorPreview"));
    QVERIFY(pagescreenshot::colourIn(image, box, QColor("#253044"), QRectF(4, 4, 8, 8)));
    const QColor centre = image.pixelColor(box->mapToScene(QPointF(box->width() / 2, box->height() / 2)).toPoint());
    // The centre pixel's summed channel distance from the box fill must exceed 120. The fill
    // itself scores 0, so the dot must be drawn there.
    QVERIFY2(qAbs(centre.red() - 0x25) + qAbs(centre.green() - 0x30) + qAbs(centre.blue() - 0x44) > 120,
             qPrintable(centre.name()));
    // The editor must leave at least 32 pixels of the window free in each direction.
    QVERIFY(editor->property("width").toReal() <= window.width() - 32);
    QVERIFY(editor->property("height").toReal() <= window.height() - 32);
    QTest::keyClick(m_shell->window(), Qt::Key_Escape);
    QTRY_VERIFY(!editor->property("visible").toBool());
}

// Tab walks the actions in their order with the focus frame shown, Space presses, the editor
// takes the focus on its name field and gives it back on Escape, and the delete confirmation
// closes on Escape without deleting.
void tst_CrosshairProfilesPage::keyboardOnly()
{
    const QString mine = m_profiles->saveTemplate(QVariantMap{{"style", "cross"}}, QStringLiteral("Mine"));
    select(mine);
    QWindow *window = m_shell->window();
    // Keyboard navigation is turned on so that focused buttons report keyboardFocusVisible.
    m_shell->kit().setKeyboardNavigation(true);
    // TabFocusReason makes this focus count as a keyboard move, like a real Tab.
    item("crosshairImport")->forceActiveFocus(Qt::TabFocusReason);
    const QStringList order{"duplicateCrosshairProfile", "editCrosshairProfile"};
    for (const QString &name : order) {
        QTest::keyClick(window, Qt::Key_Tab);
        QTRY_VERIFY2(item(name)->hasActiveFocus(), qPrintable(name));
        QVERIFY2(item(name)->property("keyboardFocusVisible").toBool(), qPrintable(name));
    }
    // "Replace PNG…" has no name; "Delete" follows it.
    QTest::keyClick(window, Qt::Key_Tab);
    QCOMPARE(window->property("activeFocusItem").value<QQuickItem *>()->property("text").toString(), QStringLiteral("Replace PNG…"));
    QTest::keyClick(window, Qt::Key_Tab);
    QTRY_VERIFY(item("deleteCrosshairProfile")->hasActiveFocus());
    // Two Backtabs step back past the replace button to edit.
    QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_VERIFY(item("editCrosshairProfile")->hasActiveFocus());

    // Space presses the focused edit button, which opens the editor with focus on its name field.
    QTest::keyClick(window, Qt::Key_Space);
    QObject *editor = dialog(QStringLiteral("crosshairProfileEditor"));
    QTRY_VERIFY(editor->property("opened").toBool());
    QTRY_VERIFY(item("crosshairProfileName")->hasActiveFocus());
    QTest::keyClick(window, Qt::Key_Tab);
    QQuickItem *next = window->property("activeFocusItem").value<QQuickItem *>();
    QVERIFY(next && next != item("crosshairProfileName"));
    // Tab moves focus within the editor's content and does not escape to the page behind it.
    QVERIFY2(editor->property("contentItem").value<QQuickItem *>()->isAncestorOf(next), "Tab stays in the editor");
    QTest::keyClick(window, Qt::Key_Escape);
    QTRY_VERIFY(!editor->property("visible").toBool());
    // Closing with Escape returns focus to the edit button, with its focus frame still shown.
    QTRY_VERIFY(item("editCrosshairProfile")->hasActiveFocus());
    QVERIFY(item("editCrosshairProfile")->property("keyboardFocusVisible").toBool());

    // Two Tabs go from edit past the replace button to delete.
    QTest::keyClick(window, Qt::Key_Tab);
    QTest::keyClick(window, Qt::Key_Tab);
    QTRY_VERIFY(item("deleteCrosshairProfile")->hasActiveFocus());
    QTest::keyClick(window, Qt::Key_Space);
    QObject *confirm = dialog(QStringLiteral("deleteCrosshairProfileDialog"));
    QTRY_VERIFY(confirm->property("opened").toBool());
    QTest::keyClick(window, Qt::Key_Escape);
    QTRY_VERIFY(!confirm->property("visible").toBool());
    // Escape closes the confirmation without deleting, and focus returns to the delete button.
    QVERIFY(!m_profiles->profile(mine).isEmpty());
    QTRY_VERIFY(item("deleteCrosshairProfile")->hasActiveFocus());
}

QTEST_MAIN(tst_CrosshairProfilesPage)
#include "tst_crosshairprofilespage.moc"
