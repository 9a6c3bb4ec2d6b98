#include "controllerart.h"
#include "inputbindingmodel.h"
#include "inputservicefixture.h"
#include "kitfixture.h"
#include "pagescreenshot.h"

#include <QQmlContext>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <signal.h>

using namespace orvanel;

// The binding editor over the real binding model on orvanel_mock_core's input service, configured
// as "--input-core" does, with an "sdl3" gamepad in its inventory: the device picker, learning a
// control by rewriting the inventory, tuning the learned axis, removing it; the tuning panel over
// stored calibrations; the extra controls and diagnostics of a device with unnamed elements; and
// the service killed during a capture.
class tst_InputBindingEditorCore : public QObject
{
    Q_OBJECT
public:
    static void initMain() { initKitTestMain(); }

private slots:
    void init();
    void cleanup();
    void learnTuneRemove();
    void tuningStartsFromStoredCalibration_data();
    void tuningStartsFromStoredCalibration();
    void tuningFollowsTheBindingUnderIt_data();
    void tuningFollowsTheBindingUnderIt();
    void devicePane();
    void pressThreshold();
    void slidersWhileTheSessionIsBusy_data();
    void slidersWhileTheSessionIsBusy();
    void thousandsOfControls();
    void serviceKilledDuringCapture();

private:
    void open(const QJsonArray &devices);
    QQuickItem *item(const QString &name) const { return itemByName(m_editor, name); }
    QVariant call(const char *function, const QVariant &a = QVariant());
    void click(QQuickItem *target);
    void bindCalibratedAxes();
    void recordAndApply(QString position, int index, const QVariantMap &stored);

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<inputtest::InputService> m_service;
    std::unique_ptr<InputBindingModel> m_model;
    std::unique_ptr<KitFixture> m_kit;
    QQuickItem *m_editor = nullptr;
};

namespace {

const QString kGame = QStringLiteral("igspc.gun-game");

// An "sdl3" gamepad: 15 buttons and 6 axes the controller naming knows, plus `unnamed` buttons
// past them that it does not.
QJsonObject gamepad(int id, int unnamed = 0)
{
    QJsonArray elements;
    for (int button = 0; button < 15 + unnamed; ++button)
        elements.append(inputtest::element(1, button < 15 ? button : 40 + button));
    for (int axis = 0; axis < 6; ++axis)
        elements.append(inputtest::element(2, axis));
    return QJsonObject{{"id", id},
                       {"backend", "sdl3"},
                       {"key", QStringLiteral("pad-%1").arg(id)},
                       {"name", "Pad"},
                       {"kind", 2},
                       {"reportedType", "xinput"},
                       {"elements", elements},
                       {"values", QJsonArray{QJsonObject{{"element", inputtest::element(2, 0)}, {"value", 0.25}}}}};
}

} // namespace

void tst_InputBindingEditorCore::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_service = std::make_unique<inputtest::InputService>(
        std::initializer_list<std::pair<const char *, QByteArray>>{{"ORVANEL_MOCK_SYSTEM", "igspc"}});
    m_model = std::make_unique<InputBindingModel>();
    m_model->inputSession().client().setTimings(inputtest::testTimings());
    m_model->inputSession().live().setCatalogIntervalMs(50);
    m_model->setDocumentStorePath(m_folder->filePath(QStringLiteral("orvanel.db")));
    m_model->configureCore(m_service->program(), m_service->package(), m_service->state(), false, QStringLiteral("igspc"),
                           QString());
}

void tst_InputBindingEditorCore::cleanup()
{
    m_editor = nullptr;
    const QString warnings = m_kit ? m_kit->unexpectedWarnings() : QString();
    m_kit.reset();
    m_model.reset();
    m_service.reset();
    m_folder.reset();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

void tst_InputBindingEditorCore::open(const QJsonArray &devices)
{
    m_service->writeInventory(QJsonObject{{"devices", devices}});
    QVERIFY(m_model->openPreview(kGame));
    QTRY_VERIFY_WITH_TIMEOUT(m_model->available() && !m_model->busy(), 20000);
    m_model->setEditorFocus(true);
    QTRY_VERIFY_WITH_TIMEOUT(m_model->devices().size() == devices.size(), 10000);

    m_kit = std::make_unique<KitFixture>();
    m_kit->engine().rootContext()->setContextProperty(QStringLiteral("inputBindingModel"), m_model.get());
    m_kit->engine().addImageProvider(QStringLiteral("controller"), new ControllerArt);
    QQuickItem *root = qobject_cast<QQuickItem *>(m_kit->create(R"(
import QtQuick
import Orvanel
Item {
    anchors.fill: parent
    property alias editor: editor
    InputBindingEditor {
        id: editor
        anchors.fill: parent
        bindingModel: inputBindingModel
    }
})",
                                                                QSize(1200, 900)));
    QVERIFY(root);
    m_editor = qvariant_cast<QQuickItem *>(root->property("editor"));
    QVERIFY(m_editor);
}

QVariant tst_InputBindingEditorCore::call(const char *function, const QVariant &a)
{
    QVariant result;
    if (a.isValid())
        QMetaObject::invokeMethod(m_editor, function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a));
    else
        QMetaObject::invokeMethod(m_editor, function, Q_RETURN_ARG(QVariant, result));
    return result;
}

void tst_InputBindingEditorCore::click(QQuickItem *target)
{
    QVERIFY(target && target->isVisible() && target->isEnabled());
    clickItem(target);
}

namespace {

// The calibrations bindCalibratedAxes gives its two bindings.
const QVariantMap kCalibrations[] = {
    {{"enabled", true}, {"unipolar", true}, {"minimum", -0.6}, {"center", 0.0}, {"maximum", 0.75}},
    {{"enabled", true}, {"unipolar", false}, {"minimum", -0.8}, {"center", 0.125}, {"maximum", 0.9}}};

} // namespace

// The head's lean axis bound twice on a pad: chip 0 to an axis reading 0.25 with a pedal
// calibration, chip 1 to one reading -0.5 with a centred calibration.
void tst_InputBindingEditorCore::bindCalibratedAxes()
{
    QJsonObject pad = gamepad(7);
    pad.insert("values", QJsonArray{QJsonObject{{"element", inputtest::element(2, 0)}, {"value", 0.25}},
                                    QJsonObject{{"element", inputtest::element(2, 1)}, {"value", -0.5}}});
    open(QJsonArray{pad});
    m_model->selectDevice(QStringLiteral("d:7"));
    QTRY_VERIFY_WITH_TIMEOUT(m_model->deviceReady(), 10000);
    m_model->select(QStringLiteral("p1-lean"));
    QTRY_COMPARE(m_editor->property("bindingDetails").toList().size(), 0);
    QVERIFY(m_model->bindControl(QStringLiteral("e:2:0:0"), true));
    QVERIFY(m_model->bindControl(QStringLiteral("e:2:1:0"), true));
    for (int index = 0; index < 2; ++index)
        QVERIFY(m_model->tuneBinding(index, {{"calibration", kCalibrations[index]}}));
    QTRY_COMPARE(m_editor->property("bindingDetails").toList().size(), 2);
}

// Records one end ("minimum", "maximum") on the open tuning panel and applies it; the binding at
// `index` then holds an enabled calibration with the `stored` values.
void tst_InputBindingEditorCore::recordAndApply(QString position, int index, const QVariantMap &stored)
{
    QTRY_VERIFY_WITH_TIMEOUT(item("inputBindingRecordRow")->isEnabled(), 10000);
    position[0] = position[0].toUpper();
    click(item("inputRecord" + position));
    click(item("inputApplyCalibration"));
    QTRY_VERIFY(!item("inputApplyCalibration")->isEnabled());
    const QVariantMap applied =
        m_editor->property("bindingDetails").toList().value(index).toMap().value("calibration").toMap();
    QVERIFY(applied.value("enabled").toBool());
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        QVERIFY2(applied.value(it.key()) == it.value(), qPrintable(it.key() + ": " + applied.value(it.key()).toString()));
}

void tst_InputBindingEditorCore::learnTuneRemove()
{
    open(QJsonArray{gamepad(7)});
    QCOMPARE(m_editor->property("keyboardEditor").toBool(), true);
    QVERIFY(item("inputAddKeyboardBinding")->isVisible());
    QVERIFY(!item("inputResponseSection")->isVisible());

    m_model->selectDevice(QStringLiteral("d:7"));
    QTRY_VERIFY_WITH_TIMEOUT(m_model->deviceReady(), 10000);
    QVERIFY(!m_editor->property("keyboardEditor").toBool());
    QCOMPARE(m_editor->property("layoutFamily").toString(), QStringLiteral("xbox"));
    QVERIFY(item("inputDiagram")->isVisible());
    QCOMPARE(item("inputRawHint")->property("text").toString(),
             QStringLiteral("Sticks and triggers are previewed on their controls above. Raw values are for diagnostics."));

    // The head's lean axis, edited here through its binding panel.
    m_model->select(QStringLiteral("p1-lean"));
    QTRY_COMPARE(m_editor->property("bindingDetails").toList().size(), 0);
    m_editor->setProperty("lastBindingStatus", QStringLiteral("old"));
    click(item("inputAppend"));
    QVERIFY(m_editor->property("appendBinding").toBool());
    QVERIFY(m_model->listening());
    QCOMPARE(m_editor->property("lastBindingStatus").toString(), QString());
    QVERIFY(m_editor->hasActiveFocus());

    // The device reports the learned element: the capture ends and the status asks to save.
    QJsonObject learning = gamepad(7);
    learning.insert("captured", true);
    learning.insert("learn", QJsonObject{{"state", 2}, {"element", inputtest::element(2, 0)}, {"value", 1.0}});
    m_service->writeInventory(QJsonObject{{"devices", QJsonArray{learning}}});
    QTRY_VERIFY_WITH_TIMEOUT(!m_editor->property("bindingActive").toBool(), 10000);
    QCOMPARE(m_editor->property("lastBindingStatus").toString(),
             QStringLiteral("Binding captured. Save to keep this change."));
    QTRY_VERIFY(item("inputBinding:0"));
    const QVariantMap learned = m_editor->property("bindingDetails").toList().value(0).toMap();
    QCOMPARE(learned.value("mode").toInt(), 1);
    QQuickItem *chip = item("inputBinding:0");
    QVERIFY(chip->property("canTune").toBool());
    const QString text = chip->property("text").toString();
    QCOMPARE(readPath(item("inputDeleteBinding:0"), "Accessible.name").toString(), "Remove input · " + text);

    // ⚙ opens the tuning panel of this binding; its rows follow the binding.
    // Chips are made anew on each model change: looked up each time.
    const auto settingsButton = [this] { return item("inputBindingSettings:0"); };
    QQuickItem *settings = settingsButton();
    QVERIFY(settings && settings->isVisible());
    QCOMPARE(readPath(settings, "Accessible.name").toString(), "Binding settings · " + text);
    click(settings);
    QCOMPARE(m_editor->property("tuningIndex").toInt(), 0);
    QQuickItem *deadzone = item("inputBindingDeadzone");
    QTRY_VERIFY(deadzone && deadzone->isVisible());
    // A learned axis starts with the service's deadzone of 0.1.
    QCOMPARE(learned.value("deadzone").toDouble(), 0.1);
    QCOMPARE(item("inputBindingDeadzoneValue")->property("text").toString(), QStringLiteral("10%"));
    QVERIFY(m_model->tuneBinding(0, {{"deadzone", 0.125}}));
    QTRY_COMPARE(item("inputBindingDeadzoneValue")->property("text").toString(), QStringLiteral("13%"));
    QCOMPARE(deadzone->property("value").toDouble(), 0.125);
    QVERIFY(!item("inputBindingPress")->isVisible());
    QTest::qWait(200);
    const QImage image = m_kit->window()->grabWindow();
    QVERIFY(image.save(pagescreenshot::path("inputeditor-tuning")));
    QQuickItem *panel = deadzone->parentItem()->parentItem()->parentItem();
    QVERIFY(pagescreenshot::colourIn(image, panel, themeColor(m_kit->singleton("Theme"), "panelRaised"), QRectF(2, 2, 20, 20)));

    // Recording reads the device afresh: 0.25 becomes the centre, pending until applied.
    QQuickItem *positions = item("inputBindingPositions");
    QCOMPARE(positions->property("text").toString(), QStringLiteral("-1.000 / 0.000 / 1.000"));
    QTRY_VERIFY_WITH_TIMEOUT(item("inputBindingRecordRow")->isEnabled(), 10000);
    click(item("inputRecordCenter"));
    QCOMPARE(positions->property("text").toString(), QStringLiteral("-1.000 / 0.250 / 1.000"));
    QVERIFY(item("inputApplyCalibration")->isEnabled());
    click(item("inputApplyCalibration"));
    QTRY_VERIFY(!item("inputApplyCalibration")->isEnabled());
    QVariantMap calibration = m_editor->property("bindingDetails").toList().value(0).toMap().value("calibration").toMap();
    QCOMPARE(calibration.value("enabled").toBool(), true);
    QCOMPARE(calibration.value("center").toDouble(), 0.25);

    // Reverse swaps the stored ends; the box then reads checked.
    QQuickItem *reverse = item("inputBindingReverse");
    QVERIFY(!reverse->property("checked").toBool());
    click(reverse);
    QTRY_VERIFY(reverse->property("checked").toBool());
    calibration = m_editor->property("bindingDetails").toList().value(0).toMap().value("calibration").toMap();
    QCOMPARE(calibration.value("minimum").toDouble(), 1.0);
    QCOMPARE(calibration.value("maximum").toDouble(), -1.0);
    // Reset writes the neutral calibration.
    click(item("inputResetCalibration"));
    QTRY_VERIFY(!m_editor->property("bindingDetails").toList().value(0).toMap().value("calibration").toMap().value("enabled").toBool());
    QCOMPARE(positions->property("text").toString(), QStringLiteral("-1.000 / 0.000 / 1.000"));

    // A pedal has no centre; ends less than 0.0001 apart are refused and stay pending.
    click(item("inputBindingUnipolar"));
    QVERIFY(!item("inputRecordCenter")->isVisible());
    QVERIFY(item("inputApplyCalibration")->isEnabled());
    click(item("inputRecordMinimum"));
    click(item("inputRecordMaximum"));
    QCOMPARE(positions->property("text").toString(), QStringLiteral("0.250 / 0.000 / 0.250"));
    click(item("inputApplyCalibration"));
    QVERIFY(item("inputApplyCalibration")->isEnabled());
    QCOMPARE(positions->property("text").toString(), QStringLiteral("0.250 / 0.000 / 0.250"));
    QVERIFY(!m_editor->property("bindingDetails").toList().value(0).toMap().value("calibration").toMap().value("enabled").toBool());

    // A second ⚙ closes the panel; × removes the binding and closes it too.
    click(settingsButton());
    QCOMPARE(m_editor->property("tuningIndex").toInt(), -1);
    click(settingsButton());
    QCOMPARE(m_editor->property("tuningIndex").toInt(), 0);
    click(item("inputDeleteBinding:0"));
    QTRY_COMPARE(m_editor->property("bindingDetails").toList().size(), 0);
    QCOMPARE(m_editor->property("tuningIndex").toInt(), -1);
    QVERIFY(!item("inputBinding:0"));
    QVERIFY(m_model->dirty());
}

void tst_InputBindingEditorCore::tuningStartsFromStoredCalibration_data()
{
    QTest::addColumn<QList<int>>("opened"); // the chips whose ⚙ is pressed, in order
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("pedal");
    QTest::addColumn<QString>("position");  // recorded, then applied
    QTest::addColumn<QVariantMap>("stored"); // the calibration after the apply

    // Chip 0 holds a pedal calibration and reads 0.25; chip 1 a centred one and reads -0.5.
    QTest::newRow("reopened pedal") << QList<int>{0} << "-0.600 / 0.000 / 0.750" << true << "maximum"
                                    << QVariantMap{{"minimum", -0.6}, {"maximum", 0.25}, {"unipolar", true}};
    QTest::newRow("reopened centred axis") << QList<int>{1} << "-0.800 / 0.125 / 0.900" << false << "minimum"
                                           << QVariantMap{{"minimum", -0.5}, {"center", 0.125}, {"maximum", 0.9}, {"unipolar", false}};
    QTest::newRow("pedal to centred axis") << QList<int>{0, 1} << "-0.800 / 0.125 / 0.900" << false << "minimum"
                                           << QVariantMap{{"minimum", -0.5}, {"center", 0.125}, {"maximum", 0.9}, {"unipolar", false}};
    QTest::newRow("centred axis to pedal") << QList<int>{1, 0} << "-0.600 / 0.000 / 0.750" << true << "maximum"
                                           << QVariantMap{{"minimum", -0.6}, {"maximum", 0.25}, {"unipolar", true}};
}

void tst_InputBindingEditorCore::tuningStartsFromStoredCalibration()
{
    QFETCH(QList<int>, opened);
    QFETCH(QString, shown);
    QFETCH(bool, pedal);
    QFETCH(QString, position);
    QFETCH(QVariantMap, stored);

    bindCalibratedAxes();
    if (QTest::currentTestFailed())
        return;
    for (const int chip : opened) {
        QQuickItem *settings = item(QStringLiteral("inputBindingSettings:%1").arg(chip));
        QTRY_VERIFY(settings && settings->isVisible());
        click(settings);
        QCOMPARE(m_editor->property("tuningIndex").toInt(), chip);
    }
    const int tuned = opened.last();
    QQuickItem *positions = item("inputBindingPositions");
    QTRY_VERIFY(positions && positions->isVisible());
    QCOMPARE(positions->property("text").toString(), shown);
    QCOMPARE(item("inputBindingUnipolar")->property("checked").toBool(), pedal);
    QVERIFY(!item("inputApplyCalibration")->isEnabled());

    // One recorded position replaces that end only; the rest of the stored calibration stays.
    recordAndApply(position, tuned, stored);
    // The other binding keeps its own.
    const QVariantMap other =
        m_editor->property("bindingDetails").toList().value(1 - tuned).toMap().value("calibration").toMap();
    QCOMPARE(other.value("minimum").toDouble(), kCalibrations[1 - tuned].value("minimum").toDouble());
    QCOMPARE(other.value("unipolar").toBool(), kCalibrations[1 - tuned].value("unipolar").toBool());
}

void tst_InputBindingEditorCore::tuningFollowsTheBindingUnderIt_data()
{
    QTest::addColumn<QString>("change");   // what puts another binding at the panel's index
    QTest::addColumn<QString>("shown");    // the panel's positions after the change
    QTest::addColumn<QString>("position"); // recorded, then applied
    QTest::addColumn<QVariantMap>("stored");

    // Chip 0 (pedal) is removed from the saved pair and the centred one's panel opened: Discard
    // brings the pedal back to index 0.
    QTest::newRow("discard") << "discard" << "-0.600 / 0.000 / 0.750" << "maximum"
                             << QVariantMap{{"minimum", -0.6}, {"maximum", 0.25}, {"unipolar", true}};
    // The pedal's panel is open when the pedal is removed: the centred one moves to index 0.
    QTest::newRow("removed") << "remove" << "-0.800 / 0.125 / 0.900" << "minimum"
                             << QVariantMap{{"minimum", -0.5}, {"center", 0.125}, {"maximum", 0.9}, {"unipolar", false}};
}

// The panel's calibration draft belongs to the binding it was made from: when another binding
// takes the panel's index, one recorded position and Apply keep the new binding's own values.
void tst_InputBindingEditorCore::tuningFollowsTheBindingUnderIt()
{
    QFETCH(QString, change);
    QFETCH(QString, shown);
    QFETCH(QString, position);
    QFETCH(QVariantMap, stored);

    bindCalibratedAxes();
    if (QTest::currentTestFailed())
        return;
    if (change == "discard") {
        m_model->savePreview();
        QTRY_VERIFY_WITH_TIMEOUT(!m_model->dirty() && !m_model->busy(), 20000);
        m_model->removeBinding(0);
        QTRY_COMPARE(m_editor->property("bindingDetails").toList().size(), 1);
    }
    QQuickItem *settings = nullptr;
    QTRY_VERIFY((settings = item("inputBindingSettings:0")) && settings->isVisible());
    click(settings);
    QCOMPARE(m_editor->property("tuningIndex").toInt(), 0);
    QQuickItem *positions = item("inputBindingPositions");
    QTRY_VERIFY(positions && positions->isVisible());
    const QString before = positions->property("text").toString();

    if (change == "discard") {
        m_model->discard();
        QTRY_COMPARE(m_editor->property("bindingDetails").toList().size(), 2);
    } else {
        m_model->removeBinding(0);
        QTRY_COMPARE(m_editor->property("bindingDetails").toList().size(), 1);
    }
    QCOMPARE(m_editor->property("tuningIndex").toInt(), 0);
    QVERIFY(before != shown);
    QTRY_COMPARE(positions->property("text").toString(), shown);
    recordAndApply(position, 0, stored);
}

void tst_InputBindingEditorCore::devicePane()
{
    open(QJsonArray{gamepad(7, 7), gamepad(8)});
    // The keyboard, then the two pads of one name numbered by their place in the list.
    QQuickItem *picker = item("inputDevice");
    QVERIFY(picker->isVisible());
    QCOMPARE(m_editor->property("visibleDevices").toList().size(), 3);
    QVariantList options = picker->property("model").toList();
    QCOMPARE(options.value(0).toMap().value("text").toString(), QStringLiteral("Keyboard"));
    QCOMPARE(options.value(1).toMap().value("text").toString(), QStringLiteral("Pad · Controller · 2"));
    QCOMPARE(options.value(2).toMap().value("text").toString(), QStringLiteral("Pad · Controller · 3"));
    QCOMPARE(picker->property("currentIndex").toInt(), 0);

    m_model->selectDevice(QStringLiteral("d:7"));
    QTRY_VERIFY_WITH_TIMEOUT(m_model->deviceReady(), 10000);
    QTRY_COMPARE(picker->property("currentIndex").toInt(), 1);

    // Seven unnamed buttons: six cells until all are asked for.
    QTRY_COMPARE_WITH_TIMEOUT(m_editor->property("unidentifiedControls").toList().size(), 7, 10000);
    QQuickItem *extras = item("inputExtraControls");
    QQuickItem *expand = item("inputExpandControls");
    QVERIFY(extras->isVisible() && expand->isVisible());
    QCOMPARE(extras->property("count").toInt(), 6);
    QCOMPARE(expand->property("text").toString(), QStringLiteral("Show all 7 controls"));
    click(expand);
    QCOMPARE(extras->property("count").toInt(), 7);
    QCOMPARE(expand->property("text").toString(), QStringLiteral("Show fewer controls"));

    // Choosing an extra control while a capture is pending binds it.
    m_model->select(QStringLiteral("p1-reload"));
    const int before = m_model->selectedBindings().size();
    call("beginAppend");
    QVERIFY(m_editor->property("appendBinding").toBool());
    QCOMPARE(item("inputResponseHint")->property("text").toString(), QStringLiteral("Choose an input to bind."));
    const QString control = m_editor->property("unidentifiedControls").toList().value(6).toMap().value("id").toString();
    QVERIFY(call("commitControl", control).toBool());
    QVERIFY(!m_editor->property("bindingActive").toBool());
    QTRY_COMPARE(m_model->selectedBindings().size(), before + 1);

    // Diagnostics follow the editor's flag.
    m_editor->setProperty("showRawInput", true);
    QVERIFY(item("inputShowRawInput")->property("checked").toBool());
}

void tst_InputBindingEditorCore::pressThreshold()
{
    open(QJsonArray{gamepad(7)});
    m_model->selectDevice(QStringLiteral("d:7"));
    QTRY_VERIFY_WITH_TIMEOUT(m_model->deviceReady(), 10000);
    m_model->select(QStringLiteral("p1-reload"));
    // An axis learned for a button action is pressed past a threshold.
    call("beginUnified", -1);
    QVERIFY(m_editor->property("appendBinding").toBool());
    QJsonObject learning = gamepad(7);
    learning.insert("captured", true);
    learning.insert("learn", QJsonObject{{"state", 2}, {"element", inputtest::element(2, 1)}, {"value", 1.0}});
    m_service->writeInventory(QJsonObject{{"devices", QJsonArray{learning}}});
    QTRY_VERIFY_WITH_TIMEOUT(!m_editor->property("bindingActive").toBool(), 10000);
    const int index = m_model->bindingIndex();
    const QVariantMap learned = m_editor->property("bindingDetails").toList().value(index).toMap();
    QCOMPARE(learned.value("mode").toInt(), 0);
    QCOMPARE(learned.value("elementKind").toInt(), 2);
    m_editor->setProperty("tuningAction", m_model->selectedId());
    m_editor->setProperty("tuningIndex", index);

    QQuickItem *press = item("inputBindingPress");
    QTRY_VERIFY(press && press->isVisible());
    QVERIFY(!item("inputBindingDeadzone")->isVisible());
    QVERIFY(m_model->tuneBinding(index, {{"press", 0.6}, {"release", 0.25}}));
    QTRY_COMPARE(item("inputBindingPressValue")->property("text").toString(), QStringLiteral("0.60"));
    QCOMPARE(press->property("value").toDouble(), 0.6);

    // Moving the slider to 0.3 sends the release down to half of it.
    press->setProperty("value", 0.3);
    QMetaObject::invokeMethod(press, "moved");
    QTRY_COMPARE(item("inputBindingPressValue")->property("text").toString(), QStringLiteral("0.30"));
    const QVariantMap tuned = m_editor->property("bindingDetails").toList().value(index).toMap();
    QVERIFY(qAbs(tuned.value("press").toDouble() - 0.3) < 1e-6);
    QVERIFY(qAbs(tuned.value("release").toDouble() - 0.15) < 1e-6);
}

void tst_InputBindingEditorCore::slidersWhileTheSessionIsBusy_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("axis"); // the axis learned for it
    QTest::addColumn<QString>("slider");
    QTest::addColumn<QVariantMap>("tuned"); // a change the session takes afterwards
    QTest::addColumn<double>("shownAfter");
    QTest::newRow("deadzone") << "p1-lean" << 0 << "inputBindingDeadzone" << QVariantMap{{"deadzone", 0.25}} << 0.25;
    QTest::newRow("press threshold") << "p1-reload" << 1 << "inputBindingPress"
                                     << QVariantMap{{"press", 0.6}, {"release", 0.3}} << 0.6;
}

// A slider moved while the session is busy (a save in flight: the service is stopped, so it stays
// in flight) asks for a change the session refuses; once let go it shows the stored value again,
// and it follows the binding afterwards.
void tst_InputBindingEditorCore::slidersWhileTheSessionIsBusy()
{
    QFETCH(QString, action);
    QFETCH(int, axis);
    QFETCH(QString, slider);
    QFETCH(QVariantMap, tuned);
    QFETCH(double, shownAfter);
    open(QJsonArray{gamepad(7)});
    m_model->selectDevice(QStringLiteral("d:7"));
    QTRY_VERIFY_WITH_TIMEOUT(m_model->deviceReady(), 10000);
    m_model->select(action);
    call("beginUnified", -1);
    QVERIFY(m_editor->property("appendBinding").toBool());
    QJsonObject learning = gamepad(7);
    learning.insert("captured", true);
    learning.insert("learn", QJsonObject{{"state", 2}, {"element", inputtest::element(2, axis)}, {"value", 1.0}});
    m_service->writeInventory(QJsonObject{{"devices", QJsonArray{learning}}});
    QTRY_VERIFY_WITH_TIMEOUT(!m_editor->property("bindingActive").toBool(), 10000);
    const int index = m_model->bindingIndex();
    m_editor->setProperty("tuningAction", m_model->selectedId());
    m_editor->setProperty("tuningIndex", index);
    QQuickItem *control = nullptr;
    QTRY_VERIFY((control = item(slider)) && control->isVisible());
    QVERIFY(QQuickTest::qWaitForPolish(m_kit->window()));
    const double stored = control->property("value").toDouble();

    const QList<qint64> pids = m_service->environment.startedProcesses();
    QVERIFY(!pids.isEmpty());
    QCOMPARE(::kill(pid_t(pids.last()), SIGSTOP), 0);
    const auto resume = qScopeGuard([&] { ::kill(pid_t(pids.last()), SIGCONT); });
    QVERIFY(m_model->dirty());
    m_model->savePreview();
    QVERIFY(m_model->busy());
    control->forceActiveFocus();
    QTest::keyClick(m_kit->window(), Qt::Key_Right);
    QTest::keyClick(m_kit->window(), Qt::Key_Right);
    QVERIFY(m_model->busy());
    QCOMPARE(control->property("value").toDouble(), stored);

    QCOMPARE(::kill(pid_t(pids.last()), SIGCONT), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!m_model->busy() && !m_model->dirty(), 20000);
    QCOMPARE(control->property("value").toDouble(), stored);
    QVERIFY(m_model->tuneBinding(index, tuned));
    QTRY_COMPARE(control->property("value").toDouble(), shownAfter);
}

void tst_InputBindingEditorCore::thousandsOfControls()
{
    // A device at the element cap, nearly all of them unnamed: six cells, then all of them in a
    // grid that makes only what it shows.
    open(QJsonArray{gamepad(7, 8192 - 21)});
    m_model->selectDevice(QStringLiteral("d:7"));
    QTRY_VERIFY_WITH_TIMEOUT(m_model->deviceReady(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(m_editor->property("unidentifiedControls").toList().size() >= 8192 - 21, 20000);
    const int unnamed = m_editor->property("unidentifiedControls").toList().size();
    QQuickItem *extras = item("inputExtraControls");
    QCOMPARE(extras->property("count").toInt(), 6);
    QQuickItem *expand = item("inputExpandControls");
    QCOMPARE(expand->property("text").toString(), QStringLiteral("Show all %1 controls").arg(unnamed));
    m_editor->setProperty("allExtras", true);
    QCOMPARE(extras->property("count").toInt(), unnamed);
    QVERIFY(extras->implicitHeight() <= 12 * 40);
    QVERIFY(itemsByName(extras, QStringLiteral("inputControl:") + m_editor->property("unidentifiedControls")
                                                                     .toList().value(unnamed - 1).toMap().value("id").toString())
                .isEmpty());
}

void tst_InputBindingEditorCore::serviceKilledDuringCapture()
{
    open(QJsonArray{gamepad(7)});
    m_model->selectDevice(QStringLiteral("d:7"));
    QTRY_VERIFY_WITH_TIMEOUT(m_model->deviceReady(), 10000);
    m_model->select(QStringLiteral("p1-reload"));
    const QStringList chips = m_model->selectedBindings();
    call("beginAppend");
    QVERIFY(m_editor->property("appendBinding").toBool());

    const QList<qint64> pids = m_service->environment.startedProcesses();
    QVERIFY(!pids.isEmpty());
    QCOMPARE(::kill(pid_t(pids.last()), SIGKILL), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!m_editor->property("bindingActive").toBool(), 20000);
    QVERIFY(!m_model->listening());
    QTRY_VERIFY(item("inputBinding:0"));
    QCOMPARE(m_model->selectedBindings(), chips);
}

QTEST_MAIN(tst_InputBindingEditorCore)
#include "tst_inputbindingeditor_core.moc"
