import QtQuick
import "InputEditorRules.js" as Rules

// The binding editor's capture flow: starting, committing and cancelling the capture of a new or
// replacement binding, key presses, and the model's signals that end a capture. The capture state
// lives on the editor; the bindings, key capture and device learning belong to the model.
Connections {
    id: flow

    required property Item editor
    readonly property var model: editor.bindingModel

    target: model

    function __armed(kind, slot) {
        editor.captureTarget = Rules.text(model.selectedId)
        editor.captureDevice = Rules.text(model.deviceId)
        editor.captureSlot = slot
        editor.pendingBinding = kind
        editor.forceActiveFocus()
    }

    function cancelBinding() {
        editor.pendingBinding = ""
        editor.captureTarget = ""
        editor.captureDevice = ""
        editor.captureSlot = -1
        if (model.realCore === true)
            model.cancelLearning()
    }

    function selectAction(id, capture) {
        if (!capture && editor.bindingActive && editor.captureTarget === id)
            return
        cancelBinding()
        model.select(id)
        if (capture)
            beginAppend()
        if (editor.compact)
            editor.setCompactPage(1)
    }

    function toggleKeyboardCapture() {
        cancelBinding()
        if (model.listening === true) {
            model.cancelLearning()
        } else {
            model.beginLearning()
            editor.forceActiveFocus()
        }
    }

    function beginReplace(index) {
        if (model.realCore === true) {
            beginUnified(index)
            return
        }
        if (editor.replacingBinding && editor.captureSlot === index) {
            cancelBinding()
            return
        }
        cancelBinding()
        model.cancelLearning()
        if (index < 0 || index >= editor.bindingDetails.length)
            return
        // Choosing a binding to edit never switches away from the device the user has chosen.
        const device = Rules.text(model.deviceId)
        model.bindingIndex = index
        model.selectDevice(device)
        if (Rules.text(model.deviceId) === "")
            return
        __armed("replace", model.bindingIndex)
    }

    function beginAppend() {
        if (model.realCore === true) {
            beginUnified(-1)
            return
        }
        if (editor.appendBinding) {
            cancelBinding()
            return
        }
        cancelBinding()
        model.cancelLearning()
        if (model.available !== true || Rules.text(model.deviceId) === "" || Rules.list(model.selectedBindings).length >= 8)
            return
        __armed("append", -1)
    }

    function beginUnified(index) {
        editor.tuningIndex = -1
        if (editor.bindingActive && editor.captureSlot === index) {
            cancelBinding()
            return
        }
        cancelBinding()
        editor.lastBindingStatus = ""
        if (!model.beginBinding(index, editor.bindingDirection))
            return
        __armed(index < 0 ? "append" : "replace", index)
    }

    function commitControl(control) {
        if (!editor.bindingActive)
            return false
        if (Rules.text(model.selectedId) !== editor.captureTarget || Rules.text(model.deviceId) !== editor.captureDevice
                || (editor.replacingBinding && model.bindingIndex !== editor.captureSlot)) {
            cancelBinding()
            return false
        }
        if (!model.bindControl(control, editor.appendBinding))
            return false
        cancelBinding()
        return true
    }

    function keyPressed(event) {
        if (event.key === Qt.Key_Escape) {
            if (model.listening === true)
                model.cancelLearning()
            else if (editor.bindingActive)
                cancelBinding()
            else
                editor.requestClose()
            event.accepted = true
            return
        }
        if (model.listening !== true || event.isAutoRepeat
                || (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier)))
            return
        if (model.captureKey(Rules.keyName(event.key)))
            event.accepted = true
    }

    function onChanged() {
        // Read here, before the checks below, whatever order the model's listeners run in.
        editor.readBindingDetails()
        if (editor.tuningIndex >= editor.bindingDetails.length || editor.tuningAction !== Rules.text(model.selectedId))
            editor.tuningIndex = -1
        // A model that is no longer available (its input service ended) takes no capture.
        if (editor.bindingActive && (model.available !== true
                                     || editor.captureTarget !== Rules.text(model.selectedId)
                                     || editor.captureDevice !== Rules.text(model.deviceId)
                                     || (model.realCore !== true && model.listening === true)
                                     || (editor.replacingBinding && editor.captureSlot !== model.bindingIndex)))
            cancelBinding()
    }

    function onLiveStateChanged() {
        if (model.realCore === true && editor.bindingActive
                && (model.available !== true || (model.deviceLearning !== true && model.listening !== true)))
            cancelBinding()
    }

    function onBindingCaptured() {
        cancelBinding()
        editor.lastBindingStatus = qsTranslate("Orvanel", "Binding captured. Save to keep this change.")
    }
}
