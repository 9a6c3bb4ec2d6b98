.pragma library

// Rules shared by the views that keep what they built from a list while the list says the same.

// Whether two arrays hold the same items, by identity, in the same order.
function sameItems(a, b) {
    if (a.length !== b.length)
        return false
    for (let i = 0; i < a.length; ++i) {
        if (a[i] !== b[i])
            return false
    }
    return true
}
