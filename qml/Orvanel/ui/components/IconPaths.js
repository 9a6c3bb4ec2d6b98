.pragma library

// The figures of the line icons, as SVG path data on a 24 by 24 grid, and the SVG document that
// draws one of them. One table for the whole program: every icon reads it, none holds a copy.

var paths = {
    "arrow-left": "M19 12 H5 M10 7 L5 12 L10 17",
    "arrow-right": "M5 12 H19 M14 7 L19 12 L14 17",
    "arrow-up": "M12 19 V5 M7 10 L12 5 L17 10",
    "arrow-down": "M12 5 V19 M7 14 L12 19 L17 14",
    "axis-horizontal": "M4 12 H20 M8 8 L4 12 L8 16 M16 8 L20 12 L16 16",
    "axis-vertical": "M12 4 V20 M8 8 L12 4 L16 8 M8 16 L12 20 L16 16",
    "key-enter": "M19 5 V12 H5 M10 7 L5 12 L10 17",
    "disconnected": "M8 3 V7 M14 3 V7 M6 7 H16 V11 Q16 15 12 15 V21 M3 3 L21 21",
    "exclamation": "M12 6 V13 M12 17 V17.2",
    "warning": "M12 3 L22 21 H2 Z M12 9 V14 M12 17 V17.2",
    "check": "M5 12 L10 17 L19 7",
    "bug": "M8 9 H16 V15 C16 18 14.5 20 12 20 C9.5 20 8 18 8 15 Z M9 9 V7 A3 3 0 0 1 15 7 V9 M9.5 5 L8 2.5 M14.5 5 L16 2.5 M4 7 L8 10 M3 13 H8 M4 20 L8 17 M20 7 L16 10 M21 13 H16 M20 20 L16 17 M12 10 V19",
    "update": "M4 10 A8 8 0 0 1 18 5 L21 8 M21 3 V8 H16 M20 14 A8 8 0 0 1 6 19 L3 16 M3 21 V16 H8 M12 16 V9 M9 12 L12 9 L15 12",
    "more-vertical": "M12 5 A1 1 0 1 0 12 7 A1 1 0 1 0 12 5 M12 11 A1 1 0 1 0 12 13 A1 1 0 1 0 12 11 M12 17 A1 1 0 1 0 12 19 A1 1 0 1 0 12 17",
    "package-install": "M3 11 L12 15 L21 11 M3 11 V20 L12 23 L21 20 V11 L17 9 M3 11 L7 9 M12 15 V23 M12 1 V10 M8.5 6.5 L12 10 L15.5 6.5",
    "broom": "M20 3 L12 11 M10 9 L15 14 L11 21 H3 L4 14 Z M5 14 L11 20 M8 12 L14 17 M5 20 L7 16",
    "add": "M12 5 V19 M5 12 H19",
    "play": "M7 4 L20 12 L7 20 Z",
    "view-grid": "M4 4 H10 V10 H4 Z M14 4 H20 V10 H14 Z M4 14 H10 V20 H4 Z M14 14 H20 V20 H14 Z",
    "view-list": "M4 5 H7 V8 H4 Z M11 6.5 H20 M4 11 H7 V14 H4 Z M11 12.5 H20 M4 17 H7 V20 H4 Z M11 18.5 H20",
    "library": "M8 7 H16 C18.2 7 19.3 8.4 19.9 10.7 L21.2 16.2 C21.9 19.1 19.6 20.3 17.9 18.5 L15.7 16 H8.3 L6.1 18.5 C4.4 20.3 2.1 19.1 2.8 16.2 L4.1 10.7 C4.7 8.4 5.8 7 8 7 Z M7.5 10 V14 M5.5 12 H9.5 M15.5 11 H15.7 M18 13 H18.2",
    "screenshots": "M6 3 H20 Q22 3 22 5 V17 M4 6 H17 Q19 6 19 8 V20 Q19 22 17 22 H4 Q2 22 2 20 V8 Q2 6 4 6 Z M2 18 L7 13 L11 17 L14 14 L19 19 M14 10 A1 1 0 1 0 14 12 A1 1 0 1 0 14 10",
    "systems": "M7 5 H17 Q19 5 19 7 V17 Q19 19 17 19 H7 Q5 19 5 17 V7 Q5 5 7 5 Z M9 9 H15 V15 H9 Z M9 2 V5 M15 2 V5 M9 19 V22 M15 19 V22 M2 9 H5 M2 15 H5 M19 9 H22 M19 15 H22",
    "chevron-down": "M6 9 L12 15 L18 9",
    "chevron-left": "M15 6 L9 12 L15 18",
    "chevron-right": "M9 6 L15 12 L9 18",
    "close": "M6 6 L18 18 M18 6 L6 18",
    "back": "M12 5 L5 12 L12 19 M5 12 H20",
    "favorite": "M12 3 L14.8 8.7 L21 9.6 L16.5 14 L17.6 20.2 L12 17.3 L6.4 20.2 L7.5 14 L3 9.6 L9.2 8.7 Z",
    "settings": "M10 2 H14 L14.5 5 L16.1 5.9 L18.7 4.3 L21.5 8.2 L19.3 10.3 V13.7 L21.5 15.8 L18.7 19.7 L16.1 18.1 L14.5 19 L14 22 H10 L9.5 19 L7.9 18.1 L5.3 19.7 L2.5 15.8 L4.7 13.7 V10.3 L2.5 8.2 L5.3 4.3 L7.9 5.9 L9.5 5 Z M15.5 12 A3.5 3.5 0 1 0 8.5 12 A3.5 3.5 0 1 0 15.5 12",
    "install": "M12 3 V15 M7 10 L12 15 L17 10 M4 15 V20 Q4 21 5 21 H19 Q20 21 20 20 V15",
    "announcements": "M4 10 H8 L17 5 V19 L8 14 H4 Z M8 14 L10 20 H7 Z M19 9 Q22 12 19 15",
    "about": "M12 3 A9 9 0 1 0 12 21 A9 9 0 1 0 12 3 Z M12 10 V16 M12 7 V7.2",
    "stop": "M6 6 H18 V18 H6 Z"
}

// The path data of a named icon; empty for an unknown name.
function pathOf(name) {
    return Object.prototype.hasOwnProperty.call(paths, name) ? paths[name] : ""
}

// The SVG document of the figure in the colour (its text form keeps the alpha, "#AARRGGBB", when
// it is not opaque), outlined or filled; empty for empty path data.
function svgDocument(pathData, color, filled) {
    if (pathData === "")
        return ""
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\""
           + (filled ? String(color) : "none") + "\" stroke=\"" + String(color)
           + "\" stroke-width=\"1.7\" stroke-linecap=\"round\" stroke-linejoin=\"round\"><path d=\""
           + pathData + "\"/></svg>"
}

// The image address of each icon already asked for, by name, colour and fill: items that show
// the same icon many times over (the cards of a grid) make its document and address once.
var __addresses = ({})

function address(images, name, color, filled) {
    const key = name + "|" + String(color) + (filled ? "|filled" : "|outline")
    let found = __addresses[key]
    if (found === undefined) {
        found = images.address(svgDocument(pathOf(name), color, filled))
        __addresses[key] = found
    }
    return found
}
