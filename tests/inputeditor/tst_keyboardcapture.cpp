// The key capture of the binding editor's windows on the offscreen platform, against the model's
// preview (keys there have no scan code; the Qt key decides the usage and the preview name).

#include "inputbindingmodel.h"
#include "keyboardcapture.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QWindow>
#include <QtTest>

using namespace orvanel;

namespace {

struct Rig {
    Rig()
    {
        model.setPreviewDevices({QStringLiteral("sample-xbox")});
        QVERIFY(model.openPreview(QStringLiteral("igspc.pm2008-m203cn")));
        capture = new KeyboardCapture(&model, &window);
    }

    // True when the capture kept the event from the window.
    bool send(QEvent::Type type, int key, bool autoRepeat = false, quint32 scanCode = 0)
    {
        QKeyEvent event(type, key, Qt::NoModifier, scanCode, 0, 0, QString(), autoRepeat);
        event.ignore();
        return capture->eventFilter(&window, &event);
    }
    bool press(int key, bool autoRepeat = false) { return send(QEvent::KeyPress, key, autoRepeat); }
    bool release(int key, bool autoRepeat = false) { return send(QEvent::KeyRelease, key, autoRepeat); }
    bool other(QEvent::Type type)
    {
        QEvent event(type);
        return capture->eventFilter(&window, &event);
    }

    InputBindingModel model;
    QWindow window;
    KeyboardCapture *capture = nullptr;
};

} // namespace

class tst_KeyboardCapture : public QObject
{
    Q_OBJECT

private slots:
    void keysPassWhileNotLearning();
    void freshPressBindsAndIsSwallowed();
    void keyHeldBeforeLearning();
    void refusedKeyKeepsLearning();
    void escape();
    void shortcutOverride();
    void deactivationEndsLearning_data();
    void deactivationEndsLearning();
    void learningTimesOut();
    void parentIsTheWindow();
};

void tst_KeyboardCapture::keysPassWhileNotLearning()
{
    Rig rig;
    QSignalSpy fed(&rig.model, &InputBindingModel::observationChanged);
    QVERIFY(!rig.press(Qt::Key_A));
    QVERIFY(!rig.press(Qt::Key_A, true));
    QVERIFY(!rig.release(Qt::Key_A, true));
    QVERIFY(!rig.release(Qt::Key_A));
    // One press and one release reach the live runtime; repeats do not.
    QCOMPARE(fed.size(), 2);
    // A key without a usage is never fed.
    QVERIFY(!rig.press(Qt::Key_F1));
    QCOMPARE(fed.size(), 2);
}

void tst_KeyboardCapture::freshPressBindsAndIsSwallowed()
{
    Rig rig;
    rig.model.beginLearning();
    QVERIFY(rig.press(Qt::Key_Q));
    QVERIFY(!rig.model.listening());
    QCOMPARE(rig.model.selectedKey(), QStringLiteral("Q"));
    // The bound key stays away from the interface until it is released.
    QVERIFY(rig.press(Qt::Key_Q, true));
    QVERIFY(rig.release(Qt::Key_Q));
    QVERIFY(!rig.press(Qt::Key_Q));
    QVERIFY(!rig.release(Qt::Key_Q));
}

void tst_KeyboardCapture::keyHeldBeforeLearning()
{
    Rig rig;
    QVERIFY(!rig.press(Qt::Key_A));
    rig.model.beginLearning();
    QVERIFY(rig.press(Qt::Key_A, true));
    QVERIFY(rig.model.listening());
    QCOMPARE(rig.model.selectedKey(), QStringLiteral("F"));
    QVERIFY(rig.release(Qt::Key_A));
    QVERIFY(rig.press(Qt::Key_Space));
    QCOMPARE(rig.model.selectedKey(), QStringLiteral("Space"));
}

void tst_KeyboardCapture::refusedKeyKeepsLearning()
{
    Rig rig;
    rig.model.beginLearning();
    QVERIFY(rig.press(Qt::Key_Tab));
    QVERIFY(rig.model.listening());
    QCOMPARE(rig.model.keyCaptureHint(), QStringLiteral("This key is unavailable. Try another key; Esc cancels."));
    QVERIFY(rig.press(Qt::Key_7));
    QCOMPARE(rig.model.selectedKey(), QStringLiteral("7"));
}

void tst_KeyboardCapture::escape()
{
    Rig rig;
    rig.model.beginLearning();
    QVERIFY(rig.press(Qt::Key_Escape));
    QVERIFY(!rig.model.listening());
    QCOMPARE(rig.model.selectedKey(), QStringLiteral("F"));
    QVERIFY(rig.release(Qt::Key_Escape));
    QVERIFY(!rig.press(Qt::Key_Escape));
    QVERIFY(!rig.release(Qt::Key_Escape));
}

void tst_KeyboardCapture::shortcutOverride()
{
    Rig rig;
    QVERIFY(!rig.send(QEvent::ShortcutOverride, Qt::Key_Q));
    rig.model.beginLearning();
    QKeyEvent event(QEvent::ShortcutOverride, Qt::Key_Q, Qt::NoModifier);
    event.ignore();
    QVERIFY(rig.capture->eventFilter(&rig.window, &event));
    QVERIFY(event.isAccepted());
    QVERIFY(rig.model.listening());
}

void tst_KeyboardCapture::deactivationEndsLearning_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("deactivated") << int(QEvent::WindowDeactivate);
    QTest::newRow("hidden") << int(QEvent::Hide);
}

void tst_KeyboardCapture::deactivationEndsLearning()
{
    QFETCH(int, type);
    Rig rig;
    rig.model.beginLearning();
    QVERIFY(rig.press(Qt::Key_Tab));
    QSignalSpy observation(&rig.model, &InputBindingModel::observationChanged);
    QVERIFY(!rig.other(QEvent::Type(type)));
    QVERIFY(!rig.model.listening());
    QCOMPARE(observation.size(), 1); // the live runtime was reset
    // The swallowed key was forgotten with the window's focus.
    QVERIFY(!rig.release(Qt::Key_Tab));
}

void tst_KeyboardCapture::learningTimesOut()
{
    Rig rig;
    rig.capture->setLearningTimeoutMs(50);
    rig.model.beginLearning();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.model.listening(), 5000);
    // A new learning gets a new timeout.
    rig.model.beginLearning();
    QVERIFY(rig.model.listening());
    QTRY_VERIFY_WITH_TIMEOUT(!rig.model.listening(), 5000);
    // A learning ended early stops the timer; the next one starts from zero.
    rig.capture->setLearningTimeoutMs(60000);
    rig.model.beginLearning();
    rig.model.cancelLearning();
    rig.model.beginLearning();
    QTest::qWait(100);
    QVERIFY(rig.model.listening());
}

void tst_KeyboardCapture::parentIsTheWindow()
{
    InputBindingModel model;
    auto *window = new QWindow;
    QPointer<KeyboardCapture> capture = new KeyboardCapture(&model, window);
    QCOMPARE(capture->parent(), window);
    delete window;
    QVERIFY(capture.isNull());
}

QTEST_MAIN(tst_KeyboardCapture)
#include "tst_keyboardcapture.moc"
