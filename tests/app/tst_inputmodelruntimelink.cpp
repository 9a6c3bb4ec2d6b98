// The runtime coordinator's link onto the input binding model: what the coordinator sets lands in
// the model, and what it reads comes from it.

#include "inputbindingmodel.h"
#include "inputmodelruntimelink.h"

#include <QSignalSpy>
#include <QtTest>

using namespace orvanel;

class tst_InputModelRuntimeLink : public QObject
{
    Q_OBJECT

private slots:
    void forwardsToTheModel()
    {
        InputBindingModel model;
        InputModelRuntimeLink link(&model);
        // Every call below goes through this RuntimeInputLink reference, as the coordinator would
        // make it; the model is only touched directly to set up or check state.
        runtime::RuntimeInputLink &input = link;
        QSignalSpy changed(&input, &runtime::RuntimeInputLink::changed);

        QVERIFY(input.closeEditor()); // the preview has nothing to close
        QVERIFY(model.openPreview(QStringLiteral("igspc.pm2008-m203cn")));
        QCOMPARE(input.gameId(), QStringLiteral("igspc.pm2008-m203cn"));
        model.clearKey();
        // clearKey changes the model after the preview opened, and the link reports that as dirty.
        QVERIFY(input.dirty());
        QVERIFY(!input.busy());
        QVERIFY(!input.holdsCore());

        input.setManagedCores(true);
        QVERIFY(model.realCore());
        input.configureCore("program", "package", "state", true, "igspc", "context");
        QVERIFY(model.supportsPreview(QStringLiteral("igspc.any")));
        // Removing the core by the same "igspc" name withdraws the preview support that
        // configureCore added.
        input.removeCore("igspc");
        QVERIFY(!model.supportsPreview(QStringLiteral("igspc.any")));

        input.updateGameTitles({QVariantMap{{"id", "igspc.pm2008-m203cn"}, {"title", "Drums"}}});
        QCOMPARE(model.title(), QStringLiteral("Drums"));
        input.setNativeGameId("igspc.pm2008-m203cn", "native");

        const qsizetype before = changed.size();
        input.setMaintenance("igspc", true);
        // setMaintenance must emit changed exactly once.
        QCOMPARE(changed.size(), before + 1);
        // Across the whole sequence, setMaintenance included, changed must have fired at least
        // five times.
        QVERIFY(changed.size() >= 5);
    }
};

QTEST_MAIN(tst_InputModelRuntimeLink)
#include "tst_inputmodelruntimelink.moc"
