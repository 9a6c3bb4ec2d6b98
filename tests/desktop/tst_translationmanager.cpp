/*
 * Tests how TranslationManager picks a locale from the stored general.language setting and the
 * system's UI languages, and how it installs and removes the program's and Qt's catalogues. Each
 * test gets a fresh config root and SettingsModel in init, and the manager is built on that model,
 * so writing the setting through setLanguage makes it apply the language again. Results are read
 * back through QCoreApplication::translate. Every manager is a local that is gone before cleanup,
 * so cleanup's English check fails any test that leaves a translator installed. main also runs as
 * a child process that must stop when the program catalogue cannot be loaded.
 */
#include "translationmanager.h"

#include "../storage/settingstestsupport.h"

#include "storage/settingsmodel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <sys/resource.h>

using orvanel::SettingsModel;
using orvanel::TranslationManager;

namespace {

// Catalogues built by lrelease from data/i18n: the program's own, and stand-ins for Qt's.
const QString kApplicationCatalogue = QStringLiteral(ORVANEL_TEST_I18N_DIR "/app/orvanel_zh_CN.qm");
// Passed as qtTranslationsPath; initTestCase requires qtbase_zh_CN.qm here. Its strings differ
// from the system's Qt catalogue, which is how the tests tell the two apart.
const QString kQtCatalogues = QStringLiteral(ORVANEL_TEST_I18N_DIR "/qt");
// Command-line flag that turns main into the child process used by
// missingProgramCatalogueStopsTheProgram.
const char *const kMissingCatalogueChild = "--missing-catalogue-child";

// Each helper looks up one source string in one context. An untranslated lookup returns the source
// text, so comparing against the source shows that no installed catalogue answered.
QString programText() { return QCoreApplication::translate("Orvanel", "Show main window"); }
QString sharedText() { return QCoreApplication::translate("Orvanel", "Shared text"); }
// The two Qt lookups use contexts that only the Qt catalogues answer, so
// missingQtCataloguesAreSkipped can show the program's catalogue still loads without them.
QString qtBaseText() { return QCoreApplication::translate("QPlatformTheme", "Cancel"); }
QString qtDeclarativeText() { return QCoreApplication::translate("QQuickAnchors", "Cannot anchor item to self."); }

// Builds Sources that point at the test catalogues and replace the system's language list with a
// fixed one. An empty qtFolder, as qtsOwnCataloguesFromTheSystem passes, is expected to make the
// manager fall back to Qt's installed translations.
TranslationManager::Sources testSources(QStringList uiLanguages, QString qtFolder = kQtCatalogues)
{
    TranslationManager::Sources sources;
    sources.applicationCatalogue = kApplicationCatalogue;
    sources.qtTranslationsPath = std::move(qtFolder);
    // The list is captured by value, so the callable stays valid after this function returns.
    sources.uiLanguages = [uiLanguages] { return uiLanguages; };
    return sources;
}

} // namespace

class tst_TranslationManager : public QObject
{
    Q_OBJECT

    std::unique_ptr<FreshConfigRoot> m_root;
    // Destroyed before m_root in cleanup, the reverse of the order in init.
    std::unique_ptr<SettingsModel> m_settings;

    // Writes a global override through the model the manager watches, so the manager reacts at
    // once, without any explicit apply().
    void setLanguage(const QString &language)
    {
        QVERIFY(m_settings->writeOverride(QStringLiteral("general.language"), language, false, QStringLiteral("global")));
    }

    // Static so it can run from cleanup and from the tests alike; it passes only while no
    // translator answers any of the three lookups.
    static void verifyEnglish()
    {
        QCOMPARE(programText(), QStringLiteral("Show main window"));
        QCOMPARE(qtBaseText(), QStringLiteral("Cancel"));
        QCOMPARE(qtDeclarativeText(), QStringLiteral("Cannot anchor item to self."));
    }

private slots:
    // Fails early if the compiled test catalogues are missing, since every later comparison
    // depends on them.
    void initTestCase()
    {
        QVERIFY(QFile::exists(kApplicationCatalogue));
        QVERIFY(QFile::exists(kQtCatalogues + QStringLiteral("/qtbase_zh_CN.qm")));
    }

    void init()
    {
        // The root is created first so the model is built on top of it.
        m_root = std::make_unique<FreshConfigRoot>();
        m_settings = std::make_unique<SettingsModel>();
    }

    void cleanup()
    {
        m_settings.reset();
        m_root.reset();
        // Runs after the test's locals are destroyed, so this catches a catalogue left installed.
        verifyEnglish();
    }

    void resolveLocale_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QStringList>("uiLanguages");
        QTest::addColumn<QString>("locale");
        // Rows trace the rules. In "system, traditional chinese", fr-FR matches nothing and
        // zh-Hant-TW maps to zh_CN. In "first match wins", de-DE is skipped and en-GB gives en
        // before zh-CN is reached. "English" is not "english", so it is handled like any unknown
        // setting and follows the system list. An empty setting behaves like "system".
        QTest::newRow("chinese-simplified") << QStringLiteral("chinese-simplified") << QStringList{"en-US"} << QStringLiteral("zh_CN");
        QTest::newRow("english") << QStringLiteral("english") << QStringList{"zh-CN"} << QStringLiteral("en");
        QTest::newRow("system, traditional chinese")
            << QStringLiteral("system") << QStringList{"fr-FR", "zh-Hant-TW"} << QStringLiteral("zh_CN");
        QTest::newRow("system, first match wins")
            << QStringLiteral("system") << QStringList{"de-DE", "en-GB", "zh-CN"} << QStringLiteral("en");
        QTest::newRow("system, nothing matches") << QStringLiteral("system") << QStringList{"fr-FR"} << QStringLiteral("en");
        QTest::newRow("system, no languages") << QStringLiteral("system") << QStringList() << QStringLiteral("en");
        QTest::newRow("languages ignore case") << QStringLiteral("system") << QStringList{"ZH-CN"} << QStringLiteral("zh_CN");
        QTest::newRow("underscore form") << QStringLiteral("system") << QStringList{"zh_CN"} << QStringLiteral("zh_CN");
        QTest::newRow("setting is case-sensitive") << QStringLiteral("English") << QStringList{"zh-Hans-CN"} << QStringLiteral("zh_CN");
        QTest::newRow("unknown setting follows the system")
            << QStringLiteral("klingon") << QStringList{"zh-Hans-CN"} << QStringLiteral("zh_CN");
        QTest::newRow("empty setting") << QString() << QStringList{"en-US", "zh-CN"} << QStringLiteral("en");
    }

    void resolveLocale()
    {
        QFETCH(QString, setting);
        QFETCH(QStringList, uiLanguages);
        QFETCH(QString, locale);
        // resolveLocale is static: it is tested without building a manager or loading anything.
        QCOMPARE(TranslationManager::resolveLocale(setting, uiLanguages), locale);
    }

    void firstLocaleIsInPlaceAfterConstruction_data()
    {
        QTest::addColumn<QString>("setting"); // empty stores nothing ("system")
        QTest::addColumn<QStringList>("uiLanguages");
        QTest::addColumn<QString>("locale");
        QTest::newRow("english system") << QString() << QStringList{"en-US"} << QStringLiteral("en");
        QTest::newRow("chinese system") << QString() << QStringList{"zh-Hans-CN", "en-US"} << QStringLiteral("zh_CN");
        QTest::newRow("chinese chosen") << QStringLiteral("chinese-simplified") << QStringList{"en-US"} << QStringLiteral("zh_CN");
        QTest::newRow("english chosen") << QStringLiteral("english") << QStringList{"zh-CN"} << QStringLiteral("en");
    }

    void firstLocaleIsInPlaceAfterConstruction()
    {
        QFETCH(QString, setting);
        QFETCH(QStringList, uiLanguages);
        QFETCH(QString, locale);
        if (!setting.isEmpty())
            setLanguage(setting);
        // The constructor applies the locale itself; no apply() call is needed before the
        // catalogues are checked.
        const TranslationManager manager(m_settings.get(), nullptr, testSources(uiLanguages));
        QCOMPARE(manager.locale(), locale);
        // The locale started empty, so the first application always counts.
        QCOMPARE(manager.revision(), 1);
        if (locale == QLatin1String("en")) {
            verifyEnglish();
        } else {
            QCOMPARE(programText(), QStringLiteral("显示主窗口"));
            QCOMPARE(qtBaseText(), QStringLiteral("取消（测试目录）"));
            QCOMPARE(qtDeclarativeText(), QStringLiteral("无法锚定到自身（测试目录）"));
        }
    }

    void switchingLanguages()
    {
        // With en-US the constructor settles on en at revision 1. Each later change of locale adds
        // one to the revision and emits languageChanged once.
        TranslationManager manager(m_settings.get(), nullptr, testSources({"en-US"}));
        QSignalSpy changed(&manager, &TranslationManager::languageChanged);

        setLanguage(QStringLiteral("chinese-simplified"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(manager.locale(), QStringLiteral("zh_CN"));
        QCOMPARE(manager.revision(), 2);
        QCOMPARE(programText(), QStringLiteral("显示主窗口"));
        QCOMPARE(qtBaseText(), QStringLiteral("取消（测试目录）"));
        // The program's catalogue is asked before Qt's.
        QCOMPARE(sharedText(), QStringLiteral("程序的译文"));

        setLanguage(QStringLiteral("english"));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(manager.locale(), QStringLiteral("en"));
        QCOMPARE(manager.revision(), 3);
        verifyEnglish();
        QCOMPARE(sharedText(), QStringLiteral("Shared text"));

        // And back: the catalogues load again.
        setLanguage(QStringLiteral("system"));
        // "system" with en-US still resolves to en, the current locale, so no signal is sent and
        // the revision stays at 3.
        QCOMPARE(changed.count(), 2);
        setLanguage(QStringLiteral("chinese-simplified"));
        QCOMPARE(changed.count(), 3);
        QCOMPARE(programText(), QStringLiteral("显示主窗口"));
    }

    void sameLocaleChangesNothing()
    {
        // en-GB already resolves to en. Neither the stored "english" nor an explicit apply()
        // changes the locale, so the revision stays at the constructor's 1.
        TranslationManager manager(m_settings.get(), nullptr, testSources({"en-GB"}));
        QSignalSpy changed(&manager, &TranslationManager::languageChanged);
        setLanguage(QStringLiteral("english"));
        manager.apply();
        QCOMPARE(changed.count(), 0);
        QCOMPARE(manager.revision(), 1);
    }

    void missingQtCataloguesAreSkipped()
    {
        // A Qt folder that does not exist is not an error: the program catalogue loads and Qt's
        // text stays in English.
        const TranslationManager manager(m_settings.get(), nullptr,
                                         testSources({"zh-CN"}, QStringLiteral(ORVANEL_TEST_I18N_DIR "/none")));
        QCOMPARE(manager.locale(), QStringLiteral("zh_CN"));
        QCOMPARE(programText(), QStringLiteral("显示主窗口"));
        QCOMPARE(qtBaseText(), QStringLiteral("Cancel"));
        QCOMPARE(sharedText(), QStringLiteral("程序的译文"));
    }

    void qtsOwnCataloguesFromTheSystem()
    {
        // Qt's translations folder holds Debian's catalogues (qt6-translations-l10n).
        TranslationManager::Sources sources = testSources({"zh-CN"}, QString());
        const TranslationManager manager(m_settings.get(), nullptr, sources);
        // Checked after construction so that a host without the package fails with a message
        // naming it rather than with a bare mismatch.
        QVERIFY2(QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_zh_CN.qm")),
                 "qt6-translations-l10n is not installed");
        QCOMPARE(qtBaseText(), QStringLiteral("取消"));
        QCOMPARE(qtDeclarativeText(), QStringLiteral("无法将项目锚定到自己。"));
        QCOMPARE(programText(), QStringLiteral("显示主窗口"));
    }

    void programsOwnCatalogue()
    {
        // The catalogue compiled into the program, read with the product's defaults.
        setLanguage(QStringLiteral("chinese-simplified"));
        // Default Sources read the catalogue built into the program and the system's Qt
        // translations.
        const TranslationManager manager(m_settings.get());
        QCOMPARE(manager.locale(), QStringLiteral("zh_CN"));
        QCOMPARE(QCoreApplication::translate("Orvanel", "Quit Orvanel"), QStringLiteral("退出 Orvanel"));
        // Shows that the %1 and %2 placeholders survive translation.
        QCOMPARE(QCoreApplication::translate("Orvanel", "Display %1 · %2"), QStringLiteral("显示器 %1 · %2"));
        QCOMPARE(qtBaseText(), QStringLiteral("取消"));
    }

    void destructionRemovesTheCatalogues()
    {
        {
            const TranslationManager manager(m_settings.get(), nullptr, testSources({"zh-CN"}));
            QCOMPARE(programText(), QStringLiteral("显示主窗口"));
        }
        // Checked immediately after the scope closes, before cleanup, to tie the removal to the
        // destructor.
        verifyEnglish();
    }

    void missingProgramCatalogueStopsTheProgram()
    {
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        // Runs this same test binary with the child flag. The child must end in CrashExit within
        // 30 seconds and report the fatal message on its merged output.
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kMissingCatalogueChild)});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QVERIFY2(child.readAll().contains("The bundled Simplified Chinese translation could not be loaded."),
                 "the fatal message was not reported");
    }
};

// A custom main checks the child flag before QTest::qExec sees the arguments.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().contains(QString::fromLatin1(kMissingCatalogueChild))) {
        // The program stops here on purpose; no core file is wanted.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        TranslationManager::Sources sources = testSources({"zh-CN"});
        // This resource path does not exist, so construction is expected to stop the process. If
        // the constructor returns, the child exits normally and the parent's CrashExit comparison
        // fails.
        sources.applicationCatalogue = QStringLiteral(":/i18n/no-such-catalogue.qm");
        TranslationManager manager(nullptr, nullptr, sources);
        return 0;
    }
    tst_TranslationManager test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_translationmanager.moc"
