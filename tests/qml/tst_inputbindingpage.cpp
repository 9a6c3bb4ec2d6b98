/*
 * Exercises the input binding page as a StackView entry, with the real binding model's preview and
 * a published overlayController object in a fresh kit for every test. init() opens the preview,
 * registers the model and the controller image provider, and only then calls create(), so the
 * page's bindings see a loaded model from the start. The accessors re-read the page's surface,
 * editor and editorWindow properties on each call, so every check sees the parenting that follows
 * the latest float or dock. The QML host records each route it sends and each approval, including
 * whether the approved route is the first one sent and whether the floating window was still
 * visible at that moment; the C++ side reads these back. cleanup() collects the kit's unexpected
 * warnings before destroying it, and fails the test if there were any.
 */
#include "controllerart.h"
#include "inputbindingmodel.h"
#include "kitfixture.h"
#include "shellfixture.h"
#include "pagescreenshot.h"

#include <QGuiApplication>
#include <QJSValue>
#include <QQmlContext>
#include <QQuickWindow>
#include <QTest>

using namespace orvanel;

// The binding page in a page stack over the real binding model's preview, offscreen: its members,
// activation through the stack, docking and floating the one surface, the floating window's
// closing, prompts in the window that shows the surface, and the overlay's capture of the page.
class tst_InputBindingPage : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls initMain before it constructs the application object, so kit-wide setup
    // made here is in place before any window exists.
    static void initMain() { initKitTestMain(); }

private slots:
    void init();
    void cleanup();
    void members();
    void stackActivation();
    void floatAndDock();
    void closingTheWindowDocks();
    void promptFollowsTheSurface();
    void windowActivation();
    void overlayDisablesPage();
    void screenshots_data();
    void screenshots();

private:
    void create();
    // Read anew on each call because floating and docking reparent the surface, and a cached
    // pointer would hide a replaced object.
    QQuickItem *surface() const { return qvariant_cast<QQuickItem *>(m_page->property("surface")); }
    QQuickItem *editor() const { return qvariant_cast<QQuickItem *>(m_page->property("editor")); }
    QQuickWindow *editorWindow() const { return qvariant_cast<QQuickWindow *>(m_page->property("editorWindow")); }
    // Found under the surface rather than the window, so the prompt is located wherever the
    // surface currently lives.
    QObject *prompt() const { return findByName(surface(), QStringLiteral("inputSavePrompt")); }
    // Floats when value is true and docks when it is false, through the page's own function.
    void setFloating(bool value);

    // Destroyed after the kit in cleanup, so the model outlives the QML that binds to it.
    std::unique_ptr<InputBindingModel> m_model;
    std::unique_ptr<KitFixture> m_kit;
    // Its active property is set to true in overlayDisablesPage to put the page into the
    // host-captured state.
    QObject *m_overlay = nullptr;
    // Not owned here; cleanup nulls this pointer and m_page before the kit that created them is
    // reset.
    QQuickItem *m_root = nullptr;
    QQuickItem *m_page = nullptr;
};

void tst_InputBindingPage::init()
{
    // A new model for each test, so edits such as bindControl("east") never carry over between
    // tests.
    m_model = std::make_unique<InputBindingModel>();
    m_model->setPreviewDevices({QStringLiteral("sample-xbox")});
    // If the preview fails to open, QVERIFY returns from init, and no page is created for that
    // test.
    QVERIFY(m_model->openPreview(QStringLiteral("igspc.pm2008-m203cn")));
    m_kit = std::make_unique<KitFixture>();
    // The name must match the inputBindingModel identifier that the page's QML reads from the root
    // context.
    m_kit->engine().rootContext()->setContextProperty(QStringLiteral("inputBindingModel"), m_model.get());
    m_kit->engine().addImageProvider(QStringLiteral("controller"), new ControllerArt);
    // Published with an active flag and a changed signal, the two members the page is given here
    // to react to.
    m_overlay = m_kit->publish(QStringLiteral("overlayController"),
                               "import QtQml\nQtObject { property bool active: false; signal changed() }");
    create();
}

void tst_InputBindingPage::cleanup()
{
    m_root = m_page = nullptr;
    // m_kit is null if init failed before creating it, so no warnings are read in that case; they
    // must be read before the reset destroys the kit.
    const QString warnings = m_kit ? m_kit->unexpectedWarnings() : QString();
    m_kit.reset();
    m_model.reset();
    // Checked only after teardown, so the kit and model are released even when this check fails.
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

void tst_InputBindingPage::create()
{
    // The page is pushed with StackView.Immediate inside Component.onCompleted, so host.page is
    // already set when create() returns and can be read right away.
    m_root = qobject_cast<QQuickItem *>(m_kit->create(R"(
import QtQuick
import QtQuick.Controls
import Orvanel
Item {
    id: host
    anchors.fill: parent
    property alias stack: stack
    property Item page: null
    property var approved: []
    property var sent: []
    property bool sameRoute: false
    property bool windowShownAtApproval: true
    function leave(kind) {
        const route = { kind: kind }
        sent = sent.concat([route])
        page.requestLeave(route)
    }
    StackView {
        id: stack
        anchors.fill: parent
    }
    Component {
        id: pageComponent
        InputBindingPage {
            onLeaveApproved: route => {
                // The first route asked for: later ones are ignored while the prompt shows.
                host.sameRoute = route === host.sent[0]
                host.windowShownAtApproval = editorWindow.visible
                host.approved = host.approved.concat([route.kind])
            }
        }
    }
    Component {
        id: otherPage
        Item { objectName: "otherPage" }
    }
    function pushOther() { stack.push(otherPage, {}, StackView.Immediate) }
    function popOther() { stack.pop(StackView.Immediate) }
    Component.onCompleted: page = stack.push(pageComponent, { gameId: "igspc.pm2008-m203cn", sectionId: "systems" },
                                             StackView.Immediate)
})",
                                                      QSize(1280, 800)));
    QVERIFY(m_root);
    // Taken from the host's page property, which holds the value returned by stack.push.
    m_page = qvariant_cast<QQuickItem *>(m_root->property("page"));
    QVERIFY(m_page);
}

void tst_InputBindingPage::setFloating(bool value)
{
    // The QML function takes var, so the bool is passed wrapped in a QVariant.
    QMetaObject::invokeMethod(m_page, "setFloating", Q_ARG(QVariant, value));
}

void tst_InputBindingPage::members()
{
    QCOMPARE(m_page->objectName(), QStringLiteral("inputBindingPage"));
    QCOMPARE(m_page->property("pageTitle").toString(), QStringLiteral("Operation bindings"));
    QVERIFY(m_page->property("isInputPage").toBool());
    QCOMPARE(m_page->property("gameId").toString(), QStringLiteral("igspc.pm2008-m203cn"));
    QCOMPARE(m_page->property("sectionId").toString(), QStringLiteral("systems"));
    QCOMPARE(surface()->property("sectionId").toString(), QStringLiteral("systems"));
    // The page's editor and the surface's editor must be one object, not two copies.
    QCOMPARE(editor(), qvariant_cast<QQuickItem *>(surface()->property("editor")));
    QVERIFY(!m_page->property("floating").toBool());
    QVERIFY(!editorWindow()->isVisible());
    // The page exposes one group entry for each group the preview's model offers.
    QCOMPARE(plain(m_page->property("groups")).toList().size(), m_model->availableGroups().size());
}

void tst_InputBindingPage::stackActivation()
{
    // QTRY because focus reaches the editor only once the pushed page has been activated.
    QTRY_VERIFY(editor()->hasActiveFocus());
    QMetaObject::invokeMethod(editor(), "beginAppend");
    QMetaObject::invokeMethod(m_root, "pushOther");
    // Checked at once, with no wait: pushing another page ends the capture synchronously.
    QVERIFY(!editor()->property("bindingActive").toBool());
    QMetaObject::invokeMethod(m_root, "popOther");
    // Popping back to the binding page restores the editor's focus.
    QTRY_VERIFY(editor()->hasActiveFocus());
}

void tst_InputBindingPage::floatAndDock()
{
    // Kept so that later checks can prove that floating and docking move the existing editor
    // rather than rebuilding it.
    QQuickItem *const sameEditor = editor();
    QQuickWindow *window = editorWindow();
    QCOMPARE(window->objectName(), QStringLiteral("inputEditorOverlayWindow"));
    // A frameless window that stays on top; the title bar comes from the window's content, as the
    // checks below show.
    QCOMPARE(window->flags(), Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    QCOMPARE(window->size(), QSize(1100, 720));
    QCOMPARE(window->minimumSize(), QSize(900, 620));
    QCOMPARE(window->title(), QStringLiteral("Operation bindings"));
    QVERIFY(window->property("inputEditorHost").toBool());

    // A capture is started first, so the float can be shown to end it.
    QMetaObject::invokeMethod(editor(), "beginAppend");
    setFloating(true);
    // Deactivated before the move: the capture has ended.
    QVERIFY(!editor()->property("bindingActive").toBool());
    QVERIFY(window->isVisible());
    QCOMPARE(surface()->window(), window);
    // The application window's content item, below its title bar (the window's own content item
    // is the root above both).
    QQuickItem *content = qvariant_cast<QQuickItem *>(window->property("contentItem"));
    QVERIFY(content && content != window->contentItem());
    QCOMPARE(surface()->parentItem(), content);
    // The surface fills the content area below the title bar exactly.
    QCOMPARE(surface()->size(), content->size());
    QVERIFY(surface()->property("floating").toBool());
    QCOMPARE(editor(), sameEditor);
    // Activated on the next turn, in the floating window.
    QTRY_COMPARE(QGuiApplication::focusWindow(), window);
    QTRY_VERIFY(editor()->hasActiveFocus());

    setFloating(false);
    // Docking hides the window synchronously and puts the surface back under the page.
    QVERIFY(!window->isVisible());
    QCOMPARE(surface()->parentItem(), m_page);
    QCOMPARE(editor(), sameEditor);
    // Focus returns to the kit's main window, then to the same editor.
    QTRY_COMPARE(QGuiApplication::focusWindow(), m_kit->window());
    QTRY_VERIFY(editor()->hasActiveFocus());
}

void tst_InputBindingPage::closingTheWindowDocks()
{
    // Makes the preview dirty, so the checks below can show that closing keeps the unsaved edit.
    QVERIFY(m_model->bindControl(QStringLiteral("east"), true));
    setFloating(true);
    QTRY_COMPARE(QGuiApplication::focusWindow(), editorWindow());
    // QWindow::close returns false here: the window refuses to close and the page docks the
    // surface instead.
    QVERIFY(!editorWindow()->close());
    QVERIFY(!m_page->property("floating").toBool());
    QVERIFY(!editorWindow()->isVisible());
    QCOMPARE(surface()->parentItem(), m_page);
    QVERIFY(m_model->dirty());
    QVERIFY(itemByName(surface(), QStringLiteral("inputDirtyMarker"))->isVisible());
    // Docking through close is not a navigation, so no route is approved.
    QVERIFY(plain(m_root->property("approved")).toList().isEmpty());
}

void tst_InputBindingPage::promptFollowsTheSurface()
{
    QVERIFY(m_model->bindControl(QStringLiteral("east"), true));
    setFloating(true);
    QTRY_COMPARE(QGuiApplication::focusWindow(), editorWindow());
    // A navigation of the main window asks in the floating window.
    QMetaObject::invokeMethod(m_root, "leave", Q_ARG(QVariant, QStringLiteral("section")));
    QTRY_VERIFY(prompt()->property("opened").toBool());
    QQuickItem *layer = qvariant_cast<QQuickItem *>(prompt()->property("parent"));
    QVERIFY(layer);
    QCOMPARE(layer->window(), editorWindow());
    // A further one is ignored until the prompt is answered.
    QMetaObject::invokeMethod(m_root, "leave", Q_ARG(QVariant, QStringLiteral("quit")));
    // The second request, "quit", leaves the pending route as "section".
    QCOMPARE(routeKind(m_page), QStringLiteral("section"));

    // Answering "discard" approves the first route, and by the time leaveApproved runs the surface
    // is already docked.
    QMetaObject::invokeMethod(m_page, "resolvePreview", Q_ARG(QVariant, QStringLiteral("discard")));
    QCOMPARE(plain(m_root->property("approved")).toStringList(), QStringList{"section"});
    QVERIFY(m_root->property("sameRoute").toBool());
    // Home before the approval is passed on.
    QVERIFY(!m_root->property("windowShownAtApproval").toBool());
    // After the answer the page is docked and no longer floating.
    QVERIFY(!m_page->property("floating").toBool());
    QCOMPARE(surface()->parentItem(), m_page);
}

void tst_InputBindingPage::windowActivation()
{
    setFloating(true);
    QTRY_COMPARE(QGuiApplication::focusWindow(), editorWindow());
    QTRY_VERIFY(editor()->hasActiveFocus());
    QMetaObject::invokeMethod(editor(), "beginAppend");
    // Another window takes the focus: the capture ends.
    m_kit->window()->requestActivate();
    QTRY_COMPARE(QGuiApplication::focusWindow(), m_kit->window());
    QVERIFY(!editor()->property("bindingActive").toBool());
    // Activating the floating window again gives the editor its focus back.
    editorWindow()->requestActivate();
    QTRY_COMPARE(QGuiApplication::focusWindow(), editorWindow());
    QTRY_VERIFY(editor()->hasActiveFocus());
}

void tst_InputBindingPage::overlayDisablesPage()
{
    QVERIFY(m_page->isEnabled());
    m_overlay->setProperty("active", true);
    // Both changes take effect synchronously, so no QTRY is needed.
    QVERIFY(!m_page->isEnabled());
    QVERIFY(surface()->property("hostCaptured").toBool());
    m_overlay->setProperty("active", false);
    QVERIFY(m_page->isEnabled());
}

void tst_InputBindingPage::screenshots_data()
{
    // Each look adds a row; 900 by 620 is the floating window's minimum size.
    pagescreenshot::addLooks(QSize(900, 620));
}

// The floating window in each look: its own title bar with the title, the surface inside.
void tst_InputBindingPage::screenshots()
{
    // An empty size means the look could not be applied.
    QVERIFY(!pagescreenshot::applyLook(*m_kit).isEmpty());
    QFETCH(QSize, window);
    QFETCH(QString, language);
    setFloating(true);
    QQuickWindow *floating = editorWindow();
    // The look's size is raised to the window's minimum, so a 1920 by 1080 look stays as it is
    // while any smaller width or height becomes at least 900 by 620.
    floating->resize(window.expandedTo(QSize(900, 620)));
    QTRY_COMPARE(QGuiApplication::focusWindow(), floating);
    // Gives the resized window time to render a frame before it is grabbed.
    QTest::qWait(50);
    const QImage image = floating->grabWindow();
    QVERIFY(!image.isNull());
    image.save(pagescreenshot::path(QStringLiteral("inputbindingpage-floating")));
    QObject *theme = m_kit->singleton("Theme");
    // The window's own background, and the surface's Save in the accent colour.
    QQuickItem *save = itemByName(surface(), QStringLiteral("overlaySaveBindings"));
    QVERIFY(save->window() == floating);
    // While the preview is clean, Save does not show the accent colour; the small rectangle two
    // pixels inside the button avoids its edge.
    QVERIFY(!pagescreenshot::colourIn(image, save, themeColor(theme, "accent"), QRectF(2, 2, 10, 10)));
    QVERIFY(m_model->bindControl(QStringLiteral("east"), true));
    QTest::qWait(50);
    const QImage dirty = floating->grabWindow();
    // After binding "east" the preview is dirty and Save shows the accent colour.
    QVERIFY(pagescreenshot::colourIn(dirty, save, themeColor(theme, "accent"), QRectF(2, 2, 10, 10)));
    const QString button = itemByName(surface(), QStringLiteral("floatInputEditor"))->property("text").toString();
    // The English label is expected only in the "en" rows, so any other language must translate
    // the button.
    QCOMPARE(button == QLatin1String("Return to main window"), language == QLatin1String("en"));
}

QTEST_MAIN(tst_InputBindingPage)
#include "tst_inputbindingpage.moc"
