import QtQuick
import Orvanel

AppWindow {
    id: root
    objectName: "mainWindow"
    width: 1280
    height: 800
    visible: true
    title: qsTranslate("Orvanel", "Orvanel Emulator")
}
