// The files the self-test runs need, made at test time in the run's working folder:
//
//   orvanel_selftest_fixtures core-package FILE MOCK_CORE  a core package ("konami-viper") holding
//                                                         the mock core as its programs, unsigned
//   orvanel_selftest_fixtures signed-core-package FILE MOCK_CORE  the same, signed with a key made
//                                                         now; "publisher-keys.json" beside it
//                                                         trusts it (ORVANEL_TEST_PUBLISHER_KEYS)
//   orvanel_selftest_fixtures igs-core-package FILE MOCK_CORE  an IGS PC core package, unsigned,
//                                                         whose input service serves the PM2 cabinet
//   orvanel_selftest_fixtures igs-game-folder FOLDER       a folder of two IGS PC game packages, PM2
//                                                         with its banner and game information
//   orvanel_selftest_fixtures addon-package FILE           an AOT add-on package, unsigned
//   orvanel_selftest_fixtures game-package FILE            one game package
//   orvanel_selftest_fixtures game-folder FOLDER           a folder of two Viper game packages
//   orvanel_selftest_fixtures viper-core FOLDER MOCK_CORE  a developer Viper core (viperCore below)
//   orvanel_selftest_fixtures viper-core-fast FOLDER MOCK_CORE  the same, starting in the fast emulation mode
//   orvanel_selftest_fixtures viper-core-input FOLDER MOCK_CORE  the same, its games with input and
//                                                          its input service beside it; wcombat's
//                                                          input documents (inputfixtures.h) and
//                                                          "window.json", an inventory of the game
//                                                          window's pointer and one display
//                                                          ("aim-window.json": that display is the
//                                                          1920 x 1200 screen of the aim test runs)
//   orvanel_selftest_fixtures viper-core-conflict FOLDER MOCK_CORE  the same, player 2 of wcombat
//                                                          aiming with a mouse of its own, and
//                                                          "mice.json", an inventory of two mice
//   orvanel_selftest_fixtures viper-core-settings FOLDER MOCK_CORE  the same with its input service,
//                                                          audio outputs and the linked-cabinet
//                                                          games "xtrial" and "gticlub2" beside
//                                                          "jpark3", with their input documents
//   orvanel_selftest_fixtures viper-core-launch FOLDER MOCK_CORE  the input core above with World
//                                                          Combat in two versions of several regions
//                                                          and a one-player Police 911 2
//   orvanel_selftest_fixtures private-input-core FOLDER MOCK_CORE  a developer input service of the
//                                                          Viper system ("orvanel_input_core", its
//                                                          package and state folders) and
//                                                          "private.json", the inventory of its
//                                                          private aim and position sources,
//                                                          Police 911 2's input documents, and
//                                                          "tuning.json", the aim tuning inventory
//                                                          (its display the 1920 x 1200 screen)
//   orvanel_selftest_fixtures addon-list FILE              an add-on list naming "konami-viper.wcombat",
//                                                          and its resource folder beside it
//   orvanel_selftest_fixtures oversized-addon-list FILE    an add-on list one byte over 1 MiB
//   orvanel_selftest_fixtures hostile-package FILE         an archive with an entry outside itself
//   orvanel_selftest_fixtures folder FOLDER                an empty folder
//   orvanel_selftest_fixtures screenshots FOLDER           four screenshots with spread times
//   orvanel_selftest_fixtures core-feed FOLDER             a local release feed of two cores (IGS and
//                                                         Viper), unsigned, and the cache snapshot a
//                                                         refresh from it leaves under the cache root
//   orvanel_selftest_fixtures igs-backdrop-core FOLDER MOCK_CORE  a developer IGS core whose game has
//                                                         title artwork (igsBackdropCore below)
//   orvanel_selftest_fixtures igs-core FOLDER MOCK_CORE    a developer IGS core (igs-core-input: with its
//                                                          input service beside it); igs-card-core (with raw
//                                                          card export) and igs-card-core-without-raw-export
//                                                          add the card tools, igs-card-documents-core
//                                                          card documents, igs-pm2-input-core the PM2
//                                                          game with its input documents
//   orvanel_selftest_fixtures igs-settings-core FOLDER MOCK_CORE  the card IGS core whose core-wide
//                                                          settings session reports the idle core
//                                                          on its own, its saved output the device
//   orvanel_selftest_fixtures igs-sd1-core FOLDER MOCK_CORE  a developer IGS core whose one game is
//                                                          SD1 with its view setting, its input
//                                                          service beside it and the game's input
//                                                          documents
//   orvanel_selftest_fixtures igs-input FOLDER MOCK_CORE   a developer input service of the IGS PC
//                                                          system ("orvanel_igs_input", its package
//                                                          and state folders) serving the PM2008,
//                                                          PM3, WEDO2, SD3 and SD2 cabinets
//
// The runner passes the mock core to every kind; only the core package uses it. Exit code 0 when
// every file was written, 1 otherwise (with the reason on standard error).
#include "feedtestdata.h"
#include "inputfixtures.h"
#include "packagetestkit.h"

#include "feed/publishertrust.h"
#include "packages/manifestsignature.h"

#include <QCryptographicHash>

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstdio>

using namespace testkit;

namespace {

const QString kViper = QStringLiteral("konami-viper");
// The screen of the aim test runs (their Xvfb display).
const QSize kAimScreen(1920, 1200);

testkit::ZipEntry zipEntry(const QString &name, const QByteArray &data)
{
    testkit::ZipEntry entry;
    entry.name = name;
    entry.data = data;
    return entry;
}

bool gamePackage(const QString &path, const QString &nativeId, const QString &system = QStringLiteral("igspc"))
{
    const QList<PackageFile> files = gameFiles();
    QJsonObject manifest = gameManifest(files, nativeId, system);
    return writePackage(path, compact(manifest), files);
}

// A folder of two IGS PC game packages: Percussion Master 2 with its packaged banner (its focal
// point at 0.4) and game information, and Percussion Master 2008 with neither.
bool igsGameFolder(const QString &folder)
{
    QImage banner(480, 270, QImage::Format_RGB32);
    banner.fill(QColor(40, 90, 160));
    QByteArray png;
    QBuffer buffer(&png);
    if (!QDir().mkpath(folder) || !buffer.open(QIODevice::WriteOnly) || !banner.save(&buffer, "PNG"))
        return false;
    QList<PackageFile> files = gameFiles();
    files.append({QStringLiteral("art/banner.png"), png, false});
    files.append({QStringLiteral("information.json"), compact(QJsonObject{{"year", 2006}, {"players", 2}}), false});
    QJsonObject manifest = gameManifest(files, QStringLiteral("pm2_m103cn"), QStringLiteral("igspc"));
    manifest.insert(QStringLiteral("name"), QStringLiteral("Percussion Master 2"));
    manifest.insert(QStringLiteral("titleId"), QStringLiteral("pm2"));
    manifest.insert(QStringLiteral("presentation"),
                    QJsonObject{{"banner", "art/banner.png"}, {"focalY", 0.4}, {"fallback", "information.json"}});
    return writePackage(QDir(folder).filePath(QStringLiteral("pm2.opkg")), compact(manifest), files)
           && gamePackage(QDir(folder).filePath(QStringLiteral("pm2008.opkg")), QStringLiteral("pm2008_m203cn"));
}

// The input documents a core package carries for its input service, as package files under
// "<runtime directory>/input/".
bool packagedInputDocuments(const QString &runtimeDirectory, QList<PackageFile> &files)
{
    QTemporaryDir scratch;
    if (!scratch.isValid() || !inputfixtures::writePercussionMaster2(scratch.path()))
        return false;
    for (const QString &name : {QStringLiteral("actions.json"), QStringLiteral("defaults.json")}) {
        const QString relative = QStringLiteral("input/pm2_m103cn/") + name;
        const QByteArray bytes = readFile(QDir(scratch.path()).filePath(relative));
        if (bytes.isEmpty())
            return false;
        files.append({runtimeDirectory + u'/' + relative, bytes, false});
    }
    return true;
}

// The mock core as a core package's two programs: the set-up file beside each names the system and
// its service and declares what the manifest does. The Viper core's programs are "bin/runtime" and
// "bin/input"; the IGS PC core's are named apart, because its input service finds the PM2
// cabinet's input documents in "bin/input/", the folder it runs games out of.
bool corePackage(const QString &path, const QString &mockCore, bool signedBy, const QString &system = kViper)
{
    const QByteArray program = readFile(mockCore);
    if (program.isEmpty())
        return false;
    const bool igs = system == u"igspc";
    const QString runtime = igs ? QStringLiteral("bin/orvanel_igs_core") : QStringLiteral("bin/runtime");
    const QString input = igs ? QStringLiteral("bin/orvanel_igs_input") : QStringLiteral("bin/input");
    const QJsonObject declared = coreManifest({}, QStringLiteral("0.1.3"), system);
    QJsonObject setup{{"systemId", system},
                      {"capabilities", QJsonObject{{"input.configuration", 1}, {"package.catalog", 1}, {"package.validation", 1}}},
                      {"dataSchemas", declared.value(QLatin1String("dataSchemas"))},
                      {"hostRequirements", declared.value(QLatin1String("hostRequirements"))}};
    const QByteArray runtimeSetup = compact(setup);
    setup.insert(QStringLiteral("service"), QStringLiteral("input"));
    const QByteArray inputSetup = compact(setup);
    QList<PackageFile> files{{runtime, program, true},
                             {runtime + QStringLiteral(".mock.json"), runtimeSetup, false},
                             {input, program, true},
                             {input + QStringLiteral(".mock.json"), inputSetup, false},
                             {QStringLiteral("share/readme.txt"), "Mock core for the self-test\n", false}};
    if (igs && !packagedInputDocuments(QStringLiteral("bin"), files))
        return false;
    QJsonObject manifestObject = coreManifest(files, QStringLiteral("0.1.3"), system);
    manifestObject.insert(QStringLiteral("services"), QJsonObject{{"runtime", runtime}, {"input", input}});
    // The mock core announces service initialisation in its hello; an installed core's manifest
    // must say what its programs do.
    QJsonObject capabilities = manifestObject.value(QLatin1String("capabilities")).toObject();
    capabilities.insert(QStringLiteral("service.initialization"), 1);
    manifestObject.insert(QStringLiteral("capabilities"), capabilities);
    const QByteArray manifest = compact(manifestObject);
    if (!signedBy)
        return writePackage(path, manifest, files);
    // The key stays in the run's working folder; the run trusts it through the keys file beside it.
    const QString folder = QFileInfo(path).absolutePath();
    const std::optional<TestSigner> signer = TestSigner::generate(folder, 3072, QStringLiteral("publisher"));
    return signer
           && writeFile(QDir(folder).filePath(QStringLiteral("publisher-keys.json")),
                        compact(QJsonObject{{"test-feed", signer->keyEntry(QStringLiteral("orvanel"))}}))
           && writePackage(path, manifest, files,
                           signer->signatureDocument(QStringLiteral("test-feed"), orvanel::packages::coreSignedText(manifest)));
}

bool addonPackage(const QString &path)
{
    const QList<PackageFile> files = aotAddonFiles();
    return writePackage(path, compact(aotAddonManifest(files)), files);
}

// A developer Viper core: a copy of the mock core as "orvanel_viper_core" with its set-up file (the
// system, window placement and the native options a run starts from), its package folder (also its
// work folder, whose "installed-games.json" lists two games, the second with native settings of
// its execution backend) and its state folder.
// The mock core as a system's input service, beside its developer core.
bool inputServiceBeside(const QString &folder, const QString &mockCore, const QString &name, const QString &system)
{
    const QString service = QDir(folder).filePath(name);
    return QFile::copy(mockCore, service)
           && QFile::setPermissions(service, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
           && writeFile(service + QStringLiteral(".mock.json"), compact(QJsonObject{{"systemId", system}, {"service", "input"},
                                                                     {"capabilities", QJsonObject{{"input.configuration", 1}}}}));
}

enum class ViperInput { None, Service, Conflict };

bool viperCore(const QString &folder, const QString &mockCore, const QString &emulationMode,
               ViperInput input = ViperInput::None)
{
    const QString program = QDir(folder).filePath(QStringLiteral("orvanel_viper_core"));
    const QJsonObject setup{
        {"systemId", kViper},
        {"capabilities", QJsonObject{{"game.window-placement", 1}}},
        {"nativeOptions", QJsonObject{{"executionBackend", QJsonValue::Null}, {"emulationMode", emulationMode},
                                      {"gpuSelection", "automatic"}, {"displayMode", "fit"}}}};
    const bool inputService = input != ViperInput::None;
    const QJsonObject games{{"games", QJsonArray{QJsonObject{{"nativeGameId", "jpark3"}, {"title", "Jurassic Park 3"},
                                                             {"inputSupported", inputService}},
                                                 QJsonObject{{"nativeGameId", "wcombat"}, {"title", "World Combat"},
                                                             {"inputSupported", inputService},
                                                             {"nativeSettingsSupported", true},
                                                             {"browser", QJsonObject{{"executionBackendSupported", true}}}}}}};
    const bool made = QDir().mkpath(QDir(folder).filePath(QStringLiteral("package")))
                      && QDir().mkpath(QDir(folder).filePath(QStringLiteral("state"))) && QFile::copy(mockCore, program)
                      && QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
                      && writeFile(program + QStringLiteral(".mock.json"), compact(setup))
                      && writeFile(QDir(folder).filePath(QStringLiteral("package/installed-games.json")), compact(games));
    if (!made || !inputService)
        return made;
    // The input service: the mock core again, in the input mode.
    const QString package = QDir(folder).filePath(QStringLiteral("package"));
    const bool conflict = input == ViperInput::Conflict;
    return inputServiceBeside(folder, mockCore, QStringLiteral("orvanel_viper_input"), kViper)
           && inputfixtures::writeWorldCombat(package, conflict)
           && inputfixtures::writeWindowInventory(QDir(folder).filePath(QStringLiteral("window.json")))
           && inputfixtures::writeWindowInventory(QDir(folder).filePath(QStringLiteral("aim-window.json")), kAimScreen)
           && (!conflict || inputfixtures::writeMiceInventory(QDir(folder).filePath(QStringLiteral("mice.json"))));
}

// A developer Viper core for the cabinet settings runs: the Viper core above with its input service,
// an outputs file (the automatic output and one device) and the games "jpark3" (no cabinet
// settings), "xtrial" and "gticlub2" (up to four linked cabinets, whose boards follow the linked
// count in the mock core), with the two racing games' input documents: "xtrial" for one player,
// "gticlub2" for a player on each of four cabinets.
bool viperSettingsCore(const QString &folder, const QString &mockCore)
{
    if (!viperCore(folder, mockCore, QStringLiteral("accurate"), ViperInput::Service))
        return false;
    const QString program = QDir(folder).filePath(QStringLiteral("orvanel_viper_core"));
    const QString package = QDir(folder).filePath(QStringLiteral("package"));
    const QJsonObject setup{
        {"systemId", kViper},
        {"capabilities", QJsonObject{{"game.window-placement", 1}}},
        {"outputs", "package/mock-outputs.json"},
        {"nativeOptions", QJsonObject{{"emulationMode", "accurate"}, {"gpuSelection", "automatic"},
                                      {"displayMode", "fit"}, {"scale", 2}}}};
    // What the catalogue says of the cabinets, and the options the core starts each game with.
    const QJsonObject cabinets{{"maxLinkedCabinets", 4}, {"linkedCabinets", 1}, {"boards", 1},
                               {"cabinetIds", QJsonArray{1, 2, 3, 4}}, {"separateWindows", false},
                               {"audioStretch", true}};
    const auto linkedGame = [&](const char *id, const char *title) {
        return QJsonObject{{"nativeGameId", id}, {"title", title}, {"inputSupported", true},
                           {"nativeSettingsSupported", true},
                           {"browser", QJsonObject{{"selected", QJsonObject{{"maxLinkedCabinets", 4}}}}},
                           {"nativeOptions", cabinets}};
    };
    const QJsonObject games{{"games", QJsonArray{QJsonObject{{"nativeGameId", "jpark3"}, {"title", "Jurassic Park 3"},
                                                             {"inputSupported", true}},
                                                 linkedGame("xtrial", "Xtrial Racing"),
                                                 linkedGame("gticlub2", "GTI Club 2")}}};
    const QJsonArray outputs{QJsonObject{{"id", ""}, {"name", "Automatic"}},
                             QJsonObject{{"id", "speakers"}, {"name", "Speakers"}}};
    return writeFile(program + QStringLiteral(".mock.json"), compact(setup))
           && writeFile(QDir(package).filePath(QStringLiteral("installed-games.json")), compact(games))
           && writeFile(QDir(package).filePath(QStringLiteral("mock-outputs.json")),
                        QJsonDocument(outputs).toJson(QJsonDocument::Compact))
           && inputfixtures::writeLinkedRacing(package, QStringLiteral("xtrial"), 1)
           && inputfixtures::writeLinkedRacing(package, QStringLiteral("gticlub2"), 4);
}

// The Viper core of the launch and routing runs: the input core above, its catalogue World Combat
// in two versions of one family (the export release "wcombat" in three regions, the Japanese
// "wcombatj" in two; each choice a region and a configuration the core applies at launch) and a
// one-player Police 911 2 with its input documents. Its core settings start windowed at scale 1;
// like a real Viper core it has no card readers.
bool viperLaunchCore(const QString &folder, const QString &mockCore)
{
    if (!viperCore(folder, mockCore, QStringLiteral("accurate"), ViperInput::Service))
        return false;
    const QString program = QDir(folder).filePath(QStringLiteral("orvanel_viper_core"));
    const QJsonObject setup{
        {"systemId", kViper},
        {"capabilities", QJsonObject{{"game.window-placement", 1}}},
        {"behaviour", QJsonArray{"no-cards"}},
        {"nativeOptions", QJsonObject{{"executionBackend", QJsonValue::Null}, {"emulationMode", "accurate"},
                                      {"gpuSelection", "automatic"}, {"displayMode", "fit"}, {"scale", 1}}}};
    const auto choice = [](const char *region, const char *configuration) {
        return QJsonObject{{"region", region}, {"configuration", configuration}};
    };
    const auto worldCombat = [](const char *id, const char *region, const char *version, const QJsonArray &choices) {
        return QJsonObject{{"nativeGameId", id},      {"title", "World Combat"}, {"region", region},
                           {"version", version},      {"inputSupported", true},
                           {"browser", QJsonObject{{"family", "wcombat"}, {"mediaKey", id}, {"choices", choices}}}};
    };
    const QJsonObject games{
        {"games",
         QJsonArray{worldCombat("wcombat", "USA", "Ver. UAA",
                                QJsonArray{choice("USA", "UAA"), choice("EUR", "EAA"), choice("ASI", "AAA")}),
                    worldCombat("wcombatj", "JPN", "Ver. JAA", QJsonArray{choice("JPN", "JAA"), choice("JPN", "JAB")}),
                    QJsonObject{{"nativeGameId", "p9112-japan"}, {"title", "Police 911 2"}, {"region", "JPN"},
                                {"inputSupported", true}}}}};
    const QString package = QDir(folder).filePath(QStringLiteral("package"));
    return writeFile(program + QStringLiteral(".mock.json"), compact(setup))
           && writeFile(QDir(package).filePath(QStringLiteral("installed-games.json")), compact(games))
           && inputfixtures::writeSoloPolice911(package);
}

bool privateInputCore(const QString &folder, const QString &mockCore)
{
    const QString program = QDir(folder).filePath(QStringLiteral("orvanel_input_core"));
    const QJsonObject setup{{"systemId", kViper}, {"service", "input"}};
    return QDir().mkpath(QDir(folder).filePath(QStringLiteral("package")))
           && QDir().mkpath(QDir(folder).filePath(QStringLiteral("state"))) && QFile::copy(mockCore, program)
           && QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
           && writeFile(program + QStringLiteral(".mock.json"), compact(setup))
           && inputfixtures::writePolice911(QDir(folder).filePath(QStringLiteral("package")))
           && inputfixtures::writePrivateInventory(QDir(folder).filePath(QStringLiteral("private.json")))
           && inputfixtures::writeTuningInventory(QDir(folder).filePath(QStringLiteral("tuning.json")), kAimScreen);
}

// A developer input service of the IGS PC system alone ("orvanel_igs_input", its package and state
// folders) with the input documents of PM2008 and of the four keypad and driving cabinets.
bool igsInputService(const QString &folder, const QString &mockCore)
{
    const QString package = QDir(folder).filePath(QStringLiteral("package"));
    return QDir().mkpath(package) && QDir().mkpath(QDir(folder).filePath(QStringLiteral("state")))
           && inputServiceBeside(folder, mockCore, QStringLiteral("orvanel_igs_input"), QStringLiteral("igspc"))
           && inputfixtures::writePercussionMaster2008(package) && inputfixtures::writeKeypadCabinets(package);
}

// A developer IGS core: a copy of the mock core as "orvanel_igs_core" with its set-up file (the
// system), its package folder (also its work folder, whose "installed-games.json" lists the
// session settings game) and its state folder.
bool igsCore(const QString &folder, const QString &mockCore, const QJsonObject &game = {}, bool inputService = false)
{
    const QString program = QDir(folder).filePath(QStringLiteral("orvanel_igs_core"));
    const QJsonObject setup{{"systemId", "igspc"}};
    const QJsonObject games{
        {"games", QJsonArray{game.isEmpty() ? QJsonObject{{"nativeGameId", "pm2008-m203cn"},
                                                          {"title", "Percussion Master 2008"},
                                                          {"inputSupported", true}}
                                            : game}}};
    return QDir().mkpath(QDir(folder).filePath(QStringLiteral("package")))
           && QDir().mkpath(QDir(folder).filePath(QStringLiteral("state"))) && QFile::copy(mockCore, program)
           && QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
           && writeFile(program + QStringLiteral(".mock.json"), compact(setup))
           && writeFile(QDir(folder).filePath(QStringLiteral("package/installed-games.json")), compact(games))
           && (!inputService || inputServiceBeside(folder, mockCore, QStringLiteral("orvanel_igs_input"), QStringLiteral("igspc")));
}

// A developer IGS core whose one game has title artwork of its own (found through its browser
// family): the library lists it under its canonical title, "Percussion Master Plus".
bool igsBackdropCore(const QString &folder, const QString &mockCore)
{
    return igsCore(folder, mockCore, QJsonObject{{"nativeGameId", "pm1plus-m302nc"}, {"title", "Percussion Master 1+"},
                                                 {"browser", QJsonObject{{"family", "pm1plus"}}}});
}

// A developer IGS core for the card tools: the IGS core above announcing the card editor, card
// deletion and, when asked, raw card export, with the games of the card and game-core checks, a
// tools file (two empty card readers, writable audio, the patches of the PM2008 and SD3 games) and
// an outputs file (the automatic output and one device), both named in its set-up file.
bool igsCardCore(const QString &folder, const QString &mockCore, bool rawExport)
{
    if (!igsCore(folder, mockCore))
        return false;
    const QString program = QDir(folder).filePath(QStringLiteral("orvanel_igs_core"));
    const QJsonObject setup{
        {"systemId", "igspc"},
        {"tools", "package/mock-tools.json"},
        {"outputs", "package/mock-outputs.json"},
        {"capabilities", QJsonObject{{"cards.editor", 2}, {"cards.delete", 1},
                                     {"cards.raw-export", rawExport ? QJsonValue(1) : QJsonValue()}}}};
    const auto game = [](const char *id, const char *title) {
        return QJsonObject{{"nativeGameId", id}, {"title", title}, {"cardsSupported", true}, {"inputSupported", true}};
    };
    const QJsonObject games{{"games", QJsonArray{game("pm1plus-m302nc", "Percussion Master 1+"),
                                                 game("pm2008-m203cn", "Percussion Master 2008"),
                                                 game("sd3-m109cn", "Speed Driver 3")}}};
    const QJsonObject reader{{"selected", ""}, {"position", 2}};
    const auto patch = [](const char *id, const char *name) {
        return QJsonObject{{"id", id}, {"name", name}, {"description", ""}, {"startup", true}, {"enabled", false}};
    };
    const QJsonObject tools{{"readers", QJsonArray{reader, reader}},
                            {"readersEnabled", true},
                            {"audioWritable", true},
                            {"playbackOpen", true},
                            {"patches", QJsonArray{patch("pm2008-skip-warning-v1", "Skip the warning screen"),
                                                   patch("sd3-60fps-v1", "Unlock 60 FPS")}}};
    const QJsonArray outputs{QJsonObject{{"id", ""}, {"name", "Automatic"}},
                             QJsonObject{{"id", "speakers"}, {"name", "Speakers"}}};
    return writeFile(program + QStringLiteral(".mock.json"), compact(setup))
           && writeFile(QDir(folder).filePath(QStringLiteral("package/installed-games.json")), compact(games))
           && writeFile(QDir(folder).filePath(QStringLiteral("package/mock-tools.json")), compact(tools))
           && writeFile(QDir(folder).filePath(QStringLiteral("package/mock-outputs.json")),
                        QJsonDocument(outputs).toJson(QJsonDocument::Compact));
}

// A field of a card document as the mock core keeps it (numbers as decimal text).
QJsonObject cardField(const char *id, const char *section, const char *group, quint64 maximum, bool editable = true)
{
    return QJsonObject{{"id", id}, {"label", id}, {"section", section}, {"group", group}, {"value", "0"},
                       {"minimum", "0"}, {"maximum", QString::number(maximum)}, {"step", "1"}, {"editable", editable}};
}

QJsonObject withKeys(QJsonObject field, const QJsonObject &keys)
{
    for (auto it = keys.begin(); it != keys.end(); ++it)
        field.insert(it.key(), it.value());
    return field;
}

// The 43 glyphs of the PM2008, RF5 and SD1 name pickers: the capitals, the digits and seven signs.
QJsonArray pickerAlphabet()
{
    QJsonArray alphabet;
    for (char glyph = 'A'; glyph <= 'Z'; ++glyph)
        alphabet.append(QString(QLatin1Char(glyph)));
    for (const char *glyph : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ".", "-", "!", "?", "&", "+", "*"})
        alphabet.append(QString::fromLatin1(glyph));
    return alphabet;
}

// `count` flags of one group, "prefix.0" on.
void appendFlags(QJsonArray &fields, const char *prefix, int count, const char *section, const char *group)
{
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("%1.%2").arg(QLatin1String(prefix)).arg(i);
        fields.append(withKeys(cardField("", section, group, 1), {{"id", id}, {"label", id}, {"toggle", true}}));
    }
}

// A blank racing card of the SD1, SD2 or SD3 format: the driver's level and experience (SD3: the
// player's and a partner's, and a text for the name), routes and hidden cars to unlock, recorded
// times in steps of 10 ms and, on SD2 and SD3, the vehicle's setup. The SD3 card is the large one
// of the card performance run: its courses are the largest group of its unlocks, and its vehicle
// setup has a group of choices named as the game names it.
QJsonObject racingCard(int generation)
{
    QJsonArray fields;
    const auto add = [&](const QString &id, const char *section, const char *group, quint64 maximum, const QJsonObject &keys = {}) {
        fields.append(withKeys(cardField("", section, group, maximum), QJsonObject{{"id", id}, {"label", id}}));
        fields[fields.size() - 1] = withKeys(fields.last().toObject(), keys);
    };
    const QJsonObject toggle{{"toggle", true}};
    const QJsonObject time{{"format", "duration-ms"}, {"step", "10"}, {"emptyValue", generation == 3 ? "599999" : "0"},
                           {"value", generation == 3 ? "599999" : "0"}};
    if (generation < 3) {
        add(QStringLiteral("driver_level"), "Basic details", "Basic details", 60);
        add(QStringLiteral("driver_experience"), "Basic details", "Basic details", generation == 2 ? 100 : 65535,
            generation == 2 ? QJsonObject{{"format", "progress"}} : QJsonObject{});
    } else {
        add(QStringLiteral("02_PlayerLevel"), "Basic details", "Basic details", 99);
        add(QStringLiteral("player_experience"), "Basic details", "Basic details", 65535);
        add(QStringLiteral("18_Partner"), "Basic details", "Basic details", 4);
        add(QStringLiteral("partner_experience"), "Basic details", "Basic details", 65535);
        add(QStringLiteral("20_PartnerLevel"), "Basic details", "Basic details", 10);
    }
    if (generation == 2) {
        add(QStringLiteral("title_points"), "Basic details", "Basic details", 5000, {{"format", "progress"}});
        add(QStringLiteral("force_feedback"), "Vehicle setup", "Driving controls", 3);
        add(QStringLiteral("transmission"), "Vehicle setup", "Driving controls", 1);
        add(QStringLiteral("equipped_rim"), "Vehicle setup", "Vehicle tuning", 3);
        for (int i = 0; i < 4; ++i)
            add(QStringLiteral("owned_rim.%1").arg(i), "Vehicle setup", "Rims", 1, toggle);
        for (int i = 0; i < 4; ++i)
            add(QStringLiteral("hidden_car.%1").arg(i), "Stages and unlocks", "Hidden cars", 1, toggle);
    }
    if (generation == 3) {
        add(QStringLiteral("03_CarType"), "Vehicle setup", "Vehicle configuration", 7);
        add(QStringLiteral("tuning_power"), "Vehicle setup", "Vehicle tuning", 5);
        add(QStringLiteral("tuning_handling"), "Vehicle setup", "Vehicle tuning", 5);
        const QJsonObject grades{{"choices", QJsonArray{"0", "1", "2", "3"}}, {"choiceValues", QJsonArray{0, 1, 2, 3}}};
        for (int i = 0; i < 4; ++i)
            add(QStringLiteral("05_Body.%1").arg(i), "Vehicle setup", "Modification workshop", 3, grades);
        const QJsonObject meters{{"choices", QJsonArray{"0", "1", "2"}}, {"choiceValues", QJsonArray{0, 1, 2}}};
        for (int i = 0; i < 4; ++i)
            add(QStringLiteral("speedometer.%1").arg(i), "Vehicle setup", "時速表", 2, meters);
        for (int i = 0; i < 24; ++i)
            add(QStringLiteral("course.%1").arg(i), "Stages and unlocks", "Courses", 1, toggle);
    }
    for (int i = 0; i < 8; ++i)
        add(QStringLiteral("route.%1").arg(i), "Stages and unlocks", "Routes", 20);
    add(QStringLiteral("plays"), "Play records", "Totals", 65535);
    for (int i = 0; i < 4; ++i)
        add(QStringLiteral("time_ms.%1").arg(i), "Play records", "Time attack records", 5999999, time);
    QJsonArray alphabet = generation == 2 ? QJsonArray() : pickerAlphabet();
    if (generation == 2) {
        for (char glyph = 'A'; glyph <= 'Z'; ++glyph)
            alphabet.append(QString(QLatin1Char(glyph)));
        for (char glyph = 'a'; glyph <= 'z'; ++glyph)
            alphabet.append(QString(QLatin1Char(glyph)));
        for (char glyph = '0'; glyph <= '7'; ++glyph)
            alphabet.append(QString(QLatin1Char(glyph)));
    }
    QJsonObject card{{"format", QStringLiteral("SD%1").arg(generation)}, {"revision", "1"}, {"fields", fields}};
    if (generation < 3) {
        card.insert(QStringLiteral("nameSupported"), true);
        card.insert(QStringLiteral("playerName"), QString());
        card.insert(QStringLiteral("nameAlphabet"), alphabet);
        QJsonArray empty;
        for (int i = 0; i < (generation == 1 ? 5 : 8); ++i)
            empty.append(255);
        card.insert(QStringLiteral("nameIndices"), empty);
    } else {
        card.insert(QStringLiteral("texts"), QJsonArray{QString(), QString()});
    }
    return card;
}

// A blank PM2 card: the basic details, the part fragments to unlock (three bits a part, 7 when
// complete), the tiers the core counts from them, hidden charts, and the play records.
QJsonObject pm2Card(const QJsonArray &alphabet)
{
    QJsonArray fields{cardField("card_region", "Basic details", "Basic details", 3, false),
                      cardField("role", "Basic details", "Basic details", 4),
                      cardField("title_points", "Basic details", "Basic details", 65535)};
    const QJsonObject fragments{{"choices", QJsonArray{"0", "1", "2", "3", "4", "5", "6", "7"}},
                                {"choiceValues", QJsonArray{0, 1, 2, 3, 4, 5, 6, 7}}};
    for (const auto &[group, count] : {std::pair{"song_parts", 16}, std::pair{"hidden_parts", 4}, std::pair{"speed_parts", 4},
                                       std::pair{"cursor_parts", 10}}) {
        for (int i = 0; i < count; ++i) {
            QJsonObject field = withKeys(cardField("", "Stages and unlocks", group, 7), fragments);
            const QString id = QStringLiteral("%1.%2").arg(QLatin1String(group)).arg(i);
            field.insert(QStringLiteral("id"), id);
            field.insert(QStringLiteral("label"), id);
            fields.append(field);
        }
    }
    for (int i = 0; i < 40; ++i) {
        QJsonObject field = withKeys(cardField("", "Stages and unlocks", "hidden_chart", 1), {{"toggle", true}});
        field.insert(QStringLiteral("id"), QStringLiteral("hidden_chart.%1").arg(i));
        field.insert(QStringLiteral("label"), QStringLiteral("hidden_chart.%1").arg(i));
        fields.append(field);
    }
    fields.append(cardField("hidden_tiers", "Stages and unlocks", "tiers", 4, false));
    fields.append(cardField("speed_tiers", "Stages and unlocks", "tiers", 4, false));
    fields.append(cardField("plays", "Play records", "Play records", 4294967295U));
    fields.append(cardField("battles", "Play records", "Play records", 65535));
    fields.append(cardField("victories", "Play records", "Play records", 65535));
    fields.append(cardField("max_combo", "Play records", "Play records", 65535));
    return QJsonObject{{"format", "PM2"}, {"revision", "1"}, {"nameSupported", true}, {"playerName", ""},
                       {"nameAlphabet", alphabet}, {"nameIndices", QJsonArray{255, 255, 255, 255}}, {"fields", fields}};
}

QJsonArray blankName(int length)
{
    QJsonArray indices;
    for (int i = 0; i < length; ++i)
        indices.append(255);
    return indices;
}

// A blank PM2008 card: level, experience and title, the SPECIAL and MASTER records of 64 songs
// each, and the play records, among them the continues and the win streak.
QJsonObject pm2008Card()
{
    QJsonArray fields{cardField("card_region", "Basic details", "Basic details", 3, false),
                      cardField("level", "Basic details", "Basic details", 36),
                      cardField("experience_percent", "Basic details", "Basic details", 100),
                      cardField("title", "Basic details", "Basic details", 20)};
    appendFlags(fields, "special_1", 64, "Chart records", "special_1");
    appendFlags(fields, "master_1", 64, "Chart records", "master_1");
    for (const char *id : {"max_combo", "continues", "battles", "victories", "win_streak"})
        fields.append(cardField(id, "Play records", "Play records", 65535));
    fields.append(cardField("plays", "Play records", "Play records", 4294967295U));
    return QJsonObject{{"format", "PM2008"}, {"revision", "1"}, {"nameSupported", true}, {"playerName", ""},
                       {"nameAlphabet", pickerAlphabet()}, {"nameIndices", blankName(4)}, {"fields", fields}};
}

// A blank RF5 card: level (50 at the top) and experience, five abilities and the growth route,
// the hidden options and 23 hidden songs to unlock, and the play records with 32 songs played.
QJsonObject rf5Card()
{
    QJsonArray fields{cardField("player_area", "Basic details", "Basic details", 7, false),
                      cardField("title", "Basic details", "Basic details", 20),
                      cardField("level", "Basic details", "Basic details", 50),
                      cardField("experience_percent", "Basic details", "Basic details", 100)};
    for (const char *id : {"ability_1", "ability_2", "ability_3", "ability_4", "ability_5"})
        fields.append(cardField(id, "Abilities", "Abilities", 100));
    fields.append(cardField("growth_route", "Abilities", "Abilities", 4));
    appendFlags(fields, "option", 12, "Stages and unlocks", "options");
    appendFlags(fields, "secret_normal", 23, "Stages and unlocks", "secret_normal");
    for (const char *id : {"max_combo", "battles", "victories", "plays"})
        fields.append(cardField(id, "Play records", "Play records", 65535));
    appendFlags(fields, "played_normal", 32, "Play records", "played_normal");
    return QJsonObject{{"format", "RF5"}, {"revision", "1"}, {"nameSupported", true}, {"playerName", ""},
                       {"nameAlphabet", pickerAlphabet()}, {"nameIndices", blankName(8)}, {"fields", fields}};
}

// The card IGS core above with card documents: a card created for the PM1+ game is a blank PM1+
// card (basic details, level and experience, play records; no unlock options); the PM2008, RF5,
// SD1, SD2, SD3 and PM2 games have blank cards of their own formats. The documents are named in
// the set-up file as "cards".
bool igsCardDocumentsCore(const QString &folder, const QString &mockCore)
{
    if (!igsCardCore(folder, mockCore, true))
        return false;
    const QString program = QDir(folder).filePath(QStringLiteral("orvanel_igs_core"));
    QJsonObject setup = QJsonDocument::fromJson(readFile(program + QStringLiteral(".mock.json"))).object();
    setup.insert(QStringLiteral("cards"), QStringLiteral("package/mock-cards.json"));
    QJsonArray alphabet;
    for (char glyph = 'A'; glyph <= 'Z'; ++glyph)
        alphabet.append(QString(QLatin1Char(glyph)));
    const QJsonObject pm1plus{
        {"format", "PM1+"}, {"revision", "1"}, {"nameSupported", true}, {"playerName", ""},
        {"nameAlphabet", alphabet}, {"nameIndices", QJsonArray{255, 255, 255, 255}},
        {"fields", QJsonArray{cardField("card_region", "Basic details", "Basic details", 3, false),
                              cardField("level", "Basic details", "Basic details", 27),
                              cardField("experience_percent", "Basic details", "Basic details", 100),
                              cardField("plays", "Play records", "Play records", 4294967295U),
                              cardField("battles", "Play records", "Play records", 65535),
                              cardField("victories", "Play records", "Play records", 65535),
                              cardField("max_combo", "Play records", "Play records", 65535)}}};
    QJsonObject games = QJsonDocument::fromJson(readFile(QDir(folder).filePath(QStringLiteral("package/installed-games.json")))).object();
    QJsonArray list = games.value(QStringLiteral("games")).toArray();
    for (const auto &[id, title] : {std::pair{"sd1-m112cn", "Speed Driver"}, std::pair{"sd2-m207cnc", "Speed Driver 2"},
                                    std::pair{"pm2-m103cn", "Percussion Master 2"}, std::pair{"rf5-m102cn", "Rock Fever 5"}})
        list.append(QJsonObject{{"nativeGameId", id}, {"title", title}, {"cardsSupported", true}, {"inputSupported", true}});
    games.insert(QStringLiteral("games"), list);
    const QJsonObject cards{{"templates", QJsonObject{{"pm1plus-m302nc", pm1plus}, {"sd1-m112cn", racingCard(1)},
                                                      {"sd2-m207cnc", racingCard(2)}, {"sd3-m109cn", racingCard(3)},
                                                      {"pm2-m103cn", pm2Card(alphabet)}, {"pm2008-m203cn", pm2008Card()},
                                                      {"rf5-m102cn", rf5Card()}}}};
    return writeFile(program + QStringLiteral(".mock.json"), compact(setup))
           && writeFile(QDir(folder).filePath(QStringLiteral("package/installed-games.json")), compact(games))
           && writeFile(QDir(folder).filePath(QStringLiteral("package/mock-cards.json")), compact(cards));
}

// A developer IGS core whose one game is the PM2 drum cabinet, with its input service beside it
// and its input documents in the package (the core names the game "pm2_m103cn").
bool igsPm2InputCore(const QString &folder, const QString &mockCore)
{
    return igsCore(folder, mockCore,
                   QJsonObject{{"nativeGameId", "pm2-m103cn"}, {"title", "Percussion Master 2"}, {"inputSupported", true},
                               {"browser", QJsonObject{{"family", "pm2"}}}},
                   true)
           && inputfixtures::writePercussionMaster2(QDir(folder).filePath(QStringLiteral("package")));
}

// The card IGS core above for the core settings under refresh: its core-wide settings session
// reports the idle core on its own (the flag settings-events in its set-up file), and the output
// saved by an earlier run is the device, so that choosing the automatic output changes it.
bool igsSettingsCore(const QString &folder, const QString &mockCore)
{
    if (!igsCardCore(folder, mockCore, true))
        return false;
    const QString program = QDir(folder).filePath(QStringLiteral("orvanel_igs_core"));
    QJsonObject setup = QJsonDocument::fromJson(readFile(program + QStringLiteral(".mock.json"))).object();
    setup.insert(QStringLiteral("behaviour"), QJsonArray{"settings-events"});
    return writeFile(program + QStringLiteral(".mock.json"), compact(setup))
           && writeFile(QDir(folder).filePath(QStringLiteral("state/mock-state.json")),
                        compact(QJsonObject{{"output", "speakers"}}));
}

// A developer IGS core whose one game is SD1 ("sd1-m112cn"): a tools file with the SD1 view
// supported at view 0 and the display writable, the input service beside it and the game's
// input documents (inputfixtures.h) in its package.
bool igsSd1Core(const QString &folder, const QString &mockCore)
{
    const QJsonObject game{{"nativeGameId", "sd1-m112cn"}, {"title", "Speed Driver"}, {"inputSupported", true}};
    if (!igsCore(folder, mockCore, game, true))
        return false;
    const QString program = QDir(folder).filePath(QStringLiteral("orvanel_igs_core"));
    const QJsonObject setup{{"systemId", "igspc"}, {"tools", "package/mock-tools.json"}};
    const QJsonObject tools{{"sd1ViewSupported", true}, {"sd1View", 0}, {"displayWritable", true}};
    return writeFile(program + QStringLiteral(".mock.json"), compact(setup))
           && writeFile(QDir(folder).filePath(QStringLiteral("package/mock-tools.json")), compact(tools))
           && inputfixtures::writeSpeedDriver1(QDir(folder).filePath(QStringLiteral("package")));
}

// Screenshots of the screenshot library's two fixture games (two of the IGS one, one of the Viper
// one) and one of a game that is not installed, weeks apart, so that the period filter and the
// sort tell them apart.
bool screenshots(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    const QStringList names{QStringLiteral("igs-raw-pm3_m100cn-20261201-101500.png"),
                            QStringLiteral("igs-raw-pm3_m100cn-20261120-090000.png"),
                            QStringLiteral("viper-raw-wcombat-20261110-120000.png"),
                            QStringLiteral("uninstalled-game.png")};
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const int ageDays[] = {0, 20, 60, 400};
    for (int i = 0; i < names.size(); ++i) {
        QImage image(320, 180, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * 80, 160, 200));
        const QString path = QDir(folder).filePath(names.at(i));
        if (!image.save(path))
            return false;
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite)
            || !file.setFileTime(now.addDays(-ageDays[i]), QFileDevice::FileModificationTime))
            return false;
    }
    return true;
}

// The feed folder a run names as its release source, and the snapshot of it already in the cache,
// so that the catalogue is there from the first frame rather than after the start-up refresh.
bool coreFeed(const QString &folder)
{
    QJsonObject document = feedtest::minimalFeed();
    document.insert("releases", QJsonArray{feedtest::release(QStringLiteral("1.2.0"), QStringLiteral("igspc")),
                                           feedtest::release(QStringLiteral("1.0.0"), kViper)});
    const QByteArray index = feedtest::bytes(document);
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(index, QCryptographicHash::Sha256).toHex());
    const QString cacheRoot = qEnvironmentVariable("ORVANEL_CACHE_ROOT");
    if (cacheRoot.isEmpty())
        return false;
    const QDir cache(cacheRoot + QStringLiteral("/feeds/production-v1/primary/stable"));
    QJsonObject pointer = orvanel::feed::mergeRevisionHistory(document, QJsonObject());
    pointer.insert("sha256", hash);
    pointer.insert("source", folder);
    pointer.insert("authenticated", false);
    pointer.insert("etag", "");
    pointer.insert("lastModified", "");
    pointer.insert("previousHash", "");
    return writeFile(QDir(folder).filePath(QStringLiteral("index.json")), index)
           && writeFile(cache.filePath(QStringLiteral("snapshots/") + hash + QStringLiteral("/index.json")), index)
           && writeFile(cache.filePath(QStringLiteral("active.json")), QJsonDocument(pointer).toJson());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    const QString kind = arguments.value(0);
    const QString target = arguments.value(1);
    bool written = false;
    if (kind == u"core-package" || kind == u"signed-core-package")
        written = corePackage(target, arguments.value(2), kind == u"signed-core-package");
    else if (kind == u"igs-core-package")
        written = corePackage(target, arguments.value(2), false, QStringLiteral("igspc"));
    else if (kind == u"igs-game-folder")
        written = igsGameFolder(target);
    else if (kind == u"addon-package")
        written = addonPackage(target);
    else if (kind == u"game-package")
        written = gamePackage(target, QStringLiteral("abc_de"));
    else if (kind == u"game-folder")
        written = QDir().mkpath(target) && gamePackage(QDir(target).filePath(QStringLiteral("jpark3.opkg")), QStringLiteral("jpark3"), kViper)
                  && gamePackage(QDir(target).filePath(QStringLiteral("wcombat.opkg")), QStringLiteral("wcombat"), kViper);
    else if (kind == u"viper-core")
        written = viperCore(target, arguments.value(2), QStringLiteral("accurate"));
    else if (kind == u"viper-core-input")
        written = viperCore(target, arguments.value(2), QStringLiteral("accurate"), ViperInput::Service);
    else if (kind == u"viper-core-conflict")
        written = viperCore(target, arguments.value(2), QStringLiteral("accurate"), ViperInput::Conflict);
    else if (kind == u"viper-core-launch")
        written = viperLaunchCore(target, arguments.value(2));
    else if (kind == u"viper-core-settings")
        written = viperSettingsCore(target, arguments.value(2));
    else if (kind == u"viper-core-fast")
        written = viperCore(target, arguments.value(2), QStringLiteral("fast"));
    else if (kind == u"private-input-core")
        written = privateInputCore(target, arguments.value(2));
    else if (kind == u"addon-list")
        written = QDir().mkpath(QFileInfo(target).absolutePath() + QStringLiteral("/addons/wcombat"))
                  && writeFile(target, QJsonDocument(QJsonArray{QJsonObject{
                                                      {"id", "konami-viper.wcombat"},
                                                      {"path", QFileInfo(target).absolutePath() + QStringLiteral("/addons/wcombat")},
                                                      {"manifestDigest", QString(64, QLatin1Char('0'))}}})
                                        .toJson(QJsonDocument::Compact));
    else if (kind == u"igs-core")
        written = igsCore(target, arguments.value(2));
    else if (kind == u"igs-core-input")
        written = igsCore(target, arguments.value(2), {}, true);
    else if (kind == u"igs-backdrop-core")
        written = igsBackdropCore(target, arguments.value(2));
    else if (kind == u"igs-card-core" || kind == u"igs-card-core-without-raw-export")
        written = igsCardCore(target, arguments.value(2), kind == u"igs-card-core");
    else if (kind == u"igs-input")
        written = igsInputService(target, arguments.value(2));
    else if (kind == u"igs-pm2-input-core")
        written = igsPm2InputCore(target, arguments.value(2));
    else if (kind == u"igs-card-documents-core")
        written = igsCardDocumentsCore(target, arguments.value(2));
    else if (kind == u"igs-settings-core")
        written = igsSettingsCore(target, arguments.value(2));
    else if (kind == u"igs-sd1-core")
        written = igsSd1Core(target, arguments.value(2));
    else if (kind == u"stale-export") // what an earlier export run left behind
        written = QDir().mkpath(QFileInfo(target).absolutePath()) && writeFile(target, "left by an earlier run\n");
    else if (kind == u"oversized-addon-list")
        written = writeFile(target, "[]" + QByteArray(1024 * 1024 - 1, ' '));
    else if (kind == u"hostile-package")
        written = writeZip(target, {zipEntry(QStringLiteral("manifest.json"), compact(gameManifest(gameFiles()))),
                                    zipEntry(QStringLiteral("../escaped.txt"), "outside the package\n")});
    else if (kind == u"folder")
        written = QDir().mkpath(target);
    else if (kind == u"screenshots")
        written = screenshots(target);
    else if (kind == u"core-feed")
        written = coreFeed(target);
    if (!written) {
        std::fprintf(stderr, "orvanel_selftest_fixtures: cannot make %s %s\n", qPrintable(kind), qPrintable(target));
        return 1;
    }
    return 0;
}
