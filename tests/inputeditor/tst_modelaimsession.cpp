// Aims and head positions written and reset through a running input session on the mock core:
// display choices of the game's window screens staged until the save commits them to the window
// placement, an aim reset back to the window pointer, and a head position written for the device
// the dialog names rather than the one selected.

#include "inputbindingmodel.h"
#include "inputbindingmodelprobe.h"
#include "inputprobes.h"
#include "inputservicefixture.h"
#include "twoscreengame.h"
#include "windowplacement.h"

#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace orvanel;

namespace {

const QString kGame = inputtest::kTwoScreenGame;

// The window placement knows the first two screens as the displays "disp-a" and "disp-b".
QString identityOf(const QScreen *screen)
{
    if (screen->name() == QLatin1String("DP-1"))
        return QStringLiteral("disp-a");
    return screen->name() == QLatin1String("DP-2") ? QStringLiteral("disp-b") : QString();
}

class SessionModel
{
public:
    // With `placementStore` false the window placement's store is a folder: nothing can be stored.
    explicit SessionModel(bool placementStore = true)
        : service({{"ORVANEL_MOCK_SYSTEM", "igspc"}})
        , placement(nullptr, placementStore ? folder.filePath(QStringLiteral("orvanel.db")) : folder.path(), identityOf)
    {
        inputtest::writeTwoScreenGame(service);
        model.inputSession().client().setTimings(inputtest::testTimings());
        model.inputSession().live().setCatalogIntervalMs(50);
        model.setDocumentStorePath(folder.filePath(QStringLiteral("orvanel.db")));
        model.setWindowPlacement(&placement);
        model.configureCore(service.program(), service.package(), service.state(), false, QStringLiteral("igspc"),
                            QString());
    }

    void open()
    {
        QJsonObject window{{"id", 9},
                           {"backend", "viper-window"},
                           {"key", "main"},
                           {"name", "Game window"},
                           {"kind", 1},
                           {"pointerDomain", 1},
                           {"captured", true},
                           {"elements", QJsonArray{inputtest::element(4, 0), inputtest::element(4, 1), inputtest::element(1, 0)}}};
        QJsonObject first = inputtest::pad(7, "pad-0");
        QJsonObject second = inputtest::pad(8, "pad-1");
        second.insert("name", "Second pad");
        const QJsonArray displays{QJsonObject{{"id", "disp-a"}, {"name", "Left"}, {"available", true}},
                                  QJsonObject{{"id", "disp-b"}, {"name", "Right"}, {"available", true}}};
        service.writeInventory(QJsonObject{{"devices", QJsonArray{window, first, second}}, {"displays", displays}});
        QVERIFY(model.openPreview(kGame));
        QTRY_VERIFY_WITH_TIMEOUT(model.available() && !model.busy(), 20000);
        QVERIFY2(model.coreError().isEmpty(), qPrintable(model.coreError()));
        model.setEditorFocus(true);
        QTRY_VERIFY_WITH_TIMEOUT(model.devices().size() == 3, 10000);
    }

    void select(const QString &device)
    {
        model.selectDevice(device);
        QTRY_VERIFY_WITH_TIMEOUT(model.deviceReady(), 10000);
    }

    void save()
    {
        QSignalSpy finished(&model, &InputBindingModel::saveFinished);
        model.savePreview();
        QVERIFY2(finished.wait(20000), qPrintable(model.coreError()));
        QVERIFY(!model.dirty());
    }

    QTemporaryDir folder;
    inputtest::InputService service;
    WindowPlacement placement;
    InputBindingModel model;
};

QVariantMap screenDisplay(const char *surface, const QString &display)
{
    return {{"surface", surface}, {"display", display}};
}

} // namespace

class tst_ModelAimSession : public QObject
{
    Q_OBJECT

private slots:
    void stagedDisplays();
    void stagedDisplayNotStored();
    void resetToTheWindowPointer();
    void positionForTheNamedDevice();
};

void tst_ModelAimSession::stagedDisplays()
{
    SessionModel fixture;
    fixture.open();
    fixture.select(QStringLiteral("d:9"));
    InputBindingModel &model = fixture.model;
    // The service's display that the placement knows takes its number and label from it.
    QCOMPARE(model.aimDisplays().constFirst().toMap().value("label"),
             fixture.placement.displays().constFirst().toMap().value("label"));

    // Both window screens follow the main window until a display is chosen for them.
    const QString follow = fixture.placement.effectiveDisplay(kGame, 0);
    QCOMPARE(follow, QStringLiteral("disp-a"));
    QCOMPARE(fixture.placement.effectiveDisplay(kGame, 1), follow);
    QCOMPARE(model.aimConfiguration().value("displays").toList(),
             (QVariantList{screenDisplay("main", follow), screenDisplay("side", follow)}));

    // Only the changed screen is staged; the draft's aim is written at once.
    QVERIFY2(model.setAimConfiguration({{"mode", 0},
                                        {"xIndex", 0},
                                        {"yIndex", 1},
                                        {"surface", "main"},
                                        {"displays", QVariantList{screenDisplay("main", "disp-b"), screenDisplay("side", follow)}}}),
             qPrintable(model.coreError()));
    QVERIFY(model.dirty());
    QCOMPARE(model.aimConfiguration().value("displays").toList(),
             (QVariantList{screenDisplay("main", "disp-b"), screenDisplay("side", follow)}));
    QCOMPARE(model.aimConfiguration().value("role").toString(), QStringLiteral("window"));
    QCOMPARE(fixture.placement.selection(kGame, 0), fixture.placement.selection(kGame, 1));

    // The save commits the staged choice to the window placement, and nothing else.
    const QString untouched = fixture.placement.selection(kGame, 1);
    fixture.save();
    QCOMPARE(fixture.placement.selection(kGame, 0), QStringLiteral("disp-b"));
    QCOMPARE(fixture.placement.selection(kGame, 1), untouched);
    QCOMPARE(fixture.placement.effectiveDisplay(kGame, 0), QStringLiteral("disp-b"));
    QCOMPARE(model.aimConfiguration().value("displays").toList(),
             (QVariantList{screenDisplay("main", "disp-b"), screenDisplay("side", follow)}));
}

// The bindings are saved, but a display choice the placement cannot store keeps the save from
// finishing: the placement's reason shows and the choice stays staged for the next save.
void tst_ModelAimSession::stagedDisplayNotStored()
{
    SessionModel fixture(false);
    fixture.open();
    fixture.select(QStringLiteral("d:9"));
    InputBindingModel &model = fixture.model;
    const QString follow = fixture.placement.effectiveDisplay(kGame, 0);
    QVERIFY(model.setAimConfiguration({{"mode", 0},
                                       {"surface", "main"},
                                       {"displays", QVariantList{screenDisplay("main", "disp-b"), screenDisplay("side", follow)}}}));
    QSignalSpy finished(&model, &InputBindingModel::saveFinished);
    model.savePreview();
    QTRY_VERIFY_WITH_TIMEOUT(!model.busy() && !model.coreError().isEmpty(), 20000);
    QCOMPARE(model.coreError(), fixture.placement.error());
    QCOMPARE(finished.size(), 0);
    QVERIFY(model.dirty());
    QCOMPARE(model.inputSession().document().draft, model.inputSession().document().saved);
    QCOMPARE(model.aimConfiguration().value("displays").toList().constFirst(), QVariant(screenDisplay("main", "disp-b")));
}

void tst_ModelAimSession::resetToTheWindowPointer()
{
    SessionModel fixture;
    fixture.open();
    fixture.select(QStringLiteral("d:9"));
    InputBindingModel &model = fixture.model;
    QCOMPARE(model.aimConfiguration().value("legacy").toBool(), true);
    QVERIFY(model.setAimConfiguration({{"mode", 0}, {"xIndex", 1}, {"yIndex", 0}, {"surface", "main"}}));
    QCOMPARE(model.aimConfiguration().value("legacy").toBool(), false);
    QCOMPARE(model.aimConfiguration().value("xIndex").toInt(), 1);
    QVERIFY(model.previewAimConfiguration({{"mode", 0}, {"xIndex", 0}, {"yIndex", 1}, {"surface", "main"}}));

    // The reset ends the preview and gives the aim back to the window pointer's own bindings.
    QVERIFY(model.resetAimConfiguration());
    QVERIFY(InputBindingModelProbe{model}.aimPreviewJson().isEmpty());
    const QVariantMap configuration = model.aimConfiguration();
    QCOMPARE(configuration.value("legacy").toBool(), true);
    QCOMPARE(configuration.value("configured").toBool(), true);
    QCOMPARE(configuration.value("deviceId").toString(), QStringLiteral("d:9"));
    QCOMPARE(configuration.value("systemCursor").toBool(), true);
    QCOMPARE(configuration.value("xIndex").toInt(), 0);
    QCOMPARE(configuration.value("yIndex").toInt(), 1);
    QVERIFY(model.inputSession().document().aims().isEmpty());
}

void tst_ModelAimSession::positionForTheNamedDevice()
{
    SessionModel fixture;
    fixture.open();
    InputBindingModel &model = fixture.model;
    // Both pads once selected, so their details are known; the first is selected.
    fixture.select(QStringLiteral("d:8"));
    fixture.select(QStringLiteral("d:7"));
    QVERIFY(!model.positionConfiguration().value("group").toMap().isEmpty());
    QVERIFY(!model.positionConfiguration().contains("deviceId"));

    // The dialog names the second pad: it is selected first and the position is written for it.
    QVERIFY2(model.setPositionConfiguration({{"deviceId", "d:8"}, {"mode", 2}, {"xIndex", 2}, {"yIndex", 3}}),
             qPrintable(model.coreError()));
    QCOMPARE(model.deviceId(), QStringLiteral("d:8"));
    QVariantMap position = model.positionConfiguration();
    QCOMPARE(position.value("deviceId").toString(), QStringLiteral("d:8"));
    QCOMPARE(position.value("sourceName").toString(), QStringLiteral("Second pad"));
    QCOMPARE(position.value("xIndex").toInt(), 2);
    QCOMPARE(position.value("yIndex").toInt(), 3);

    // A value the document refuses: the named device is selected, the draft keeps its position.
    const QJsonObject draft = model.inputSession().document().draft;
    QVERIFY(!model.setPositionConfiguration({{"deviceId", "d:7"}, {"mode", 2}, {"xIndex", 1}, {"yIndex", 1}}));
    QCOMPARE(model.coreError(), QStringLiteral("Choose different horizontal and crouch axes"));
    QCOMPARE(model.deviceId(), QStringLiteral("d:7"));
    QCOMPARE(model.inputSession().document().draft, draft);

    QVERIFY(model.resetPositionConfiguration());
    QVERIFY(!model.positionConfiguration().contains("deviceId"));
}

int main(int argc, char **argv)
{
    // Several screens, as the offscreen platform reads them from its configuration file.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" ORVANEL_TEST_DATA_DIR "/aim-screens.json");
    QGuiApplication app(argc, argv);
    tst_ModelAimSession test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_modelaimsession.moc"
