import QtQuick

Window {
    width: 
}
