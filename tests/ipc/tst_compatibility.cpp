// The front end's compatibility contract: semantic versions, host requirements, installed core
// manifests, handshake checks and the built-in host contract.

#include "compatibility.h"
#include "handshake.h"
#include "hostcontract.h"
#include "installedcore.h"
#include "semanticversion.h"

#include "../support/specialfiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

using namespace orvanel;

namespace {

// Binding of every valid AOT ABI in these tests: 64 lowercase letters; rows that need a mismatch
// swap it for 64 'A' or 64 'b'.
const QString kBinding = QString(64, QLatin1Char('a'));

// Produces an object with exactly the two keys the validator accepts; capabilities defaults to an
// empty object, so requirements("0.1.4") asks for nothing beyond the version.
QJsonObject requirements(const QString &minVersion, const QJsonObject &capabilities = {})
{
    return QJsonObject{{QStringLiteral("minVersion"), minVersion}, {QStringLiteral("capabilities"), capabilities}};
}

// Text that fails to parse, or parses to something other than an object, yields an empty object,
// which some rows use as "nothing declared".
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// Turns the parser's exception into its message so a data table can hold the expected error; an
// empty result means the text parsed.
QString versionError(const QString &text)
{
    try {
        compat::parseFrontendVersion(text);
        return {};
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
}

// Same three-key shape is used both in manifests (as "aotAbi") and, through fillAotWorkerAbi, in a
// server hello.
QJsonObject aotAbi(const QString &name, int version, const QString &binding)
{
    return QJsonObject{{QStringLiteral("name"), name},
                       {QStringLiteral("version"), version},
                       {QStringLiteral("binding"), binding}};
}

// A core package tree: <root>/<package folders>/manifest.json, with the executable below it.
class CorePackage
{
public:
    // The temporary root and everything written below it are removed when the package is
    // destroyed, so each test row starts from an empty tree.
    CorePackage() { QVERIFY(root.isValid()); }

    // Writes a manifest into folder (relative to the root) that names the executable (relative to
    // that folder) as its runtime service.
    void writeManifest(const QString &folder, const QJsonObject &manifest)
    {
        // mkpath creates every missing level, so a deep folder such as "a/b/c/d/e/bin" needs one
        // call; "." leaves the manifest at the root itself.
        QDir(root.path()).mkpath(folder);
        QFile file(root.filePath(folder + QStringLiteral("/manifest.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(manifest).toJson());
    }

    // Writes the bytes unchanged as manifest.json, for rows whose content is not valid JSON or is
    // oversized.
    void writeRaw(const QString &folder, const QByteArray &bytes)
    {
        QDir(root.path()).mkpath(folder);
        QFile file(root.filePath(folder + QStringLiteral("/manifest.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Only resolves the path; executables handed to the code under test are never created, since
    // the manifest search needs only the manifest.
    QString path(const QString &relative) const { return root.filePath(relative); }

    // Optional sections are left out when empty, so coreManifest("bin/core") has no
    // hostRequirements at all, which is what the "undeclared" row relies on.
    static QJsonObject coreManifest(const QString &runtime, const QJsonObject &hostRequirements = {},
                                    const QJsonObject &abi = {})
    {
        QJsonObject manifest{{QStringLiteral("kind"), QStringLiteral("core")},
                             {QStringLiteral("services"), QJsonObject{{QStringLiteral("runtime"), runtime}}}};
        if (!hostRequirements.isEmpty())
            manifest.insert(QStringLiteral("hostRequirements"), hostRequirements);
        if (!abi.isEmpty())
            manifest.insert(QStringLiteral("aotAbi"), abi);
        return manifest;
    }

private:
    QTemporaryDir root;
};

// Converts JSON requirements with the library's own filler, so the hello carries exactly what a
// manifest with the same JSON would declare.
protocol::ServerHello helloDeclaring(const QJsonObject &hostRequirements)
{
    protocol::ServerHello hello;
    compat::fillHostRequirements(hostRequirements, *hello.mutable_host_requirements());
    return hello;
}

// Always adds a "core.aot-abi" capability, at version 0 when the row gives none; the ABI message
// is set only for a non-empty abi, so rows can send the capability without an ABI.
void declareAot(protocol::ServerHello &hello, int capabilityVersion, const QJsonObject &abi)
{
    protocol::Capability *capability = hello.add_capabilities();
    capability->set_id("core.aot-abi");
    capability->set_version(quint32(capabilityVersion));
    if (!abi.isEmpty())
        compat::fillAotWorkerAbi(abi, *hello.mutable_aot_abi());
}

} // namespace

// Each slot with a _data partner runs once per row that partner adds, reading the columns by name
// through QFETCH.
class tst_Compatibility : public QObject
{
    Q_OBJECT

private slots:
    void parseVersion_data();
    void parseVersion();
    void versionOrder_data();
    void versionOrder();
    void hostRequirementsError_data();
    void hostRequirementsError();
    void frontendRequirementError_data();
    void frontendRequirementError();
    void frontendHelloCarriesTheWholeSet();
    void requirementsJsonConversions();
    void aotJsonConversions();
    void errorEnvelope();
    void hostContract();
    void contractError_data();
    void contractError();
    void manifestSearch_data();
    void manifestSearch();
    void unreadableManifests_data();
    void unreadableManifests();
    void coreRequirementsError_data();
    void coreRequirementsError();
    void coreHandshakeError_data();
    void coreHandshakeError();
    void helloSupportsServiceInitialization_data();
    void helloSupportsServiceInitialization();
};

void tst_Compatibility::parseVersion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");

    QTest::newRow("release") << QStringLiteral("0.1.4") << QString();
    QTest::newRow("pre-release and build") << QStringLiteral("1.0.0-rc.1+build.9") << QString();
    QTest::newRow("pre-release 0") << QStringLiteral("0.1.4-0") << QString();
    // A major component far beyond 64 bits still parses, so components are not limited to a
    // machine integer's width.
    QTest::newRow("huge numbers") << QStringLiteral("123456789012345678901234567890.0.0") << QString();
    QTest::newRow("leading zero") << QStringLiteral("01.1.4") << QStringLiteral("Invalid frontend version");
    QTest::newRow("empty identifier") << QStringLiteral("0.1.4-alpha..1") << QStringLiteral("Invalid frontend version");
    QTest::newRow("two parts") << QStringLiteral("0.1") << QStringLiteral("Invalid frontend version");
    QTest::newRow("empty") << QString() << QStringLiteral("Invalid frontend version");
    QTest::newRow("trailing newline") << QStringLiteral("0.1.4\n") << QStringLiteral("Invalid frontend version");
    // A leading zero in a numeric pre-release identifier gets its own message, while a lone "0" in
    // the "pre-release 0" row is accepted.
    QTest::newRow("numeric pre-release with leading zero") << QStringLiteral("0.1.4-01")
                                                           << QStringLiteral("Invalid frontend prerelease version");
    // The limit counts the whole text: "0.1.4-" is 6 characters, plus 122 letters makes 128 and
    // passes; 123 letters makes 129 and fails.
    QTest::newRow("128 characters") << QStringLiteral("0.1.4-") + QString(122, QLatin1Char('a')) << QString();
    QTest::newRow("129 characters") << QStringLiteral("0.1.4-") + QString(123, QLatin1Char('a'))
                                    << QStringLiteral("Invalid frontend version");
}

void tst_Compatibility::parseVersion()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    QCOMPARE(versionError(text), error);
}

void tst_Compatibility::versionOrder_data()
{
    QTest::addColumn<QStringList>("ascending");
    // Pre-release ordering: a shorter identifier list sorts first when it is a prefix of a longer
    // one ("alpha" < "alpha.1"), numeric identifiers compare by value (2 < 11), and any
    // pre-release sorts below the bare release.
    QTest::newRow("pre-releases") << QStringList{"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                                                 "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0"};
    QTest::newRow("numeric before alphanumeric") << QStringList{"1.0.0-2", "1.0.0-10", "1.0.0-a"};
    // Components compare as numbers, so 0.9.0 < 0.10.0 even though "9" > "1" as text, and the
    // 20-digit major still sorts above 10.
    QTest::newRow("numbers by length, not text") << QStringList{"0.9.0", "0.10.0", "9.0.0", "10.0.0",
                                                                "99999999999999999999.0.0"};
}

void tst_Compatibility::versionOrder()
{
    QFETCH(QStringList, ascending);
    // Checks each adjacent pair in both directions, plus equality with itself; a list of n
    // versions gives n − 1 pairs.
    for (qsizetype i = 0; i + 1 < ascending.size(); ++i) {
        const auto lower = compat::parseFrontendVersion(ascending[i]);
        const auto higher = compat::parseFrontendVersion(ascending[i + 1]);
        QVERIFY2(compat::compareVersions(lower, higher) < 0, qPrintable(ascending[i]));
        QVERIFY2(compat::compareVersions(higher, lower) > 0, qPrintable(ascending[i]));
        QCOMPARE(compat::compareVersions(lower, lower), 0);
    }
    // Build metadata takes no part in ordering, so two versions that differ only after '+' compare
    // equal.
    QCOMPARE(compat::compareVersions(compat::parseFrontendVersion("1.0.0+a"), compat::parseFrontendVersion("1.0.0+b")), 0);
}

void tst_Compatibility::hostRequirementsError_data()
{
    QTest::addColumn<QJsonObject>("requirements");
    QTest::addColumn<QString>("error");

    // Keys cap0 through cap64, each at version 1, otherwise valid, so only their number can cause
    // the refusal.
    QJsonObject many;
    for (int i = 0; i < 65; ++i)
        many.insert(QStringLiteral("cap%1").arg(i), 1);

    QTest::newRow("valid") << requirements("0.1.4", {{"input.live", 1}}) << QString();
    // minVersion is checked before the object's shape: a missing version is reported even though
    // capabilities is also wrong.
    QTest::newRow("missing minVersion checked first") << parse(R"({"capabilities": []})")
                                                      << QStringLiteral("Invalid frontend version");
    // The object must hold exactly minVersion and capabilities, with capabilities as an object; an
    // extra key, a missing one or an array each fail with the same message.
    QTest::newRow("third key") << parse(R"({"minVersion": "0.1.4", "capabilities": {}, "extra": 1})")
                               << QStringLiteral("Invalid host requirements");
    QTest::newRow("no capabilities") << parse(R"({"minVersion": "0.1.4", "other": {}})")
                                     << QStringLiteral("Invalid host requirements");
    QTest::newRow("capabilities as array") << parse(R"({"minVersion": "0.1.4", "capabilities": []})")
                                           << QStringLiteral("Invalid host requirements");
    QTest::newRow("65 capabilities") << requirements("0.1.4", many)
                                     << QStringLiteral("Too many required frontend capabilities");
    // Each row breaks one rule on a single capability: versions 0 and 65536 are outside the
    // accepted range while 1 and 2 pass elsewhere; the version must be an integral number, and the
    // name must be lowercase with no empty dot-separated segment.
    for (const auto &[tag, json] : std::initializer_list<std::pair<const char *, const char *>>{
             {"version 0", R"({"a": 0})"},
             {"version 65536", R"({"a": 65536})"},
             {"fractional version", R"({"a": 1.5})"},
             {"string version", R"({"a": "1"})"},
             {"capital letter", R"({"Input": 1})"},
             {"two dots", R"({"a..b": 1})"},
             {"leading dot", R"({".a": 1})"},
         }) {
        QTest::newRow(tag) << requirements("0.1.4", parse(json)) << QStringLiteral("Invalid required frontend capability");
    }
    // The name limit is inclusive: 128 characters pass, 129 fail.
    QTest::newRow("129-character name") << requirements("0.1.4", {{QString(129, QLatin1Char('a')), 1}})
                                        << QStringLiteral("Invalid required frontend capability");
    QTest::newRow("128-character name") << requirements("0.1.4", {{QString(128, QLatin1Char('a')), 1}}) << QString();
}

void tst_Compatibility::hostRequirementsError()
{
    QFETCH(QJsonObject, requirements);
    QFETCH(QString, error);
    QCOMPARE(compat::hostRequirementsError(requirements), error);
}

void tst_Compatibility::frontendRequirementError_data()
{
    QTest::addColumn<QJsonObject>("requirements");
    QTest::addColumn<QString>("error");

    // The front end reports 0.1.4, so a minimum of 0.1.5 fails; the message repeats the
    // requirement as written, pre-release included.
    QTest::newRow("same version") << requirements("0.1.4") << QString();
    QTest::newRow("newer patch") << requirements("0.1.5") << QStringLiteral("This core requires Orvanel 0.1.5 or later");
    QTest::newRow("newer pre-release named as written")
        << requirements("0.1.5-rc.1") << QStringLiteral("This core requires Orvanel 0.1.5-rc.1 or later");
    // 0.1.4-rc.1 sorts below 0.1.4 and so is met; build suffixes are ignored, so 0.1.4+build.9 is
    // also met.
    QTest::newRow("own pre-release") << requirements("0.1.4-rc.1") << QString();
    QTest::newRow("older with build") << requirements("0.1.3+build.9") << QString();
    QTest::newRow("same with build") << requirements("0.1.4+build.9") << QString();
    // The front end offers input.live only at version 1, so asking for v2 fails even though the
    // name is known; package.aot-addon is offered at both 1 and 2.
    QTest::newRow("unknown version of a capability")
        << requirements("0.1.4", {{"input.live", 2}}) << QStringLiteral("This core requires frontend capability input.live v2");
    QTest::newRow("second version of a capability") << requirements("0.1.4", {{"package.aot-addon", 2}}) << QString();
    // Both capabilities are missing; the error names alpha.feature first, because the check goes
    // by name order rather than by the order the rows list them.
    QTest::newRow("first missing in name order")
        << requirements("0.1.4", {{"zeta.feature", 1}, {"alpha.feature", 3}})
        << QStringLiteral("This core requires frontend capability alpha.feature v3");
}

void tst_Compatibility::frontendRequirementError()
{
    QFETCH(QJsonObject, requirements);
    QFETCH(QString, error);
    QCOMPARE(compat::frontendRequirementError(requirements), error);
}

void tst_Compatibility::frontendHelloCarriesTheWholeSet()
{
    protocol::ClientHello hello;
    hello.add_capabilities()->set_id("stale.entry");
    hello.set_client_name("kept");
    // Filling replaces any capabilities already present (the stale entry disappears) but leaves
    // unrelated fields such as the client name as they were.
    compat::fillFrontendHello(hello);

    QStringList entries;
    for (const protocol::Capability &capability : hello.capabilities())
        entries << QStringLiteral("%1 %2").arg(QString::fromStdString(capability.id())).arg(capability.version());
    // Twenty-four entries sorted by id and then version; a capability offered at two versions,
    // such as package.aot-addon, appears once per version.
    const QStringList expected{
        "cards.raw-export 1",      "game.cpu-policy 1",      "game.crosshair 1",       "game.crosshair.live 1",
        "game.display-mode 1",     "game.emulation-mode 1",  "game.execution-backend 1", "game.gpu-selection 1",
        "game.lifecycle 1",        "game.performance 1",     "game.window-placement 1", "host.contract 1",
        "input.aim 1",             "input.aim.test 1",       "input.configuration 1",  "input.live 1",
        "input.native-choice 1",   "input.position 1",       "package.aot-addon 1",    "package.aot-addon 2",
        "package.core-signature 1", "package.resources 1",   "presentation.surface 2", "service.initialization 1"};
    QCOMPARE(entries, expected);
    QCOMPARE(hello.frontend_version(), std::string("0.1.4"));
    QCOMPARE(hello.client_name(), std::string("kept"));
    QCOMPARE(hello.protocol_minor(), 0u);
}

void tst_Compatibility::requirementsJsonConversions()
{
    const QJsonObject original = requirements("0.1.4", {{"game.lifecycle", 1}, {"input.aim", 1}});
    protocol::HostRequirements message;
    // A round trip through the message must reproduce the JSON exactly.
    compat::fillHostRequirements(original, message);
    QCOMPARE(compat::hostRequirementsJson(message), original);

    // A repeated capability id makes the conversion back to JSON give an empty object; that object
    // then fails the requirement check with the version error, since minVersion is missing.
    protocol::Capability *duplicate = message.add_capabilities();
    duplicate->set_id("input.aim");
    duplicate->set_version(1);
    QCOMPARE(compat::hostRequirementsJson(message), QJsonObject());
    QCOMPARE(compat::frontendRequirementError(compat::hostRequirementsJson(message)),
             QStringLiteral("Invalid frontend version"));

    // Refilling replaces the three entries already in the message; a non-string minVersion becomes
    // empty, and versions that are fractional, negative or above 4294967295 become 0 while the
    // entry itself is kept.
    compat::fillHostRequirements(parse(R"({"minVersion": 4, "capabilities": {"a": 1.5, "b": -1, "c": 4294967296, "d": 4294967295}})"),
                                 message);
    QCOMPARE(message.min_frontend_version(), std::string());
    QCOMPARE(message.capabilities_size(), 4);
    QCOMPARE(message.capabilities(0).version(), 0u);
    QCOMPARE(message.capabilities(1).version(), 0u);
    QCOMPARE(message.capabilities(2).version(), 0u);
    // 4294967295 is the largest unsigned 32-bit value and is the only one of the four kept as
    // given.
    QCOMPARE(message.capabilities(3).version(), 4294967295u);
}

void tst_Compatibility::aotJsonConversions()
{
    protocol::AotWorkerAbi abi;
    compat::fillAotWorkerAbi(aotAbi("viper-native-worker", 2, kBinding), abi);
    QCOMPARE(compat::aotAbiJson(abi), aotAbi("viper-native-worker", 2, kBinding));
    // Wrong-typed fields reset the message's name and version to empty and 0 rather than keeping
    // the earlier values.
    compat::fillAotWorkerAbi(parse(R"({"name": 1, "version": 2.5})"), abi);
    QCOMPARE(abi.name(), std::string());
    QCOMPARE(abi.version(), 0u);
}

void tst_Compatibility::errorEnvelope()
{
    // Expects request id 0, code 1001, the given text and the fatal flag.
    const protocol::Envelope envelope = compat::errorEnvelope(QStringLiteral("Nope"));
    QCOMPARE(envelope.request_id(), quint64(0));
    QCOMPARE(envelope.error().code(), 1001u);
    QCOMPARE(envelope.error().message(), std::string("Nope"));
    QVERIFY(envelope.error().fatal());
}

void tst_Compatibility::hostContract()
{
    const QJsonObject igspc = compat::hostContract(QStringLiteral("igspc"));
    // The igspc contract asks for 0.1.3 and three capabilities; the konami-viper contract asks for
    // 0.1.4 and package.aot-addon v2. The front end itself must meet both.
    QCOMPARE(igspc, requirements("0.1.3", {{"host.contract", 1}, {"package.core-signature", 1}, {"service.initialization", 1}}));
    const QJsonObject viper = compat::hostContract(QStringLiteral("konami-viper"));
    QCOMPARE(viper.value("capabilities").toObject().value("package.aot-addon"), QJsonValue(2));
    QCOMPARE(viper.value("minVersion"), QJsonValue("0.1.4"));
    QCOMPARE(compat::frontendRequirementError(igspc), QString());
    QCOMPARE(compat::frontendRequirementError(viper), QString());

    // The first check confirms the exception type; the try block then reads its message, which is
    // the same one used for a bad version.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, compat::hostContract(QStringLiteral("sega-nu")));
    try {
        compat::hostContract(QStringLiteral("sega-nu"));
    } catch (const std::runtime_error &error) {
        QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Invalid frontend version"));
    }

    protocol::ServerHello hello;
    // The requirements placed in a server hello for a system must equal that system's contract as
    // JSON.
    compat::contractRequirements(hello, QStringLiteral("konami-viper"));
    QCOMPARE(compat::hostRequirementsJson(hello.host_requirements()), viper);
}

void tst_Compatibility::contractError_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("error");

    // The six capabilities a client hello must offer for konami-viper; the same set also more than
    // covers igspc.
    const QStringList viperNeeds{"host.contract 1", "package.core-signature 1", "service.initialization 1",
                                 "package.aot-addon 1", "package.aot-addon 2", "game.execution-backend 1"};
    QTest::newRow("front end meets viper") << "0.1.4" << viperNeeds << "konami-viper" << QString();
    // 0.1.3 fails konami-viper's minimum of 0.1.4 but meets igspc's minimum of 0.1.3 with the same
    // capabilities.
    QTest::newRow("older front end") << "0.1.3" << viperNeeds << "konami-viper"
                                     << QStringLiteral("This core requires Orvanel 0.1.4 or later");
    QTest::newRow("older front end is enough for igspc") << "0.1.3" << viperNeeds << "igspc" << QString();
    QStringList withoutAddon2 = viperNeeds;
    withoutAddon2.removeOne(QStringLiteral("package.aot-addon 2"));
    QTest::newRow("missing capability") << "0.1.4" << withoutAddon2 << "konami-viper"
                                        << QStringLiteral("This core requires frontend capability package.aot-addon v2");
    QStringList tooMany;
    // cap0 to cap128 offer none of igspc's needs, yet the error is the count one, so the number of
    // capabilities is checked before they are matched.
    for (int i = 0; i < 129; ++i)
        tooMany << QStringLiteral("cap%1 1").arg(i);
    QTest::newRow("129 capabilities") << "0.1.4" << tooMany << "igspc" << QStringLiteral("Too many frontend capabilities");
    // An unknown system is reported with the same text hostContract throws for it.
    QTest::newRow("system without contract") << "0.1.4" << viperNeeds << "sega-nu" << QStringLiteral("Invalid frontend version");
}

void tst_Compatibility::contractError()
{
    QFETCH(QString, version);
    QFETCH(QStringList, capabilities);
    QFETCH(QString, system);
    QFETCH(QString, error);

    protocol::ClientHello hello;
    hello.set_frontend_version(version.toStdString());
    // Each entry is "id version", split at its single space.
    for (const QString &entry : capabilities) {
        protocol::Capability *capability = hello.add_capabilities();
        capability->set_id(entry.section(QLatin1Char(' '), 0, 0).toStdString());
        capability->set_version(entry.section(QLatin1Char(' '), 1, 1).toUInt());
    }
    QCOMPARE(compat::contractError(hello, system), error);
}

void tst_Compatibility::manifestSearch_data()
{
    QTest::addColumn<QString>("manifestFolder");
    QTest::addColumn<QString>("runtime");
    QTest::addColumn<bool>("found");

    // The executable is always a/b/c/d/e/bin/core; its folder is a/b/c/d/e/bin.
    QTest::newRow("beside the executable") << "a/b/c/d/e/bin" << "core" << true;
    // The search walks up from the executable's folder: bin, then e, d, c, b, and a, the fifth
    // ancestor; the root "." would be a sixth step and is not searched.
    QTest::newRow("fifth ancestor") << "a" << "b/c/d/e/bin/core" << true;
    QTest::newRow("sixth ancestor is too far") << "." << "a/b/c/d/e/bin/core" << false;
    // The runtime path is resolved against the manifest's folder after normalising "." and "..",
    // so it still lands on a/b/c/d/e/bin/core.
    QTest::newRow("dot segments resolve") << "a/b/c/d/e" << "./bin/../bin/core" << true;
    // A manifest is only accepted when its runtime names exactly this executable, letter case
    // included.
    QTest::newRow("names another executable") << "a/b/c/d/e/bin" << "other" << false;
    QTest::newRow("letter case matters") << "a/b/c/d/e/bin" << "Core" << false;
}

void tst_Compatibility::manifestSearch()
{
    QFETCH(QString, manifestFolder);
    QFETCH(QString, runtime);
    QFETCH(bool, found);

    CorePackage package;
    package.writeManifest(manifestFolder, CorePackage::coreManifest(runtime));
    // An empty result means no matching manifest was found.
    const QJsonObject manifest = compat::installedCoreManifest(package.path("a/b/c/d/e/bin/core"));
    QCOMPARE(!manifest.isEmpty(), found);
}

void tst_Compatibility::unreadableManifests_data()
{
    QTest::addColumn<QString>("entry"); // what stands at "manifest.json"
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error");
    QTest::newRow("not JSON") << "file" << QByteArray("{") << QStringLiteral("Invalid installed core manifest");
    QTest::newRow("array") << "file" << QByteArray("[]") << QStringLiteral("Invalid installed core manifest");
    // 8 × 1024 × 1024 + 1 = 8,388,609 bytes is rejected as unreadable rather than invalid, so the
    // size is refused before any parsing.
    QTest::newRow("over 8 MiB") << "file" << QByteArray(8 * 1024 * 1024 + 1, ' ')
                                << QStringLiteral("Cannot read installed core manifest");
    // Answered at once: a FIFO would otherwise hold every probe of the core until something writes.
    for (const QString &kind : testkit::notAFileKinds())
        QTest::addRow("%s", qPrintable(kind)) << kind << QByteArray() << QStringLiteral("Cannot read installed core manifest");
}

void tst_Compatibility::unreadableManifests()
{
    QFETCH(QString, entry);
    QFETCH(QByteArray, content);
    QFETCH(QString, error);

    CorePackage package;
    // Rows other than "file" put a non-regular entry at the manifest's path instead of writing
    // one.
    if (entry == u"file")
        package.writeRaw("pkg", content);
    else
        QVERIFY(testkit::makeNotAFile(entry, package.path("pkg/manifest.json")));
    // The executable's folder is pkg/bin, so the first folder searched after it is pkg, where the
    // manifest stands.
    const QString executable = package.path("pkg/bin/core");
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, compat::installedCoreManifest(executable));
    // The checks report it as text instead of throwing.
    QCOMPARE(compat::coreRequirementsError(executable), error);
}

void tst_Compatibility::coreRequirementsError_data()
{
    QTest::addColumn<QJsonObject>("manifest");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QJsonObject>("received");

    const QJsonObject fits = requirements("0.1.4", {{"service.initialization", 1}});
    const QJsonObject tooNew = requirements("0.2.0");
    // With no manifest nothing is required and the output object is cleared to empty.
    QTest::newRow("no manifest") << QJsonObject() << QString() << QJsonObject();
    QTest::newRow("fits") << CorePackage::coreManifest("bin/core", fits) << QString() << fits;
    QTest::newRow("too new") << CorePackage::coreManifest("bin/core", tooNew)
                             << QStringLiteral("This core requires Orvanel 0.2.0 or later") << tooNew;
    // A core package without hostRequirements is an error, not a pass.
    QTest::newRow("undeclared") << CorePackage::coreManifest("bin/core")
                                << QStringLiteral("Core package does not declare frontend requirements") << QJsonObject();
    // Only "core" manifests count; a game package with too-new requirements is ignored and
    // reported as no error.
    QJsonObject game = CorePackage::coreManifest("bin/core", tooNew);
    game.insert(QStringLiteral("kind"), QStringLiteral("game"));
    QTest::newRow("a game package is not the core's") << game << QString() << QJsonObject();
}

void tst_Compatibility::coreRequirementsError()
{
    QFETCH(QJsonObject, manifest);
    QFETCH(QString, error);
    QFETCH(QJsonObject, received);

    CorePackage package;
    if (!manifest.isEmpty())
        package.writeManifest("pkg", manifest);
    // Preset with a stale key to show that the output is overwritten in every row, even when there
    // is no manifest.
    QJsonObject declared{{QStringLiteral("stale"), true}};
    QCOMPARE(compat::coreRequirementsError(package.path("pkg/bin/core"), &declared), error);
    QCOMPARE(declared, received);
}

void tst_Compatibility::coreHandshakeError_data()
{
    QTest::addColumn<QJsonObject>("manifest"); // empty: the core is not in a package
    QTest::addColumn<QJsonObject>("declared"); // the hello's requirements; empty: none sent
    QTest::addColumn<int>("aotCapability");    // version of "core.aot-abi" in the hello; 0: none
    QTest::addColumn<QJsonObject>("abi");      // the hello's aot_abi; empty: none sent
    QTest::addColumn<QString>("error");

    const QJsonObject basic = requirements("0.1.4", {{"service.initialization", 1}});
    const QJsonObject abi2Host = requirements("0.1.4", {{"package.aot-addon", 2}});
    const QJsonObject abi1Host = requirements("0.1.4", {{"package.aot-addon", 1}});
    const QJsonObject abi1 = aotAbi("viper-native-worker", 1, kBinding);
    const QJsonObject abi2 = aotAbi("viper-native-worker", 2, kBinding);

    // A core outside any package needs only a hello that declares acceptable requirements;
    // declaring none is an error.
    QTest::newRow("loose core") << QJsonObject() << basic << 0 << QJsonObject() << QString();
    QTest::newRow("no requirements") << QJsonObject() << QJsonObject() << 0 << QJsonObject()
                                     << QStringLiteral("Core did not declare its frontend requirements");
    QTest::newRow("requirements too new") << QJsonObject() << requirements("9.0.0") << 0 << QJsonObject()
                                          << QStringLiteral("This core requires Orvanel 9.0.0 or later");
    QTest::newRow("manifest agrees") << CorePackage::coreManifest("core", basic) << basic << 0 << QJsonObject() << QString();
    // With a manifest, the hello must declare exactly the manifest's requirements: 0.1.3 against
    // 0.1.4 fails although both would be met.
    QTest::newRow("manifest differs") << CorePackage::coreManifest("core", requirements("0.1.3")) << basic << 0
                                      << QJsonObject() << QStringLiteral("Core frontend requirements do not match its manifest");
    // Here the manifest also differs from the hello, yet the version error wins, so the manifest's
    // own requirements are checked before the comparison.
    QTest::newRow("manifest too new") << CorePackage::coreManifest("core", requirements("0.3.0")) << basic << 0
                                      << QJsonObject() << QStringLiteral("This core requires Orvanel 0.3.0 or later");
    // A "core.aot-abi" capability at version 2 without an ABI is not taken as an AOT declaration,
    // while version 1 without an ABI is a disagreement.
    QTest::newRow("capability v2 is no declaration") << QJsonObject() << basic << 2 << QJsonObject() << QString();
    QTest::newRow("capability without abi") << QJsonObject() << basic << 1 << QJsonObject()
                                            << QStringLiteral("Core AOT capability and handshake declaration disagree");
    // declareAot still adds the capability at version 0 here, so the hello carries an ABI next to
    // a capability that does not declare one.
    QTest::newRow("abi without capability") << QJsonObject() << abi2Host << 0 << abi2
                                            << QStringLiteral("Core AOT capability and handshake declaration disagree");
    // A manifest with aotAbi obliges the hello to declare one too.
    QTest::newRow("manifest wants an abi") << CorePackage::coreManifest("core", basic, abi1) << basic << 0 << QJsonObject()
                                           << QStringLiteral("Core omitted its required AOT ABI declaration");
    // Accepted ABIs are named viper-native-worker, at version 1 or 2, with a 64-letter lowercase
    // binding; version 3, another name or an uppercase binding each fail.
    QTest::newRow("abi version 1") << QJsonObject() << abi1Host << 1 << abi1 << QString();
    QTest::newRow("abi version 2") << QJsonObject() << abi2Host << 1 << abi2 << QString();
    QTest::newRow("abi version 3") << QJsonObject() << abi2Host << 1 << aotAbi("viper-native-worker", 3, kBinding)
                                   << QStringLiteral("Invalid core AOT ABI declaration");
    QTest::newRow("abi with another name") << QJsonObject() << abi1Host << 1 << aotAbi("other", 1, kBinding)
                                           << QStringLiteral("Invalid core AOT ABI declaration");
    QTest::newRow("uppercase binding") << QJsonObject() << abi1Host << 1
                                       << aotAbi("viper-native-worker", 1, QString(64, QLatin1Char('A')))
                                       << QStringLiteral("Invalid core AOT ABI declaration");
    // An ABI at version 2 also needs package.aot-addon v2 in the declared requirements, which
    // abi1Host lacks.
    QTest::newRow("abi 2 without host format") << QJsonObject() << abi1Host << 1 << abi2
                                               << QStringLiteral("Core execution ABI2 omitted its required host format capability");
    QTest::newRow("abi matches manifest") << CorePackage::coreManifest("core", abi2Host, abi2) << abi2Host << 1 << abi2
                                          << QString();
    // With a manifest ABI, the hello's ABI must equal it; changing only the binding is enough to
    // fail.
    QTest::newRow("abi differs from manifest") << CorePackage::coreManifest("core", abi1Host, abi1) << abi1Host << 1
                                               << aotAbi("viper-native-worker", 1, QString(64, QLatin1Char('b')))
                                               << QStringLiteral("Core AOT ABI does not match its manifest");
}

void tst_Compatibility::coreHandshakeError()
{
    QFETCH(QJsonObject, manifest);
    QFETCH(QJsonObject, declared);
    QFETCH(int, aotCapability);
    QFETCH(QJsonObject, abi);
    QFETCH(QString, error);

    CorePackage package;
    if (!manifest.isEmpty())
        package.writeManifest("pkg", manifest);
    // An empty declared column sends a hello with no host requirements at all.
    protocol::ServerHello hello = declared.isEmpty() ? protocol::ServerHello() : helloDeclaring(declared);
    if (aotCapability != 0 || !abi.isEmpty())
        declareAot(hello, aotCapability, abi);
    // The executable is pkg/core, so its own folder pkg holds the manifest.
    QCOMPARE(compat::coreHandshakeError(hello, package.path("pkg/core")), error);
}

void tst_Compatibility::helloSupportsServiceInitialization_data()
{
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<bool>("supported");
    QTest::newRow("version 1") << QStringList{"service.initialization 1"} << true;
    // Any entry with id service.initialization at version 1 is enough, wherever it appears;
    // version 2 alone is not.
    QTest::newRow("version 2, then 1") << QStringList{"service.initialization 2", "service.initialization 1"} << true;
    QTest::newRow("version 2 only") << QStringList{"service.initialization 2"} << false;
    QTest::newRow("letter case") << QStringList{"Service.initialization 1"} << false;
    QTest::newRow("trailing space") << QStringList{"service.initialization  1"} << false;
    QTest::newRow("none") << QStringList() << false;
}

void tst_Compatibility::helloSupportsServiceInitialization()
{
    QFETCH(QStringList, capabilities);
    QFETCH(bool, supported);
    protocol::ServerHello hello;
    for (const QString &entry : capabilities) {
        // Splitting at the last space makes "service.initialization  1" give an id ending in a
        // space, which then fails to match.
        const qsizetype space = entry.lastIndexOf(QLatin1Char(' '));
        protocol::Capability *capability = hello.add_capabilities();
        capability->set_id(entry.left(space).toStdString());
        capability->set_version(entry.mid(space + 1).toUInt());
    }
    QCOMPARE(ipc::helloSupportsServiceInitialization(hello), supported);
}

QTEST_GUILESS_MAIN(tst_Compatibility)
#include "tst_compatibility.moc"
