// Copying the edited game's saved input settings to its regional variants: which variants are
// targets, when a copy may start, and a whole copy on the mock core's input service with the
// editor's session closing, three variants' results in order and the session opening again.

#include "inputprobes.h"
#include "regionalfixture.h"

#include <QSignalSpy>
#include <QtTest>

using namespace orvanel;

using namespace regionaltest;

class tst_ModelRegional : public QObject
{
    Q_OBJECT

private slots:
    void targets();
    void copyRefusals();
    void copiesThreeVariantsAndReopens();
};

void tst_ModelRegional::targets()
{
    const QVariantList edited{librarytest::choice("jp", ""), librarytest::choice("jp", "twin")};
    RegionalModel fixture({member("gun-game", "Japan", edited), member("gun-game-us", "USA", one("us")),
                           member("gun-game-eu", "Europe", one("eu", {{"name", "Europe rev. B"}})),
                           member("gun-game-kr", "Korea", one("kr"), "Missing files")});
    InputBindingModel &model = fixture.model;
    // Nothing open: no targets.
    QCOMPARE(model.regionalTargetCount(), 0);
    QVERIFY(!model.canCopyRegions());
    fixture.open();
    QVERIFY(model.inputSession().client().nativeChoiceSupported());
    // The edited game in the choice the session has open and the variant with an error are no
    // targets; the edited game's other configuration is one. A variant without a name is
    // labelled with its region.
    QCOMPARE(fixture.targetGames(), QStringList({"konami-viper.gun-game=gun-game/jp",
                                                 "konami-viper.gun-game-us=gun-game-us/us",
                                                 "konami-viper.gun-game-eu=gun-game-eu/Europe rev. B"}));
    const QList<RegionalInputCopy::Target> targets = InputBindingModelProbe{model}.regionalTargets();
    QCOMPARE(targets[0].requestedChoice, (QJsonObject{{"region", "jp"}, {"configuration", "twin"}}));
    QCOMPARE(targets[1].requestedChoice, (QJsonObject{{"region", "us"}, {"configuration", ""}}));
    QVERIFY(!targets[1].nativeGameIds);
    QCOMPARE(model.regionalTargetCount(), 3);
    QVERIFY(model.canCopyRegions());

    // Without native choices a game is one target whatever its choices.
    CoreInputClientProbe{model.inputSession().client()}.nativeChoiceSupported() = false;
    QCOMPARE(fixture.targetGames(), QStringList({"konami-viper.gun-game-us=gun-game-us/us",
                                                 "konami-viper.gun-game-eu=gun-game-eu/Europe rev. B"}));
    QVERIFY(InputBindingModelProbe{model}.regionalTargets()[0].requestedChoice.isEmpty());
}

void tst_ModelRegional::copyRefusals()
{
    RegionalModel fixture({member("gun-game", "Japan", one("jp")), member("gun-game-us", "USA", one("us"))});
    InputBindingModel &model = fixture.model;
    fixture.open();
    QVERIFY(model.canCopyRegions());

    // Unsaved changes first.
    model.setGroup("cabinet");
    QVERIFY(model.setPhysicalKey(4));
    QVERIFY(model.dirty());
    QVERIFY(!model.canCopyRegions());
    QVERIFY(!model.applyAllRegions());
    model.discard();
    QTRY_VERIFY_WITH_TIMEOUT(!model.dirty() && !model.busy(), 20000);
    QVERIFY(model.canCopyRegions());

    // The family's core under maintenance.
    model.setMaintenance(kFamily, true);
    QVERIFY(!model.canCopyRegions());
    QVERIFY(!model.applyAllRegions());
    model.setMaintenance(kFamily, false);
    QVERIFY(model.canCopyRegions());
}

void tst_ModelRegional::copiesThreeVariantsAndReopens()
{
    RegionalModel fixture(threeVariants());
    InputBindingModel &model = fixture.model;
    inputtest::InputService &service = fixture.service;
    const QJsonObject europe = arrangeThreeVariants(fixture);
    QVERIFY2(!europe.isEmpty(), qPrintable(model.coreError()));

    QSignalSpy finished(&model, &InputBindingModel::regionalCopyFinished);
    QSignalSpy closed(&model, &InputBindingModel::editorClosed);
    QVERIFY(model.applyAllRegions());
    QVERIFY(model.busy());
    QVERIFY(!model.applyAllRegions());
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(closed.size(), 0);
    QVERIFY(!model.busy());

    const QVariantList results = model.regionalCopyResults();
    QCOMPARE(results.size(), 3);
    const QStringList games{"konami-viper.gun-game-us", "konami-viper.gun-game-eu", "konami-viper.gun-game-kr"};
    const QStringList outcomes{"saved", "unchanged", "skipped"};
    const QStringList labels{"us", "eu", "kr"};
    for (int at = 0; at < 3; ++at) {
        const QVariantMap entry = results[at].toMap();
        QCOMPARE(entry.value("game").toString(), games[at]);
        QCOMPARE(entry.value("result").toString(), outcomes[at]);
        QCOMPARE(entry.value("label").toString(), labels[at]);
    }

    // The editor is back on the edited game with its saved settings.
    QVERIFY(model.available());
    QCOMPARE(model.gameId(), kGame);
    QVERIFY(!model.dirty());
    QCOMPARE(model.selectedKey(), QStringLiteral("A"));
    QFile us(service.savedProfile("gun-game-us"));
    QVERIFY(us.open(QIODevice::ReadOnly));
    QJsonObject copied = QJsonDocument::fromJson(us.readAll()).object();
    copied.insert("game", "gun-game-eu");
    QCOMPARE(copied, europe);
}

QTEST_MAIN(tst_ModelRegional)
#include "tst_modelregional.moc"
