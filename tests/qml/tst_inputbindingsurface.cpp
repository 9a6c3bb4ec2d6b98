/*
 * Exercises InputBindingSurface by itself in a plain QML host, over the real binding model's
 * preview and a published overlayController object. init() prepares the model, the kit and the
 * engine's registrations, but each test calls create() itself with a window size and an overlay
 * mode, because most layout and leave behaviour depends on those two. The host's leave(kind)
 * builds a new route object each time and hands it to requestLeave; onLeaveApproved records the
 * route's kind, or "none" for a null route, and whether the very object that was sent came back.
 * The tests drive the surface through named items, popups found by object name, direct
 * invokeMethod calls and simulated keys and clicks, and they read the results from the model, the
 * host's records and the surface's properties. cleanup() fails the test on any unexpected warning,
 * as in the page test.
 */
#include "controllerart.h"
#include "inputbindingmodel.h"
#include "kitfixture.h"
#include "shellfixture.h"
#include "pagescreenshot.h"

#include <QJSValue>
#include <QQmlContext>
#include <QSignalSpy>
#include <QTest>

using namespace orvanel;

// The binding surface over the real binding model's preview ("igspc.pm2008-m203cn"), with a
// stand-in for the in-game overlay's controller: the leave protocol and its prompt, direct save
// and discard, the group controls at each width, the header and status line, the host capture,
// the dialogs and the regional result, and keyboard use.
class tst_InputBindingSurface : public QObject
{
    Q_OBJECT
public:
    static void initMain() { initKitTestMain(); }

private slots:
    void init();
    void cleanup();
    void leaveWithoutChanges();
    void promptAnswers_data();
    void promptAnswers();
    void leaveIgnoredWhileAsking_data();
    void leaveIgnoredWhileAsking();
    void saveAndDiscardStay();
    void groupControls_data();
    void groupControls();
    void groupChoiceCancelsCapture();
    void header();
    void statusLine();
    void hostCaptured();
    void restoreDefaults();
    void regionalResult();
    void escapeLeavesThroughEditor_data();
    void escapeLeavesThroughEditor();
    void keyboardWalk();
    void screenshots_data();
    void screenshots();

private:
    // Defaults to 1100 by 800 in page mode; groupControls and escapeLeavesThroughEditor pass other
    // values.
    void create(QSize size = QSize(1100, 800), bool overlayMode = false);
    // Searches the whole window's content, so it also reaches buttons inside open popups such as
    // inputSave and inputKeep.
    QQuickItem *item(const QString &name) const { return itemByName(m_kit->window()->contentItem(), name); }
    // Returns a QObject because Qt Quick Controls popups are not items; the search starts at the
    // surface that declares them.
    QObject *popup(const char *name) const { return findByName(m_surface, QLatin1String(name)); }
    // Refuses hidden or disabled targets, naming the target in the failure, so a test cannot pass
    // by clicking something a user could not click.
    void click(QQuickItem *target);
    void leave(const QString &kind);
    // Binding "east" is the one edit every test uses; the second check confirms that it actually
    // made the preview dirty.
    void makeDirty();
    QQuickItem *editor() const { return qvariant_cast<QQuickItem *>(m_surface->property("editor")); }

    std::unique_ptr<InputBindingModel> m_model;
    std::unique_ptr<KitFixture> m_kit;
    QObject *m_overlay = nullptr;
    QQuickItem *m_root = nullptr;
    // Nulled in cleanup together with m_root, before the kit that owns the scene is reset.
    QQuickItem *m_surface = nullptr;
};

void tst_InputBindingSurface::init()
{
    m_model = std::make_unique<InputBindingModel>();
    m_model->setPreviewDevices({QStringLiteral("sample-xbox")});
    QVERIFY(m_model->openPreview(QStringLiteral("igspc.pm2008-m203cn")));
    m_kit = std::make_unique<KitFixture>();
    m_kit->engine().rootContext()->setContextProperty(QStringLiteral("inputBindingModel"), m_model.get());
    m_kit->engine().addImageProvider(QStringLiteral("controller"), new ControllerArt);
    m_overlay = m_kit->publish(QStringLiteral("overlayController"),
                               "import QtQml\nQtObject { property bool active: false; signal changed() }");
}

void tst_InputBindingSurface::cleanup()
{
    m_root = m_surface = nullptr;
    const QString warnings = m_kit ? m_kit->unexpectedWarnings() : QString();
    m_kit.reset();
    m_model.reset();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

void tst_InputBindingSurface::create(QSize size, bool overlayMode)
{
    // overlayMode is spliced into the QML source as the literal true or false, so each mode builds
    // its own component.
    m_root = qobject_cast<QQuickItem *>(m_kit->create(R"(
import QtQuick
import Orvanel
Item {
    anchors.fill: parent
    property alias surface: surface
    property var sent: null
    property var approved: []
    property bool sameRoute: false
    function leave(kind) {
        sent = { kind: kind, detail: [1, 2] }
        surface.requestLeave(sent)
    }
    InputBindingSurface {
        id: surface
        anchors.fill: parent
        gameId: "igspc.pm2008-m203cn"
        overlayMode: )" + QByteArray(overlayMode ? "true" : "false") + R"(
        onLeaveApproved: route => {
            parent.sameRoute = route === parent.sent
            parent.approved = parent.approved.concat([route ? route.kind : "none"])
        }
    }
})",
                                                      size));
    QVERIFY(m_root);
    m_surface = qvariant_cast<QQuickItem *>(m_root->property("surface"));
    QVERIFY(m_surface);
    // Called once after creation, as a host would do, so tests can wait for the editor's focus.
    QMetaObject::invokeMethod(m_surface, "activateEditor");
}

void tst_InputBindingSurface::click(QQuickItem *target)
{
    QVERIFY(target);
    QVERIFY2(target->isVisible() && target->isEnabled(), qPrintable(target->objectName()));
    clickItem(target);
}

void tst_InputBindingSurface::leave(const QString &kind)
{
    QMetaObject::invokeMethod(m_root, "leave", Q_ARG(QVariant, kind));
}

void tst_InputBindingSurface::makeDirty()
{
    QVERIFY(m_model->bindControl(QStringLiteral("east"), true));
    QVERIFY(m_model->dirty());
}

// The kinds approved so far, in order, as plain strings.
QStringList approvals(QQuickItem *root)
{
    return plain(root->property("approved")).toStringList();
}

void tst_InputBindingSurface::leaveWithoutChanges()
{
    create();
    // With a clean preview there is nothing to ask, so the route is approved at once and no
    // pending route is kept.
    leave(QStringLiteral("section"));
    QCOMPARE(approvals(m_root), QStringList{"section"});
    QVERIFY(m_root->property("sameRoute").toBool());
    QVERIFY(routeKind(m_surface).isEmpty());
    QVERIFY(!popup("inputSavePrompt")->property("visible").toBool());
}

void tst_InputBindingSurface::promptAnswers_data()
{
    // "escape" presses Escape and "outside" clicks the window's corner; any other value is the
    // object name of the prompt button to click.
    QTest::addColumn<QString>("answer"); // a button's name, "escape" or "outside"
    QTest::addColumn<bool>("leaves");
    QTest::addColumn<bool>("dirtyAfter");

    // Keep editing, Escape and an outside press all leave the edit unsaved and approve nothing.
    QTest::newRow("keep editing") << "inputKeep" << false << true;
    QTest::newRow("escape keeps editing") << "escape" << false << true;
    QTest::newRow("a press outside does nothing") << "outside" << false << true;
    // Save and Discard both clear the dirty state and then approve the pending route.
    QTest::newRow("save preview") << "inputSave" << true << false;
    QTest::newRow("don't save") << "inputDiscard" << true << false;
}

void tst_InputBindingSurface::promptAnswers()
{
    QFETCH(QString, answer);
    QFETCH(bool, leaves);
    QFETCH(bool, dirtyAfter);

    create();
    makeDirty();
    leave(QStringLiteral("system"));
    QObject *prompt = popup("inputSavePrompt");
    QTRY_VERIFY(prompt->property("opened").toBool());
    QVERIFY(approvals(m_root).isEmpty());
    // The requested route is held while the prompt is open, and nothing is approved yet.
    QCOMPARE(routeKind(m_surface), QStringLiteral("system"));
    QVERIFY(m_surface->property("confirmationVisible").toBool());
    QVERIFY(showsText(prompt, QStringLiteral("This saves only the current preview, not the game's configuration.")));
    QCOMPARE(item("inputSave")->property("text").toString(), QStringLiteral("Save preview"));

    if (answer == QLatin1String("escape"))
        QTest::keyClick(m_kit->window(), Qt::Key_Escape);
    else if (answer == QLatin1String("outside"))
        QTest::mouseClick(m_kit->window(), Qt::LeftButton, {}, QPoint(5, 5));
    else
        click(item(answer));

    // Only an outside press leaves the prompt open, and only then is the pending route kept; each
    // of the other answers closes it and clears the route.
    const bool stays = answer == QLatin1String("outside");
    QCOMPARE(prompt->property("visible").toBool(), stays);
    QCOMPARE(m_model->dirty(), dirtyAfter);
    QCOMPARE(approvals(m_root), leaves ? QStringList{"system"} : QStringList());
    if (leaves)
        QVERIFY(m_root->property("sameRoute").toBool());
    QCOMPARE(routeKind(m_surface).isEmpty(), !stays);
    // Answers that close the prompt without leaving hand focus back to the editor.
    if (!leaves && !stays)
        QTRY_VERIFY(editor()->hasActiveFocus());
}

void tst_InputBindingSurface::leaveIgnoredWhileAsking_data()
{
    // "prompt" starts a leave; any other value is the name of a page button that opens a dialog.
    QTest::addColumn<QString>("asking"); // the prompt or a dialog's page button

    QTest::newRow("prompt") << "prompt";
    QTest::newRow("restore defaults dialog") << "restoreInputDefaults";
}

void tst_InputBindingSurface::leaveIgnoredWhileAsking()
{
    QFETCH(QString, asking);

    create();
    makeDirty();
    if (asking == QLatin1String("prompt"))
        leave(QStringLiteral("section"));
    else
        click(item(asking));
    QTRY_VERIFY(m_surface->property("confirmationVisible").toBool());
    // For the dialog row no leave was sent, so the recorded kind is whatever the surface held
    // before, and it must stay so.
    const QString before = routeKind(m_surface);

    // A second request while something is being asked neither replaces the pending route nor is
    // approved.
    leave(QStringLiteral("quit"));
    QCOMPARE(routeKind(m_surface), before);
    QVERIFY(approvals(m_root).isEmpty());
    QVERIFY(m_model->dirty());
}

void tst_InputBindingSurface::saveAndDiscardStay()
{
    create();
    // Save and Discard are disabled until the preview has something to save or discard.
    QVERIFY(!item("overlaySaveBindings")->isEnabled());
    QVERIFY(!item("overlayDiscardBindings")->isEnabled());
    makeDirty();
    click(item("overlayDiscardBindings"));
    QVERIFY(!m_model->dirty());
    makeDirty();
    QSignalSpy saved(m_model.get(), &InputBindingModel::saveFinished);
    click(item("overlaySaveBindings"));
    QVERIFY(!m_model->dirty());
    // Saving directly keeps the user on the surface: no route is approved, and the surface is not
    // left waiting for the save.
    QVERIFY(approvals(m_root).isEmpty());
    QVERIFY(!m_surface->property("waitingSave").toBool());
}

void tst_InputBindingSurface::groupControls_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("overlayMode");
    QTest::addColumn<bool>("rail");
    QTest::addColumn<bool>("buttons");
    QTest::addColumn<bool>("picker");
    QTest::addColumn<bool>("compact");

    // In page mode the rail shows from 1040 wide and the compact buttons below that; in overlay
    // mode the buttons hold down to 760, and at 759 the picker takes over and the editor turns
    // compact.
    QTest::newRow("1040, rail") << 1040 << false << true << false << false << false;
    QTest::newRow("1039, buttons") << 1039 << false << false << true << false << false;
    QTest::newRow("overlay 760, buttons") << 760 << true << false << true << false << false;
    QTest::newRow("overlay 759, picker") << 759 << true << false << false << true << true;
}

void tst_InputBindingSurface::groupControls()
{
    QFETCH(int, width);
    QFETCH(bool, overlayMode);
    QFETCH(bool, rail);
    QFETCH(bool, buttons);
    QFETCH(bool, picker);
    QFETCH(bool, compact);

    create(QSize(width, 800), overlayMode);
    // Confirms the surface fills the window, so the threshold is tested at exactly the given
    // width.
    QCOMPARE(m_surface->width(), double(width));
    QCOMPARE(item("inputGroupRail")->isVisible(), rail);
    QCOMPARE(shownByName(m_surface, QStringLiteral("inputGroup:p1")), rail);
    QCOMPARE(shownByName(m_surface, QStringLiteral("inputCompactGroup:p1")), buttons);
    QCOMPARE(item("inputGroupPicker")->isVisible(), picker);
    QCOMPARE(editor()->property("compact").toBool(), compact);
    // Header, footer hint and restore button show only in page mode.
    QCOMPARE(item("inputSurfaceHeader")->isVisible(), !overlayMode);
    QCOMPARE(item("inputFooterHint")->isVisible(), !overlayMode);
    QCOMPARE(item("restoreInputDefaults")->isVisible(), !overlayMode);
    // The preview states no player limit, whatever its groups.
    QVERIFY(!item("inputPlayerLimit")->isVisible() && !item("inputCompactPlayerLimit")->isVisible());
    const QVariantList groups = plain(m_surface->property("groups")).toList();
    QCOMPARE(groups.size(), m_model->availableGroups().size());
    // The scroll view's two-panel mode: from 760 wide or in a compact overlay.
    QQuickItem *scroll = item("inputScroll");
    // For example, a scroll view 760 wide is two-panel, and so is a narrower one when the editor
    // is compact.
    QCOMPARE(scroll->property("twoPanel").toBool(), scroll->width() >= 760 || compact);
}

void tst_InputBindingSurface::groupChoiceCancelsCapture()
{
    // 1040 wide, so the rail and its inputGroup buttons are visible to click.
    create(QSize(1040, 800));
    QMetaObject::invokeMethod(editor(), "beginAppend");
    QVERIFY(editor()->property("bindingActive").toBool());
    QVERIFY(item("inputCancelCapture")->isVisible());
    click(item("inputGroup:p2"));
    // Choosing a group both switches the model's group and ends the capture that was under way.
    QCOMPARE(m_model->group(), QStringLiteral("p2"));
    QVERIFY(!editor()->property("bindingActive").toBool());
    QVERIFY(item("inputGroup:p2")->property("primary").toBool());
    QVERIFY(!item("inputGroup:p1")->property("primary").toBool());
    // The groups are kept while the model reports other changes.
    const QVariant before = m_surface->property("groups");
    QSignalSpy groupsChanged(m_surface, SIGNAL(groupsChanged()));
    QVERIFY(m_model->bindControl(QStringLiteral("east"), true));
    // An edit that does not change the groups does not emit groupsChanged.
    QCOMPARE(groupsChanged.count(), 0);
}

void tst_InputBindingSurface::header()
{
    create(QSize(1100, 800));
    QQuickItem *title = item("inputGameTitle");
    QQuickItem *marker = item("inputDirtyMarker");
    QCOMPARE(title->property("text").toString(), m_model->title());
    QVERIFY(!marker->isVisible());
    // With room to spare the title takes its natural width.
    QCOMPARE(title->width(), title->implicitWidth());
    makeDirty();
    QVERIFY(marker->isVisible());
    // The marker follows the title with a gap of 6.
    QCOMPARE(marker->x(), title->width() + 6);
    QCOMPARE(item("floatInputEditor")->property("text").toString(), QStringLiteral("Open floating editor"));
    // The button's text follows the floating property, and clicking it emits floatingRequested
    // once.
    m_surface->setProperty("floating", true);
    QCOMPARE(item("floatInputEditor")->property("text").toString(), QStringLiteral("Return to main window"));
    QSignalSpy requested(m_surface, SIGNAL(floatingRequested()));
    click(item("floatInputEditor"));
    QCOMPARE(requested.count(), 1);
    QCOMPARE(item("inputSessionState")->property("text").toString(), QStringLiteral("Preview configuration"));
    QVERIFY(item("inputPreviewNotice")->isVisible());
    QCOMPARE(item("inputFooterHint")->property("text").toString(), QStringLiteral("Preview saves last for this session only."));

    // Narrower: a long title is cut so that the marker still ends within the row.
    m_kit->window()->resize(QSize(560, 800));
    QTRY_VERIFY(title->width() < title->implicitWidth());
    QQuickItem *row = title->parentItem();
    QVERIFY(row->width() > marker->implicitWidth() + 6);
    QVERIFY(title->width() > 0);
    // A half-pixel allowance covers rounding in the layout.
    QVERIFY(marker->x() + marker->implicitWidth() <= row->width() + 0.5);
    // Narrower than the marker and its gap: no title at all, never a negative width.
    m_kit->window()->resize(QSize(400, 800));
    QTRY_VERIFY(row->width() < marker->implicitWidth() + 6);
    // Once the row is narrower than the marker plus its gap, the title is set to zero width and
    // the marker sits at 6, the gap alone.
    QCOMPARE(title->width(), 0.0);
    QCOMPARE(marker->x(), 6.0);
}

void tst_InputBindingSurface::statusLine()
{
    create();
    QQuickItem *status = item("inputStatusText");
    QObject *theme = m_kit->singleton("Theme");
    QCOMPARE(status->property("text").toString(),
             QStringLiteral("Click a binding to replace it; use × to remove it, or add another binding."));
    // The resting hint is muted; during a capture the status line names the selected control and
    // turns to the warning colour.
    QCOMPARE(colorOf(status, "color"), themeColor(theme, "textMuted"));
    QMetaObject::invokeMethod(editor(), "beginAppend");
    QCOMPARE(status->property("text").toString(),
             QStringLiteral("Adding binding for %1. Press a key or operate the selected device.").arg(m_model->selectedName()));
    QCOMPARE(colorOf(status, "color"), themeColor(theme, "warning"));
    // Cancelling the capture through its button restores the muted colour.
    click(item("inputCancelCapture"));
    QVERIFY(!editor()->property("bindingActive").toBool());
    QCOMPARE(colorOf(status, "color"), themeColor(theme, "textMuted"));
}

void tst_InputBindingSurface::hostCaptured()
{
    create();
    QMetaObject::invokeMethod(editor(), "beginAppend");
    QVERIFY(editor()->property("bindingActive").toBool());
    m_overlay->setProperty("active", true);
    // The overlay taking over disables the surface and ends the capture in progress.
    QVERIFY(m_surface->property("hostCaptured").toBool());
    QVERIFY(!m_surface->isEnabled());
    QVERIFY(!editor()->property("bindingActive").toBool());
    // Activation changes nothing while the overlay edits.
    m_kit->window()->contentItem()->forceActiveFocus();
    QMetaObject::invokeMethod(m_surface, "activateEditor");
    QVERIFY(!editor()->hasActiveFocus());
    m_overlay->setProperty("active", false);
    QVERIFY(m_surface->isEnabled());
    // Once the overlay is inactive, activation gives the editor focus again.
    QMetaObject::invokeMethod(m_surface, "activateEditor");
    QVERIFY(editor()->hasActiveFocus());
}

void tst_InputBindingSurface::restoreDefaults()
{
    create();
    makeDirty();
    QMetaObject::invokeMethod(editor(), "beginAppend");
    click(item("restoreInputDefaults"));
    QObject *dialog = popup("restoreInputDefaultsDialog");
    QTRY_VERIFY(dialog->property("opened").toBool());
    // Opening the dialog ends the capture started just before.
    QVERIFY(!editor()->property("bindingActive").toBool());
    QCOMPARE(dialog->property("title").toString(), QStringLiteral("Restore default bindings?"));
    click(item("confirmRestoreInputDefaults"));
    QTRY_VERIFY(!dialog->property("visible").toBool());
    // The preview's defaults are the bindings it opened with.
    QVERIFY(!m_model->dirty());
}

void tst_InputBindingSurface::regionalResult()
{
    create(QSize(900, 700));
    // Each signal opens the dialog, whatever the model holds.
    QMetaObject::invokeMethod(m_model.get(), "regionalCopyFinished");
    QObject *dialog = popup("regionalBindingsResult");
    QTRY_VERIFY(dialog->property("opened").toBool());
    QVERIFY(m_surface->property("confirmationVisible").toBool());
    click(item("closeRegionalBindingsResult"));
    QTRY_VERIFY(!dialog->property("visible").toBool());

    // Three results cover the cases: a labelled save, an unlabelled skip and a failure whose label
    // and reason contain markup.
    dialog->setProperty("results", QVariantList{
        QVariantMap{{"game", "g.jp"}, {"label", "Japan"}, {"result", "saved"}},
        QVariantMap{{"game", "g.us"}, {"label", ""}, {"result", "skipped"}, {"reason", "Different input profile format"}},
        QVariantMap{{"game", "g.as"}, {"label", "<i>Asia</i>"}, {"result", "failed"}, {"reason", "<b>Disk</b> full"}}});
    QMetaObject::invokeMethod(dialog, "open");
    QTRY_VERIFY(dialog->property("opened").toBool());
    QObject *theme = m_kit->singleton("Theme");
    QCOMPARE(item("regionalResult:0")->property("text").toString(), QStringLiteral("Japan · Saved"));
    QCOMPARE(colorOf(item("regionalResult:0"), "color"), themeColor(theme, "text"));
    // An empty label falls back to the game id, and a reason goes on a second line.
    QCOMPARE(item("regionalResult:1")->property("text").toString(),
             QStringLiteral("g.us · Skipped\nDifferent input profile format"));
    QQuickItem *failed = item("regionalResult:2");
    QCOMPARE(failed->property("text").toString(), QStringLiteral("<i>Asia</i> · Save not confirmed\n<b>Disk</b> full"));
    // The failed row is plain text, so its markup shows literally, and it uses the danger colour.
    QCOMPARE(failed->property("textFormat").toInt(), int(Qt::PlainText));
    QCOMPARE(colorOf(failed, "color"), themeColor(theme, "danger"));
    // The width cap, and the window less 32 below it.
    QCOMPARE(dialog->property("width").toDouble(), 540.0);
    m_kit->window()->resize(QSize(500, 700));
    QTRY_COMPARE(dialog->property("width").toDouble(), 468.0);
}

void tst_InputBindingSurface::escapeLeavesThroughEditor_data()
{
    QTest::addColumn<bool>("overlayMode");
    QTest::addColumn<QString>("kind");

    // Escape leaves by "back" in page mode and by "close" in overlay mode.
    QTest::newRow("page") << false << "back";
    QTest::newRow("overlay") << true << "close";
}

void tst_InputBindingSurface::escapeLeavesThroughEditor()
{
    QFETCH(bool, overlayMode);
    QFETCH(QString, kind);

    create(QSize(1100, 800), overlayMode);
    QTRY_VERIFY(editor()->hasActiveFocus());
    // A capture is ended first; the next Escape leaves.
    QMetaObject::invokeMethod(editor(), "beginAppend");
    // The first Escape only ends the capture and approves nothing.
    QTest::keyClick(m_kit->window(), Qt::Key_Escape);
    QVERIFY(!editor()->property("bindingActive").toBool());
    QVERIFY(approvals(m_root).isEmpty());
    QTest::keyClick(m_kit->window(), Qt::Key_Escape);
    QCOMPARE(approvals(m_root), QStringList{kind});

    // From a button of the surface too.
    makeDirty();
    // Focus is put on a surface button with a tab reason, showing that Escape leaves from there
    // too; being dirty, it asks first.
    item("overlaySaveBindings")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(m_kit->window(), Qt::Key_Escape);
    QTRY_VERIFY(popup("inputSavePrompt")->property("opened").toBool());
    QCOMPARE(routeKind(m_surface), kind);
}

void tst_InputBindingSurface::keyboardWalk()
{
    create(QSize(1100, 800));
    m_kit->setKeyboardNavigation(true);
    makeDirty();
    // The surface's own controls come in reading order, each with its focus ring.
    const QStringList chain = tabChain(m_kit->window());
    const QStringList own = {"floatInputEditor", "inputGroup:p1", "inputGroup:p2", "restoreInputDefaults",
                             "overlayDiscardBindings", "overlaySaveBindings"};
    int last = -1;
    for (const QString &name : own) {
        const int at = chain.indexOf(name);
        // Each name must come after the one before it; a missing name gives -1, which fails the
        // check even for the first entry, since last starts at -1.
        QVERIFY2(at > last, qPrintable(name + " in " + chain.join(", ")));
        last = at;
    }
    // Walks the whole chain once; any stop the helper reports without a focus ring fails the test.
    const QStringList walk = tabWalk(m_kit->window(), chain.size());
    QVERIFY2(!walk.join(",").contains(QStringLiteral("(no ring)")), qPrintable(walk.join(", ")));

    // "Keep editing" gives the focus back to the editor.
    leave(QStringLiteral("back"));
    QTRY_VERIFY(popup("inputSavePrompt")->property("opened").toBool());
    // The prompt first focuses Save; Backtab reaches Keep editing, and Space presses it.
    QTRY_VERIFY(item("inputSave")->hasActiveFocus());
    QTest::keyClick(m_kit->window(), Qt::Key_Backtab);
    QVERIFY(item("inputKeep")->hasActiveFocus());
    QTest::keyClick(m_kit->window(), Qt::Key_Space);
    QTRY_VERIFY(!popup("inputSavePrompt")->property("visible").toBool());
    QVERIFY(editor()->hasActiveFocus());
}

void tst_InputBindingSurface::screenshots_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QString>("shows"); // "page", "prompt", or a dialog's name

    // Five subjects in each of two looks give ten rows: the light English one at the minimum size
    // and the dark Chinese one at 1920 by 1080.
    for (const char *shows : {"page", "prompt", "restoreInputDefaultsDialog", "regionalBindingsConfirm",
                              "regionalBindingsResult"}) {
        QTest::addRow("%s light en minimum", shows) << "Silver fox" << "en" << QSize(900, 620) << shows;
        QTest::addRow("%s dark zh_CN large", shows) << "Graphite" << "zh_CN" << QSize(1920, 1080) << shows;
    }
}

void tst_InputBindingSurface::screenshots()
{
    QFETCH(QString, shows);
    QFETCH(QString, language);

    create(QSize(900, 620));
    // The look may resize the window; an empty size means it was not applied.
    const QSize size = pagescreenshot::applyLook(*m_kit);
    QVERIFY(!size.isEmpty());
    // Dirty in every row, so the marker shows and Save is enabled.
    makeDirty();
    QObject *theme = m_kit->singleton("Theme");
    QObject *shown = nullptr;
    if (shows == QLatin1String("prompt")) {
        leave(QStringLiteral("back"));
        shown = popup("inputSavePrompt");
    } else if (shows != QLatin1String("page")) {
        // Any subject other than "page" and "prompt" is a popup's object name, opened directly.
        shown = popup(shows.toLatin1().constData());
        if (shows == QLatin1String("regionalBindingsResult"))
            shown->setProperty("results", QVariantList{
                QVariantMap{{"game", "g.jp"}, {"label", "Japan"}, {"result", "saved"}},
                QVariantMap{{"game", "g.as"}, {"label", "Asia"}, {"result", "failed"}, {"reason", "Disk full"}}});
        QMetaObject::invokeMethod(shown, "open");
    }
    if (shown)
        QTRY_VERIFY(shown->property("opened").toBool());
    QTest::qWait(50);
    const QImage image = m_kit->window()->grabWindow();
    QVERIFY(!image.isNull());
    image.save(pagescreenshot::path(QStringLiteral("inputbindingsurface")));

    // The dirty marker in the warning colour, the primary Save in the accent colour.
    QQuickItem *marker = item("inputDirtyMarker");
    // With no popup the page shows undimmed: the marker in the warning colour and Save in the
    // accent colour.
    if (!shown) {
        QVERIFY(pagescreenshot::colourIn(image, marker, themeColor(theme, "warning"), QRectF(0, 0, marker->width(), marker->height())));
        QQuickItem *save = item("overlaySaveBindings");
        QVERIFY(pagescreenshot::colourIn(image, save, themeColor(theme, "accent"), QRectF(2, 2, 10, 10)));
        // The status line starts with the English hint only in the "en" rows; in any other
        // language it must be translated.
        const QString standing = language == QLatin1String("en")
            ? QStringLiteral("Click a binding") : QString();
        if (!standing.isEmpty())
            QVERIFY(item("inputStatusText")->property("text").toString().startsWith(standing));
        else
            QVERIFY(!item("inputStatusText")->property("text").toString().startsWith(QStringLiteral("Click a binding")));
        return;
    }
    // A popup dims the page: the marker no longer shows its own colour, and the popup's panel does.
    QVERIFY(!pagescreenshot::colourIn(image, marker, themeColor(theme, "warning"), QRectF(0, 0, marker->width(), marker->height())));
    QQuickItem *panel = qvariant_cast<QQuickItem *>(shown->property("background"));
    QVERIFY(panel);
    QVERIFY(pagescreenshot::colourIn(image, panel, themeColor(theme, "panel"), QRectF(20, 20, 10, 10)));
    // Outside English, the popup must not show the English words Cancel or Done.
    if (language != QLatin1String("en"))
        QVERIFY(!showsText(shown, QStringLiteral("Cancel")) && !showsText(shown, QStringLiteral("Done")));
}

QTEST_MAIN(tst_InputBindingSurface)
#include "tst_inputbindingsurface.moc"
