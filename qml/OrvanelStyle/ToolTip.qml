import QtQuick
import QtQuick.Controls.Fusion as Fusion

Fusion.ToolTip {
}
