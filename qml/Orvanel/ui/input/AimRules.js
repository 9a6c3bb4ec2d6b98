.pragma library

// Pure rules of the aim dialogs, kept apart so that they can be checked in tables.

const identity = [1, 0, 0, 0, 1, 0]

// The calibration edges shown for a stored transform: the raw values that become 0 and 1 on
// each axis. A zero or unusable scale shows the identity's edges instead of dividing by it.
function calibrationEdges(calibration) {
    let c = Array.isArray(calibration) && calibration.length === 6 ? calibration.map(Number) : identity
    if (!c.every(isFinite) || c[0] === 0 || c[4] === 0)
        c = identity
    return { left: -c[2] / c[0], right: (1 - c[2]) / c[0], top: -c[5] / c[4], bottom: (1 - c[5]) / c[4] }
}

// The transform sent for a stored one: six finite numbers as they are, anything else (missing,
// short, NaN) as the identity, which is also what the edges then show.
function storedCalibration(calibration) {
    const c = Array.isArray(calibration) && calibration.length === 6 ? calibration.map(Number) : identity
    return c.every(isFinite) ? c : identity.slice()
}

// The transform for four edges typed as text, as `Number` reads them (blank gives 0); null when
// one is not finite or an axis spans less than 1/16.
function calibrationFromEdges(left, right, top, bottom) {
    const l = Number(left), r = Number(right), t = Number(top), b = Number(bottom)
    if (![l, r, t, b].every(isFinite) || Math.abs(r - l) < 0.0625 || Math.abs(b - t) < 0.0625)
        return null
    return [1 / (r - l), 0, -l / (r - l), 0, 1 / (b - t), -t / (b - t)]
}

// One step of axis detection. `readings` and `baseline` map element indexes (as text) to values;
// an axis first seen now takes its reference and no score. Returns the new baseline and the index
// of the winning axis, or -1 while the motion is not yet clear.
function scoreAxes(axes, readings, baseline, relative) {
    const next = Object.assign({}, baseline)
    const scores = []
    for (let i = 0; i < axes.length; ++i) {
        const key = String(axes[i].index)
        if (!(key in readings))
            continue
        if (!(key in next)) {
            next[key] = readings[key]
            continue
        }
        scores.push({ index: axes[i].index, delta: Math.abs(Number(readings[key]) - Number(next[key])) })
    }
    scores.sort((a, b) => b.delta - a.delta)
    const threshold = relative ? 6 : 0.15
    let winner = -1
    if (scores.length > 0 && scores[0].delta >= threshold
            && (scores.length < 2 || scores[0].delta >= 1.8 * scores[1].delta))
        winner = scores[0].index
    return { baseline: next, winner: winner }
}

// The first failing rule of the aim settings dialog, or "" (marked for the catalogue; the
// dialog translates them). `s` holds the dialog's state as plain values.
function validationRule(s) {
    if (!s.sourceId)
        return QT_TRANSLATE_NOOP("Orvanel", "Select an aiming device.")
    if (!s.sourceConnected)
        return QT_TRANSLATE_NOOP("Orvanel", "The selected aiming device is disconnected.")
    if (s.switchingSource || s.modelDeviceId !== s.sourceId || !s.deviceReady)
        return QT_TRANSLATE_NOOP("Orvanel", "Waiting for the selected device to become ready.")
    if (s.waitingForMotion)
        return QT_TRANSLATE_NOOP("Orvanel", "Move this device to identify its aiming mode.")
    if (s.pendingInit)
        return QT_TRANSLATE_NOOP("Orvanel", "Reading the selected device's aiming controls…")
    if (!s.modeOffered)
        return QT_TRANSLATE_NOOP("Orvanel", "This source does not expose a usable pair of aiming axes.")
    if (s.xAxis < 0 || s.yAxis < 0 || s.xAxis === s.yAxis)
        return QT_TRANSLATE_NOOP("Orvanel", "Select two different aiming axes under Advanced.")
    if (!s.target)
        return QT_TRANSLATE_NOOP("Orvanel", "Select a game screen.")
    const bound = s.target in s.displayBindings ? String(s.displayBindings[s.target]) : ""
    if (s.aimMode === 0 && s.pointerDomain !== 1 && bound === "")
        return QT_TRANSLATE_NOOP("Orvanel", "Select a display for the absolute device")
    if (bound !== "" && s.availableDisplays.indexOf(bound) < 0)
        return QT_TRANSLATE_NOOP("Orvanel", "Saved display unavailable")
    return ""
}

// The aim modes a device offers, in the order 0, 1, 3, 2. `controls` are all its controls.
function aimModes(controls, pointerDomain) {
    let absolute = 0, relative = 0, axis = 0
    for (let i = 0; i < controls.length; ++i) {
        const kind = Number(controls[i].elementKind)
        if (kind === 4) ++absolute
        else if (kind === 3) ++relative
        else if (kind === 2) ++axis
    }
    const modes = []
    if (absolute >= 2 && pointerDomain >= 1 && pointerDomain <= 4)
        modes.push({ value: 0, name: pointerDomain === 1 ? QT_TRANSLATE_NOOP("Orvanel", "Follow system cursor") : QT_TRANSLATE_NOOP("Orvanel", "Aim with absolute position") })
    if (relative >= 2)
        modes.push({ value: 1, name: QT_TRANSLATE_NOOP("Orvanel", "Move aim with mouse") })
    if (axis >= 2) {
        modes.push({ value: 3, name: QT_TRANSLATE_NOOP("Orvanel", "Move aim with stick") })
        modes.push({ value: 2, name: QT_TRANSLATE_NOOP("Orvanel", "Match stick position") })
    }
    return modes
}

// The factor of one sensitivity step of the aim test: both percentages scale together, neither
// below 1 % nor above 1000 %; the lower limit wins if the two cross.
function sensitivityFactor(x, y, steps, step) {
    return Math.max(Math.max(1 / x, 1 / y), Math.min(Math.min(1000 / x, 1000 / y), (x + steps * step) / x))
}

// A spin box's whole value for a stored number, NaN and missing values counting as the default.
function spinValue(value, fallback, scale) {
    const number = Number(value)
    return Math.round((value === undefined || value === null || !isFinite(number) ? fallback : number) * scale)
}
