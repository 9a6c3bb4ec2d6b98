/*
 * Exercises the settings list model, which shows frontend and core settings as rows for a chosen
 * scope (global, system or game) and category, and writes overrides into per-scope documents.
 * makeCores builds a fake core manager with one core and one game bound to it. The core's schema
 * has enum, read-only, advanced and game-only settings. rowKeys and rowOf read rows back through
 * the model's roles, and overridesAt reads a scope's stored overrides. Each test holds its own
 * FreshConfigRoot, made in init and released in cleanup; writeFailure replaces it mid-test and
 * expects writes to work again. The tests fix row order, category fallback, validation messages,
 * the signals each write emits and the typed getters that QML reads.
 */
#include "fakesettingscores.h"
#include "settingsmodel.h"
#include "settingsschema.h"
#include "settingsscopedocument.h"
#include "settingstestsupport.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <cmath>

using orvanel::SettingsModel;

namespace {

const QStringList kInterfaceRows = {
    "interface.minimizeOnGameEntry", "interface.closeAction", "interface.captureDirectory", "interface.theme",
    "interface.denseRows", "interface.statistics.mode", "interface.statistics.corner", "interface.statistics.style",
    "interface.statistics.panelOpacity", "interface.statistics.size", "interface.statistics.fps",
    "interface.statistics.speed", "interface.statistics.memory", "interface.statistics.cpu",
    "interface.statistics.frameTime", "interface.statistics.hideUnavailable"};

// The IGS PC core of these tests: settings of every kind the model treats differently.
FakeSettingsCores makeCores()
{
    // The schema holds an enum allowed at both system and game scope, and a numeric enum in Video.
    // It also holds a read-only value, an advanced bool, a game-only bool, and video.vsync, which
    // shares its key with a frontend setting. The tests expect settings without a category under
    // Emulation, the name passed as parse's last argument.
    FakeSettingsCores cores;
    cores.cores.append({"igs-core", "igspc", "IGS PC", orvanel::settingsschema::parse(R"({"settings":[
        {"key":"igs.region","type":"enum","values":["asia","china"],"default":"asia","scopes":["system","game"]},
        {"key":"igs.refreshRate","type":"enum","values":[30,60],"default":60,"category":"Video","scopes":["system"]},
        {"key":"igs.boardInfo","type":"readonly","default":"PGM2","scopes":["system"]},
        {"key":"igs.debugLog","type":"bool","default":false,"advanced":true,"scopes":["system"]},
        {"key":"igs.gameOnly","type":"bool","default":false,"scopes":["game"]},
        {"key":"video.vsync","type":"bool","default":false,"category":"Video","scopes":["system"]}]})",
        QStringLiteral("Emulation"))});
    // This game binds id igspc.orleg to system igspc and to the core above. A game id missing from
    // this list, such as igspc.nothing, gets the global title in configureScopes.
    cores.games.append({"igspc.orleg", "Oriental Legend", "igspc", "igs-core"});
    return cores;
}

// Reads SettingKeyRole from every row in order, so a comparison checks both which rows exist and
// their order.
QStringList rowKeys(const SettingsModel &model)
{
    QStringList keys;
    for (int row = 0; row < model.rowCount(); ++row)
        keys << model.index(row).data(SettingsModel::SettingKeyRole).toString();
    return keys;
}

// The roles of the first row of key, by role name.
QVariantMap rowOf(const SettingsModel &model, const QString &key)
{
    // A key can show up twice, as video.vsync does on the system Video tab (once from the frontend
    // and once from the core), so only the first match counts. A key that is not shown gives an
    // empty map, whose values read as invalid QVariants.
    const QHash<int, QByteArray> names = model.roleNames();
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        if (index.data(SettingsModel::SettingKeyRole).toString() != key)
            continue;
        QVariantMap roles;
        for (auto it = names.cbegin(); it != names.cend(); ++it)
            roles.insert(QString::fromLatin1(it.value()), index.data(it.key()));
        return roles;
    }
    return {};
}

// Reads the scope's stored document through the model and takes its overrides object. The default
// empty id is what the global scope uses throughout these tests.
QJsonObject overridesAt(const SettingsModel &model, const QString &scope, const QString &scopeId = QString())
{
    return orvanel::settingsscope::overridesOf(model.readScope(scope, scopeId));
}

} // namespace

// QtTest runs each private slot as one test, calling init before it and cleanup after it. m_root
// is the FreshConfigRoot that lives for one test.
class tst_SettingsModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<FreshConfigRoot> m_root;

private slots:
    void init() { m_root = std::make_unique<FreshConfigRoot>(); }
    void cleanup() { m_root.reset(); }

    // Without a core manager the model starts at the global scope on Interface, with seven
    // categories, advanced settings hidden and no error.
    void initialState()
    {
        SettingsModel model;
        QCOMPARE(model.currentScope(), QStringLiteral("global"));
        QCOMPARE(model.scopeId(), QString());
        QCOMPARE(model.contextTitle(), QStringLiteral("Global settings"));
        QCOMPARE(model.availableCategories(),
                 (QStringList{"Interface", "General", "Video", "Audio", "Input", "Library", "Emulation"}));
        QCOMPARE(model.currentCategory(), QStringLiteral("Interface"));
        QCOMPARE(model.showAdvanced(), false);
        QCOMPARE(model.lastError(), QString());
        QCOMPARE(rowKeys(model), kInterfaceRows);

        // Roles start at Qt::UserRole + 1, which is 257, and follow the listed order. Index i
        // therefore maps to 257 + i, and the 18 roles end at 274.
        const QHash<int, QByteArray> names = model.roleNames();
        const QList<QByteArray> expected = {"settingKey", "settingName", "settingDescription", "settingType",
            "settingValue", "defaultValue", "inheritedValue", "settingSource", "overridden", "minimumValue",
            "maximumValue", "stepValue", "enumValues", "requiredSetting", "advancedSetting", "restartRequired",
            "readOnlySetting", "settingCategory"};
        QCOMPARE(names.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(names.value(257 + i), expected[i]);

        // Without an override the close action row shows its default "ask" with source Default.
        // Being an enum, it has no minimum.
        const QVariantMap closeAction = rowOf(model, "interface.closeAction");
        QCOMPARE(closeAction.value("settingValue"), QVariant("ask"));
        QCOMPARE(closeAction.value("settingSource"), QVariant("Default"));
        QCOMPARE(closeAction.value("enumValues"), QVariant(QVariantList{"ask", "tray", "quit"}));
        QCOMPARE(closeAction.value("overridden"), QVariant(false));
        QVERIFY(!closeAction.value("minimumValue").isValid());
    }

    // The tester checks every signal the model emits for consistent row counts and resets, and
    // records any breach as a QtTest failure. The sequence runs through writes, a clear, category
    // and scope changes, a system id with no core and the frontend view. The final check catches a
    // failure recorded at any step.
    void passesTheModelTester()
    {
        FakeSettingsCores cores = makeCores();
        SettingsModel model(&cores);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setSettingValue("interface.theme", "Graphite");
        model.setCurrentCategory("Video");
        model.configure("game", "igspc.orleg");
        model.setSettingValue("video.vsync", false);
        model.clearOverride("video.vsync");
        model.setShowAdvanced(true);
        model.configureCore("igspc");
        model.configureCore("unknown");
        model.configureFrontend();
        QVERIFY(!QTest::currentTestFailed());
    }

    void dataOutsideTheRows()
    {
        // Views never ask for a row past the end, but a stale index must not reach past the list.
        struct ExposedModel : SettingsModel {
            using SettingsModel::createIndex;
        } model;
        // Role 256 sits just below the first role and 275 just past the last, so both edges of the
        // role range give invalid data. DisplayRole is not served at all.
        QVERIFY(!model.index(0).data(256).isValid());
        QVERIFY(!model.index(0).data(Qt::DisplayRole).isValid());
        QVERIFY(!model.index(0).data(275).isValid());
        // createIndex skips index()'s range check, so indexes at rowCount and at -1 reach data()
        // directly. data() must bound-check the row itself.
        QVERIFY(!model.data(model.createIndex(model.rowCount(), 0), SettingsModel::SettingKeyRole).isValid());
        QVERIFY(!model.data(model.createIndex(-1, 0), SettingsModel::SettingKeyRole).isValid());
        // A flat list has no children, so rowCount with any valid parent is zero.
        QCOMPARE(model.rowCount(model.index(0)), 0);
    }

    void configureFrontend()
    {
        SettingsModel model;
        model.setCurrentCategory("Video");
        QSignalSpy category(&model, &SettingsModel::currentCategoryChanged);
        QSignalSpy context(&model, &SettingsModel::contextChanged);
        // The frontend view has only Interface, so the current category falls back from Video to
        // Interface. The counts use >= because the number of emissions is not fixed here.
        model.configureFrontend();
        QCOMPARE(model.availableCategories(), QStringList{"Interface"});
        QCOMPARE(model.currentCategory(), QStringLiteral("Interface"));
        QVERIFY(category.count() >= 1);
        QVERIFY(context.count() >= 1);
        // The frontend view drops interface.denseRows and lists general.language fifth, reporting
        // Interface as its category.
        QStringList expected = kInterfaceRows;
        expected.removeOne("interface.denseRows");
        expected.insert(4, "general.language");
        QCOMPARE(rowKeys(model), expected);
        QCOMPARE(rowOf(model, "general.language").value("settingCategory"), QVariant("Interface"));
    }

    void configureRefusesAnUnknownScope()
    {
        SettingsModel model;
        QSignalSpy context(&model, &SettingsModel::contextChanged);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        // An unknown scope name only sets lastError. Scope, id and rows stay as they were, with no
        // contextChanged and no reset.
        model.configure("profile", "x");
        QCOMPARE(model.lastError(), QStringLiteral("Unknown settings scope: profile"));
        QCOMPARE(model.currentScope(), QStringLiteral("global"));
        QCOMPARE(model.scopeId(), QString());
        QCOMPARE(rowKeys(model), kInterfaceRows);
        QCOMPARE(context.count(), 0);
        QCOMPARE(resets.count(), 0);

        // An error survives a later change of scope; only a successful write clears it.
        model.configure("system", "igspc");
        QCOMPARE(model.lastError(), QStringLiteral("Unknown settings scope: profile"));
        // video.fullscreen is a frontend setting that the system scope accepts, so this write
        // succeeds.
        model.setSettingValue("video.fullscreen", true);
        QCOMPARE(model.lastError(), QString());
    }

    void configureScopes_data()
    {
        // Each row gives: whether the core manager is passed, the scope and its id, then the
        // expected title, categories, current category and rows.
        QTest::addColumn<bool>("withCores");
        QTest::addColumn<QString>("scopeName");
        QTest::addColumn<QString>("scopeId");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("rows");

        // The frontend's Video settings, which both the system and game scopes list first on their
        // Video tab.
        const QStringList frontendVideo{"video.renderer", "video.vsync", "video.fullscreen", "video.scaling",
                                        "video.aspectPolicy"};
        // With a core, the system Video tab adds the core's Video settings after the frontend
        // ones. video.vsync therefore appears twice, once from each source.
        QTest::newRow("system with a core")
            << true << "system" << "igspc" << "IGS PC configuration"
            << QStringList{"Video", "Audio", "Input", "Emulation"} << "Video"
            << frontendVideo + QStringList{"igs.refreshRate", "video.vsync"};
        // A system id with no core, or a model with no core manager, keeps the "Global settings"
        // title and shows frontend rows only.
        QTest::newRow("system without a core")
            << true << "system" << "sega-nu" << "Global settings"
            << QStringList{"Video", "Audio", "Input", "Emulation"} << "Video" << frontendVideo;
        QTest::newRow("system without a core manager")
            << false << "system" << "igspc" << "Global settings"
            << QStringList{"Video", "Audio", "Input", "Emulation"} << "Video" << frontendVideo;
        // A known game puts its name in the title. Its Video rows are frontend only, because the
        // core's Video settings are allowed only at system scope.
        QTest::newRow("known game")
            << true << "game" << "igspc.orleg" << "Oriental Legend overrides"
            << QStringList{"Video", "Audio", "Input", "Emulation"} << "Video" << frontendVideo;
        QTest::newRow("unknown game")
            << true << "game" << "igspc.nothing" << "Global settings"
            << QStringList{"Video", "Audio", "Input", "Emulation"} << "Video" << frontendVideo;
        // The global scope keeps Interface, so no category change is announced for this row.
        QTest::newRow("global keeps its category")
            << true << "global" << "" << "Global settings"
            << QStringList{"Interface", "General", "Video", "Audio", "Input", "Library", "Emulation"}
            << "Interface" << kInterfaceRows;
    }

    void configureScopes()
    {
        QFETCH(bool, withCores);
        QFETCH(QString, scopeName);
        QFETCH(QString, scopeId);
        QFETCH(QString, title);
        QFETCH(QStringList, categories);
        QFETCH(QString, category);
        QFETCH(QStringList, rows);

        FakeSettingsCores cores = makeCores();
        SettingsModel model(withCores ? &cores : nullptr);
        QSignalSpy context(&model, &SettingsModel::contextChanged);
        QSignalSpy categoryChanged(&model, &SettingsModel::currentCategoryChanged);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.configure(scopeName, scopeId);
        QCOMPARE(model.currentScope(), scopeName);
        QCOMPARE(model.scopeId(), scopeId);
        QCOMPARE(model.contextTitle(), title);
        QCOMPARE(model.availableCategories(), categories);
        QCOMPARE(model.currentCategory(), category);
        // The category signal fires only when the category moves off Interface. Every non-global
        // row has no Interface category and lands on its first one, Video.
        QCOMPARE(categoryChanged.count(), category == QLatin1String("Interface") ? 0 : 1);
        // A successful configure emits exactly one contextChanged and one reset, even when it
        // falls back to the global title.
        QCOMPARE(context.count(), 1);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(rowKeys(model), rows);
    }

    // A game's rows list the game-scope settings of its core, found through the game's core id.
    void gameRowsIncludeTheCoreSettings()
    {
        FakeSettingsCores cores = makeCores();
        SettingsModel model(&cores);
        model.configure("game", "igspc.orleg");
        model.setCurrentCategory("Emulation");
        // The frontend's emulation.speedLimit comes first, then the core's game-scope settings in
        // schema order. System-only settings such as boardInfo and debugLog are left out.
        QCOMPARE(rowKeys(model), (QStringList{"emulation.speedLimit", "igs.region", "igs.gameOnly"}));
    }

    void configureCore_data()
    {
        QTest::addColumn<QString>("systemId");
        QTest::addColumn<QString>("startCategory");
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("rows");
        // Starting on Interface, which the core view lacks, the model moves to the core's first
        // category.
        QTest::newRow("first category when the current one is gone")
            << "igspc" << "Interface" << QStringList{"Emulation", "Video"} << "Emulation"
            << QStringList{"igs.region", "igs.boardInfo"};
        // When Video is already current it is kept. The rows are then only the core's own Video
        // settings, with no frontend rows.
        QTest::newRow("current category kept")
            << "igspc" << "Video" << QStringList{"Emulation", "Video"} << "Video"
            << QStringList{"igs.refreshRate", "video.vsync"};
        // A system id with no core gives no categories, an empty current category and no rows.
        QTest::newRow("no core: no rows and no category")
            << "sega-nu" << "Interface" << QStringList() << "" << QStringList();
    }

    void configureCore()
    {
        QFETCH(QString, systemId);
        QFETCH(QString, startCategory);
        QFETCH(QStringList, categories);
        QFETCH(QString, category);
        QFETCH(QStringList, rows);

        FakeSettingsCores cores = makeCores();
        SettingsModel model(&cores);
        // A fresh model is already on Interface. For any other start, the test first moves to the
        // system scope, where Video exists, so that the category can be selected.
        if (startCategory != model.currentCategory()) {
            model.configure("system", "igspc");
            model.setCurrentCategory(startCategory);
        }
        QSignalSpy categoryChanged(&model, &SettingsModel::currentCategoryChanged);
        model.configureCore(systemId);
        QCOMPARE(model.currentScope(), QStringLiteral("system"));
        QCOMPARE(model.availableCategories(), categories);
        QCOMPARE(model.currentCategory(), category);
        // The signal fires once in every row, including the one where Video stays current.
        QCOMPARE(categoryChanged.count(), 1);
        QCOMPARE(rowKeys(model), rows);
    }

    void categoryAndAdvanced()
    {
        FakeSettingsCores cores = makeCores();
        SettingsModel model(&cores);
        // Advanced settings are hidden by default, so igs.debugLog is missing from the core's
        // Emulation tab.
        model.configureCore("igspc");
        QCOMPARE(rowKeys(model), (QStringList{"igs.region", "igs.boardInfo"}));

        QSignalSpy categoryChanged(&model, &SettingsModel::currentCategoryChanged);
        QSignalSpy advancedChanged(&model, &SettingsModel::showAdvancedChanged);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        // Interface is not available in the core view and Emulation is already current, so both
        // calls change nothing: no signal and no reset.
        model.setCurrentCategory("Interface");
        model.setCurrentCategory("Emulation");
        QCOMPARE(categoryChanged.count(), 0);
        QCOMPARE(resets.count(), 0);

        // Showing advanced settings rebuilds the rows through a reset, and the advanced setting is
        // added after the others.
        model.setShowAdvanced(true);
        QCOMPARE(advancedChanged.count(), 1);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(rowKeys(model), (QStringList{"igs.region", "igs.boardInfo", "igs.debugLog"}));
        // Setting the same value again emits nothing.
        model.setShowAdvanced(true);
        QCOMPARE(advancedChanged.count(), 1);

        // A real category change emits once and rebuilds the rows.
        model.setCurrentCategory("Video");
        QCOMPARE(categoryChanged.count(), 1);
        QCOMPARE(resets.count(), 2);
        model.setShowAdvanced(false); // rebuilds even though no row on this tab is advanced
        QCOMPARE(resets.count(), 3);
    }

    void setSettingValue_data()
    {
        QTest::addColumn<QString>("scopeName");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QVariant>("stored"); // invalid: nothing written

        // Range failures share one message whatever the wrong type was; enum failures share the
        // other.
        const QString choose = QStringLiteral("Choose one of the available values.");
        const QString range = QStringLiteral("Value is outside the allowed range.");
        const QVariant nothing;
        QTest::newRow("enum outside its values") << "global" << "interface.closeAction" << QVariant("never") << choose << nothing;
        QTest::newRow("enum compares case-sensitively") << "global" << "interface.theme" << QVariant("graphite") << choose << nothing;
        QTest::newRow("enum value written") << "global" << "interface.theme" << QVariant("Graphite") << QString() << QVariant("Graphite");
        // Enum values are compared with their type, so the text "30" is refused while the number
        // 30 matches.
        QTest::newRow("numeric enum refuses the same number as text") << "system" << "igs.refreshRate" << QVariant("30") << choose << nothing;
        QTest::newRow("numeric enum takes the number") << "system" << "igs.refreshRate" << QVariant(30) << QString() << QVariant(30);
        // The at-maximum and at-minimum rows show that speedLimit accepts 25 to 400, both ends
        // included.
        QTest::newRow("int above the maximum") << "global" << "emulation.speedLimit" << QVariant(401) << range << nothing;
        QTest::newRow("int below the minimum") << "global" << "emulation.speedLimit" << QVariant(24) << range << nothing;
        // Words, booleans and NaN all fail the numeric check with the range message.
        QTest::newRow("int from a word") << "global" << "emulation.speedLimit" << QVariant("fast") << range << nothing;
        QTest::newRow("int from a boolean") << "global" << "emulation.speedLimit" << QVariant(true) << range << nothing;
        QTest::newRow("int from NaN") << "global" << "emulation.speedLimit" << QVariant(std::nan("")) << range << nothing;
        QTest::newRow("int at the maximum") << "global" << "emulation.speedLimit" << QVariant(400) << QString() << QVariant(400);
        QTest::newRow("int at the minimum") << "system" << "emulation.speedLimit" << QVariant(25) << QString() << QVariant(25);
        // An int setting is checked only against its range: 102.5 is stored unrounded, and the
        // text "102" is stored as text.
        QTest::newRow("int takes a fraction unrounded") << "global" << "emulation.speedLimit" << QVariant(102.5) << QString() << QVariant(102.5);
        QTest::newRow("int takes a numeric text as text") << "game" << "emulation.speedLimit" << QVariant("102") << QString() << QVariant("102");
        // audio.volume accepts 0.0 but refuses 1.01.
        QTest::newRow("float above the maximum") << "global" << "audio.volume" << QVariant(1.01) << range << nothing;
        QTest::newRow("float at zero") << "global" << "audio.volume" << QVariant(0.0) << QString() << QVariant(0.0);
        // Bool and string settings are not checked, so "yes" is stored into a bool setting.
        QTest::newRow("bool unchecked") << "global" << "general.confirmBeforeStop" << QVariant("yes") << QString() << QVariant("yes");
        QTest::newRow("string unchecked") << "game" << "input.profile" << QVariant("arcade-stick") << QString() << QVariant("arcade-stick");
        // These three cases are skipped without an error: an unknown key, a global-only key at
        // system scope, and a read-only setting.
        QTest::newRow("unknown key ignored") << "global" << "nothing.here" << QVariant(1) << QString() << nothing;
        QTest::newRow("global-only setting ignored at the system scope") << "system" << "interface.theme" << QVariant("Graphite") << QString() << nothing;
        QTest::newRow("read-only setting ignored") << "system" << "igs.boardInfo" << QVariant("X") << QString() << nothing;
    }

    void setSettingValue()
    {
        QFETCH(QString, scopeName);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(QString, error);
        QFETCH(QVariant, stored);

        FakeSettingsCores cores = makeCores();
        SettingsModel model(&cores);
        // The system scope uses the fake core's system id and the game scope uses its game. The
        // global scope uses an empty id.
        const QString scopeId = scopeName == QLatin1String("system") ? QStringLiteral("igspc")
                              : scopeName == QLatin1String("game")   ? QStringLiteral("igspc.orleg")
                                                                     : QString();
        model.configure(scopeName, scopeId);
        // The spies are made after configure, so they count only the write under test.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy errors(&model, &SettingsModel::lastErrorChanged);

        model.setSettingValue(key, value);
        QCOMPARE(model.lastError(), error);
        // Starting from no error, lastErrorChanged fires only when the write is refused.
        QCOMPARE(errors.count(), error.isEmpty() ? 0 : 1);
        const QJsonObject overrides = overridesAt(model, scopeName, scopeId);
        if (!stored.isValid()) {
            QVERIFY(overrides.isEmpty());
            QCOMPARE(resets.count(), 0);
            return;
        }
        // An accepted write stores exactly one override key, whose JSON equals the expected value,
        // and resets the rows once.
        QCOMPARE(overrides.keys(), QStringList{key});
        QCOMPARE(overrides.value(key), QJsonValue::fromVariant(stored));
        QCOMPARE(resets.count(), 1);
    }

    void successClearsTheError()
    {
        SettingsModel model;
        // This first refusal sets the error before the spy exists.
        model.setSettingValue("emulation.speedLimit", 401);
        QSignalSpy errors(&model, &SettingsModel::lastErrorChanged);
        model.setSettingValue("emulation.speedLimit", 402); // same text again: no new signal
        QCOMPARE(errors.count(), 0);
        // A valid value clears the error, which announces one change.
        model.setSettingValue("emulation.speedLimit", 150);
        QCOMPARE(model.lastError(), QString());
        QCOMPARE(errors.count(), 1);
    }

    // Rows at a game scope: where each value comes from and what the game would inherit.
    void rowsResolveAcrossScopes()
    {
        FakeSettingsCores cores = makeCores();
        SettingsModel model(&cores);
        // Setup: global holds volume 0.3 and vsync false, the system holds fullscreen true, and
        // the game holds vsync true.
        model.setSettingValue("audio.volume", 0.3);
        model.setSettingValue("video.vsync", false);
        model.configure("system", "igspc");
        model.setSettingValue("video.fullscreen", true);
        model.configure("game", "igspc.orleg");
        model.setSettingValue("video.vsync", true);

        // The game's own override wins. inheritedValue is what the row would show without that
        // override: the global false, since the system scope has no vsync override.
        QVariantMap vsync = rowOf(model, "video.vsync");
        QCOMPARE(vsync.value("settingValue"), QVariant(true));
        QCOMPARE(vsync.value("settingSource"), QVariant("Game override"));
        QCOMPARE(vsync.value("inheritedValue"), QVariant(false));
        QCOMPARE(vsync.value("overridden"), QVariant(true));

        // The value comes from the system scope, so the row reports source System and is not
        // overridden at game scope.
        const QVariantMap fullscreen = rowOf(model, "video.fullscreen");
        QCOMPARE(fullscreen.value("settingValue"), QVariant(true));
        QCOMPARE(fullscreen.value("settingSource"), QVariant("System"));
        QCOMPARE(fullscreen.value("overridden"), QVariant(false));

        model.setCurrentCategory("Audio");
        // With no game or system override, volume comes from global, so the value and the
        // inherited value are both 0.3. The schema default is 0.8.
        QVariantMap volume = rowOf(model, "audio.volume");
        QCOMPARE(volume.value("settingSource"), QVariant("Global"));
        QCOMPARE(volume.value("settingValue"), QVariant(0.3));
        QCOMPARE(volume.value("inheritedValue"), QVariant(0.3));
        QCOMPARE(volume.value("defaultValue"), QVariant(0.8));

        // At the global scope, the inherited value skips global's own override and shows the
        // default 0.8.
        model.configure("global");
        volume = rowOf(model, "audio.volume");
        QCOMPARE(volume.value("settingValue"), QVariant(0.3));
        QCOMPARE(volume.value("inheritedValue"), QVariant(0.8));

        // Clearing the game's override hands the row back to the global value.
        model.configure("game", "igspc.orleg");
        model.setCurrentCategory("Video");
        model.clearOverride("video.vsync");
        vsync = rowOf(model, "video.vsync");
        QCOMPARE(vsync.value("settingValue"), QVariant(false));
        QCOMPARE(vsync.value("settingSource"), QVariant("Global"));
        QCOMPARE(vsync.value("overridden"), QVariant(false));
    }

    void clearingAnAbsentOverrideStillWrites()
    {
        SettingsModel model;
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        // Clearing a key that has no override still writes the document, bumping its revision to
        // 1, and resets the rows.
        model.clearOverride("interface.denseRows");
        QCOMPARE(resets.count(), 1);
        QCOMPARE(model.readScope("global", QString()).value("revision"), QJsonValue(1));
        // Even a key that no schema knows is written, and the revision goes to 2.
        model.clearOverride("not.a.setting");
        QCOMPARE(model.readScope("global", QString()).value("revision"), QJsonValue(2));
    }

    void captureDirectory()
    {
        SettingsModel model;
        // With no override, the value and the inherited value both equal the platform capture
        // root.
        const QString defaultFolder = orvanel::platform::capturesRoot();
        QVariantMap row = rowOf(model, "interface.captureDirectory");
        QCOMPARE(row.value("settingValue"), QVariant(defaultFolder));
        QCOMPARE(row.value("inheritedValue"), QVariant(defaultFolder));
        QCOMPARE(row.value("settingSource"), QVariant("Default"));
        QCOMPARE(model.captureDirectory(), defaultFolder);

        QSignalSpy changed(&model, &SettingsModel::captureDirectoryChanged);
        // A URL that is not a local file is ignored: no signal and no write.
        model.setCaptureDirectoryUrl(QUrl("https://example.org/shots"));
        QCOMPARE(changed.count(), 0);
        // A local file URL is stored as its plain path, with the space kept as is.
        model.setCaptureDirectoryUrl(QUrl::fromLocalFile("/srv/shots dir"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(overridesAt(model, "global").value("interface.captureDirectory"), QJsonValue("/srv/shots dir"));
        QCOMPARE(model.captureDirectory(), QStringLiteral("/srv/shots dir"));
        row = rowOf(model, "interface.captureDirectory");
        QCOMPARE(row.value("settingValue"), QVariant("/srv/shots dir"));
        // The inherited value is still the default root, because only global's own override
        // changed.
        QCOMPARE(row.value("inheritedValue"), QVariant(defaultFolder));

        // The setting exists only at the global scope.
        model.configure("system", "igspc");
        model.setCaptureDirectoryUrl(QUrl::fromLocalFile("/elsewhere"));
        // The getter still reads the global value, and the system scope gained nothing.
        QCOMPARE(model.captureDirectory(), QStringLiteral("/srv/shots dir"));
        QVERIFY(overridesAt(model, "system", "igspc").isEmpty());
    }

    void getters_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("stored"); // a JSON value; empty: no override
        QTest::addColumn<QString>("getter");
        QTest::addColumn<QVariant>("expected");

        // A marker for the platform capture root. getters() swaps it for the real path at run
        // time.
        const QString captures = QStringLiteral("@captures@");
        QTest::newRow("theme default") << "interface.theme" << QByteArray() << "theme" << QVariant("Silver fox");
        // Only the exact spelling is accepted. Lower case and a number fall back to the default
        // theme.
        QTest::newRow("theme Graphite") << "interface.theme" << QByteArray("\"Graphite\"") << "theme" << QVariant("Graphite");
        QTest::newRow("theme in lower case") << "interface.theme" << QByteArray("\"graphite\"") << "theme" << QVariant("Silver fox");
        QTest::newRow("theme as a number") << "interface.theme" << QByteArray("1") << "theme" << QVariant("Silver fox");
        QTest::newRow("language default") << "general.language" << QByteArray() << "language" << QVariant("system");
        QTest::newRow("language english") << "general.language" << QByteArray("\"english\"") << "language" << QVariant("english");
        QTest::newRow("language chinese") << "general.language" << QByteArray("\"chinese-simplified\"") << "language" << QVariant("chinese-simplified");
        // Language values are compared case-sensitively. Anything unrecognised falls back to
        // "system".
        QTest::newRow("language capitalised") << "general.language" << QByteArray("\"English\"") << "language" << QVariant("system");
        QTest::newRow("close action default") << "interface.closeAction" << QByteArray() << "closeAction" << QVariant("ask");
        QTest::newRow("close action tray") << "interface.closeAction" << QByteArray("\"tray\"") << "closeAction" << QVariant("tray");
        QTest::newRow("close action quit") << "interface.closeAction" << QByteArray("\"quit\"") << "closeAction" << QVariant("quit");
        // Close action values are compared case-sensitively too, falling back to "ask".
        QTest::newRow("close action capitalised") << "interface.closeAction" << QByteArray("\"Tray\"") << "closeAction" << QVariant("ask");
        QTest::newRow("minimise default") << "interface.minimizeOnGameEntry" << QByteArray() << "minimizeOnGameEntry" << QVariant(true);
        QTest::newRow("minimise false") << "interface.minimizeOnGameEntry" << QByteArray("false") << "minimizeOnGameEntry" << QVariant(false);
        // Only a JSON boolean counts. The text "false" and the number 0 both fall back to the
        // default true.
        QTest::newRow("minimise from the text false") << "interface.minimizeOnGameEntry" << QByteArray("\"false\"") << "minimizeOnGameEntry" << QVariant(true);
        QTest::newRow("minimise from 0") << "interface.minimizeOnGameEntry" << QByteArray("0") << "minimizeOnGameEntry" << QVariant(true);
        QTest::newRow("capture folder default") << "interface.captureDirectory" << QByteArray() << "captureDirectory" << QVariant(captures);
        // Empty text or a number gives the platform capture root instead of a path.
        QTest::newRow("capture folder empty text") << "interface.captureDirectory" << QByteArray("\"\"") << "captureDirectory" << QVariant(captures);
        QTest::newRow("capture folder number") << "interface.captureDirectory" << QByteArray("5") << "captureDirectory" << QVariant(captures);
        QTest::newRow("capture folder set") << "interface.captureDirectory" << QByteArray("\"/srv/x\"") << "captureDirectory" << QVariant("/srv/x");
    }

    void getters()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, stored);
        QFETCH(QString, getter);
        QFETCH(QVariant, expected);

        SettingsModel model;
        if (!stored.isEmpty()) {
            // The stored text is wrapped in brackets so that a bare JSON scalar such as 1 or "x"
            // parses as the first element of an array.
            const QVariant value = QJsonDocument::fromJson("[" + stored + "]").array().at(0).toVariant();
            QVERIFY(model.writeOverride(key, value, false, "global"));
        }
        // A system override that would change the answer never reaches the getters.
        static const QVariantMap kWinning = {{"interface.theme", "Graphite"}, {"general.language", "english"},
            {"interface.closeAction", "tray"}, {"interface.minimizeOnGameEntry", false},
            {"interface.captureDirectory", "/system"}};
        model.configure("system", "igspc");
        // An empty scope name writes to the current scope, here the system one. The kWinning value
        // for each key differs from the expected answer.
        QVERIFY(model.writeOverride(key, kWinning.value(key), false, QString()));

        if (expected == QVariant("@captures@"))
            expected = orvanel::platform::capturesRoot();
        // Two getters are called directly. The rest are read by name through the Qt property
        // system.
        const QVariant actual = getter == "minimizeOnGameEntry" ? QVariant(model.minimizeOnGameEntry())
                              : getter == "closeAction"         ? QVariant(model.closeAction())
                                                                : model.property(getter.toLatin1());
        QCOMPARE(actual, expected);
    }

    void statistics_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("expected");
        // Size is clamped into 10..24 and rounded, so 12.6 becomes 13.
        QTest::newRow("size above the range is clamped") << "size" << QVariant(40) << QVariant(24);
        QTest::newRow("size below the range is clamped") << "size" << QVariant(9) << QVariant(10);
        QTest::newRow("size fraction is rounded") << "size" << QVariant(12.6) << QVariant(13);
        // Opacity text is converted to a number, and a word gives 0.
        QTest::newRow("opacity as numeric text") << "panelOpacity" << QVariant("55") << QVariant(55);
        QTest::newRow("opacity from a word") << "panelOpacity" << QVariant("lots") << QVariant(0);
        // A mode outside its values falls back to "Off".
        QTest::newRow("mode outside its values") << "mode" << QVariant("Loud") << QVariant("Off");
        QTest::newRow("mode in its values") << "mode" << QVariant("In game") << QVariant("In game");
        QTest::newRow("bool taken as stored") << "cpu" << QVariant(true) << QVariant(true);
    }

    void statistics()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QVariant, expected);

        SettingsModel model;
        QVERIFY(model.writeOverride("interface.statistics." + key, stored, false, "global"));
        const QVariantMap map = model.statistics();
        QCOMPARE(map.value(key), expected);
        // Type ids are compared too, so a clamped or rounded size must come back as an int, not a
        // double or text.
        QCOMPARE(map.value(key).typeId(), expected.typeId());
    }

    void statisticsDefaults()
    {
        SettingsModel model;
        const QVariantMap expected = {
            {"mode", "Off"}, {"corner", "Top left"}, {"style", "Panel"}, {"panelOpacity", 85}, {"size", 15},
            {"fps", true}, {"speed", true}, {"memory", true}, {"cpu", false}, {"frameTime", false},
            {"hideUnavailable", true}};
        QCOMPARE(model.statistics(), expected);
        // The statistics property gives the same map as the getter.
        QCOMPARE(model.property("statistics").toMap(), expected);
    }

    void setStatistics_data()
    {
        // "accepted" is setStatistics' return value. "written" says whether a document was stored.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("written");
        // Sizes outside 10..24 are refused here, whereas the getter would clamp them.
        QTest::newRow("size below the range") << "size" << QVariant(9) << false << false;
        QTest::newRow("size above the range") << "size" << QVariant(25) << false << false;
        QTest::newRow("size from a word") << "size" << QVariant("abc") << false << false;
        QTest::newRow("opacity from a word") << "panelOpacity" << QVariant("abc") << false << false;
        // Boolean statistics need a real bool. The number 1 and the text "true" are refused.
        QTest::newRow("bool from a number") << "fps" << QVariant(1) << false << false;
        QTest::newRow("bool from a text") << "cpu" << QVariant("true") << false << false;
        QTest::newRow("unknown statistic") << "nothing" << QVariant(true) << false << false;
        QTest::newRow("mode outside its values") << "mode" << QVariant("Loud") << false << false;
        QTest::newRow("mode written") << "mode" << QVariant("Window title") << true << true;
        QTest::newRow("size written") << "size" << QVariant(16) << true << true;
        QTest::newRow("bool written") << "cpu" << QVariant(true) << true << true;
        // A value equal to the one in force returns true without writing. 15.0 matches the default
        // size 15 even though it is a double.
        QTest::newRow("value already in force") << "fps" << QVariant(true) << true << false;
        QTest::newRow("default size already in force") << "size" << QVariant(15.0) << true << false;
    }

    void setStatistics()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(bool, accepted);
        QFETCH(bool, written);

        SettingsModel model;
        QSignalSpy changed(&model, &SettingsModel::statisticsChanged);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QCOMPARE(model.setStatistics(key, value), accepted);
        // Refusals return false without touching lastError.
        QCOMPARE(model.lastError(), QString());
        const QJsonObject document = model.readScope("global", QString());
        // The global document stays empty unless something was written.
        QCOMPARE(document.isEmpty(), !written);
        QCOMPARE(changed.count(), written ? 1 : 0);
        QCOMPARE(resets.count(), written ? 1 : 0);
        if (written)
            QCOMPARE(model.statistics().value(key), value);
    }

    void setStatisticsAwayFromTheGlobalScope()
    {
        SettingsModel model;
        model.configure("system", "igspc");
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        // Statistics are always written to the global scope, even while viewing a system. The
        // system rows are not rebuilt.
        QVERIFY(model.setStatistics("mode", "In game"));
        QCOMPARE(resets.count(), 0);
        QCOMPARE(overridesAt(model, "global").value("interface.statistics.mode"), QJsonValue("In game"));
        QVERIFY(overridesAt(model, "system", "igspc").isEmpty());
    }

    void setCloseAction()
    {
        SettingsModel model;
        // Close actions are compared case-sensitively, and an empty one is refused. Neither call
        // writes anything.
        QVERIFY(!model.setCloseAction("Ask"));
        QVERIFY(!model.setCloseAction(QString()));
        QVERIFY(model.readScope("global", QString()).isEmpty());

        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        // At the global scope the row is visible, so the write resets the rows and the row shows
        // the new value.
        QVERIFY(model.setCloseAction("tray"));
        QCOMPARE(model.closeAction(), QStringLiteral("tray"));
        QCOMPARE(resets.count(), 1);
        QCOMPARE(rowOf(model, "interface.closeAction").value("settingValue"), QVariant("tray"));

        model.configure("game", "igspc.orleg");
        resets.clear();
        // At a game scope the value still goes to global, so the getter reads "quit", but the
        // game's rows are not rebuilt.
        QVERIFY(model.setCloseAction("quit"));
        QCOMPARE(resets.count(), 0);
        QCOMPARE(model.closeAction(), QStringLiteral("quit"));
    }

    // Global writes announce the getters they change; other scopes announce nothing.
    void changeSignals_data()
    {
        QTest::addColumn<QString>("scopeName");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("clear");
        QTest::addColumn<QStringList>("signalNames");
        QTest::newRow("theme") << "global" << "interface.theme" << false << QStringList{"themeChanged"};
        QTest::newRow("theme cleared") << "global" << "interface.theme" << true << QStringList{"themeChanged"};
        QTest::newRow("language") << "global" << "general.language" << false << QStringList{"languageChanged"};
        QTest::newRow("capture folder") << "global" << "interface.captureDirectory" << false << QStringList{"captureDirectoryChanged"};
        QTest::newRow("statistics") << "global" << "interface.statistics.cpu" << false << QStringList{"statisticsChanged"};
        // Only keys under the statistics prefix count. The bare prefix itself announces nothing.
        QTest::newRow("statistics prefix only") << "global" << "interface.statistics" << false << QStringList();
        QTest::newRow("other key") << "global" << "interface.denseRows" << false << QStringList();
        // Clearing at the system scope announces nothing, because the getters read only the global
        // value.
        QTest::newRow("theme cleared at the system scope") << "system" << "interface.theme" << true << QStringList();
    }

    void changeSignals()
    {
        QFETCH(QString, scopeName);
        QFETCH(QString, key);
        QFETCH(bool, clear);
        QFETCH(QStringList, signalNames);

        SettingsModel model;
        model.configure(scopeName, scopeName == QLatin1String("system") ? QStringLiteral("igspc") : QString());
        QSignalSpy theme(&model, &SettingsModel::themeChanged);
        QSignalSpy language(&model, &SettingsModel::languageChanged);
        QSignalSpy capture(&model, &SettingsModel::captureDirectoryChanged);
        QSignalSpy statistics(&model, &SettingsModel::statisticsChanged);
        if (clear)
            model.clearOverride(key);
        else
            QVERIFY(model.writeOverride(key, "x", false, QString()));
        QCOMPARE(theme.count(), signalNames.count("themeChanged"));
        QCOMPARE(language.count(), signalNames.count("languageChanged"));
        QCOMPARE(capture.count(), signalNames.count("captureDirectoryChanged"));
        QCOMPARE(statistics.count(), signalNames.count("statisticsChanged"));
        // Each case makes exactly one write to the configured scope, so its revision is 1.
        QCOMPARE(model.readScope(scopeName, model.scopeId()).value("revision"), QJsonValue(1));
    }

    // A store that cannot be written: the error reaches lastError, nothing is announced, and the
    // getters keep their fallbacks.
    void writeFailure()
    {
        // A plain file is created and the config root is placed beneath it, so the data directory
        // can never be created.
        QTemporaryDir folder;
        QFile blocker(folder.filePath("not-a-folder"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        qputenv("ORVANEL_CONFIG_ROOT", blocker.fileName().toUtf8() + "/config");

        SettingsModel model;
        QSignalSpy theme(&model, &SettingsModel::themeChanged);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        // The write fails at storage, and the store's message becomes lastError.
        model.setSettingValue("interface.theme", "Graphite");
        QCOMPARE(model.lastError(), QStringLiteral("Cannot create frontend data directory"));
        // Both setters return false and leave the same error text in place.
        QVERIFY(!model.setStatistics("cpu", true));
        QVERIFY(!model.setCloseAction("tray"));
        QCOMPARE(model.lastError(), QStringLiteral("Cannot create frontend data directory"));
        QCOMPARE(theme.count(), 0);
        QCOMPARE(resets.count(), 0);
        // With nothing stored, the getters return their defaults.
        QCOMPARE(model.theme(), QStringLiteral("Silver fox"));
        QCOMPARE(model.closeAction(), QStringLiteral("ask"));

        m_root.reset();
        // After replacing the root the test expects the next write to succeed, and that success
        // clears the error.
        m_root = std::make_unique<FreshConfigRoot>();
        QVERIFY(model.setCloseAction("tray"));
        QCOMPARE(model.lastError(), QString());
    }

    void triggerAction()
    {
        SettingsModel model;
        QSignalSpy triggered(&model, &SettingsModel::actionTriggered);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        // An action only emits its id. It writes nothing and does not rebuild the rows.
        model.triggerAction("core.resetNvram");
        QCOMPARE(triggered.count(), 1);
        QCOMPARE(triggered.first().first().toString(), QStringLiteral("core.resetNvram"));
        QCOMPARE(resets.count(), 0);
        QVERIFY(model.readScope("global", QString()).isEmpty());
    }

    // What QML sees: the notifying properties and the two published configure overloads.
    void metaObject()
    {
        const QMetaObject &meta = SettingsModel::staticMetaObject;
        QCOMPARE(meta.className(), "orvanel::SettingsModel");
        const QList<QByteArray> properties = {"currentScope", "scopeId", "contextTitle", "currentCategory",
            "availableCategories", "showAdvanced", "lastError", "statistics", "theme", "language", "captureDirectory"};
        for (const QByteArray &name : properties) {
            const QMetaProperty property = meta.property(meta.indexOfProperty(name));
            QVERIFY2(property.isValid() && property.hasNotifySignal(), name);
            // Only currentCategory and showAdvanced can be set from QML. The others change only
            // through method calls.
            QCOMPARE(property.isWritable(), name == "currentCategory" || name == "showAdvanced");
        }
        QCOMPARE(meta.property(meta.indexOfProperty("theme")).notifySignal().name(), QByteArray("themeChanged"));
        // Both configure overloads, with and without an id, are published to the meta-object.
        QVERIFY(meta.indexOfMethod("configure(QString,QString)") >= 0);
        QVERIFY(meta.indexOfMethod("configure(QString)") >= 0);
        QVERIFY(meta.indexOfMethod("setStatistics(QString,QVariant)") >= 0);
        QVERIFY(meta.indexOfMethod("setCaptureDirectoryUrl(QUrl)") >= 0);
    }
};

// Runs the tests with a QCoreApplication and no GUI. The moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(tst_SettingsModel)
#include "tst_settingsmodel.moc"
