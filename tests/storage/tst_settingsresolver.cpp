/*
 * Checks how SettingsResolver layers a setting's default under global, system and game overrides.
 * Each data row gives the override per scope, the system and game ids, the scope to leave out, and
 * the expected value, source label and read order. The test slot builds a "video.vsync" definition
 * with default true. It hands the resolver a reader lambda that logs every scope it is asked for
 * and returns an override only for the matching scope id. It then checks the result, its variant
 * kind and the logged reads.
 */
#include "settingsresolver.h"

#include <QJsonObject>
#include <QTest>

using orvanel::SettingDefinition;
using orvanel::SettingsResolver;

class tst_SettingsResolver : public QObject
{
    Q_OBJECT

private slots:
    // Overrides of "video.vsync" at each scope, as the columns give them (an invalid variant is no
    // override); the reader hands out only documents of the ids the resolution was asked for.
    void layering_data()
    {
        QTest::addColumn<QStringList>("scopes");
        QTest::addColumn<QVariant>("globalOverride");
        QTest::addColumn<QVariant>("systemOverride");
        QTest::addColumn<QVariant>("gameOverride");
        QTest::addColumn<QString>("systemId");
        QTest::addColumn<QString>("gameId");
        QTest::addColumn<QString>("excluded");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("reads");

        // Lists the scopes a setting may have; rows that narrow them show that the resolver skips
        // any layer not in the definition.
        const QStringList all{"global", "system", "game"};
        const QVariant none;
        // With no overrides all three layers are still read in order, and the resolver falls back
        // to the default, labelled "Default".
        QTest::newRow("default without overrides")
            << all << none << none << none << "igspc" << "igspc.g" << "" << QVariant(true) << "Default"
            << QStringList{"global", "system", "game"};
        QTest::newRow("global over default")
            << all << QVariant(false) << none << none << "" << "" << "" << QVariant(false) << "Global"
            << QStringList{"global"};
        QTest::newRow("system over global")
            << all << QVariant(false) << QVariant(true) << none << "igspc" << "" << "" << QVariant(true) << "System"
            << QStringList{"global", "system"};
        QTest::newRow("game over system")
            << all << QVariant(true) << QVariant(true) << QVariant(false) << "igspc" << "igspc.g" << ""
            << QVariant(false) << "Game override" << QStringList{"global", "system", "game"};
        QTest::newRow("game override ignored when the setting has no game scope")
            << QStringList{"global", "system"} << QVariant(false) << QVariant(true) << QVariant(false) << "igspc"
            << "igspc.g" << "" << QVariant(true) << "System" << QStringList{"global", "system"};
        QTest::newRow("global override ignored for a setting without the global scope")
            << QStringList{"game"} << QVariant(false) << none << none << "" << "igspc.g" << ""
            << QVariant(true) << "Default" << QStringList{"game"};
        // An empty system id stops the resolver from reading the system layer at all, so "system"
        // is missing from the reads even though an override is stored there.
        QTest::newRow("no system layer without a system id")
            << all << none << QVariant(false) << none << "" << "igspc.g" << "" << QVariant(true) << "Default"
            << QStringList{"global", "game"};
        // Excluding "game" reports what the game scope would inherit: the game layer is not read
        // and the system value true wins over global false.
        QTest::newRow("inherited value at the game scope")
            << all << QVariant(false) << QVariant(true) << QVariant(false) << "igspc" << "igspc.g" << "game"
            << QVariant(true) << "System" << QStringList{"global", "system"};
        // Excluding the top layer leaves nothing to read, so no reader call is made and the
        // default comes back.
        QTest::newRow("inherited value at the global scope is the default")
            << all << QVariant(false) << none << none << "" << "" << "global" << QVariant(true) << "Default"
            << QStringList();
        QTest::newRow("an empty scope text matches no layer")
            << QStringList{""} << QVariant(false) << none << none << "" << "" << "" << QVariant(true) << "Default"
            << QStringList();
        // The string "no" comes back as a string although the setting is declared bool; the kind
        // check in the test slot catches any conversion.
        QTest::newRow("override of another kind is taken as stored")
            << all << QVariant("no") << none << none << "" << "" << "" << QVariant("no") << "Global"
            << QStringList{"global"};
    }

    void layering()
    {
        QFETCH(QStringList, scopes);
        QFETCH(QVariant, globalOverride);
        QFETCH(QVariant, systemOverride);
        QFETCH(QVariant, gameOverride);
        QFETCH(QString, systemId);
        QFETCH(QString, gameId);
        QFETCH(QString, excluded);
        QFETCH(QVariant, value);
        QFETCH(QString, source);
        QFETCH(QStringList, reads);

        SettingDefinition d;
        d.key = QStringLiteral("video.vsync");
        d.type = QStringLiteral("bool");
        d.defaultValue = true;
        d.scopes = scopes;

        QStringList actualReads;
        // The lambda captures by reference, so actualReads and the row's fetched values stay in
        // scope for the whole resolve call.
        const SettingsResolver resolver([&](const QString &scope, const QString &scopeId) {
            actualReads << scope;
            const QHash<QString, std::pair<QString, QVariant>> layers = {
                {"global", {QString(), globalOverride}},
                {"system", {systemId, systemOverride}},
                {"game", {gameId, gameOverride}},
            };
            // An unknown scope yields a default pair: an empty id and an invalid variant, which
            // the next check turns into an empty document.
            const auto layer = layers.value(scope);
            // A call with the wrong id gets nothing. This is how the test shows which id the
            // resolver passes for each layer; global pairs with a null id.
            if (scopeId != layer.first || !layer.second.isValid())
                return QJsonObject();
            return QJsonObject{{d.key, QJsonValue::fromVariant(layer.second)}};
        });

        const SettingsResolver::Result result = resolver.resolve(d, systemId, gameId, excluded);
        QCOMPARE(result.value, value);
        // Equal values are not enough: the variant kinds must match too.
        QCOMPARE(result.value.typeId(), value.typeId());
        QCOMPARE(result.source, source);
        // QStringList comparison is ordered, so the layers must be read global, then system, then
        // game.
        QCOMPARE(actualReads, reads);
    }
};

QTEST_GUILESS_MAIN(tst_SettingsResolver)
#include "tst_settingsresolver.moc"
