import QtQml

// A list of the binding model read once. A list property of a C++ object reaches JavaScript as a
// reference that reads the whole property again on every element access, and the model rebuilds
// its lists on each read: held here, the list is converted once and walked as a plain array.
Instantiator {
    readonly property var items: Array.isArray(model) ? model : []

    active: false
}
