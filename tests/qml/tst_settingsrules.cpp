/*
 * Checks the settings pages' pure rules from `SettingsRules.js`, one table row per call. Each row
 * pairs a JS expression, which is prefixed with `Rules.`, with the expected compact JSON of its
 * value. The rows are grouped by page: editor choice, number limits, enum and option indexes,
 * layout stacking, scope and titles, storage sizes and warnings, window placement, and core
 * settings choices and texts. Edge rows cover missing, zero, negative, non-numeric and duplicate
 * inputs.
 */
#include "kitfixture.h"

#include <QTest>

// The settings pages' rules, called through QML as the pages call them, with JSON in and JSON out
// so that a table row reads like the schemas, snapshots and records the pages are given.
class tst_SettingsRules : public QObject
{
    Q_OBJECT
public:
    static void initMain() { initKitTestMain(); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void rules_data();
    void rules();

private:
    std::unique_ptr<KitFixture> m_kit;
};

void tst_SettingsRules::initTestCase()
{
    // No context objects are needed, because every row passes all of its inputs as arguments.
    m_kit = std::make_unique<KitFixture>(KitFixture::WithoutContextObjects);
}

void tst_SettingsRules::cleanupTestCase()
{
    m_kit.reset();
}

void tst_SettingsRules::rules_data()
{
    // `expression` is appended to "Rules."; `result` is compared byte for byte, so key order and
    // number formatting in it matter.
    QTest::addColumn<QByteArray>("expression");
    QTest::addColumn<QByteArray>("result");

    // Which editor a row loads: read-only first, then by type, text for anything else.
    QTest::newRow("editor: read-only bool") << QByteArray("editorKind('bool', true)") << QByteArray("\"readonly\"");
    QTest::newRow("editor: readonly type") << QByteArray("editorKind('readonly', false)") << QByteArray("\"readonly\"");
    // These six types each map to an editor of the same name; `addRow` formats the type into the
    // row name.
    for (const char *type : {"bool", "enum", "int", "float", "action", "directory"})
        QTest::addRow("editor: %s", type) << "editorKind('" + QByteArray(type) + "', false)" << "\"" + QByteArray(type) + "\"";
    // A string, an unknown type and an undefined type all fall back to the text editor.
    QTest::newRow("editor: string") << QByteArray("editorKind('string', false)") << QByteArray("\"text\"");
    QTest::newRow("editor: unknown type") << QByteArray("editorKind('colour-wheel', false)") << QByteArray("\"text\"");
    QTest::newRow("editor: no type") << QByteArray("editorKind(undefined, false)") << QByteArray("\"text\"");

    // Number limits and their fallbacks.
    QTest::newRow("limits: int fallback") << QByteArray("limits('int', undefined, null, undefined)")
                                          << QByteArray(R"({"from":-2147483647,"to":2147483647,"step":1})");
    // A float with no limits gets 0 to 1 with step 0.01, which is finer than the 0.05 a volume row
    // passes.
    QTest::newRow("limits: float fallback") << QByteArray("limits('float', null, undefined, null)")
                                            << QByteArray(R"({"from":0,"to":1,"step":0.01})");
    QTest::newRow("limits: speed limit") << QByteArray("limits('int', 25, 400, 5)") << QByteArray(R"({"from":25,"to":400,"step":5})");
    QTest::newRow("limits: volume") << QByteArray("limits('float', 0, 1, 0.05)") << QByteArray(R"({"from":0,"to":1,"step":0.05})");
    // Non-numeric limits are treated as missing, so the int fallback applies to all three values.
    QTest::newRow("limits: not numbers") << QByteArray("limits('int', 'low', 'high', 'x')")
                                         << QByteArray(R"({"from":-2147483647,"to":2147483647,"step":1})");

    // The enum option shown.
    QTest::newRow("enum: listed") << QByteArray("enumIndex(['ask','tray','quit'], 'tray')") << QByteArray("1");
    // An unlisted value shows option 0, but with no options at all the index is -1 because there
    // is no first option.
    QTest::newRow("enum: unlisted shows the first") << QByteArray("enumIndex(['ask','tray','quit'], 'later')") << QByteArray("0");
    QTest::newRow("enum: no options") << QByteArray("enumIndex([], 'ask')") << QByteArray("-1");

    // Grouped rows stack when narrow, and always for folders.
    QTest::newRow("stacked: grouped narrow") << QByteArray("stacked(true, 'bool', 599)") << QByteArray("true");
    QTest::newRow("stacked: grouped wide") << QByteArray("stacked(true, 'bool', 600)") << QByteArray("false");
    QTest::newRow("stacked: grouped folder") << QByteArray("stacked(true, 'directory', 900)") << QByteArray("true");
    QTest::newRow("stacked: not laid out yet") << QByteArray("stacked(true, 'bool', 0)") << QByteArray("false");
    QTest::newRow("stacked: card narrow") << QByteArray("stacked(false, 'bool', 300)") << QByteArray("false");

    // Settings page: which view and which title.
    QTest::newRow("scope: frontend wins") << QByteArray("scopeCall(true, true)") << QByteArray("\"frontend\"");
    QTest::newRow("scope: core") << QByteArray("scopeCall(false, true)") << QByteArray("\"core\"");
    QTest::newRow("scope: general") << QByteArray("scopeCall(false, false)") << QByteArray("\"scope\"");
    QTest::newRow("title: frontend") << QByteArray("titleKind(true, 'system')") << QByteArray("\"frontend\"");
    QTest::newRow("title: system") << QByteArray("titleKind(false, 'system')") << QByteArray("\"system\"");
    // Any scope other than "system" gets the game title.
    QTest::newRow("title: other scope") << QByteArray("titleKind(false, 'elsewhere')") << QByteArray("\"game\"");
    // On the real core with an error text, the note is flagged as an error and shows the text
    // unchanged.
    QTest::newRow("input note: core error") << QByteArray("inputNote(true, 'Input service down', true)")
                                            << QByteArray(R"({"error":true,"text":"Input service down"})");
    QTest::newRow("input note: real core") << QByteArray("inputNote(true, '', true).text")
                                           << QByteArray("\"Edit the game's complete input profile through the core service.\"");
    // Without the real core the preview note is shown, and the error text is ignored even though
    // one is passed.
    QTest::newRow("input note: preview") << QByteArray("inputNote(false, 'ignored', true).text")
                                         << QByteArray("\"Try the PM2008 binding preview. No changes are sent to a core.\"");
    QTest::newRow("input note: unsupported") << QByteArray("inputNote(true, '', false).text")
                                             << QByteArray("\"The binding preview is currently available for PM2008 only.\"");

    // Storage sizes in MiB with one decimal.
    QTest::newRow("MiB: one and a half") << QByteArray("mib(1572864)") << QByteArray("\"1.5 MiB\"");
    QTest::newRow("MiB: empty") << QByteArray("mib(0)") << QByteArray("\"0.0 MiB\"");
    // A missing size is shown the same as zero.
    QTest::newRow("MiB: missing") << QByteArray("mib(undefined)") << QByteArray("\"0.0 MiB\"");
    // 1101005 / 1048576 is just above 1.05 (1048576 × 1.05 = 1101004.8), so it rounds up to 1.1.
    QTest::newRow("MiB: rounds to a tenth") << QByteArray("mib(1101005)") << QByteArray("\"1.1 MiB\"");
    // 10485760 is exactly 10 MiB; `mebibytes` returns the number alone, without the unit.
    QTest::newRow("MiB: note without unit") << QByteArray("mebibytes(10485760)") << QByteArray("\"10.0\"");
    // Each storage row sets exactly one of the four flags; here the name "Application" alone
    // decides it.
    QTest::newRow("storage: application") << QByteArray("storageKind({ name: 'Application', version: '0.1.4' })")
        << QByteArray(R"({"application":true,"destination":false,"screenshots":false,"cache":false})");
    QTest::newRow("storage: destination") << QByteArray("storageKind({ name: 'Game installation directory', currentGameDestination: true })")
        << QByteArray(R"({"application":false,"destination":true,"screenshots":false,"cache":false})");
    // Only a boolean true marks the current game's destination; the string 'yes' does not.
    QTest::newRow("storage: other destination") << QByteArray("storageKind({ currentGameDestination: 'yes' }).destination")
                                                << QByteArray("false");
    QTest::newRow("storage: screenshots") << QByteArray("storageKind({ name: 'Screenshots' }).screenshots") << QByteArray("true");
    // A zero `downloadBytes` does not stop the "Cache" row from being recognised by its name.
    QTest::newRow("storage: cache") << QByteArray("storageKind({ name: 'Cache', downloadBytes: 0 }).cache") << QByteArray("true");
    // Storage that is not ready reports unavailable whatever its writable flag; "Read only"
    // appears only when storage is ready.
    QTest::newRow("warning: not ready") << QByteArray("storageWarning({ storageReady: false, writable: false })")
                                        << QByteArray("\"Storage unavailable\"");
    QTest::newRow("warning: read only") << QByteArray("storageWarning({ storageReady: true, writable: false })")
                                        << QByteArray("\"Read only\"");
    QTest::newRow("warning: none") << QByteArray("storageWarning({ storageReady: true, writable: true })") << QByteArray("\"\"");

    // Window placement rows and options.
    QTest::newRow("rows: zero") << QByteArray("placementRows(0)") << QByteArray("1");
    QTest::newRow("rows: negative") << QByteArray("placementRows(-2)") << QByteArray("1");
    QTest::newRow("rows: seven") << QByteArray("placementRows(7)") << QByteArray("4");
    QTest::newRow("rows: three") << QByteArray("placementRows(3)") << QByteArray("3");
    // In the global scope (empty scope id), "Follow" with the empty id comes first. The
    // unavailable display is dropped, the order of the others is kept, and the "Inherit" label is
    // not used.
    QTest::newRow("options: global") << QByteArray("placementOptions('', [{ id: 'linux:a', label: 'Display 1 · DP-1', available: true },"
                                                   " { id: '', label: 'Display 2 · X', available: false },"
                                                   " { id: 'linux:c', label: 'Display 3 · DP-3', available: true }], 'Inherit', 'Follow')")
        << QByteArray(R"([{"id":"","label":"Follow"},{"id":"linux:a","label":"Display 1 · DP-1"},{"id":"linux:c","label":"Display 3 · DP-3"}])");
    // A game scope puts "inherit" before "Follow", even when no displays are listed.
    QTest::newRow("options: game") << QByteArray("placementOptions('igspc.game', [], 'Inherit', 'Follow')")
        << QByteArray(R"([{"id":"inherit","label":"Inherit"},{"id":"","label":"Follow"}])");
    QTest::newRow("option index: unknown id") << QByteArray("optionIndex([{ id: '' }, { id: 'linux:a' }], 'linux:gone')")
                                              << QByteArray("-1");
    // The empty id matches "Follow" at index 1, not the "inherit" entry before it.
    QTest::newRow("option index: follow") << QByteArray("optionIndex([{ id: 'inherit' }, { id: '' }], '')") << QByteArray("1");

    // Core settings: current choices.
    QTest::newRow("emulation: accurate") << QByteArray("emulationIndex({ emulationMode: 'accurate' })") << QByteArray("1");
    // Any emulation mode other than 'accurate' maps to index 0, while an unmatched GPU choice
    // below gives -1.
    QTest::newRow("emulation: other") << QByteArray("emulationIndex({ emulationMode: 'turbo' })") << QByteArray("0");
    QTest::newRow("gpu: discrete") << QByteArray("gpuIndex({ gpuSelection: 'discrete' })") << QByteArray("1");
    QTest::newRow("gpu: unmatched") << QByteArray("gpuIndex({ gpuSelection: 'quantum' })") << QByteArray("-1");
    QTest::newRow("window: fullscreen") << QByteArray("windowIndex({ startupFullscreen: true })") << QByteArray("1");
    // Only a boolean true selects fullscreen; the string 'true' leaves the first choice.
    QTest::newRow("window: not a flag") << QByteArray("windowIndex({ startupFullscreen: 'true' })") << QByteArray("0");
    QTest::newRow("scaling: stretch") << QByteArray("scalingIndex({ displayMode: 'stretch' })") << QByteArray("1");
    // A missing or zero scale selects index 1; whole scales map to an index (4 gives 3), while 5,
    // -1 and 2.5 all give -1.
    QTest::newRow("scale: missing") << QByteArray("scaleIndex({})") << QByteArray("1");
    QTest::newRow("scale: zero") << QByteArray("scaleIndex({ scale: 0 })") << QByteArray("1");
    QTest::newRow("scale: four") << QByteArray("scaleIndex({ scale: 4 })") << QByteArray("3");
    QTest::newRow("scale: five") << QByteArray("scaleIndex({ scale: 5 })") << QByteArray("-1");
    QTest::newRow("scale: negative") << QByteArray("scaleIndex({ scale: -1 })") << QByteArray("-1");
    QTest::newRow("scale: fraction") << QByteArray("scaleIndex({ scale: 2.5 })") << QByteArray("-1");
    // The empty id is matched exactly, so "Default" is found at index 1 after "hw:1".
    QTest::newRow("output: empty id") << QByteArray("outputIndex([{ id: 'hw:1', name: 'A' }, { id: '', name: 'Default' }], '')")
                                      << QByteArray("1");
    // With duplicate ids the first match wins.
    QTest::newRow("output: duplicates match the first") << QByteArray("outputIndex([{ id: 'x' }, { id: 'x' }], 'x')") << QByteArray("0");
    QTest::newRow("output: unlisted") << QByteArray("outputIndex([{ id: 'x' }], 'gone')") << QByteArray("-1");

    // Core settings: descriptions, the GPU error line and the ALSA mapping.
    QTest::newRow("emulation: accurate text") << QByteArray("emulationDescription({ emulationMode: 'accurate' })")
        << QByteArray("\"Stricter CPU, memory and device timing behavior. May run more slowly.\"");
    // With no emulation mode set, the fast description is shown.
    QTest::newRow("emulation: fast text") << QByteArray("emulationDescription({})")
        << QByteArray("\"Uses the tested speed-oriented emulation paths. Some behavior may differ.\"");
    // The warning follows the resolved type rather than the selection, so choosing discrete but
    // resolving to integrated still warns; the name is empty when no resolved name is given.
    QTest::newRow("gpu: integrated resolved") << QByteArray("gpuDescription({ gpuSelection: 'discrete', gpuResolvedType: 'integrated' })")
        << QByteArray(R"({"text":"Integrated graphics may have compatibility issues.","warning":true,"name":""})");
    QTest::newRow("gpu: automatic with name") << QByteArray("gpuDescription({ gpuSelection: 'automatic', gpuResolvedName: 'GPU 9' })")
        << QByteArray(R"({"text":"Automatic prefers a compatible discrete GPU, then integrated graphics.","warning":false,"name":"GPU 9"})");
    // Without an error code the line is empty and the message is ignored. With a code, the message
    // and the detail are joined by a newline, and the newline stays even when there is no detail.
    QTest::newRow("gpu error: none") << QByteArray("gpuErrorLine({}, 'ignored')") << QByteArray("\"\"");
    QTest::newRow("gpu error: with detail") << QByteArray("gpuErrorLine({ gpuErrorCode: 'no-devices', gpuErrorDetail: 'vk 1' }, 'M')")
                                            << QByteArray("\"M\\nvk 1\"");
    QTest::newRow("gpu error: no detail") << QByteArray("gpuErrorLine({ gpuErrorCode: 'x' }, 'M')") << QByteArray("\"M\\n\"");
    // Only this exact enumeration text maps to the ALSA-only note; any other non-empty text gets
    // the generic note, and an empty text gets none.
    QTest::newRow("warning: ALSA only")
        << QByteArray("outputsWarning('Desktop output enumeration was not built; ALSA outputs are still available')")
        << QByteArray("\"Only ALSA audio outputs are available in this build.\"");
    QTest::newRow("warning: other") << QByteArray("outputsWarning('PulseAudio is gone')")
                                    << QByteArray("\"Some audio outputs are unavailable.\"");
    QTest::newRow("warning: none") << QByteArray("outputsWarning('')") << QByteArray("\"\"");
}

void tst_SettingsRules::rules()
{
    QFETCH(QByteArray, expression);
    QFETCH(QByteArray, result);
    // The expression's value as compact JSON ("undefined" when it has none).
    QCOMPARE(scriptJson(*m_kit, "import \"qrc:/qt/qml/Orvanel/ui/settings/SettingsRules.js\" as Rules", "Rules." + expression),
             result);
}

QTEST_MAIN(tst_SettingsRules)
#include "tst_settingsrules.moc"
