import QtQuick
import QtQuick.Layouts
import Orvanel

// The window of a running game that no core window shows (a game of a runtime model, such as a
// mock core's): an interface preview that names the game and offers one control, its stop button.
// Closing it stops the game; it closes itself once the game's session is no longer active. Either
// way it reports `dismissed` and destroys itself, and a later start of the game makes a new one.
AppWindow {
    id: window

    required property string gameId
    // Read once: the binding depends on the id alone.
    readonly property var game: Backend.library ? (Backend.library.gameById(gameId) || ({})) : ({})
    // Fetched again after every change of any session.
    readonly property var session: {
        const sessions = Backend.sessions
        if (!sessions)
            return ({})
        void sessions.revision
        return sessions.gameState(gameId) || ({})
    }
    readonly property bool stopping: session.state === "Stopping"
    property bool __dismissed: false

    signal dismissed(string gameId)

    width: 760
    height: 440
    minimumWidth: 520
    minimumHeight: 320
    color: Theme.window
    visible: true
    title: qsTranslate("Orvanel", "%1 — Preview").arg(I18n.t(game.title ?? ""))

    // Every close ends here (the title bar, the system, the session's end) and none is refused.
    onClosing: {
        if (__dismissed)
            return
        __dismissed = true
        if (Backend.sessions)
            Backend.sessions.stopGame(gameId)
        window.dismissed(gameId)
        window.destroy()
    }

    Connections {
        target: Backend.sessions
        function onSessionsChanged() {
            const state = Backend.sessions.gameState(window.gameId)
            if (!state || state.active !== true)
                window.close()
        }
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: parent.width - 80
        spacing: 20

        AppText {
            Layout.alignment: Qt.AlignHCenter
            text: qsTranslate("Orvanel", "INTERFACE PREVIEW")
            color: Theme.accent
            font.pixelSize: 11
            font.letterSpacing: 2
        }

        // Titles come from core catalogues: shown as they are, never as markup.
        AppText {
            Layout.fillWidth: true
            text: I18n.t(window.game.title ?? "")
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 29
            font.weight: Font.DemiBold
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
        }

        AppText {
            Layout.fillWidth: true
            text: qsTranslate("Orvanel", "Core integration is pending. This window previews game entry and session controls.")
            color: Theme.textMuted
            font.pixelSize: 13
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
        }

        AppButton {
            Layout.alignment: Qt.AlignHCenter
            text: window.stopping ? qsTranslate("Orvanel", "Stopping…") : qsTranslate("Orvanel", "■  Stop")
            enabled: !window.stopping
            onClicked: {
                if (Backend.sessions)
                    Backend.sessions.stopGame(window.gameId)
            }
        }
    }
}
