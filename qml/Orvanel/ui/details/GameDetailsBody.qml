import QtQuick
import QtQuick.Layouts
import Orvanel
import "DetailsRules.js" as Rules

// The body of a game's details under its action bar: why it cannot be played, why its last
// launch failed, its facts, what it is about, and its screenshots.
ColumnLayout {
    id: body

    property Item page: null
    readonly property var game: page.game
    readonly property var information: page.information
    readonly property string catalogError: {
        const cores = Backend.cores
        const errors = cores && cores.catalogErrors ? cores.catalogErrors : ({})
        return Rules.text(Rules.map(errors)[Rules.text(game.systemId)])
    }
    readonly property bool checking: game.compatibility === "Checking"

    signal viewerRequested(int index)

    objectName: "gameDetailsBody"
    spacing: 22

    GameBanner {
        objectName: "catalogErrorBanner"
        visible: Rules.text(body.game.error) !== ""
        Layout.fillWidth: true
        rowTop: 12
        rowBottom: 12
        color: body.checking ? Theme.panel : Theme.dangerBackground
        ink: body.checking ? Theme.textMuted : Theme.danger
        message: I18n.t(Rules.text(body.game.error))
        buttonName: "retryCatalogVerification"
        buttonText: qsTranslate("Orvanel", "Retry verification")
        buttonShown: body.catalogError !== ""
        onAction: Backend.cores.retryCatalog(body.game.systemId)
    }

    GameBanner {
        objectName: "launchFailureBanner"
        visible: body.page.diagnostic.failed === true || Rules.text(body.page.session.error) !== ""
        Layout.fillWidth: true
        textSize: 14
        message: Rules.text(body.page.diagnostic.summary) !== "" ? Rules.text(body.page.diagnostic.summary)
                                                                : Rules.text(body.page.session.error)
        buttonName: "launchFailureDetails"
        buttonText: qsTranslate("Orvanel", "View details")
        buttonShown: body.page.diagnostic.failed === true
        onAction: body.page.settingsRequested("diagnostics", body.page.launchId)
    }

    GameFacts {
        Layout.fillWidth: true
        information: body.information
        compatibilityRating: Rules.text(body.game.compatibilityRating) !== "" ? body.game.compatibilityRating : "issues"
        compatibilityDetail: compatibilityRating === "perfect" ? "" : I18n.t(Rules.text(body.game.description))
    }

    ColumnLayout {
        objectName: "gameAbout"
        visible: Rules.aboutShown(body.information, body.page.compatibilityDescription, body.game.description)
        Layout.fillWidth: true
        spacing: 9

        AppText {
            text: qsTranslate("Orvanel", "About this game")
            color: Theme.text
            font.pixelSize: 16
            font.weight: Font.DemiBold
        }

        GameInformation {
            visible: Rules.hasKeys(body.information)
            Layout.fillWidth: true
            information: body.information
        }

        AppText {
            objectName: "gameDescription"
            visible: !Rules.hasKeys(body.information) && !body.page.compatibilityDescription
            Layout.fillWidth: true
            text: I18n.t(Rules.text(body.game.description))
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.pixelSize: 13
            wrapMode: Text.WordWrap
            lineHeight: 1.3
        }

        AppText {
            objectName: "previewNote"
            visible: body.game.managed !== true && body.page.session.native !== true
            Layout.fillWidth: true
            text: qsTranslate("Orvanel", "Core integration is pending. Play opens an interface preview.")
            color: Theme.textFaint
            font.pixelSize: 11
            wrapMode: Text.WordWrap
        }
    }

    ScreenshotStrip {
        visible: Rules.text(Rules.map(body.game.gallery).directory) !== ""
        Layout.fillWidth: true
        gallery: Rules.map(body.game.gallery)
        screenshots: body.page.galleryModel
        onViewerRequested: index => body.viewerRequested(index)
    }
}
