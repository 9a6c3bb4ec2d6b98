import QtQuick
import QtQuick.Layouts
import Orvanel
import "InputSurfaceRules.js" as Rules

// The binding surface's header: the game's title with the unsaved-changes marker right after it,
// the preview notice, the button that floats or docks the editor, and the session's state.
RowLayout {
    id: header

    property string title
    property bool dirty: false
    property bool realCore: false
    property bool busy: false
    property bool floating: false

    signal floatingRequested()

    spacing: 16

    ColumnLayout {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        spacing: 5

        // The title takes what the marker and its gap leave; the marker always follows it.
        Item {
            id: titleRow
            Layout.fillWidth: true
            implicitHeight: gameTitle.implicitHeight

            AppText {
                id: gameTitle
                objectName: "inputGameTitle"
                width: Rules.titleWidth(implicitWidth, titleRow.width, dirtyMarker.visible, dirtyMarker.implicitWidth)
                text: I18n.t(header.title)
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: 25
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            AppText {
                id: dirtyMarker
                objectName: "inputDirtyMarker"
                x: gameTitle.width + 6
                visible: header.dirty
                text: "*"
                color: Theme.warning
                font.pixelSize: 25
                font.weight: Font.DemiBold
                Accessible.name: qsTranslate("Orvanel", "Unsaved changes")
            }
        }

        AppText {
            objectName: "inputPreviewNotice"
            Layout.fillWidth: true
            visible: !header.realCore
            text: qsTranslate("Orvanel", "Preview — connect a core to save game bindings.")
            color: Theme.textMuted
            font.pixelSize: 11
            wrapMode: Text.Wrap
        }
    }

    AppButton {
        objectName: "floatInputEditor"
        Layout.alignment: Qt.AlignTop
        text: header.floating ? qsTranslate("Orvanel", "Return to main window")
                              : qsTranslate("Orvanel", "Open floating editor")
        onClicked: header.floatingRequested()
    }

    AppText {
        objectName: "inputSessionState"
        Layout.alignment: Qt.AlignVCenter
        visible: header.busy || !header.realCore
        text: header.busy ? qsTranslate("Orvanel", "Working") : qsTranslate("Orvanel", "Preview configuration")
        color: Theme.textMuted
        font.pixelSize: 12
    }
}
