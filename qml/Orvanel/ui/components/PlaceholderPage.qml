import QtQuick

// Stands on the page stack where a page of a later capability will go: it carries the section
// and title that page will have, so the sidebar highlight, the top bar and every route of the
// shell already work, and shows nothing. The shell's page components declare the properties
// their real pages take when pushed.
Item {
    property string sectionId
    property string pageTitle
}
