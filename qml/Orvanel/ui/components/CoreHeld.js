.pragma library

// Controls whose value a back end holds: a check box, a list, a field or a slider that shows a
// core's snapshot or option map, a setting of the settings model or a binding of the input
// session, and asks for a change. The user's click, pick or drag changes such a control at once;
// a back end that refuses keeps its value and announces nothing, so nothing redraws the control
// and it would go on showing a choice that was never taken. Every such control asks through here.

// Sends the user's change with `request`, then binds the control's `property` to `held` (the
// function that reads the held value) again: the control shows what the back end holds, at once
// and once the request ends, whether it took the change or refused it.
function ask(control, property, held, request) {
    request()
    settle(control, property, held)
}

// A slider that asks while it is dragged, from its `moved` handler: each step is asked for and the
// slider follows the pointer; a move by a key is asked for and the held value shown at once. Once
// the drag ends, `settle` it.
function slide(slider, held, request) {
    if (slider.pressed)
        request()
    else
        ask(slider, "value", held, request)
}

// Binds the control's `property` to the held value again without asking anything: for a control
// that asks while it is held (a slider being dragged), once it is let go.
function settle(control, property, held) {
    // A request the back end takes may rebuild the view the control lives in (a settings list
    // reset by the model): the control's context is gone with it, and so is anything to show.
    // Reading through a context that is gone fails in more than one way: an id or a script no
    // longer found, or, once the function has run before (after a refused request), an id that
    // reads as undefined. A held function only reads the back end's value, so whatever it throws
    // here comes from a context that is gone.
    try {
        held()
    } catch (error) {
        return
    }
    control[property] = Qt.binding(held)
}
