import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import Orvanel.Models

// The game folders of the library: each with whether it exists, switched on or off, removed; a
// folder dialog adds one. The list, its storage and every check live in the game file store.
Rectangle {
    id: editor

    readonly property var store: Backend.gameFiles
    readonly property int rootCount: store ? store.rootCount : 0

    implicitHeight: Math.max(176, roots.contentHeight + 116)
    color: Theme.panel
    radius: Theme.radius
    border.color: Theme.borderSubtle

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 14
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            ColumnLayout {
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                spacing: 3

                AppText {
                    Layout.fillWidth: true
                    text: qsTranslate("Orvanel", "Game directories")
                    color: Theme.text
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }

                AppText {
                    Layout.fillWidth: true
                    text: qsTranslate("Orvanel", "Directories for future game discovery.")
                    color: Theme.textMuted
                    font.pixelSize: 11
                    wrapMode: Text.Wrap
                }
            }

            AppButton {
                objectName: "checkLibraryRoots"
                text: qsTranslate("Orvanel", "Check paths")
                enabled: !!editor.store && editor.store.scanning !== true
                onClicked: editor.store.rescan()
            }

            AppButton {
                objectName: "addLibraryRoot"
                primary: true
                text: qsTranslate("Orvanel", "Add directory")
                onClicked: picker.open()
            }
        }

        ListView {
            id: roots

            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 64
            spacing: 5
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: editor.store

            delegate: Rectangle {
                id: root

                required property int index
                required property string path
                required property bool rootEnabled
                required property bool available
                required property string systemFilter

                width: roots.width
                height: 44
                radius: 5
                color: Theme.panelRaised

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 10
                    anchors.rightMargin: 8
                    spacing: 10

                    Rectangle {
                        objectName: "libraryRootStatus"
                        implicitWidth: 7
                        implicitHeight: 7
                        radius: 4
                        color: root.available ? Theme.success : Theme.warning
                    }

                    AppText {
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        text: root.path
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        color: root.rootEnabled ? Theme.text : Theme.textFaint
                        font.pixelSize: 11
                    }

                    AppText {
                        visible: root.systemFilter !== ""
                        text: root.systemFilter
                        textFormat: Text.PlainText
                        color: Theme.textFaint
                        font.pixelSize: 10
                    }

                    AppSwitch {
                        objectName: "libraryRootEnabled"
                        checked: root.rootEnabled
                        Accessible.name: root.path
                        onToggled: editor.store.setRootEnabled(root.index, checked)
                    }

                    AppToolButton {
                        objectName: "libraryRootRemove"
                        text: qsTranslate("Orvanel", "Remove")
                        danger: true
                        onClicked: editor.store.removeRoot(root.index)
                    }
                }
            }

            AppText {
                parent: roots
                anchors.centerIn: parent
                visible: editor.rootCount === 0
                text: qsTranslate("Orvanel", "No game directories configured")
                color: Theme.textFaint
                font.pixelSize: 11
            }
        }
    }

    FilePicker {
        id: picker
        objectName: "libraryRootPicker"
        fileMode: FilePicker.Directory
        title: qsTranslate("Orvanel", "Add game directory")
        onAccepted: {
            if (editor.store)
                editor.store.addRoot(selectedFolder)
        }
    }
}
