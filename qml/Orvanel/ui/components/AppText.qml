import QtQuick
import Orvanel

// Every text of the interface. A plain Text takes the application's default font rather than
// its window's, which is the system's sans-serif and not necessarily the theme's family; this
// one asks for the theme's family by name and leaves size, weight and the rest to its user.
Text {
    font.family: Theme.fontFamily
}
