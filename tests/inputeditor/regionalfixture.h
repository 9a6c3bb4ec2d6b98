#pragma once

// Shared by the tests of the regional input copy: the editor on the mock core as the Viper
// family's input service, over a game library whose family holds the given variants, and the
// arrangement of three variants that end saved, unchanged and skipped.

#include "gamelibrarymodel.h"
#include "inputbindingmodel.h"
#include "inputbindingmodelprobe.h"
#include "inputservicefixture.h"
#include "librarytestsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace regionaltest {

using namespace orvanel;

inline const QString kFamily = QStringLiteral("konami-viper");
inline const QString kGame = QStringLiteral("konami-viper.gun-game");

inline QVariantMap member(const QString &id, const QString &region, const QVariantList &choices, const QString &error = {})
{
    QVariantMap more{{"region", region}, {"version", "V-" + id}, {"browser", QVariantMap{{"family", "f"}, {"choices", choices}}}};
    if (!error.isEmpty())
        more.insert("error", error);
    return librarytest::entry(kFamily + "." + id, "Title " + id, more);
}

// Regions and configurations in the form the core reports its native input choice; the mock
// opens a game without a requested choice as "jp".
inline QVariantList one(const QString &region, const QVariantMap &more = {})
{
    return {librarytest::choice(region, "", more)};
}

// The editor on the mock core as the Viper family's input service, over a game library whose
// family holds the given members.
struct RegionalModel {
    explicit RegionalModel(const QVariantList &catalogue)
        : service({{"ORVANEL_MOCK_SYSTEM", "konami-viper"}})
    {
        environment.replaceSampleCores();
        cores = environment.manager();
        cores->useNativeSystem(kFamily, catalogue);
        library = std::make_unique<GameLibraryModel>(cores.get());
        model.inputSession().client().setTimings(inputtest::testTimings());
        model.setDocumentStorePath(configRoot.databasePath());
        model.setGameLibrary(library.get());
        model.configureCore(service.program(), service.package(), service.state(), false, kFamily, QString());
    }

    void open()
    {
        QVERIFY(model.openPreview(kGame));
        QTRY_VERIFY_WITH_TIMEOUT(model.available() && !model.busy(), 20000);
        QVERIFY2(model.coreError().isEmpty(), qPrintable(model.coreError()));
    }

    QStringList targetGames()
    {
        QStringList games;
        for (const RegionalInputCopy::Target &target : InputBindingModelProbe{model}.regionalTargets())
            games << target.gameId + "=" + target.sessionGameId + "/" + target.label;
        return games;
    }

    FreshConfigRoot configRoot;
    librarytest::LibraryEnvironment environment;
    std::unique_ptr<CoreManager> cores;
    std::unique_ptr<GameLibraryModel> library;
    inputtest::InputService service;
    InputBindingModel model;
};

// The family of the edited game and three variants.
inline QVariantList threeVariants()
{
    return {member("gun-game", "Japan", one("jp")), member("gun-game-us", "USA", one("us")),
            member("gun-game-eu", "Europe", one("eu")), member("gun-game-kr", "Korea", one("kr"))};
}

// Over threeVariants(): USA will take the copy, Europe already has the saved profile and Korea has
// other cabinet controls (no "service" action). The edited game is opened, gets a new cabinet key
// and is saved; returns the saved profile as Europe holds it, empty when a step failed.
inline QJsonObject arrangeThreeVariants(RegionalModel &fixture)
{
    InputBindingModel &model = fixture.model;
    inputtest::InputService &service = fixture.service;
    fixture.open();

    QJsonArray korean;
    for (const QJsonValue &action : model.inputSession().document().actions) {
        if (action.toObject().value("id") != QLatin1String("service"))
            korean.append(action);
    }
    service.writeDocument("gun-game-kr", "actions",
                          QJsonDocument(QJsonObject{{"version", 1}, {"actions", korean}}).toJson(QJsonDocument::Compact));

    model.setGroup("cabinet");
    if (!model.setPhysicalKey(4))
        return {};
    QSignalSpy saved(&model, &InputBindingModel::saveFinished);
    model.savePreview();
    if (!saved.wait(20000))
        return {};
    if (!QTest::qWaitFor([&] { return model.canCopyRegions(); }, 20000))
        return {};
    QJsonObject europe = model.inputSession().document().saved;
    europe.insert("game", "gun-game-eu");
    if (!librarytest::writeFile(service.savedProfile("gun-game-eu"), QJsonDocument(europe).toJson(QJsonDocument::Compact)))
        return {};
    return europe;
}

} // namespace regionaltest
