.pragma library

// Notice bodies in their small formatting subset (list items, headings, quoted lines, bold,
// web links) turned into rich text. Every character of the source is escaped before markup is
// added, so nothing the publisher writes can open a tag or load anything; the only images are
// the two invite icons of the program's own resources.

// The community's invite addresses; placeholders until the real ones are known.
const discordInvite = "https://discord.gg/orvanel"
const qqInvite = "https://qm.qq.com/q/orvanel"

function escaped(value) {
    return String(value).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;")
}

// One line's inline form. `invites` holds the addresses that get an icon ({discord, qq}).
function inlineText(line, accent, invites) {
    let text = escaped(line)
    text = text.replace(/\*\*([^*]+)\*\*/g, "<b>$1</b>")
    const discord = invites && invites.discord ? escaped(invites.discord) : ""
    const qq = invites && invites.qq ? escaped(invites.qq) : ""
    // The address stops before a tag that the bold pass made: markup never ends up in an href.
    text = text.replace(/\[([^\]]+)\]\((https?:\/\/[^\s)<]+)\)/g, function(match, label, address) {
        const icon = discord !== "" && address === discord ? "discord.svg" : qq !== "" && address === qq ? "qq.ico" : ""
        return "<a style=\"color:" + accent + "\" href=\"" + address + "\">"
               + (icon !== "" ? "<img src=\"qrc:/branding/" + icon + "\" width=\"18\" height=\"18\"/> " : "")
               + label + "</a>"
    })
    return text.replace(/<\/a> +<a /g, "</a>&nbsp;&nbsp;&nbsp;<a ")
}

function richBody(value, accent, muted, invites) {
    const lines = String(value === undefined || value === null ? "" : value).split("\n")
    let result = ""
    let inList = false
    for (const line of lines) {
        if (line.startsWith("- ")) {
            if (!inList) {
                result += "<ul>"
                inList = true
            }
            result += "<li>" + inlineText(line.substring(2), accent, invites) + "</li>"
            continue
        }
        if (inList) {
            result += "</ul>"
            inList = false
        }
        if (line.startsWith("## "))
            result += "<h3>" + inlineText(line.substring(3), accent, invites) + "</h3>"
        else if (line.startsWith("> "))
            result += "<p style=\"color:" + muted + "\">" + inlineText(line.substring(2), accent, invites) + "</p>"
        else if (line !== "")
            result += "<p>" + inlineText(line, accent, invites) + "</p>"
    }
    return inList ? result + "</ul>" : result
}

// The link rule of every notice body: web links leave the program, anything else is ignored.
function isWebLink(link) {
    return /^https?:\/\//i.test(String(link))
}
