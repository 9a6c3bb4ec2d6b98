import QtQuick
import QtQuick.Dialogs
import QtQuick.Layouts
import Orvanel

// One colour as "#" and six hexadecimal digits: a swatch that opens the colour dialog and a
// field that takes only that form. It never sets `value`: its user applies what `edited` reports.
RowLayout {
    id: root

    property string value: "#ffffff"

    signal edited(string color)

    spacing: 8

    AppButton {
        id: swatch

        Layout.preferredWidth: 42
        implicitHeight: 36
        leftPadding: 8
        rightPadding: 8
        topPadding: 8
        bottomPadding: 8
        Accessible.name: qsTranslate("Orvanel", "Choose color")
        contentItem: Item {
            implicitWidth: 20
            implicitHeight: 20

            Rectangle {
                anchors.centerIn: parent
                width: 20
                height: 20
                radius: 4
                color: root.value
                border.width: 1
                border.color: Theme.border
            }
        }
        onClicked: picker.open()
    }

    AppTextField {
        id: field

        objectName: "colorText"
        Layout.fillWidth: true
        Layout.minimumWidth: 90
        maximumLength: 7
        // A prefix of a colour is acceptable while typing; only a whole colour is reported.
        validator: RegularExpressionValidator { regularExpression: /#[0-9a-fA-F]{6}/ }
        text: root.value
        onEditingFinished: {
            if (/^#[0-9a-fA-F]{6}$/.test(text))
                root.edited(text)
        }

        Connections {
            target: root
            function onValueChanged() { field.text = root.value }
        }
    }

    ColorDialog {
        id: picker

        objectName: "colorDialog"
        selectedColor: root.value
        onAccepted: {
            const c = selectedColor
            function hex(component) {
                const text = Math.round(component * 255).toString(16)
                return text.length < 2 ? "0" + text : text
            }
            root.edited("#" + hex(c.r) + hex(c.g) + hex(c.b))
        }
    }
}
