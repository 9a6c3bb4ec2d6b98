/*
 * Tests how the --theme and --language command-line options are applied to a settings model. Each
 * test function runs under a fresh configuration root, made in init and dropped in cleanup, so
 * every model starts from default settings. A data-driven test checks the parsing edge cases and
 * schema validation against the expected theme, language and last error. A second test checks that
 * chosen values become stored global overrides, which a later model sees without any options.
 */
#include "appearanceoptions.h"
#include "settingsmodel.h"
#include "settingsscopedocument.h"
#include "settingstestsupport.h"

#include <QSignalSpy>
#include <QTest>

using orvanel::SettingsModel;

class tst_AppearanceOptions : public QObject
{
    Q_OBJECT

    std::unique_ptr<FreshConfigRoot> m_root;

private slots:
    // The root must exist before any SettingsModel is built, because it sets the environment
    // variable that places the database in a new temporary folder.
    void init() { m_root = std::make_unique<FreshConfigRoot>(); }
    void cleanup() { m_root.reset(); }

    void options_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("error");

        const QString choose = QStringLiteral("Choose one of the available values.");
        // With no options given, the defaults are the Silver fox theme and the system language.
        QTest::newRow("none") << QStringList{"orvanel"} << "Silver fox" << "system" << QString();
        QTest::newRow("both") << QStringList{"orvanel", "--language", "chinese-simplified", "--theme", "Graphite"}
                              << "Graphite" << "chinese-simplified" << QString();
        QTest::newRow("first occurrence wins")
            << QStringList{"orvanel", "--language", "english", "--language", "chinese-simplified"}
            << "Silver fox" << "english" << QString();
        QTest::newRow("value missing at the end") << QStringList{"orvanel", "--theme"} << "Silver fox" << "system" << QString();
        // The first --theme is taken even though its value is empty; the later Graphite is never
        // looked at, so the theme stays at its default.
        QTest::newRow("empty value counts as absent")
            << QStringList{"orvanel", "--theme", "", "--theme", "Graphite"} << "Silver fox" << "system" << QString();
        QTest::newRow("the next argument is the value even when it looks like an option")
            << QStringList{"orvanel", "--theme", "--language", "english"} << "Silver fox" << "english" << QString();
        QTest::newRow("option names match whole and case-sensitively")
            << QStringList{"orvanel", "--Theme", "Graphite", "--theme=Graphite", "-theme", "Graphite"}
            << "Silver fox" << "system" << QString();
        // The lower-case theme name does not match the schema value, so the theme stays at its
        // default while the valid language still applies, and the expected last error is empty.
        QTest::newRow("values are checked against the schema")
            << QStringList{"orvanel", "--theme", "graphite", "--language", "english"} << "Silver fox" << "english" << QString();
        // Graphite is accepted but klingon is refused, so the language stays at system and
        // lastError keeps the schema's message.
        QTest::newRow("a refused language keeps the error")
            << QStringList{"orvanel", "--theme", "Graphite", "--language", "klingon"} << "Graphite" << "system" << choose;
    }

    void options()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, theme);
        QFETCH(QString, language);
        QFETCH(QString, error);

        SettingsModel model;
        orvanel::applyAppearanceOptions(model, arguments);
        QCOMPARE(model.theme(), theme);
        QCOMPARE(model.language(), language);
        QCOMPARE(model.lastError(), error);
    }

    // The options write ordinary global settings: the next start sees them without the options.
    void valuesLastIntoTheNextRun()
    {
        {
            SettingsModel firstRun;
            QSignalSpy themeChanged(&firstRun, &SettingsModel::themeChanged);
            QSignalSpy languageChanged(&firstRun, &SettingsModel::languageChanged);
            orvanel::applyAppearanceOptions(firstRun, {"orvanel", "--theme", "Graphite", "--language", "english"});
            // Exactly one change signal per setting shows each option changes its value once
            // rather than being written repeatedly.
            QCOMPARE(themeChanged.count(), 1);
            QCOMPARE(languageChanged.count(), 1);
        }
        SettingsModel nextRun;
        orvanel::applyAppearanceOptions(nextRun, {"orvanel"});
        QCOMPARE(nextRun.theme(), QStringLiteral("Graphite"));
        QCOMPARE(nextRun.language(), QStringLiteral("english"));
        // Reads the stored global document straight through sqlite3 and keeps only its overrides;
        // they must hold exactly the two option values under their setting names.
        const QJsonObject overrides = orvanel::settingsscope::overridesOf(storedDocument("settings/global/"));
        QCOMPARE(overrides, (QJsonObject{{"interface.theme", "Graphite"}, {"general.language", "english"}}));
    }
};

QTEST_GUILESS_MAIN(tst_AppearanceOptions)
#include "tst_appearanceoptions.moc"
