import QtQuick

// Tells the announcements page when the release feed's notices can have changed. They change
// with the feed's revision (a new document, another language) or, as notices start and expire,
// in a change of their own that the feed announces once a second and that leaves every other
// property as it was. A download's progress, a phase, an error or another source alone leave the
// notices as they were; reading, sorting and serialising all of them at every thousandth of a
// download would cost far more than everything else the feed shows.
QtObject {
    id: watch

    property var feed
    property int __revision: -1
    property string __state

    // The notices may differ from those read at the last `taken()`.
    signal noticesMayHaveChanged()

    // The page has just read the notices.
    function taken() {
        __revision = feed ? feed.revision : -1
        __state = __stateOf(feed)
    }

    function __stateOf(source) {
        return source ? JSON.stringify([source.busy, source.error, source.source, source.phase, source.progress,
                                        source.progressKnown, source.canCancel, source.catalogCached]) : ""
    }

    readonly property Connections __connections: Connections {
        target: watch.feed
        ignoreUnknownSignals: true
        function onChanged() {
            const state = watch.__stateOf(watch.feed)
            const quiet = state === watch.__state
            watch.__state = state
            if (quiet || watch.feed.revision !== watch.__revision)
                watch.noticesMayHaveChanged()
        }
    }
}
