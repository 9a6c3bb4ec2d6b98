import QtQuick
import QtQuick.Controls
import Orvanel

// The shell's self-test scenarios: the step functions of each group, made when a self-test first
// asks the shell for a step (`Shell.scenarios()`), never in an ordinary run. The state the steps
// keep between calls stays with the shell (`state`), under the names the scenarios use.
QtObject {
    id: root

    required property Item shell
    required property QtObject state
    required property StackView stack
    required property Loader installationHint
    required property QtObject inputPage
    required property QtObject coreSettingsPage
    required property QtObject gameToolsPage
    required property QtObject appUpdatePage
    required property QtObject packageManagerPage
    required property QtObject controllerProfileFixture

    readonly property SmokeSteps smokeSteps: SmokeSteps {
        shell: root.shell
        libraryPage: root.shell.libraryPage
    }

    readonly property StartSteps startSteps: StartSteps {
        shell: root.shell
        libraryPage: root.shell.libraryPage
        installationHint: root.installationHint
        coreSettingsPage: root.coreSettingsPage
        gameToolsPage: root.gameToolsPage
    }

    readonly property LibrarySteps librarySteps: LibrarySteps {
        shell: root.shell
        libraryPage: root.shell.libraryPage
    }

    readonly property CoreOptionSteps coreOptionSteps: CoreOptionSteps {
        shell: root.shell
    }

    readonly property UpdateSteps updateSteps: UpdateSteps {
        shell: root.shell
        appUpdatePage: root.appUpdatePage
        packageManagerPage: root.packageManagerPage
    }

    readonly property ReportSteps reportSteps: ReportSteps {
        shell: root.shell
    }

    readonly property SessionSettingsSteps sessionSettingsSteps: SessionSettingsSteps {
        shell: root.shell
    }

    readonly property GameCoreSteps gameCoreSteps: GameCoreSteps {
        shell: root.shell
        state: root.state
    }

    readonly property IgsCoreSteps igsCoreSteps: IgsCoreSteps {
        shell: root.shell
        state: root.state
    }

    readonly property ViperSettingsSteps viperSettingsSteps: ViperSettingsSteps {
        shell: root.shell
        state: root.state
    }

    readonly property ViperLaunchSteps viperLaunchSteps: ViperLaunchSteps {
        shell: root.shell
        state: root.state
    }

    readonly property CardSteps cardSteps: CardSteps {
        shell: root.shell
        state: root.state
    }

    readonly property CardEditorSteps cardEditorSteps: CardEditorSteps {
        shell: root.shell
        state: root.state
        cards: root.cardSteps
    }

    readonly property CardPerformanceSteps cardPerformanceSteps: CardPerformanceSteps {
        shell: root.shell
        state: root.state
        cards: root.cardSteps
    }

    readonly property InputSteps inputSteps: InputSteps {
        shell: root.shell
        state: root.state
    }

    readonly property InputSummarySteps inputSummarySteps: InputSummarySteps {
        shell: root.shell
        inputPage: root.inputPage
        state: root.state
    }

    readonly property CoreInputSteps coreInputSteps: CoreInputSteps {
        shell: root.shell
    }

    readonly property LiveInputSteps liveInputSteps: LiveInputSteps {
        shell: root.shell
    }

    readonly property KeypadSteps keypadSteps: KeypadSteps {
        shell: root.shell
    }

    readonly property PositionSteps positionSteps: PositionSteps {
        shell: root.shell
        inputPage: root.inputPage
    }

    readonly property ControllerProfileSteps controllerProfileSteps: ControllerProfileSteps {
        shell: root.shell
        stack: root.stack
        fixture: root.controllerProfileFixture
    }
}
