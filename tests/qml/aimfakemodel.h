/*
 * Holds a QML document as raw text that a test can compile into one QtObject. The derived
 * properties follow deviceId: deviceControls looks the id up in controlsById and falls back to an
 * empty list, and deviceReady needs both ready and a non-empty id. Functions that act return the
 * matching accept flag, so a test picks success or refusal by setting that flag before the call.
 * Records are appended by building new arrays rather than pushing, which reassigns the property so
 * its change signal fires.
 */
#pragma once

// A stand-in for the input binding model with the members the aim dialogs use, under the model's
// own names. Its state is plain properties a test sets; calls are recorded in `calls`.

#include <QByteArray>

namespace aimfake {

// Only d:4 has diagnostic set, and d:4 and d:5 have no controlsById entry, so selecting them gives
// an empty deviceControls. selectDevice notes the call, sets the id, then emits changed and
// liveStateChanged, so both signals see the new id. beginAimTest succeeds only with acceptTest
// true and a ready, selected device. A refused setAimConfiguration also sets coreError.
// draftCrosshairSize gives 0 for a player missing from staged, and stageCrosshairSize never writes
// staged, so staged changes only when a test sets it.
inline const QByteArray model = R"(
import QtQml
QtObject {
    property var devices: [
        { id: "d:1", name: "Desk mouse", kind: 1, diagnostic: false, pointerDomain: 0, backend: "pointer" },
        { id: "d:2", name: "Light gun", kind: 1, diagnostic: false, pointerDomain: 2, backend: "raw" },
        { id: "d:3", name: "Pad", kind: 2, diagnostic: false, pointerDomain: 0, backend: "xinput" },
        { id: "d:4", name: "Test pointer", kind: 1, diagnostic: true, pointerDomain: 1, backend: "pointer" },
        { id: "d:5", name: "Keys", kind: 5, diagnostic: false, pointerDomain: 0, backend: "midi" }
    ]
    property string deviceId: ""
    property var controlsById: ({
        "d:1": [{ elementKind: 3, channel: 0, index: 0, label: "X" }, { elementKind: 3, channel: 0, index: 1, label: "Y" }],
        "d:2": [{ elementKind: 4, channel: 0, index: 0, label: "AX" }, { elementKind: 4, channel: 0, index: 1, label: "AY" }],
        "d:3": [{ elementKind: 2, channel: 0, index: 0, label: "LX" }, { elementKind: 2, channel: 0, index: 1, label: "LY" },
                { elementKind: 2, channel: 0, index: 2, label: "RX" }]
    })
    readonly property var deviceControls: controlsById[deviceId] === undefined ? [] : controlsById[deviceId]
    property bool ready: true
    readonly property bool deviceReady: ready && deviceId !== ""
    readonly property string deviceName: deviceId
    property string group: "p2"
    property string gameId: "igspc.gun"
    property var aimSurfaces: [{ id: "main", name: "Main screen" }]
    property var aimDisplays: [{ id: "display:a", label: "Display 1 · A", available: true }]
    property var aimPlayers: [{}, {}]
    property var aimConfiguration: ({ player: { x: "p2-x", y: "p2-y", trigger: "p2-fire", offscreen: "p2-off", reload: "p2-reload" },
                                      configured: false, surface: "main", deviceId: "d:2" })
    property bool windowPointerSelected: false
    property bool aimTestSupported: true
    property bool runningCore: false
    property var rawLiveValues: ({})
    property string coreError: ""
    property bool busy: false
    property int proposedMode: 0
    property var readings: ({})
    property bool acceptPreview: true
    property bool acceptApply: true
    property bool acceptStage: true
    property var staged: ({})
    property var calls: []
    property var previews: []
    property var applied: null
    property bool aimTestTuning: false
    property bool aimTestFocused: true
    property var aimPosition: ({ x: 0.5, y: 0.5, valid: false, outside: false })
    property var previewActions: ({})
    property bool acceptTest: true

    signal changed()
    signal liveStateChanged()
    signal observationChanged()
    signal aimTestChanged()
    signal editorClosed()
    signal aimTestShortcut(int action, int steps)

    function note(text) { calls = calls.concat([text]) }
    function selectDevice(id) { note("select:" + id); deviceId = id; changed(); liveStateChanged() }
    function newAimMode() { return proposedMode }
    function aimAxisReadings(mode) { return readings }
    function previewAimConfiguration(values) { previews = previews.concat([values]); return acceptPreview }
    function endAimPreview() { note("endPreview") }
    function setAimConfiguration(values) {
        note("apply"); applied = values
        if (!acceptApply) coreError = "Unknown game screen display binding"
        return acceptApply
    }
    function draftCrosshairSize(player) { return staged[player] === undefined ? 0 : staged[player] }
    function stageCrosshairSize(size) { note("stage:" + size); return acceptStage }
    function beginAimTest(window) { note("beginTest"); return acceptTest && deviceReady }
    function endAimTest() { note("endTest") }
    function aimTestPointer(x, y, pressed, inside) { note("pointer") }
    function setAimTestModal(value) { note("modal:" + value); aimTestTuning = value; aimTestChanged() }
    function setEditorFocus(focused) { note("focus:" + focused) }
}
)";

} // namespace aimfake
