.pragma library

// The small vector drawings of input glyphs (a stick seen from above, a mouse with the pressed
// part lit), composed as SVG text and handed to an Image as a data address, so no image file is
// read. The controller artwork itself comes from the "controller" image provider instead.

const svgNamespace = "http://www.w3.org/2000/svg"

// Families and positions the "controller" image provider serves face-button artwork for; any
// other family would make the provider answer with an error, so the glyph asks for nothing.
const faceFamilies = ["xbox", "playstation", "switch", "gamecube", "joycon-left", "steam-deck"]
const facePositions = ["south", "east", "west", "north"]

function dataAddress(svg) {
    return svg === "" ? "" : "data:image/svg+xml," + encodeURIComponent(svg)
}

function stickSvg(ink) {
    return "<svg xmlns=\"" + svgNamespace + "\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"" + ink
        + "\" stroke-width=\"1.5\" stroke-linecap=\"round\">"
        + "<ellipse cx=\"12\" cy=\"7\" rx=\"5\" ry=\"3\"/>"
        + "<path d=\"M7 7v4c0 4 10 4 10 0V7M12 14v3M5 17q7 6 14 0\"/></svg>"
}

// The single arrow of a directional wheel code, by the code's ending.
function mouseArrow(code) {
    const text = String(code)
    if (text.endsWith("-up"))
        return "M30 14V3m-3 3 3-3 3 3"
    if (text.endsWith("-down"))
        return "M30 3v11m-3-3 3 3 3-3"
    if (text.endsWith("-left"))
        return "M26 8h8m-5-3-3 3 3 3"
    if (text.endsWith("-right"))
        return "M26 8h8m-3-3 3 3-3 3"
    return ""
}

function mouseSvg(code, ink, highlight) {
    const arrow = mouseArrow(code)
    const wheelLit = code === "middle" || code.startsWith("wheel")
    let svg = "<svg xmlns=\"" + svgNamespace + "\" viewBox=\"0 0 36 32\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"
    if (code === "left")
        svg += "<path d=\"M14 3H12C6 3 4 7 4 13h10Z\" fill=\"" + highlight + "\" fill-opacity=\".6\"/>"
    if (code === "right")
        svg += "<path d=\"M14 3h2c6 0 8 4 8 10H14Z\" fill=\"" + highlight + "\" fill-opacity=\".6\"/>"
    svg += "<g fill=\"none\" stroke=\"" + ink + "\" stroke-width=\"1.6\">"
    svg += "<rect x=\"4\" y=\"3\" width=\"20\" height=\"26\" rx=\"10\"/>"
    svg += "<path d=\"M14 3v10M4 13h20\"/>"
    svg += "<rect x=\"12\" y=\"6\" width=\"4\" height=\"6\" rx=\"2\"" + (wheelLit ? " fill=\"" + highlight + "\"" : "") + "/>"
    if (code === "back" || code === "forward")
        svg += "<path d=\"M4 16v6\" stroke=\"" + highlight + "\" stroke-width=\"3\"/>"
    if (code === "outside")
        svg += "<path d=\"M11 21h12m-4-4 4 4-4 4\"/>"
    if (code === "move-x")
        svg += "<path d=\"M8 21h12m-9-3-3 3 3 3m6-6 3 3-3 3\"/>"
    if (code === "move-y")
        svg += "<path d=\"M14 17v9m-3-6 3-3 3 3m-6 3 3 3 3-3\"/>"
    if (code === "wheel")
        svg += "<path d=\"M30 3v11m-3-8 3-3 3 3m-6 5 3 3 3-3\"/>"
    if (code === "wheel-horizontal")
        svg += "<path d=\"M26 8h8m-5-3-3 3 3 3m2-6 3 3-3 3\"/>"
    if (arrow !== "")
        svg += "<path d=\"" + arrow + "\" stroke=\"" + highlight + "\"/>"
    return svg + "</g></svg>"
}

// The kind of glyph a record stands for: an explicit glyphType decides alone (the empty string
// meaning none); otherwise a controller family with a face, shoulder or trigger semantic.
function glyphType(record, semantic) {
    if (record.glyphType !== undefined)
        return record.glyphType === null ? "" : String(record.glyphType)
    const family = record.family
    if (typeof family !== "string" || family === "" || family === "none")
        return ""
    if (facePositions.indexOf(semantic) >= 0)
        return "face"
    if (semantic === "leftshoulder" || semantic === "rightshoulder")
        return "shoulder"
    if (semantic === "lefttrigger" || semantic === "righttrigger")
        return "trigger"
    return ""
}

function faceSource(family, semantic, dark) {
    if (faceFamilies.indexOf(family) < 0 || facePositions.indexOf(semantic) < 0)
        return ""
    return "image://controller/button/" + family + "/" + semantic + "/" + (dark ? "dark" : "light")
}
