import QtQuick
import QtQuick.Controls
import Orvanel

// The shell's part of the controller-profiles scenario: one synthetic controller at a time on the
// shell's controller profile page. Phase 0 shows the controller handed over; phase 1 checks that
// every control the drawing has a place for is there, on the artwork, labelled and choosable.
QtObject {
    id: root

    required property Item shell
    required property StackView stack
    required property QtObject fixture

    function __record(value) {
        return value !== null && typeof value === "object" ? value : ({})
    }

    function __find(item, name) {
        return shell.findItem(item, name)
    }

    function __show(data) {
        const properties = { profileData: data }
        if (stack.currentItem && stack.currentItem.objectName === "controllerProfileFixture")
            stack.replace(stack.currentItem, fixture.component(), properties, StackView.Immediate)
        else
            stack.push(fixture.component(), properties, StackView.Immediate)
        return true
    }

    // The item lies inside the artwork when it is drawn on it (within a tenth of a pixel).
    function __onArtwork(item, artboard) {
        if (!artboard)
            return true
        let onIt = false
        for (let node = item.parent; node; node = node.parent) {
            if (node === artboard) {
                onIt = true
                break
            }
        }
        if (!onIt)
            return true
        const box = item.mapToItem(artboard, 0, 0, item.width, item.height)
        return box.x >= -0.1 && box.y >= -0.1 && box.x + box.width <= artboard.width + 0.1
            && box.y + box.height <= artboard.height + 0.1
    }

    function __overlap(a, b) {
        if (!a || !b)
            return false
        const first = a.mapToItem(null, 0, 0, a.width, a.height)
        const second = b.mapToItem(null, 0, 0, b.width, b.height)
        return first.x < second.x + second.width && second.x < first.x + first.width
            && first.y < second.y + second.height && second.y < first.y + first.height
    }

    function __check(data) {
        const page = stack.currentItem
        if (!page || page.objectName !== "controllerProfileFixture")
            return false
        const artboard = __find(page, "inputControllerArtboard")
        const controls = Array.isArray(data.controls) ? data.controls : []
        for (const entry of controls) {
            const control = __record(entry)
            if (control.diagram !== true)
                continue
            const id = String(control.id)
            const item = __find(page, "inputControl:" + id)
            if (!item || item.visible !== true || !(item.width > 0) || !(item.height > 0)) {
                console.warn("Missing controller control", data.id, id, control.semantic)
                return false
            }
            if (!__onArtwork(item, artboard)) {
                console.warn("Controller control off the artwork:", data.id, id)
                return false
            }
            // A press begun in binding mode (the page is never in test mode), then its click.
            page.lastChosen = ""
            item.bindingPress = true
            item.clicked()
            if (page.lastChosen !== id) {
                console.warn("Controller control not chosen:", data.id, id)
                return false
            }
            if (item.text !== I18n.t(control.label)) {
                console.warn("Controller control label:", data.id, id, item.text)
                return false
            }
        }
        if (data.layout === "xbox" && __overlap(__find(page, "inputControl:e:1:6:0"), __find(page, "inputControl:e:1:2:0"))) {
            console.warn("Controller controls overlap:", data.id)
            return false
        }
        return true
    }

    function controllerProfileSmokeStep(phase, data) {
        const record = __record(data)
        return phase === 0 ? __show(record) : __check(record)
    }
}
