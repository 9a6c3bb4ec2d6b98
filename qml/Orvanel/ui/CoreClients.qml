pragma Singleton
import QtQml

// The two family clients as start-up publishes them ("igsCore", "viperCore"), for Backend only.
// Backend republishes them under the same names, and inside Backend's own bindings a property of
// that name hides the root-context object of the same spelling; a singleton has a context of its
// own below the root context, where nothing hides it.
QtObject {
    readonly property var igs: typeof igsCore !== "undefined" ? igsCore : null
    readonly property var viper: typeof viperCore !== "undefined" ? viperCore : null
}
