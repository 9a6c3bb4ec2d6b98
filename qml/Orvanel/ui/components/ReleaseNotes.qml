import QtQuick
import Orvanel

// Renders release notes from signed release data: a small Markdown subset (headings, bullet
// and numbered items, dividers, fenced code, inline code, bold, web links) turned into local
// rich text. The source is escaped before any markup is added, so raw HTML shows as typed and
// nothing is loaded from outside; only http and https addresses become links.
Column {
    id: notesView

    property string notes
    property int textSize: 13
    readonly property var blocks: parse(notes)

    spacing: 10

    function inlineText(value) {
        let text = String(value === undefined || value === null ? "" : value)
        // Escaping first: from here on no character of the source can open a tag or entity.
        text = text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;")
        // Code spans hide their asterisks and brackets from the bold and link passes.
        text = text.replace(/`([^`]+)`/g, function(match, inner) {
            return "<code>" + inner.replace(/\*/g, "&#42;").replace(/\[/g, "&#91;") + "</code>"
        })
        text = text.replace(/\*\*([^*]+)\*\*/g, "<b>$1</b>")
        text = text.replace(/\[([^\]]+)\]\((https?:\/\/[^\s)]+)\)/g, function(match, label, address, offset, whole) {
            // An image reference stays literal text: nothing is ever loaded.
            if (offset > 0 && whole.charAt(offset - 1) === "!")
                return match
            return "<a href=\"" + address + "\">" + label + "</a>"
        })
        return text
    }

    function parse(value) {
        const lines = String(value === undefined || value === null ? "" : value)
            .replace(/\r\n/g, "\n").replace(/\r/g, "\n").split("\n")
        const result = []
        let paragraph = []
        let code = []
        let fenced = false

        function flush() {
            if (paragraph.length === 0)
                return
            result.push({ kind: "text", body: inlineText(paragraph.join(" ")) })
            paragraph = []
        }

        for (const raw of lines) {
            const line = raw.trim()
            let match
            if (line.startsWith("```")) {
                flush()
                if (fenced) {
                    result.push({ kind: "code", body: code.join("\n") })
                    code = []
                }
                fenced = !fenced
            } else if (fenced) {
                code.push(raw)
            } else if (line === "") {
                flush()
            } else if ((match = /^(#{1,3})\s+(.+)$/.exec(line)) !== null) {
                flush()
                result.push({ kind: "heading", level: match[1].length, body: inlineText(match[2]) })
            } else if ((match = /^[-*+]\s+(.+)$/.exec(line)) !== null) {
                flush()
                result.push({ kind: "list", marker: "•", body: inlineText(match[1]) })
            } else if ((match = /^(\d+)[.)]\s+(.+)$/.exec(line)) !== null) {
                flush()
                result.push({ kind: "list", marker: match[1] + ".", body: inlineText(match[2]) })
            } else if (/^(-{3,}|\*{3,}|_{3,})$/.test(line)) {
                flush()
                result.push({ kind: "divider", body: "" })
            } else {
                paragraph.push(line)
            }
        }
        flush()
        // A fence that was never closed still shows what followed it.
        if (code.length > 0)
            result.push({ kind: "code", body: code.join("\n") })
        return result
    }

    Repeater {
        model: notesView.blocks

        delegate: Row {
            id: block

            required property var modelData
            readonly property string kind: modelData.kind

            width: notesView.width
            spacing: 10

            AppText {
                visible: block.kind === "list"
                width: 18
                horizontalAlignment: Text.AlignRight
                text: block.modelData.marker || ""
                color: Theme.textMuted
                font.pixelSize: notesView.textSize
                lineHeight: 1.35
            }

            AppText {
                objectName: "releaseNoteBlock"
                visible: block.kind !== "divider"
                width: block.kind === "list" ? block.width - 28 : block.width
                text: block.modelData.body
                textFormat: block.kind === "code" ? Text.PlainText : Text.RichText
                color: Theme.text
                linkColor: Theme.accent
                wrapMode: Text.Wrap
                lineHeight: 1.35
                font.pixelSize: block.kind === "heading" ? (block.modelData.level === 1 ? 20 : 16) : notesView.textSize
                font.weight: block.kind === "heading" ? Font.DemiBold : Font.Normal
                font.family: {
                    if (block.kind === "code")
                        return "monospace"
                    const window = Window.window
                    const family = window && window.font ? String(window.font.family) : ""
                    return family !== "" ? family : "Noto Sans"
                }
                // Opened straight by the platform; any other scheme is ignored.
                onLinkActivated: function(link) {
                    if (/^https?:\/\//i.test(link))
                        Qt.openUrlExternally(link)
                }

                HoverHandler {
                    cursorShape: parent.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
                }
            }

            Rectangle {
                visible: block.kind === "divider"
                width: block.width
                height: 1
                color: Theme.borderSubtle
            }
        }
    }
}
