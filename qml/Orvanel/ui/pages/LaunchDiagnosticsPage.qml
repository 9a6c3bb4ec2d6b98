import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import "../details/DetailsRules.js" as Rules

// The retained launch failure of one game: what went wrong, the facts of the failed attempt,
// the evidence notes and, on request, the tail of the core's log and standard error. The whole
// record can be copied as JSON; a problem report of the attempt is the shell's to make.
Rectangle {
    id: page

    property string gameId: ""
    property string sectionId: "library"
    readonly property string pageTitle: qsTranslate("Orvanel", "Launch diagnostics")
    // The diagnostics of the game's own family (this name shadows the root-context one).
    readonly property var launchDiagnostics: {
        const cores = Backend.cores
        const found = cores && gameId !== "" && typeof cores.diagnosticsForGame === "function"
                      ? cores.diagnosticsForGame(gameId) : null
        return found ? found : (typeof igsDiagnostics !== "undefined" ? igsDiagnostics : null)
    }
    readonly property var record: {
        const diagnostics = launchDiagnostics
        if (!diagnostics || typeof diagnostics.record !== "function")
            return ({})
        void diagnostics.revision
        return Rules.map(diagnostics.record(gameId))
    }
    property bool copied: false
    property bool showLog: false
    readonly property string logPreview: Rules.logPreview(record)
    readonly property bool hasLogPreview: logPreview !== ""
    readonly property bool exporting: !!launchDiagnostics && launchDiagnostics.exporting === true

    signal reportRequested(string game, string attempt)

    function value(key) {
        return Rules.value(record, key, I18n.t)
    }

    onHasLogPreviewChanged: {
        if (!hasLogPreview)
            showLog = false
    }

    objectName: "launchDiagnosticsPage"
    color: Theme.window

    // Read-only evidence, selectable with the mouse. Like the facts it is no Tab stop: it draws no
    // focus ring, and Tab goes from the actions to the log toggle and back.
    component Panel: TextArea {
        readOnly: true
        selectByMouse: true
        activeFocusOnTab: false
        wrapMode: TextEdit.WrapAnywhere
        textFormat: TextEdit.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: 13
        color: Theme.text
        padding: 12
        background: Rectangle {
            color: Theme.panel
            radius: Theme.radius
        }
    }

    Flickable {
        id: scroll
        objectName: "diagnosticScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height + 2 * Theme.pageMargin
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            implicitWidth: 8
        }

        ColumnLayout {
            id: column
            x: Theme.pageMargin
            y: Theme.pageMargin
            width: page.width - 2 * Theme.pageMargin - 12
            height: implicitHeight
            spacing: 18

            AppText {
                objectName: "diagnosticTitle"
                Layout.fillWidth: true
                text: {
                    const library = Backend.library
                    if (library)
                        void library.revision
                    const title = library ? Rules.text(Rules.map(library.gameById(page.gameId)).title) : ""
                    return title !== "" ? I18n.t(title) : page.gameId
                }
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: 26
                font.weight: Font.DemiBold
                wrapMode: Text.WordWrap
            }

            AppText {
                objectName: "diagnosticSummary"
                Layout.fillWidth: true
                text: Rules.text(page.record.summary) !== "" ? page.record.summary
                                                             : qsTranslate("Orvanel", "No retained launch failure.")
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                color: Theme.danger
                font.pixelSize: 16
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10

                AppButton {
                    objectName: "copyLaunchDiagnostic"
                    text: page.copied ? qsTranslate("Orvanel", "Copied") : qsTranslate("Orvanel", "Copy diagnostic")
                    enabled: page.record.failed === true
                    onClicked: page.copied = page.launchDiagnostics.copy(page.gameId) === true
                }

                AppButton {
                    objectName: "exportLaunchDiagnostic"
                    text: page.exporting ? qsTranslate("Orvanel", "Exporting\u2026")
                                         : qsTranslate("Orvanel", "Export diagnostic")
                    enabled: page.record.complete === true && !page.exporting
                    onClicked: page.reportRequested(page.gameId, Rules.text(page.record.attempt))
                }

                Item {
                    Layout.fillWidth: true
                }
            }

            AppText {
                Layout.fillWidth: true
                text: qsTranslate("Orvanel", "Local only. Reports may contain local paths and device names; review before sharing.")
                color: Theme.textMuted
                wrapMode: Text.WordWrap
            }

            AppText {
                objectName: "diagnosticCollecting"
                visible: page.record.failed === true && page.record.complete !== true
                text: qsTranslate("Orvanel", "Collecting diagnostic evidence…")
                color: Theme.textMuted
            }

            Panel {
                objectName: "diagnosticExport"
                readonly property string failure: Rules.text(page.record.exportError)
                visible: failure !== "" || Rules.text(page.record.exportPath) !== ""
                Layout.fillWidth: true
                text: failure !== "" ? failure : Rules.text(page.record.exportPath)
                color: failure !== "" ? Theme.danger : Theme.text
            }

            GridLayout {
                objectName: "diagnosticFacts"
                Layout.fillWidth: true
                columns: 2
                columnSpacing: 22
                rowSpacing: 12

                Repeater {
                    model: [
                        { key: "time", label: QT_TRANSLATE_NOOP("Orvanel", "Time (UTC)") },
                        { key: "attempt", label: QT_TRANSLATE_NOOP("Orvanel", "Launch attempt") },
                        { key: "phase", label: QT_TRANSLATE_NOOP("Orvanel", "Failure stage") },
                        { key: "code", label: QT_TRANSLATE_NOOP("Orvanel", "Error code") },
                        { key: "exitCode", label: QT_TRANSLATE_NOOP("Orvanel", "Exit code") },
                        { key: "signal", label: QT_TRANSLATE_NOOP("Orvanel", "Signal") },
                        { key: "program", label: QT_TRANSLATE_NOOP("Orvanel", "Program") },
                        { key: "backend", label: QT_TRANSLATE_NOOP("Orvanel", "Backend") },
                        { key: "logPath", label: QT_TRANSLATE_NOOP("Orvanel", "Source log") }
                    ]

                    delegate: RowLayout {
                        required property var modelData
                        Layout.columnSpan: 2
                        Layout.fillWidth: true
                        spacing: 22

                        AppText {
                            Layout.preferredWidth: 130
                            Layout.alignment: Qt.AlignTop
                            text: I18n.t(modelData.label)
                            color: Theme.textMuted
                            font.pixelSize: 13
                            wrapMode: Text.WordWrap
                        }

                        TextEdit {
                            objectName: "diagnosticFact:" + modelData.key
                            Layout.fillWidth: true
                            readOnly: true
                            selectByMouse: true
                            wrapMode: TextEdit.WrapAnywhere
                            textFormat: TextEdit.PlainText
                            text: page.value(modelData.key)
                            color: Theme.text
                            selectionColor: Theme.selection
                            font.family: Theme.fontFamily
                            font.pixelSize: 13
                        }
                    }
                }
            }

            Panel {
                objectName: "diagnosticEvidence"
                visible: text !== ""
                Layout.fillWidth: true
                text: Rules.evidenceNotes(page.record, I18n.t)
            }

            AppButton {
                objectName: "diagnosticLogToggle"
                visible: page.hasLogPreview
                text: page.showLog ? qsTranslate("Orvanel", "Hide log") : qsTranslate("Orvanel", "Show log tail")
                onClicked: page.showLog = !page.showLog
            }

            Panel {
                objectName: "diagnosticLog"
                visible: page.hasLogPreview && page.showLog
                Layout.fillWidth: true
                text: visible ? page.logPreview : ""
                font.family: "monospace"
                font.pixelSize: 12
            }

            AppText {
                visible: page.hasLogPreview && page.showLog
                Layout.fillWidth: true
                text: qsTranslate("Orvanel", "Preview shows the last 64 KiB. Copy/export includes all retained evidence; unavailable or truncated logs are marked.")
                color: Theme.textMuted
                wrapMode: Text.WordWrap
            }
        }
    }
}
