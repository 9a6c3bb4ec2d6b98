import QtQuick

// A page of the shell that is made from its file: the file and the types it uses load after the
// window has shown (`preload`, in the background) or on the page's first push, whichever comes
// first, not with the window. `wiring` holds the shell's handlers of the page's signals, a
// `Connections` made for each new page with the page as its target; `properties` are given to
// every page made, before the caller's own.
QtObject {
    id: root

    readonly property bool lazyPage: true
    required property url source
    property var properties: ({})
    property Component wiring: null

    property Component __component: null

    // The page's component, loaded now if it has not been. A background load still under way is
    // finished now: the type loader completes it for the synchronous request.
    function component() {
        if (!__component || __component.status === Component.Loading) {
            __component = Qt.createComponent(source)
            if (__component.status === Component.Error)
                console.warn("Cannot load page", source, __component.errorString())
        }
        return __component
    }

    // Starts loading the page's types in the background.
    function preload() {
        if (!__component)
            __component = Qt.createComponent(source, Component.Asynchronous)
    }

    // The properties of a new page: the fixed ones, then the caller's.
    function propertiesWith(extra) {
        return Object.assign({}, properties, extra || {})
    }

    function wire(page) {
        if (page && wiring)
            wiring.createObject(page, { target: page })
    }
}
