import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import "../library/LibraryMath.js" as LibraryMath

// The modal screenshot viewer: one picture at a time, fitted whole, with a counter, previous and
// next, a film strip and a guarded Delete. It works on any screenshot list model with count,
// fileUrl, screenshotAt, indexOf, removeScreenshot, clearError and error. Closed, it holds no
// decoded picture: the pager's loaders are off and the film strip has no model.
Popup {
    id: viewer

    property var screenshots: null
    property string galleryTitle: ""
    readonly property alias deleteDialog: confirm
    property int captureIndex: 0
    property url selectedFile: ""

    readonly property int count: screenshots ? screenshots.count : 0
    readonly property int current: pager.currentIndex
    readonly property var __size: LibraryMath.viewerSize(parent ? parent.width : 0, parent ? parent.height : 0, count,
                                                         imageAspect)
    readonly property real maximumWidth: __size.maximumWidth
    readonly property real maximumHeight: __size.maximumHeight
    readonly property real chromeHeight: __size.chromeHeight
    readonly property real imageAspect: {
        const picture = pager.currentItem && pager.currentItem.item ? pager.currentItem.item : null
        return picture && picture.implicitHeight > 0 ? picture.implicitWidth / picture.implicitHeight : 4 / 3
    }
    readonly property real imageHeight: __size.imageHeight

    function __record(row) {
        const record = screenshots ? screenshots.screenshotAt(row) : null
        return record && typeof record === "object" ? record : ({})
    }

    function select(index) {
        pager.currentIndex = index
        pager.positionViewAtIndex(index, ListView.Beginning)
    }
    function previous() {
        if (current > 0)
            select(current - 1)
    }
    function next() {
        if (current + 1 < count)
            select(current + 1)
    }

    objectName: "galleryDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: __size.width
    height: __size.height
    modal: true
    dim: true
    focus: true
    padding: 12
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    Overlay.modal: Rectangle {
        color: "#99000000"
    }

    background: Rectangle {
        color: Theme.window
        radius: Theme.radius
        border.width: 1
        border.color: Theme.border
    }

    // Keyboard focus goes in on opening and back to the opener on closing, as in every dialog;
    // the Tab reason only while the user navigates by keyboard, so mouse users see no frame.
    property var __returnFocus: null
    function __focusReason() {
        return Theme.keyboardNavigation ? Qt.TabFocusReason : Qt.OtherFocusReason
    }

    onAboutToShow: {
        select(Math.min(captureIndex, Math.max(0, count - 1)))
        const window = parent ? parent.Window.window : null
        __returnFocus = window ? window.activeFocusItem : null
        Qt.callLater(function() { closeButton.forceActiveFocus(viewer.__focusReason()) })
    }
    onOpened: filmstrip.positionViewAtIndex(current, ListView.Contain)
    onClosed: {
        confirm.close()
        const target = __returnFocus
        __returnFocus = null
        if (target && target.visible && target.enabled)
            target.forceActiveFocus(__focusReason())
    }

    Shortcut {
        sequence: "Left"
        enabled: viewer.visible && !confirm.visible
        onActivated: viewer.previous()
    }
    Shortcut {
        sequence: "Right"
        enabled: viewer.visible && !confirm.visible
        onActivated: viewer.next()
    }

    Connections {
        target: viewer.screenshots
        ignoreUnknownSignals: true
        function onModelAboutToBeReset() {
            if (viewer.visible) {
                const url = viewer.__record(viewer.current).fileUrl
                viewer.selectedFile = url ? url : ""
            }
        }
        function onModelReset() {
            if (!viewer.visible)
                return
            const index = viewer.screenshots.indexOf(viewer.selectedFile)
            if (index >= 0)
                viewer.select(index)
            else if (viewer.count > 0)
                viewer.select(Math.min(viewer.current, viewer.count - 1))
        }
        function onCountChanged() {
            if (viewer.count === 0)
                viewer.close()
            else if (viewer.current >= viewer.count)
                viewer.select(viewer.count - 1)
        }
    }

    contentItem: ColumnLayout {
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 32
            spacing: 8

            AppText {
                objectName: "galleryTitle"
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                text: {
                    const own = viewer.__record(viewer.current).gameTitle
                    return typeof own === "string" && own !== "" ? own : viewer.galleryTitle
                }
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.text
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
            AppText {
                objectName: "galleryCounter"
                Layout.rightMargin: 8
                visible: viewer.count > 1
                text: (viewer.current + 1) + " / " + viewer.count
                color: Theme.textMuted
                font.pixelSize: 12
            }
            AppToolButton {
                objectName: "galleryPrevious"
                visible: viewer.count > 1
                enabled: viewer.current > 0
                iconName: "chevron-left"
                tooltip: qsTranslate("Orvanel", "Previous screenshot")
                onClicked: viewer.previous()
            }
            AppToolButton {
                objectName: "galleryNext"
                visible: viewer.count > 1
                enabled: viewer.current + 1 < viewer.count
                iconName: "chevron-right"
                tooltip: qsTranslate("Orvanel", "Next screenshot")
                onClicked: viewer.next()
            }
            AppToolButton {
                objectName: "galleryDelete"
                enabled: viewer.count > 0
                text: qsTranslate("Orvanel", "Delete")
                tooltip: qsTranslate("Orvanel", "Delete screenshot")
                danger: true
                onClicked: {
                    confirm.target = viewer.__record(viewer.current)
                    viewer.screenshots.clearError()
                    confirm.open()
                }
            }
            AppToolButton {
                id: closeButton
                objectName: "galleryClose"
                iconName: "close"
                tooltip: qsTranslate("Orvanel", "Close")
                onClicked: viewer.close()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: Theme.panel

            ListView {
                id: pager
                objectName: "galleryPager"
                anchors.fill: parent
                clip: true
                orientation: ListView.Horizontal
                snapMode: ListView.SnapOneItem
                boundsBehavior: Flickable.StopAtBounds
                highlightMoveDuration: 0
                highlightRangeMode: ListView.StrictlyEnforceRange
                preferredHighlightBegin: 0
                preferredHighlightEnd: width
                interactive: viewer.count > 1
                // Only the picture in view is decoded, never its neighbours.
                cacheBuffer: 0
                model: viewer.screenshots
                onCurrentIndexChanged: filmstrip.positionViewAtIndex(currentIndex, ListView.Contain)

                delegate: Loader {
                    id: slot
                    required property int index
                    required property url fileUrl
                    width: pager.width
                    height: pager.height
                    // The pager also makes the neighbour that only touches its right edge; that
                    // one decodes only once a swipe moves it into view.
                    active: viewer.visible && (index === pager.currentIndex || pager.moving)
                    sourceComponent: Image {
                        objectName: "galleryPicture"
                        source: slot.fileUrl
                        fillMode: Image.PreserveAspectFit
                        asynchronous: true
                        cache: false
                        sourceSize: Qt.size(Math.ceil(viewer.maximumWidth * 2), Math.ceil(viewer.maximumHeight * 2))
                    }
                }
            }
        }

        GalleryFilmstrip {
            id: filmstrip
            viewer: viewer
        }
    }

    GalleryDeleteConfirm {
        id: confirm
        viewer: viewer
    }
}
