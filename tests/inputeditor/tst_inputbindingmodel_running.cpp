// The binding editor's model beside a running game: the mock core plays a light-gun game for a
// real game core client of the "igspc" family. The editor attaches to that game's own connection
// and refuses any other game of the family while it runs.

#include "inputbindingmodel.h"
#include "runninggamefixture.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

using namespace orvanel;

namespace {

const QString kGame = QStringLiteral("igspc.gun-game");

class RunningGame : public inputtest::RunningGunGame
{
public:
    RunningGame()
        : RunningGunGame(QJsonArray{inputtest::pad(21)})
    {
        model.inputSession().client().setTimings(inputtest::testTimings());
        model.inputSession().live().setCatalogIntervalMs(50);
        model.setDocumentStorePath(path("orvanel.db"));
        model.setManagedCores(true);
        // As the runtime coordinator configures the family's input service.
        model.configureCore(mocktest::mockCorePath(), path("package"), path("state"), false, QStringLiteral("igspc"),
                            QString());
        model.setGameCore(QStringLiteral("igspc"), &client);
    }

    InputBindingModel model;
};

} // namespace

class tst_InputBindingModelRunning : public QObject
{
    Q_OBJECT

private slots:
    void attachesToTheRunningGameOnly();
    void sessionFailureInTheInterfaceLanguage();
};

void tst_InputBindingModelRunning::attachesToTheRunningGameOnly()
{
    RunningGame game;
    InputBindingModel &model = game.model;
    QVERIFY(game.client.start(kGame));
    QTRY_COMPARE_WITH_TIMEOUT(game.client.state(), QStringLiteral("Running"), 20000);

    // Another game of the same family would need the core the game holds.
    QSignalSpy changed(&model, &InputBindingModel::changed);
    QVERIFY(!model.openPreview(QStringLiteral("igspc.other-game")));
    QCOMPARE(model.coreError(), QStringLiteral("Stop the running game before editing another game's input settings"));
    QVERIFY(changed.size() >= 1);
    QVERIFY(!model.busy());
    QVERIFY(!model.runningCore());
    // The pages show the error as the model holds it: in the interface's language.
    {
        QTranslator chinese;
        QVERIFY(chinese.load(QStringLiteral(":/i18n/orvanel_zh_CN.qm")));
        QCoreApplication::installTranslator(&chinese);
        const bool opened = model.openPreview(QStringLiteral("igspc.other-game"));
        const QString shown = model.coreError();
        QCoreApplication::removeTranslator(&chinese);
        QVERIFY(!opened);
        QCOMPARE(shown, QString::fromUtf8("请先停止正在运行的游戏，再编辑其他游戏的输入设置"));
    }

    // The running game itself is edited through its own connection.
    QVERIFY(model.openPreview(kGame));
    QCOMPARE(model.coreError(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(model.available() && !model.busy(), 20000);
    QVERIFY2(model.coreError().isEmpty(), qPrintable(model.coreError()));
    QVERIFY(model.runningCore());
    QCOMPARE(model.inputSession().runningCore(), game.client.inputCore());
    QVERIFY(model.holdsCore());
    QVERIFY(!model.rows().isEmpty());

    // Its live devices come over the same connection.
    model.setEditorFocus(true);
    QTRY_VERIFY_WITH_TIMEOUT(model.devices().size() == 1, 20000);
}

// The session's own failure reaches the pages in the interface's language: the game stops under
// the open editor.
void tst_InputBindingModelRunning::sessionFailureInTheInterfaceLanguage()
{
    QTranslator chinese;
    QVERIFY(chinese.load(QStringLiteral(":/i18n/orvanel_zh_CN.qm")));
    QCoreApplication::installTranslator(&chinese);
    const auto remove = qScopeGuard([&] { QCoreApplication::removeTranslator(&chinese); });

    RunningGame game;
    InputBindingModel &model = game.model;
    QVERIFY(game.client.start(kGame));
    QTRY_COMPARE_WITH_TIMEOUT(game.client.state(), QStringLiteral("Running"), 20000);
    QVERIFY(model.openPreview(kGame));
    QTRY_VERIFY_WITH_TIMEOUT(model.available() && !model.busy(), 20000);

    // Without unsaved changes the editor closes at once: every text it was given is kept.
    QStringList shown;
    connect(&model, &InputBindingModel::changed, &model, [&] { shown.append(model.coreError()); });
    game.client.stop();
    const QString stopped = QString::fromUtf8("运行中的游戏已停止；请重新打开输入设置");
    QTRY_VERIFY2_WITH_TIMEOUT(shown.contains(stopped), qPrintable(shown.join(QLatin1Char('|'))), 20000);
}

QTEST_MAIN(tst_InputBindingModelRunning)
#include "tst_inputbindingmodel_running.moc"
