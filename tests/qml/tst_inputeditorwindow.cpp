#include "controllerart.h"
#include "inputbindingmodel.h"
#include "keyboardcapture.h"
#include "kitfixture.h"

#include <QGuiApplication>
#include <QProcess>
#include <QQmlContext>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>

using namespace orvanel;

// The binding page's floating window on a real X server (Xvfb, no window manager): the window
// maps at its size, asks for its minimum size, no decorations and to stay on top; after the
// deferred activation it holds the X input focus and the application's keyboard capture, so a key
// typed while the model listens is learned; a window manager's close request docks the editor and
// gives the focus back to the main window. Without a window manager nothing decorates or stacks
// windows, so the test reads what the window asks for, not what a manager would make of it.
class tst_InputEditorWindow : public QObject
{
    Q_OBJECT
public:
    static void initMain() { initKitTestMain(); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void floatingWindowOnX();

private:
    xcb_window_t inputFocus() const;
    xcb_atom_t atom(const char *name) const;
    void typeKey(xcb_window_t window, xcb_keycode_t code);
    xcb_keycode_t keycodeOf(xcb_keysym_t symbol) const;

    xcb_connection_t *m_connection = nullptr;
};

void tst_InputEditorWindow::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    m_connection = xcb_connect(nullptr, nullptr);
    QVERIFY(m_connection && !xcb_connection_has_error(m_connection));
}

void tst_InputEditorWindow::cleanupTestCase()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

xcb_window_t tst_InputEditorWindow::inputFocus() const
{
    xcb_get_input_focus_reply_t *reply = xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
    const xcb_window_t focus = reply ? reply->focus : xcb_window_t(XCB_WINDOW_NONE);
    std::free(reply);
    return focus;
}

xcb_atom_t tst_InputEditorWindow::atom(const char *name) const
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, uint16_t(qstrlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

xcb_keycode_t tst_InputEditorWindow::keycodeOf(xcb_keysym_t symbol) const
{
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t *reply = xcb_get_keyboard_mapping_reply(
        m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, uint8_t(count)), nullptr);
    xcb_keycode_t code = 0;
    if (reply) {
        const xcb_keysym_t *symbols = xcb_get_keyboard_mapping_keysyms(reply);
        for (int key = 0; key < count && code == 0; ++key) {
            for (int column = 0; column < reply->keysyms_per_keycode; ++column) {
                if (symbols[key * reply->keysyms_per_keycode + column] == symbol) {
                    code = xcb_keycode_t(setup->min_keycode + key);
                    break;
                }
            }
        }
    }
    std::free(reply);
    return code;
}

// A press and a release sent by the X server to the window, as a keyboard's would arrive.
void tst_InputEditorWindow::typeKey(xcb_window_t window, xcb_keycode_t code)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    for (const uint8_t type : {uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE)}) {
        xcb_key_press_event_t event = {};
        event.response_type = type;
        event.detail = code;
        event.time = XCB_CURRENT_TIME;
        event.root = root;
        event.event = window;
        event.child = XCB_WINDOW_NONE;
        event.same_screen = 1;
        xcb_send_event(m_connection, 0, window, type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                       reinterpret_cast<const char *>(&event));
    }
    xcb_flush(m_connection);
}

void tst_InputEditorWindow::floatingWindowOnX()
{
    InputBindingModel model;
    model.setPreviewDevices({QStringLiteral("sample-xbox")});
    QVERIFY(model.openPreview(QStringLiteral("igspc.pm2008-m203cn")));
    KitFixture kit;
    kit.engine().rootContext()->setContextProperty(QStringLiteral("inputBindingModel"), &model);
    kit.engine().addImageProvider(QStringLiteral("controller"), new ControllerArt);
    // As start-up wires it: a focused editor host gets the keyboard capture.
    QObject wiring;
    KeyboardCapture::attachToEditorHosts(&model, &wiring);

    auto *page = qobject_cast<QQuickItem *>(kit.create(R"(
import QtQuick
import Orvanel
InputBindingPage { anchors.fill: parent; gameId: "igspc.pm2008-m203cn" })",
                                                       QSize(1280, 800)));
    QVERIFY(page);
    QQuickWindow *mainWindow = kit.window();
    auto *floating = qvariant_cast<QQuickWindow *>(page->property("editorWindow"));
    QVERIFY(floating);
    QTRY_COMPARE(inputFocus(), xcb_window_t(mainWindow->winId()));

    QMetaObject::invokeMethod(page, "setFloating", Q_ARG(QVariant, true));
    QTRY_VERIFY(floating->isExposed());
    const auto id = xcb_window_t(floating->winId());
    xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, id), nullptr);
    QVERIFY(geometry);
    const QSize mapped(geometry->width, geometry->height);
    std::free(geometry);
    QCOMPARE(mapped, QSize(1100, 720));
    QCOMPARE(floating->flags(), Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);

    // What the window asks a window manager for, read back as xprop shows it.
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(id)});
    QVERIFY(xprop.waitForFinished(10000));
    QCOMPARE(xprop.exitCode(), 0);
    const QString properties = QString::fromLocal8Bit(xprop.readAllStandardOutput());
    QVERIFY2(properties.contains(QStringLiteral("program specified minimum size: 900 by 620")), qPrintable(properties));
    // Flags, functions, decorations, ...: the decorations flag (2) is set and no decoration asked.
    const QRegularExpressionMatch motif =
        QRegularExpression(QStringLiteral("_MOTIF_WM_HINTS\\(_MOTIF_WM_HINTS\\) = (0x[0-9a-f]+), (0x[0-9a-f]+), (0x[0-9a-f]+)"))
            .match(properties);
    QVERIFY2(motif.hasMatch(), qPrintable(properties));
    QVERIFY(motif.captured(1).toUInt(nullptr, 16) & 0x2);
    QCOMPARE(motif.captured(3).toUInt(nullptr, 16), 0u);
    if (properties.contains(QStringLiteral("_NET_WM_STATE(ATOM)")))
        QVERIFY2(properties.contains(QStringLiteral("_NET_WM_STATE_ABOVE")), qPrintable(properties));

    // The deferred activation: without a window manager Qt gives the window the X input focus.
    QTRY_COMPARE(inputFocus(), id);
    QTRY_COMPARE(QGuiApplication::focusWindow(), floating);
    QTRY_VERIFY(floating->property("captureAttached").toBool());
    auto *editor = qvariant_cast<QQuickItem *>(page->property("editor"));
    QTRY_VERIFY(editor->hasActiveFocus());

    // A key typed while the model listens is learned through the window's capture (G: the
    // action's default is F).
    model.select(QStringLiteral("p1.face.left"));
    QVERIFY(model.selectedKey() != QStringLiteral("G"));
    model.beginLearning();
    QVERIFY(model.listening());
    const xcb_keycode_t g = keycodeOf(0x67); // XK_g
    QVERIFY(g != 0);
    typeKey(id, g);
    QTRY_VERIFY(!model.listening());
    QCOMPARE(model.selectedKey(), QStringLiteral("G"));
    QVERIFY(model.dirty());

    // A window manager's close button: WM_DELETE_WINDOW docks the editor and keeps the changes.
    xcb_client_message_event_t close = {};
    close.response_type = XCB_CLIENT_MESSAGE;
    close.format = 32;
    close.window = id;
    close.type = atom("WM_PROTOCOLS");
    close.data.data32[0] = atom("WM_DELETE_WINDOW");
    close.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(m_connection, 0, id, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&close));
    xcb_flush(m_connection);
    QTRY_VERIFY(!page->property("floating").toBool());
    QTRY_VERIFY(!floating->isVisible());
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, id), nullptr);
    QVERIFY(attributes);
    const uint8_t state = attributes->map_state;
    std::free(attributes);
    QCOMPARE(state, uint8_t(XCB_MAP_STATE_UNMAPPED));
    QTRY_COMPARE(inputFocus(), xcb_window_t(mainWindow->winId()));
    QTRY_COMPARE(QGuiApplication::focusWindow(), mainWindow);
    QVERIFY(model.dirty());
    QCOMPARE(editor->window(), mainWindow);

    const QString warnings = kit.unexpectedWarnings();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

QTEST_MAIN(tst_InputEditorWindow)
#include "tst_inputeditorwindow.moc"
