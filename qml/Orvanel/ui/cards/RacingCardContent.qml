import QtQuick

// Placeholder until the format's own content is built: the page places it by this name.
Item {
    required property var editor
}
