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

// Whether two objects have the same keys holding the same values, by identity.
function sameEntries(a, b) {
    const keys = Object.keys(a)
    if (keys.length !== Object.keys(b).length)
        return false
    for (let i = 0; i < keys.length; ++i) {
        if (!Object.prototype.hasOwnProperty.call(b, keys[i]) || a[keys[i]] !== b[keys[i]])
            return false
    }
    return true
}

// Follows `next`, an object, in `cache` ({ value, generation }): `value` is replaced, and the
// generation counted up, only when `next` has other entries. A binding that reads the value through
// the generation stays put while a source hands over equal objects again and again.
function followEntries(cache, next) {
    if (cache.value === undefined || !sameEntries(cache.value, next)) {
        cache.value = next
        ++cache.generation
    }
    return cache.generation
}
