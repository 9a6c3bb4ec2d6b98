.pragma library

// Controls whose value the core holds: a check box, a list or a slider that shows a snapshot or
// an option map and asks the core for a change. The user's click, pick or drag changes such a
// control at once; a core that refuses keeps its snapshot, so nothing redraws the control and it
// would go on showing a choice the core never took. Every such control asks through here.

// Sends the user's change with `request`, then binds the control's `property` to `held` (the
// function that reads the core's value) again: the control shows what the core holds, at once
// and once the request ends, whether the core took the change or refused it.
function ask(control, property, held, request) {
    request()
    settle(control, property, held)
}

// Binds the control's `property` to the core's value again without asking anything: for a control
// that asks while it is held (a slider being dragged), once it is let go.
function settle(control, property, held) {
    control[property] = Qt.binding(held)
}
