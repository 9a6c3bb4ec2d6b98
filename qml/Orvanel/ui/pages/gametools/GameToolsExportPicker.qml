import QtQuick
import Orvanel.Models

// Where an exported raw card image goes; made only when an export is asked for.
FilePicker {
    objectName: "cardExportPicker"
    fileMode: FilePicker.SaveFile
    title: qsTranslate("Orvanel", "Export SLE4442 BIN")
    nameFilters: [qsTranslate("Orvanel", "BIN (*.bin)")]
    defaultSuffix: "bin"
}
