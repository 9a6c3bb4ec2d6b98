import QtQuick
import QtQuick.Layouts
import Orvanel
import "../../components/PackageTexts.js" as PackageTexts

// The lower half of the package manager page: this system's external game media, the cores
// still offered for it, and the library's leftover directories. Each section shows only with
// content; rows keep no state, every change runs in the back-end objects.
ColumnLayout {
    id: sections

    required property var page
    readonly property var reviewItems: Backend.registry && Backend.registry.reviewItems ? Backend.registry.reviewItems : []
    readonly property var __statuses: [
        QT_TRANSLATE_NOOP("Orvanel", "Unregistered content; review before removing"),
        QT_TRANSLATE_NOOP("Orvanel", "Retired content preserved"),
        QT_TRANSLATE_NOOP("Orvanel", "Staging files; review after installation finishes")
    ]

    component Heading: AppText {
        Layout.fillWidth: true
        Layout.topMargin: 12
        color: Theme.text
        font.pixelSize: 16
        font.weight: Font.DemiBold
    }

    component Card: Rectangle {
        Layout.fillWidth: true
        radius: Theme.radius
        color: Theme.panel
        border.width: 1
        border.color: Theme.borderSubtle
    }

    spacing: 12

    Heading {
        objectName: "externalMediaHeading"
        visible: sections.page.externals.length > 0
        text: qsTranslate("Orvanel", "External game media") + " · " + sections.page.externals.length
    }
    LayoutRepeater {
        model: sections.page.externals
        Card {
            id: mediaRow
            required property var modelData
            readonly property string location: PackageTexts.text(modelData.media) !== "" ? PackageTexts.text(modelData.media)
                                               : PackageTexts.text(modelData.workDirectory)
            objectName: "externalMedia:" + PackageTexts.text(modelData.id)
            Layout.preferredHeight: 82
            RowLayout {
                anchors.fill: parent
                anchors.margins: 16
                spacing: 10
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    AppText {
                        Layout.fillWidth: true
                        text: PackageTexts.text(mediaRow.modelData.name)
                        textFormat: Text.PlainText
                        color: Theme.text
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                    }
                    AppText {
                        objectName: "externalLocation"
                        Layout.fillWidth: true
                        text: mediaRow.location
                        textFormat: Text.PlainText
                        color: Theme.textMuted
                        font.pixelSize: 11
                        elide: Text.ElideMiddle
                    }
                    AppText {
                        objectName: "externalState"
                        Layout.fillWidth: true
                        text: mediaRow.modelData.active === false ? qsTranslate("Orvanel", "Package is the active source")
                              : mediaRow.modelData.available === true ? qsTranslate("Orvanel", "External source")
                              : qsTranslate("Orvanel", "Source unavailable")
                        color: mediaRow.modelData.available === true ? Theme.textFaint : Theme.warning
                        font.pixelSize: 11
                    }
                }
                AppButton {
                    objectName: "locateExternal"
                    text: qsTranslate("Orvanel", "Locate…")
                    enabled: sections.page.canChange
                    onClicked: sections.page.locate(mediaRow.modelData)
                }
                AppButton {
                    objectName: "removeExternal"
                    text: qsTranslate("Orvanel", "Remove")
                    enabled: sections.page.canChange
                    onClicked: sections.page.removePackage({ id: mediaRow.modelData.id, name: mediaRow.modelData.name,
                                                             kind: "external" })
                }
            }
        }
    }

    Heading {
        objectName: "availableCoresHeading"
        visible: sections.page.available.length > 0
        text: qsTranslate("Orvanel", "Available cores")
    }
    LayoutRepeater {
        model: sections.page.available
        Card {
            id: coreRow
            required property var modelData
            objectName: "availableCore:" + PackageTexts.text(modelData.packageId)
            Layout.preferredHeight: 76
            RowLayout {
                anchors.fill: parent
                anchors.margins: 18
                spacing: 12
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    spacing: 4
                    AppText {
                        Layout.fillWidth: true
                        text: PackageTexts.text(coreRow.modelData.name)
                        textFormat: Text.PlainText
                        color: Theme.text
                        font.pixelSize: 14
                        elide: Text.ElideRight
                    }
                    AppText {
                        objectName: "availableKind"
                        text: coreRow.modelData.kind === "core"
                              ? qsTranslate("Orvanel", "Core") + " · " + PackageTexts.text(coreRow.modelData.packageVersion)
                              : qsTranslate("Orvanel", "Game")
                        textFormat: Text.PlainText
                        color: Theme.textMuted
                        font.pixelSize: 12
                    }
                }
                AppButton {
                    objectName: "installAvailable"
                    text: qsTranslate("Orvanel", "Install")
                    enabled: sections.page.canChange && !sections.page.feedBusy
                    onClicked: Backend.feed.prepare(coreRow.modelData.packageId)
                }
            }
        }
    }

    Heading {
        objectName: "reviewHeading"
        visible: sections.reviewItems.length > 0
        text: qsTranslate("Orvanel", "Files needing review") + " · " + sections.reviewItems.length
    }
    LayoutRepeater {
        model: sections.reviewItems
        Card {
            id: reviewRow
            required property var modelData
            required property int index
            objectName: "reviewItem:" + index
            Layout.preferredHeight: 75
            RowLayout {
                anchors.fill: parent
                anchors.margins: 14
                spacing: 10
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    spacing: 4
                    AppText {
                        Layout.fillWidth: true
                        text: PackageTexts.text(reviewRow.modelData.packageId)
                        textFormat: Text.PlainText
                        color: Theme.text
                        font.pixelSize: 13
                        elide: Text.ElideRight
                    }
                    AppText {
                        objectName: "reviewStatus"
                        Layout.fillWidth: true
                        text: I18n.t(reviewRow.modelData.status)
                        textFormat: Text.PlainText
                        color: Theme.warning
                        font.pixelSize: 11
                    }
                    AppText {
                        Layout.fillWidth: true
                        text: PackageTexts.text(reviewRow.modelData.path)
                        textFormat: Text.PlainText
                        color: Theme.textFaint
                        font.pixelSize: 10
                        elide: Text.ElideMiddle
                    }
                }
                AppButton {
                    objectName: "openReviewItem"
                    text: qsTranslate("Orvanel", "Open directory")
                    onClicked: {
                        if (Backend.links)
                            Backend.links.openDirectory(reviewRow.modelData.url)
                    }
                }
            }
        }
    }
}
