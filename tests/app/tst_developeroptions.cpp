/*
 * Tests the parsing of developer start-up options: which external game cores a command line
 * selects, which library mode results, which input services are set up, whether the core manager
 * follows the registry, which preview input devices are used and why package installation is
 * unavailable. Most slots are data driven, with one row per case and the expected outcome beside
 * its arguments. Invalid combinations are expected to throw an OptionError, whose text is compared
 * exactly. Input services are checked against real files in a temporary folder, because their
 * discovery depends on files existing and being executable.
 */
#include "developeroptions.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel::startup;

// These declarations let the types be stored in QTest data columns and read back with QFETCH;
// without them addColumn and QFETCH for these types would not compile.
Q_DECLARE_METATYPE(orvanel::startup::DeveloperCore)
Q_DECLARE_METATYPE(orvanel::startup::LibraryMode)
Q_DECLARE_METATYPE(std::optional<orvanel::startup::DiscoveredCore>)
Q_DECLARE_METATYPE(std::optional<QStringList>)

namespace orvanel::startup {

// QCOMPARE prints failing values through a toString overload found by argument-dependent lookup,
// so it has to sit in the namespace of the compared type.
char *toString(const DeveloperCore &core)
{
    // A core without a program prints as "none", so a failing comparison against kNone reads
    // clearly instead of showing a row of empty fields.
    if (core.program.isEmpty())
        return qstrdup("none");
    return QTest::toString(QStringList{core.family, core.program, core.packageFolder, core.workFolder, core.stateFolder,
                                       core.providers ? "providers" : "no providers"}.join(QLatin1String(" | ")));
}

// The fields are joined with " | " in declaration order, with the providers flag spelled out as
// words.
char *toString(const InputServiceSetup &setup)
{
    return QTest::toString(QStringList{setup.family, setup.program, setup.packageFolder, setup.stateFolder,
                                       setup.providers ? "providers" : "no providers"}.join(QLatin1String(" | ")));
}

} // namespace orvanel::startup

namespace {

// A default-constructed core means "no core": cores() turns an absent optional into
// DeveloperCore() with value_or, so an absent core compares equal to this.
const DeveloperCore kNone;

// The expected result of kIgsOptions, with fields in the order family, program, package, work,
// state and providers.
DeveloperCore igs(bool providers = true)
{
    return {"igspc", "/cores/igs/core", "/pkg/igs", "/work/igs", "/state/igs", providers};
}

// The work folder repeats the package folder because the viper options have no work folder of
// their own, as the row "viper core works in its package folder" expects.
DeveloperCore viper(bool providers = true)
{
    return {"konami-viper", "/cores/viper/core", "/pkg/viper", "/pkg/viper", "/state/viper", providers};
}

// Each path matches the field of the same name in igs(), so a row using these options can expect
// igs().
const QStringList kIgsOptions{"--game-core", "/cores/igs/core", "--game-package", "/pkg/igs", "--game-work", "/work/igs",
                              "--game-state", "/state/igs"};
const QStringList kViperOptions{"--viper-core", "/cores/viper/core", "--viper-package", "/pkg/viper", "--viper-state",
                                "/state/viper"};
// The input core fills neither igsCore nor viperCore; inputServices() expects it to show up as an
// "igspc" service whose program is named "input".
const QStringList kInputOptions{"--input-core", "/cores/input", "--input-package", "/pkg/input", "--input-state",
                                "/state/input"};

// Puts a program name in front of the options, so the parser gets the shape of a real argument
// list.
QStringList commandLine(const QStringList &options)
{
    return QStringList{"orvanel"} + options;
}

// Writes a short script header so the file is not empty, then applies the permissions. Because of
// the short-circuiting &&, a failure to open, write or set the permissions returns false and
// leaves the rest undone.
bool writeFile(const QString &path, QFileDevice::Permissions permissions)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("#!/bin/sh\n") > 0 && file.setPermissions(permissions);
}

} // namespace

class tst_DeveloperOptions : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the arguments, an optional discovery result, the expected error text, the two
    // expected cores and the expected library mode. An empty error means the options must be
    // accepted.
    void cores_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<std::optional<DiscoveredCore>>("discovered");
        QTest::addColumn<QString>("error");
        QTest::addColumn<DeveloperCore>("igsCore");
        QTest::addColumn<DeveloperCore>("viperCore");
        QTest::addColumn<LibraryMode>("mode");
        // No discovery result: only the command line can select a core.
        const std::optional<DiscoveredCore> none;

        QTest::newRow("no options") << QStringList() << none << QString() << kNone << kNone << LibraryMode::Managed;
        QTest::newRow("game core with every folder") << kIgsOptions << none << QString() << igs() << kNone
                                                     << LibraryMode::ExternalCores;
        QTest::newRow("game core without providers") << kIgsOptions + QStringList{"--game-no-providers"} << none
                                                     << QString() << igs(false) << kNone << LibraryMode::ExternalCores;
        // A trailing "--game-core" has no value, so no core is made; the "--preview" before it
        // still selects the UI preview.
        QTest::newRow("game core as the last argument is ignored") << QStringList{"--preview", "--game-core"} << none
                                                                   << QString() << kNone << kNone << LibraryMode::UiPreview;
        // An empty core value counts as absent, so the package option beside it neither creates a
        // core nor raises an error.
        QTest::newRow("game core with an empty value is ignored")
            << QStringList{"--game-core", "", "--game-package", "/pkg"} << none << QString() << kNone << kNone
            << LibraryMode::Managed;
        QTest::newRow("game package alone") << QStringList{"--game-package", "/pkg/igs"} << none << QString() << kNone
                                            << kNone << LibraryMode::Managed;

        // The exact text of the OptionError, compared character for character in cores().
        const QString gameError = QStringLiteral("--game-core requires --game-package, --game-work and --game-state");
        QTest::newRow("game core without work folder")
            << QStringList{"--game-core", "/c", "--game-package", "/p", "--game-state", "/s"} << none << gameError
            << kNone << kNone << LibraryMode::Managed;
        QTest::newRow("game core with an empty state folder")
            << QStringList{"--game-core", "/c", "--game-package", "/p", "--game-work", "/w", "--game-state", ""} << none
            << gameError << kNone << kNone << LibraryMode::Managed;
        // "--game-package" is the last argument and has no value, so the package folder stays
        // missing and the game core is refused.
        QTest::newRow("game core whose package value is the next option")
            << QStringList{"--game-core", "/c", "--game-work", "/w", "--game-state", "/s", "--game-package"} << none
            << gameError << kNone << kNone << LibraryMode::Managed;

        QTest::newRow("viper core works in its package folder") << kViperOptions << none << QString() << kNone
                                                                << viper() << LibraryMode::ExternalCores;
        QTest::newRow("viper core without providers") << kViperOptions + QStringList{"--viper-no-providers"} << none
                                                      << QString() << kNone << viper(false) << LibraryMode::ExternalCores;
        const QString viperError = QStringLiteral("--viper-core requires --viper-package and --viper-state");
        // Both the missing state row and the missing package row below produce one shared message
        // naming both required options.
        QTest::newRow("viper core without state") << QStringList{"--viper-core", "/c", "--viper-package", "/p"} << none
                                                  << viperError << kNone << kNone << LibraryMode::Managed;
        QTest::newRow("viper core without package") << QStringList{"--viper-core", "/c", "--viper-state", "/s"} << none
                                                    << viperError << kNone << kNone << LibraryMode::Managed;

        // The folders a discovery found next to the application. They are used as the viper core
        // when no viper options name one.
        const DiscoveredCore adjacent{"/app/viper/core", "/app/viper/pkg", "/app/viper/state"};
        QTest::newRow("a discovered viper core needs no options")
            << QStringList{"--auto-viper-smoke-test"} << std::optional(adjacent) << QString() << kNone
            << DeveloperCore{"konami-viper", "/app/viper/core", "/app/viper/pkg", "/app/viper/pkg", "/app/viper/state", true}
            << LibraryMode::ExternalCores;
        QTest::newRow("an explicit viper core wins over a discovered one")
            << kViperOptions << std::optional(adjacent) << QString() << kNone << viper() << LibraryMode::ExternalCores;
        // Discovery gives the program and the package, and the option gives the state folder. The
        // work folder is then copied from the package, "/app/pkg".
        QTest::newRow("options fill what the discovery left empty")
            << QStringList{"--viper-state", "/state/viper"} << std::optional(DiscoveredCore{"/app/core", "/app/pkg", {}})
            << QString() << kNone
            << DeveloperCore{"konami-viper", "/app/core", "/app/pkg", "/app/pkg", "/state/viper", true}
            << LibraryMode::ExternalCores;
        // No option is passed here, yet the discovered program alone is enough to start the viper
        // check, and the missing package makes it fail.
        QTest::newRow("a discovered core still needs its folders")
            << QStringList() << std::optional(DiscoveredCore{"/app/core", {}, "/app/state"}) << viperError << kNone
            << kNone << LibraryMode::Managed;
        // An empty discovery is not an error: the launch simply stays managed.
        QTest::newRow("a discovery that found nothing") << QStringList{"--auto-viper-smoke-test"}
                                                        << std::optional(DiscoveredCore{}) << QString() << kNone << kNone
                                                        << LibraryMode::Managed;

        const QString inputError = QStringLiteral("--input-core requires explicit --input-package and --input-state paths");
        // An input core switches to external cores even though neither game core is set.
        QTest::newRow("input core alone is an external-core launch") << kInputOptions << none << QString() << kNone
                                                                     << kNone << LibraryMode::ExternalCores;
        QTest::newRow("input core without package") << QStringList{"--input-core", "/i", "--input-state", "/s"} << none
                                                    << inputError << kNone << kNone << LibraryMode::Managed;

        // The viper options here are complete; the aim tuning check alone causes the failure.
        QTest::newRow("aim tuning core without state")
            << kViperOptions + QStringList{"--aim-tuning-core", "/cores/tuning"} << none
            << QStringLiteral("--aim-tuning-core requires --aim-tuning-state") << kNone << kNone << LibraryMode::Managed;
        QTest::newRow("aim tuning core with an empty state folder")
            << QStringList{"--aim-tuning-core", "/t", "--aim-tuning-state", ""} << none
            << QStringLiteral("--aim-tuning-core requires --aim-tuning-state") << kNone << kNone << LibraryMode::Managed;

        // The checks run in a fixed order and the first failure is the one reported.
        QTest::newRow("game core checked before viper core")
            << QStringList{"--viper-core", "/v", "--game-core", "/g"} << none << gameError << kNone << kNone
            << LibraryMode::Managed;
        // Both cores lack folders, so whichever check runs first decides the message, and it is
        // the viper one.
        QTest::newRow("viper core checked before input core")
            << QStringList{"--input-core", "/i", "--viper-core", "/v"} << none << viperError << kNone << kNone
            << LibraryMode::Managed;
        // An error anywhere refuses the whole command line, so no partly parsed result is returned
        // even when the game core is valid.
        QTest::newRow("a valid game core does not excuse a broken input core")
            << kIgsOptions + QStringList{"--input-core", "/i"} << none << inputError << kNone << kNone
            << LibraryMode::Managed;

        QTest::newRow("preview alone") << QStringList{"--preview"} << none << QString() << kNone << kNone
                                       << LibraryMode::UiPreview;
        // This self-test uses the preview library without "--preview" being given.
        QTest::newRow("navigation state runs on the preview library")
            << QStringList{"--navigation-state-smoke-test"} << none << QString() << kNone << kNone << LibraryMode::UiPreview;
        // Argument order plays no part here: any valid developer core makes the mode
        // ExternalCores, wherever "--preview" appears.
        QTest::newRow("developer cores take precedence over the preview") << kIgsOptions + QStringList{"--preview"}
                                                                          << none << QString() << igs() << kNone
                                                                          << LibraryMode::ExternalCores;
        QTest::newRow("an input core takes precedence over the preview") << QStringList{"--preview"} + kInputOptions
                                                                         << none << QString() << kNone << kNone
                                                                         << LibraryMode::ExternalCores;
        // Both cores can be active at once, each filled from its own options.
        QTest::newRow("both game cores") << kViperOptions + kIgsOptions << none << QString() << igs() << viper()
                                         << LibraryMode::ExternalCores;
    }

    // Exactly one branch checks each row. If the parse succeeds, the expected error must be empty
    // and the results must match. If it throws OptionError, its text must equal the expected
    // error, and an empty expected error then fails the comparison. Other exception types are not
    // caught here.
    void cores()
    {
        QFETCH(QStringList, options);
        QFETCH(std::optional<DiscoveredCore>, discovered);
        QFETCH(QString, error);
        QFETCH(DeveloperCore, igsCore);
        QFETCH(DeveloperCore, viperCore);
        QFETCH(LibraryMode, mode);

        try {
            const DeveloperOptions parsed = DeveloperOptions::fromArguments(commandLine(options), discovered);
            QVERIFY2(error.isEmpty(), "the options were accepted");
            // value_or maps an absent core to DeveloperCore(), so a row expecting kNone passes
            // only when no core was set.
            QCOMPARE(parsed.igsCore.value_or(DeveloperCore()), igsCore);
            QCOMPARE(parsed.viperCore.value_or(DeveloperCore()), viperCore);
            QCOMPARE(parsed.libraryMode, mode);
        } catch (const OptionError &refused) {
            QCOMPARE(QString::fromUtf8(refused.what()), error);
        }
    }

    // The input services that ship beside a core program. The "igspc" one only has to exist; the
    // "konami-viper" one must be executable. "--input-core" comes last, so it is the current
    // "igspc" service even when the game core brought one.
    void inputServices_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("filesBesideCores"); // name, "x" for executable
        QTest::addColumn<QStringList>("services");         // family and program file name, in order

        // With no file beside the core, the game core gives no service at all.
        QTest::newRow("no service beside the game core") << kIgsOptions << QStringList() << QStringList();
        // The service file is created without the executable bit, yet it is still taken for the
        // "igspc" family.
        QTest::newRow("an igspc service only has to exist") << kIgsOptions << QStringList{"orvanel_igs_input"}
                                                            << QStringList{"igspc orvanel_igs_input"};
        QTest::newRow("a viper service that is not executable is left out")
            << kViperOptions << QStringList{"orvanel_viper_input"} << QStringList();
        // The same file name with the " x" marker becomes executable and is then listed.
        QTest::newRow("an executable viper service") << kViperOptions << QStringList{"orvanel_viper_input x"}
                                                     << QStringList{"konami-viper orvanel_viper_input"};
        // The input core's service always follows the one found beside the game core, whatever
        // order the options come in.
        QTest::newRow("the input core comes after the game core's service")
            << kIgsOptions + kInputOptions << QStringList{"orvanel_igs_input x"}
            << QStringList{"igspc orvanel_igs_input", "igspc input"};
        // Options are given as input, viper, igs, but services come out as igspc, konami-viper,
        // then the input core, so the list order does not follow the argument order.
        QTest::newRow("igspc, konami-viper, then the input core")
            << kInputOptions + kViperOptions + kIgsOptions << QStringList{"orvanel_igs_input", "orvanel_viper_input x"}
            << QStringList{"igspc orvanel_igs_input", "konami-viper orvanel_viper_input", "igspc input"};
        // Expected here: the viper core's own service first, then a "konami-viper" service whose
        // program is the tuning core.
        QTest::newRow("the aim tuning core replaces the viper core's service")
            << QStringList{"--aim-tuning-core", "/cores/tuning", "--aim-tuning-state", "/state/tuning"} + kViperOptions
            << QStringList{"orvanel_viper_input x"}
            << QStringList{"konami-viper orvanel_viper_input", "konami-viper tuning"};
        // A file named for the viper family beside the igs core is not picked up as an igs
        // service.
        QTest::newRow("services of another family's name are not taken")
            << kIgsOptions << QStringList{"orvanel_viper_input x"} << QStringList();
    }

    // Runs the parser against real files, then checks the service names and order and the folders
    // each service was given.
    void inputServices()
    {
        QFETCH(QStringList, options);
        QFETCH(QStringList, filesBesideCores);
        QFETCH(QStringList, services);

        // Both core programs live in one folder of the sandbox.
        QTemporaryDir sandbox;
        QVERIFY(sandbox.isValid());
        // Each "/cores/..." value is replaced by a sandbox file with the same last path segment.
        // For example, "/cores/igs/core" and "/cores/viper/core" both become "<sandbox>/core", and
        // "/cores/input" becomes "<sandbox>/input". This is how both cores share one folder.
        for (QString &option : options) {
            if (option.startsWith(QLatin1String("/cores/")))
                option = sandbox.filePath(option.section(QLatin1Char('/'), -1));
        }
        for (const QString &entry : filesBesideCores) {
            // An entry such as "orvanel_viper_input x" names the file "orvanel_viper_input" (the
            // text before the first space), and the " x" ending asks for the owner's execute bit.
            const bool executable = entry.endsWith(QLatin1String(" x"));
            const QFileDevice::Permissions readable = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
            QVERIFY(writeFile(sandbox.filePath(entry.section(QLatin1Char(' '), 0, 0)),
                              executable ? readable | QFileDevice::ExeOwner : readable));
        }

        // No discovery argument is passed, so only the command line and the sandbox files decide
        // the services.
        const DeveloperOptions parsed = DeveloperOptions::fromArguments(commandLine(options));
        QStringList actual;
        for (const InputServiceSetup &setup : parsed.inputServices)
            actual << setup.family + QLatin1Char(' ') + setup.program.section(QLatin1Char('/'), -1);
        QCOMPARE(actual, services);

        // A service beside a core is set up with that core's folders and providers flag.
        for (const InputServiceSetup &setup : parsed.inputServices) {
            // A service's folders come from the core of its family: "igspc" maps to igsCore and
            // anything else to viperCore.
            const std::optional<DeveloperCore> &core = setup.family == QLatin1String("igspc") ? parsed.igsCore : parsed.viperCore;
            // The aim tuning core's folders are its state folder, without providers.
            if (setup.program.endsWith(QLatin1String("/tuning"))) {
                // The tuning service's package and state folders are both the value of
                // "--aim-tuning-state", and it runs without providers.
                QCOMPARE(setup, (InputServiceSetup{"konami-viper", sandbox.filePath("tuning"), "/state/tuning",
                                                   "/state/tuning", false}));
                continue;
            }
            // The input core's service takes its folders from the input options and keeps
            // providers on.
            if (setup.program.endsWith(QLatin1String("/input"))) {
                QCOMPARE(setup, (InputServiceSetup{"igspc", sandbox.filePath("input"), "/pkg/input", "/state/input", true}));
                continue;
            }
            // Every other service must come from a core that was actually parsed, and it inherits
            // that core's folders and providers flag.
            QVERIFY(core);
            QCOMPARE(setup.packageFolder, core->packageFolder);
            QCOMPARE(setup.stateFolder, core->stateFolder);
            QCOMPARE(setup.providers, core->providers);
        }
    }

    // Only the input core is given, so exactly one service is expected. With both no-providers
    // flags present, it must run without providers.
    void inputCoreProviders()
    {
        const DeveloperOptions parsed =
            DeveloperOptions::fromArguments(commandLine(kInputOptions + QStringList{"--input-no-providers", "--game-no-providers"}));
        QCOMPARE(parsed.inputServices.size(), 1);
        QCOMPARE(parsed.inputServices.first().providers, false);
    }

    // "follows" is the expected value of coreManagerFollowsRegistry for each command line.
    void registryAttachment_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("follows");
        QTest::newRow("managed") << QStringList() << true;
        QTest::newRow("preview") << QStringList{"--preview"} << false;
        // Here a core option with a value but none of its folders still detaches the manager. Only
        // the option's presence with a value is tested, not whether the full parse would succeed.
        QTest::newRow("game core") << QStringList{"--game-core", "/c"} << false;
        QTest::newRow("viper core") << QStringList{"--viper-core", "/c"} << false;
        QTest::newRow("input core") << QStringList{"--input-core", "/c"} << false;
        // The function sees only the command line, so this flag detaches the manager whether or
        // not a core is later found.
        QTest::newRow("automatic viper test, found or not") << QStringList{"--auto-viper-smoke-test"} << false;
        // Empty values and a trailing "--input-core" count as absent, so the manager still follows
        // the registry.
        QTest::newRow("empty core values") << QStringList{"--game-core", "", "--viper-core", "", "--input-core"} << true;
        QTest::newRow("an unrelated self-test") << QStringList{"--smoke-test"} << true;
        QTest::newRow("navigation state") << QStringList{"--navigation-state-smoke-test"} << false;
    }

    void registryAttachment()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, follows);
        QCOMPARE(coreManagerFollowsRegistry(commandLine(options)), follows);
    }

    // An absent optional means no device list is set. A present one is the list of preview
    // devices, which falls back to "sample-xbox" when nothing usable is given.
    void previewDevices_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<std::optional<QStringList>>("devices");
        QTest::newRow("default") << QStringList() << std::optional(QStringList{"sample-xbox"});
        // Empty entries between commas are dropped, so the four pieces here yield two devices.
        QTest::newRow("a list") << QStringList{"--preview-input-devices", "sample-ds4,,sample-switch,"}
                                << std::optional(QStringList{"sample-ds4", "sample-switch"});
        // A list made only of commas has no devices left, so the default is used instead.
        QTest::newRow("only commas") << QStringList{"--preview-input-devices", ",,,"} << std::optional(QStringList{"sample-xbox"});
        QTest::newRow("one device") << QStringList{"--preview-input-device", "sample-ds4"}
                                    << std::optional(QStringList{"sample-ds4"});
        QTest::newRow("the list wins over the single device")
            << QStringList{"--preview-input-device", "sample-ds4", "--preview-input-devices", "a,b"}
            << std::optional(QStringList{"a", "b"});
        // An empty list does not beat the single device, which is used in its place.
        QTest::newRow("an empty list falls back to the single device")
            << QStringList{"--preview-input-devices", ",", "--preview-input-device", "sample-ds4"}
            << std::optional(QStringList{"sample-ds4"});
        // With this self-test, even an explicit list gives no value at all.
        QTest::newRow("the input smoke test sets no list")
            << QStringList{"--input-smoke-test", "--preview-input-devices", "a"} << std::optional<QStringList>();
    }

    void previewDevices()
    {
        QFETCH(QStringList, options);
        QFETCH(std::optional<QStringList>, devices);
        QCOMPARE(previewInputDevices(commandLine(options)), devices);
    }

    // A managed library gives an empty reason; the other modes give fixed user-facing sentences,
    // compared exactly.
    void unavailableReason_data()
    {
        QTest::addColumn<LibraryMode>("mode");
        QTest::addColumn<QString>("reason");
        QTest::newRow("managed") << LibraryMode::Managed << QString();
        QTest::newRow("external cores")
            << LibraryMode::ExternalCores
            << "This development launch uses external cores. Start the managed portable application to install packages.";
        QTest::newRow("preview") << LibraryMode::UiPreview << "Package installation is unavailable in the UI preview.";
    }

    void unavailableReason()
    {
        QFETCH(LibraryMode, mode);
        QFETCH(QString, reason);
        QCOMPARE(packageInstallUnavailableReason(mode), reason);
    }
};

// These tests need no window, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(tst_DeveloperOptions)
#include "tst_developeroptions.moc"
