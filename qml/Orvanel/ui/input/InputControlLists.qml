import QtQml
import Orvanel

// The selected device's controls and the extra ones among them, each read from the binding
// model once. A device may report thousands of controls, and most changes of the model leave
// them as they were: they are read again only when the model's count of built lists has moved,
// or at every change of a model that does not count them.
QtObject {
    id: lists

    property var bindingModel: null
    readonly property var controls: controlsSnapshot.items
    readonly property var extra: extraSnapshot.items
    property var __revision: undefined

    function read() {
        const revision = bindingModel ? bindingModel.controlListsRevision : undefined
        if (revision !== undefined && revision === __revision)
            return
        __revision = revision
        controlsSnapshot.model = bindingModel ? bindingModel.deviceControls : []
        extraSnapshot.model = bindingModel ? bindingModel.extraControls : []
    }

    onBindingModelChanged: {
        __revision = undefined
        read()
    }
    Component.onCompleted: read()

    property InputListSnapshot __controls: InputListSnapshot { id: controlsSnapshot }
    property InputListSnapshot __extra: InputListSnapshot { id: extraSnapshot }
    property Connections __changes: Connections {
        target: lists.bindingModel
        ignoreUnknownSignals: true

        function onChanged() { lists.read() }
    }
}
