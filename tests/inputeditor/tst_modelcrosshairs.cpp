// Crosshair sizes staged in the binding editor: their range, the library's own size, the crosshair
// dialog's acknowledgement and the commit after the bindings were saved, on the mock core's input
// service with a crosshair library of its own.

#include "crosshairprofiles.h"
#include "inputbindingmodel.h"
#include "inputservicefixture.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

using namespace orvanel;

namespace {

const QString kGame = QStringLiteral("igspc.gun-game");

// Members construct in declaration order, so folder exists before profiles reads its path in the
// initializer list. They destruct in reverse, so model, which holds a pointer to profiles, is gone
// before profiles is.
struct CrosshairModel {
    CrosshairModel()
        : service({{"ORVANEL_MOCK_SYSTEM", "igspc"}})
        , profiles(nullptr, folder.path(), folder.filePath(QStringLiteral("orvanel.db")))
    {
        model.inputSession().client().setTimings(inputtest::testTimings());
        // The model's document store and the crosshair library share one database file in the
        // temporary folder.
        model.setDocumentStorePath(folder.filePath(QStringLiteral("orvanel.db")));
        // The library is passed by pointer; commitWithoutLibrary later swaps it for nullptr and
        // back.
        model.setCrosshairProfiles(&profiles);
        model.configureCore(service.program(), service.package(), service.state(), false, QStringLiteral("igspc"),
                            QString());
    }

    // Opens kGame in preview and polls for up to 20 seconds until the model is available and idle,
    // then requires an empty core error.
    void open()
    {
        QVERIFY(model.openPreview(kGame));
        QTRY_VERIFY_WITH_TIMEOUT(model.available() && !model.busy(), 20000);
        QVERIFY2(model.coreError().isEmpty(), qPrintable(model.coreError()));
    }

    // Size the library holds for a player of kGame; toInt yields 0 when the profile has no size
    // entry.
    int librarySize(int player) const { return profiles.gameProfile(kGame, player).value("size").toInt(); }

    QTemporaryDir folder;
    inputtest::InputService service;
    CrosshairProfiles profiles;
    InputBindingModel model;
};

} // namespace

class tst_ModelCrosshairs : public QObject
{
    Q_OBJECT

private slots:
    void staging_data();
    void staging();
    void stagingNeedsAnAimPlayer();
    void acknowledgement();
    void commitAfterSave();
    void commitWithoutLibrary();
};

void tst_ModelCrosshairs::staging_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("accepted");
    // The range is inclusive at both ends: 8 and 128 pass, while 7 and 129, one step outside, are
    // rejected.
    QTest::newRow("below the range") << 7 << false;
    QTest::newRow("smallest") << 8 << true;
    QTest::newRow("largest") << 128 << true;
    QTest::newRow("above the range") << 129 << false;
}

void tst_ModelCrosshairs::staging()
{
    QFETCH(int, size);
    QFETCH(bool, accepted);
    CrosshairModel fixture;
    InputBindingModel &model = fixture.model;
    // Nothing is open yet: nothing to stage for.
    QVERIFY(!model.stageCrosshairSize(64));
    fixture.open();
    model.setGroup("p2");
    // Guards the row: a size equal to the library's would be accepted yet leave no draft, breaking
    // the checks below.
    QVERIFY(fixture.librarySize(2) != size);
    QCOMPARE(model.stageCrosshairSize(size), accepted);
    // The draft lands only on player 2, the player of group p2. 0 means nothing is staged, so a
    // rejected size leaves nothing.
    QCOMPARE(model.draftCrosshairSize(2), accepted ? size : 0);
    QCOMPARE(model.draftCrosshairSize(1), 0);
    QCOMPARE(model.dirty(), accepted);
    // A staged size is an unsaved change, so closing the editor and copying to regions are both
    // refused.
    QCOMPARE(model.closeEditor(), false);
    QCOMPARE(model.canCopyRegions(), false);
    if (!accepted)
        return;
    // The library's own size is no change.
    QVERIFY(model.stageCrosshairSize(fixture.librarySize(2)));
    QCOMPARE(model.draftCrosshairSize(2), 0);
    QVERIFY(!model.dirty());
}

void tst_ModelCrosshairs::stagingNeedsAnAimPlayer()
{
    CrosshairModel fixture;
    fixture.open();
    InputBindingModel &model = fixture.model;
    // The cabinet group has no aim player, so staging is refused and nothing becomes dirty.
    model.setGroup("cabinet");
    QCOMPARE(model.group(), QStringLiteral("cabinet"));
    QVERIFY(!model.stageCrosshairSize(40));
    QVERIFY(!model.dirty());
}

void tst_ModelCrosshairs::acknowledgement()
{
    CrosshairModel fixture;
    fixture.open();
    InputBindingModel &model = fixture.model;
    // 40 goes to the group open at start, which the checks below show is player 1; 50 goes to p2,
    // which is player 2.
    QVERIFY(model.stageCrosshairSize(40));
    model.setGroup("p2");
    QVERIFY(model.stageCrosshairSize(50));

    // An acknowledgement for another game leaves player 1's draft of 40 in place.
    model.acknowledgeCrosshairEditor(QStringLiteral("igspc.other-game"), {QVariantMap{{"player", 1}}});
    QCOMPARE(model.draftCrosshairSize(1), 40);
    // Each map's player entry clears that player's draft; acknowledging both players leaves the
    // model clean.
    model.acknowledgeCrosshairEditor(kGame, {QVariantMap{{"player", 1}}, QVariantMap{{"player", 2}}});
    QCOMPARE(model.draftCrosshairSize(1), 0);
    QCOMPARE(model.draftCrosshairSize(2), 0);
    QVERIFY(!model.dirty());
}

void tst_ModelCrosshairs::commitAfterSave()
{
    CrosshairModel fixture;
    fixture.open();
    InputBindingModel &model = fixture.model;
    QVERIFY(model.stageCrosshairSize(40));
    // A binding change too: the sizes follow the core's confirmation of the bindings.
    model.setGroup("cabinet");
    // Capturing key 4 for the cabinet's first action makes this a binding save, so the library
    // gets 40 only after the core confirms; right now it still lacks it.
    QVERIFY(model.beginBinding(0));
    QVERIFY(model.capturePhysicalKey(4));
    QCOMPARE(fixture.librarySize(1) == 40, false);

    QSignalSpy finished(&model, &InputBindingModel::saveFinished);
    model.savePreview();
    QVERIFY2(finished.wait(20000), qPrintable(model.coreError()));
    QCOMPARE(fixture.librarySize(1), 40);
    QCOMPARE(model.draftCrosshairSize(1), 0);
    QVERIFY(!model.dirty());

    // Sizes alone save at once, without the core.
    model.setGroup("p2");
    QVERIFY(model.stageCrosshairSize(96));
    model.savePreview();
    // No wait here: a save of sizes alone has emitted saveFinished before savePreview returns.
    // Player 1's committed 40 is left untouched.
    QCOMPARE(finished.size(), 2);
    QCOMPARE(fixture.librarySize(2), 96);
    QCOMPARE(fixture.librarySize(1), 40);
}

void tst_ModelCrosshairs::commitWithoutLibrary()
{
    CrosshairModel fixture;
    fixture.open();
    InputBindingModel &model = fixture.model;
    QVERIFY(model.stageCrosshairSize(40));
    QSignalSpy finished(&model, &InputBindingModel::saveFinished);

    // The library goes away before the save: the size stays staged for the next try.
    model.setCrosshairProfiles(nullptr);
    // With no library, the save emits nothing, sets the error text and keeps the draft of 40
    // staged.
    model.savePreview();
    QCOMPARE(finished.size(), 0);
    QCOMPARE(model.coreError(), QStringLiteral("Crosshair settings are unavailable."));
    QCOMPARE(model.draftCrosshairSize(1), 40);
    QVERIFY(model.dirty());
    // The pages show the error as the model holds it: in the interface's language.
    {
        QTranslator chinese;
        QVERIFY(chinese.load(QStringLiteral(":/i18n/orvanel_zh_CN.qm")));
        QCoreApplication::installTranslator(&chinese);
        model.savePreview();
        const QString shown = model.coreError();
        QCoreApplication::removeTranslator(&chinese);
        QCOMPARE(shown, QString::fromUtf8("准星设置不可用。"));
        QCOMPARE(finished.size(), 0);
    }

    // With the library back, the same staged size commits, saveFinished fires once and the error
    // clears.
    model.setCrosshairProfiles(&fixture.profiles);
    model.savePreview();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(model.coreError(), QString());
    QCOMPARE(fixture.librarySize(1), 40);
}

QTEST_MAIN(tst_ModelCrosshairs)
#include "tst_modelcrosshairs.moc"
