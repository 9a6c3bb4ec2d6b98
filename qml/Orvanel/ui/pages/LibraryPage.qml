import QtQuick
import Orvanel

// The page of the library section: the game browser over every system. The shell keeps this
// one instance for the whole run.
GameBrowser {
    property string sectionId: "library"
    property string pageTitle: qsTranslate("Orvanel", "Library")

    objectName: "libraryBrowser"
}
