import QtQuick

// Compiles, but no object comes out of it: a required property nobody sets.
Window {
    required property string neverSet
}
