import QtQuick

// A Repeater for a Qt Quick layout whose model changes while it is shown. Qt 6.4's layouts keep a
// removed child in their arrangement until their next polish, and a resize of the layout that
// comes first (a window being sized, maximised or tiled, a page opened in the same turn) arranges
// the child after it was deleted: a crash. So as soon as a delegate leaves, the layout is brought
// up to date, while the delegate still lives.
Repeater {
    id: repeater

    property int __children: 0

    Component.onCompleted: __children = parent ? parent.children.length : 0

    readonly property Connections __layoutWatch: Connections {
        target: repeater.parent
        function onChildrenChanged() {
            const layout = repeater.parent
            const count = layout.children.length
            if (count < repeater.__children)
                layout.ensurePolished()
            repeater.__children = count
        }
    }
}
