#pragma once

#include "coreinputsession.h"
#include "devicecatalog.h"
#include "pointeraccess.h"
#include "regionalinputcopy.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QWindow>

#include <memory>
#include <optional>

namespace harlix {
class LiveInputState;
}

namespace orvanel {

class CrosshairProfiles;
class FrontendDocumentStore;
class GameCoreClient;
class GameLibraryModel;
class WindowPlacement;

// One action of the edited game as the binding editor lists it. `pads` names its bindings:
// "core/<n>" (the n-th entry of the draft's "bindings") with a core, "<device>/<control>" in the
// preview.
struct BindingRow {
    QString id;
    QString group;
    QString name;
    QString key;
    QStringList pads;

    bool operator==(const BindingRow &) const = default;
};

// The input-service set-up of one core family.
struct InputCoreConfig {
    QString program;
    QString package;
    QString state;
    bool providers = true;
    QString context;
};

// The back end of the input binding editor ("inputBindingModel" in QML). It edits one game's
// input at a time: with an input core (configured, or managed by the runtime coordinator) through
// its CoreInputSession's draft, otherwise on built-in preview data in memory. It presents actions
// as rows, their bindings, the devices of the live inventory and their controls, learns keys and
// device elements, and turns the pages' edits into session edits. GUI thread only; nothing here
// throws to its callers.
class InputBindingModel : public QObject
{
    Q_OBJECT

    Q_PROPERTY(bool dirty READ dirty NOTIFY changed)
    Q_PROPERTY(bool available READ available NOTIFY changed)
    Q_PROPERTY(int regionalTargetCount READ regionalTargetCount NOTIFY changed)
    Q_PROPERTY(bool canCopyRegions READ canCopyRegions NOTIFY changed)
    Q_PROPERTY(QVariantList regionalCopyResults READ regionalCopyResults NOTIFY changed)
    Q_PROPERTY(QString gameId READ gameId NOTIFY changed)
    Q_PROPERTY(QString group READ group WRITE setGroup NOTIFY changed)
    Q_PROPERTY(QString selectedId READ selectedId WRITE select NOTIFY changed)
    Q_PROPERTY(QString selectedName READ selectedName NOTIFY changed)
    Q_PROPERTY(QString selectedKey READ selectedKey NOTIFY changed)
    Q_PROPERTY(QString selectedControl READ selectedControl NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QVariantList bindingGroups READ availableGroups NOTIFY changed)
    Q_PROPERTY(bool playerHasBindings READ playerHasBindings NOTIFY changed)
    Q_PROPERTY(QVariantList pointerConflicts READ pointerConflicts NOTIFY changed)
    Q_PROPERTY(QVariantMap cabinetPresentation READ cabinetPresentation NOTIFY changed)
    Q_PROPERTY(QStringList selectedBindings READ selectedBindings NOTIFY changed)
    Q_PROPERTY(QVariantList bindingDetails READ bindingDetails NOTIFY changed)
    Q_PROPERTY(QStringList conflicts READ conflicts NOTIFY changed)
    Q_PROPERTY(int bindingIndex READ bindingIndex WRITE setBindingIndex NOTIFY changed)
    Q_PROPERTY(bool listening READ listening NOTIFY changed)
    Q_PROPERTY(QString keyCaptureHint READ keyCaptureHint NOTIFY changed)
    Q_PROPERTY(QVariantList devices READ devices NOTIFY changed)
    Q_PROPERTY(QObject *pointerAccess READ pointerAccessObject CONSTANT)
    Q_PROPERTY(QString deviceId READ deviceId WRITE selectDevice NOTIFY changed)
    Q_PROPERTY(QString deviceName READ deviceName NOTIFY changed)
    Q_PROPERTY(QString layoutFamily READ layoutFamily NOTIFY changed)
    Q_PROPERTY(QVariantMap controllerPresentation READ controllerPresentation NOTIFY changed)
    Q_PROPERTY(QVariantList deviceControls READ deviceControls NOTIFY changed)
    Q_PROPERTY(QVariantList extraControls READ extraControls NOTIFY changed)
    // Changes whenever deviceControls and extraControls were built again: a view holding them can
    // skip reading thousands of controls again at a change that left them as they were.
    Q_PROPERTY(int controlListsRevision READ controlListsRevision NOTIFY changed)
    Q_PROPERTY(bool realCore READ realCore NOTIFY changed)
    Q_PROPERTY(bool runningCore READ runningCore NOTIFY changed)
    Q_PROPERTY(bool runningLearningSupported READ runningLearningSupported NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY liveStateChanged)
    Q_PROPERTY(QString coreError READ coreError NOTIFY changed)
    // `coreError` is the failure of an input service that could not be started, in any language.
    Q_PROPERTY(bool serviceMissing READ serviceMissing NOTIFY changed)
    Q_PROPERTY(QVariantList keyChoices READ keyChoices NOTIFY changed)
    Q_PROPERTY(bool canSetKey READ canSetKey NOTIFY changed)
    Q_PROPERTY(bool canUseWindowMouse READ canUseWindowMouse NOTIFY changed)
    Q_PROPERTY(int selectedKind READ selectedKind NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool deviceLearning READ deviceLearning NOTIFY liveStateChanged)
    Q_PROPERTY(bool deviceReady READ deviceReady NOTIFY liveStateChanged)
    Q_PROPERTY(bool canOpenMidi READ canOpenMidi NOTIFY liveStateChanged)
    Q_PROPERTY(bool deviceCommandBusy READ deviceCommandBusy NOTIFY liveStateChanged)
    Q_PROPERTY(QString liveStatus READ liveStatus NOTIFY liveStateChanged)
    Q_PROPERTY(bool aimSupported READ aimSupported NOTIFY changed)
    Q_PROPERTY(QVariantMap positionConfiguration READ positionConfiguration NOTIFY changed)
    Q_PROPERTY(bool aimTestSupported READ aimTestSupported NOTIFY changed)
    Q_PROPERTY(bool aimTestActive READ aimTestActive NOTIFY aimTestChanged)
    Q_PROPERTY(bool aimTestFocused READ aimTestFocused NOTIFY aimTestChanged)
    Q_PROPERTY(bool aimTestTuning READ aimTestTuning NOTIFY aimTestChanged)
    Q_PROPERTY(QVariantMap aimTestGeometry READ aimTestGeometry NOTIFY changed)
    Q_PROPERTY(QVariantList aimPlayers READ aimPlayers NOTIFY changed)
    Q_PROPERTY(QVariantList aimSurfaces READ aimSurfaces NOTIFY changed)
    Q_PROPERTY(QVariantList aimDisplays READ aimDisplays NOTIFY liveStateChanged)
    Q_PROPERTY(QVariantMap aimConfiguration READ aimConfiguration NOTIFY changed)
    Q_PROPERTY(QVariantMap aimPosition READ aimPosition NOTIFY observationChanged)
    Q_PROPERTY(bool windowPointerSelected READ windowPointerSelected NOTIFY liveStateChanged)
    Q_PROPERTY(QVariantMap windowPointerPosition READ windowPointerPosition NOTIFY observationChanged)
    Q_PROPERTY(QVariantMap liveValues READ liveValues NOTIFY observationChanged)
    Q_PROPERTY(QVariantMap rawLiveValues READ rawLiveValues NOTIFY observationChanged)
    Q_PROPERTY(QVariantMap analogValues READ analogValues NOTIFY observationChanged)
    Q_PROPERTY(QVariantMap previewActions READ previewActionValues NOTIFY observationChanged)
    Q_PROPERTY(QVariantList liveActivity READ liveActivity NOTIFY observationChanged)
    Q_PROPERTY(QVariantList manualRoles READ manualRoles NOTIFY liveStateChanged)

public:
    explicit InputBindingModel(QObject *parent = nullptr);
    ~InputBindingModel() override;

    // Set-up by the start-up code and the runtime coordinator (inputbindingmodel.cpp).
    void setGameLibrary(GameLibraryModel *library);
    void setCrosshairProfiles(CrosshairProfiles *profiles);
    void setWindowPlacement(WindowPlacement *placement) { windowPlacement = placement; }
    // The game core client of a family ("igspc", "konami-viper"); the client outlives no model call
    // made after it is gone, so it is held guarded.
    void setGameCore(const QString &family, GameCoreClient *client);
    void setPreviewDevices(const QStringList &ids) { previewDeviceFilter = ids; }
    // The view preferences' store; the default database unless a test points elsewhere.
    void setDocumentStorePath(const QString &path) { documentStorePath = path; }
    void configureCore(const QString &program, const QString &package, const QString &state, bool providers,
                       const QString &family, const QString &context);
    void removeCore(const QString &family);
    void setMaintenance(const QString &core, bool on);
    // Marks the cores as managed by the runtime coordinator; real-core mode from then on.
    void setManagedCores(bool managed);
    void setNativeGameId(const QString &gameId, const QString &nativeGameId);
    void updateGameTitles(const QVariantList &games);
    // The input session holds a core: a running game's core, a service client or process, or an
    // outstanding operation.
    bool holdsCore() const;

    // Replaces the preview device catalogue with its valid devices (inputbindingmodel_devices.cpp).
    void loadDeviceCatalog(const QVariantList &devices);

    // Learning entry points of the keyboard capture (inputbindingmodel_learning.cpp).
    void rejectKey();
    void injectKey(uint usage, bool pressed);
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Brings the live runtime in line with the draft and the observation (inputbindingmodel_live.cpp).
    void syncLiveRuntime(uint usage, int pressed);
    void resetLiveRuntime();

    const CoreInputSession &inputSession() const { return session; }
    CoreInputSession &inputSession() { return session; }

    // Property reads.
    bool dirty() const;
    bool available() const;
    // Whether a copy of the bindings to the regional versions is still under way.
    bool regionalCopyRunning() const { return regionalCopy.running(); }
    int regionalTargetCount() const;
    bool canCopyRegions() const;
    QVariantList regionalCopyResults() const { return m_regionalCopyResults; }
    QString gameId() const { return m_gameId; }
    QString group() const { return m_group; }
    QString selectedId() const { return m_selectedId; }
    QString selectedName() const;
    QString selectedKey() const;
    QString selectedControl() const;
    QVariantList rows() const;
    bool playerHasBindings() const;
    QVariantList pointerConflicts() const;
    QVariantMap cabinetPresentation() const;
    QStringList selectedBindings() const;
    QVariantList bindingDetails() const;
    QStringList conflicts() const;
    int bindingIndex() const { return m_bindingIndex; }
    bool listening() const { return m_listening; }
    QString keyCaptureHint() const { return m_keyCaptureHint; }
    QVariantList devices() const;
    QObject *pointerAccessObject() const { return const_cast<PointerAccess *>(&pointerAccess); }
    QString deviceId() const { return m_deviceId; }
    QString deviceName() const;
    QString layoutFamily() const;
    QVariantMap controllerPresentation() const;
    QVariantList deviceControls() const;
    QVariantList extraControls() const;
    int controlListsRevision() const { return controlLists().revisionNumber; }
    bool realCore() const { return runtimeManaged || !inputCoreProgram.isEmpty(); }
    bool runningCore() const { return session.runningCore() != nullptr; }
    bool runningLearningSupported() const;
    bool busy() const;
    QString coreError() const { return errorText.isEmpty() ? session.error() : errorText; }
    bool serviceMissing() const { return errorText.isEmpty() && session.serviceMissing(); }
    QVariantList keyChoices() const;
    bool canSetKey() const;
    bool canUseWindowMouse() const;
    int selectedKind() const;
    QString title() const;
    bool deviceLearning() const { return realCore() && session.live().capturing(); }
    bool deviceReady() const;
    bool canOpenMidi() const;
    bool deviceCommandBusy() const { return commandPending(); }
    QString liveStatus() const;
    bool aimSupported() const { return realCore() && session.client().aimSupported(); }
    QVariantMap positionConfiguration() const;
    bool aimTestSupported() const;
    bool aimTestActive() const { return !aimTestWindow.isNull(); }
    bool aimTestFocused() const;
    bool aimTestTuning() const { return aimTestTuningHeld || aimTestModal; }
    QVariantMap aimTestGeometry() const;
    QVariantList aimPlayers() const;
    QVariantList aimSurfaces() const;
    QVariantList aimDisplays() const;
    QVariantMap aimConfiguration() const;
    QVariantMap aimPosition() const;
    bool windowPointerSelected() const;
    QVariantMap windowPointerPosition() const;
    QVariantMap liveValues() const;
    QVariantMap rawLiveValues() const;
    QVariantMap analogValues() const;
    QVariantMap previewActionValues() const { return previewActions; }
    QVariantList liveActivity() const;
    QVariantList manualRoles() const;

    // Invokables, in the order the pages' interface lists them.
    Q_INVOKABLE bool applyAllRegions();
    Q_INVOKABLE bool useWindowMouse();
    Q_INVOKABLE QVariantList availableGroups() const;
    Q_INVOKABLE bool setPhysicalKey(uint usage);
    Q_INVOKABLE bool closeEditor();
    Q_INVOKABLE void setEditorFocus(bool focused);
    Q_INVOKABLE void setAimTestModal(bool value);
    Q_INVOKABLE int draftCrosshairSize(int player);
    Q_INVOKABLE bool stageCrosshairSize(int size);
    Q_INVOKABLE void acknowledgeCrosshairEditor(const QString &game, const QVariantList &players);
    Q_INVOKABLE bool beginAimTest(QObject *window);
    Q_INVOKABLE void endAimTest();
    Q_INVOKABLE void aimTestPointer(double x, double y, bool pressed, bool inside = true);
    Q_INVOKABLE bool setPositionConfiguration(const QVariantMap &values);
    Q_INVOKABLE bool resetPositionConfiguration();
    Q_INVOKABLE bool setAimConfiguration(const QVariantMap &values);
    Q_INVOKABLE bool resetAimConfiguration();
    Q_INVOKABLE void removeDefaultPointerButtons();
    Q_INVOKABLE bool clearPlayerBindings(const QString &group);
    Q_INVOKABLE bool clearConflictingSystemPointers(const QStringList &groups);
    Q_INVOKABLE int newAimMode();
    Q_INVOKABLE bool previewAimConfiguration(const QVariantMap &values);
    Q_INVOKABLE QVariantMap aimAxisReadings(int mode);
    Q_INVOKABLE void endAimPreview();
    Q_INVOKABLE bool previewWindowPointer(double x, double y, bool valid);
    Q_INVOKABLE bool openMidi();
    Q_INVOKABLE bool assignRole(const QString &role);
    Q_INVOKABLE bool beginDeviceLearning(bool append);
    Q_INVOKABLE void cancelDeviceLearning();
    Q_INVOKABLE bool openPreview(const QString &game);
    Q_INVOKABLE bool supportsPreview(const QString &game) const;
    Q_INVOKABLE void setGroup(const QString &group);
    Q_INVOKABLE void select(const QString &id);
    Q_INVOKABLE void selectDevice(const QString &id);
    Q_INVOKABLE void setBindingIndex(int index);
    Q_INVOKABLE bool bindControl(const QString &control, bool append = false);
    Q_INVOKABLE void removePad();
    Q_INVOKABLE void beginLearning();
    Q_INVOKABLE bool beginBinding(int index = -1, float direction = 1.0f);
    Q_INVOKABLE void removeBinding(int index);
    Q_INVOKABLE bool tuneBinding(int index, const QVariantMap &changes);
    Q_INVOKABLE QVariant rawBindingValue(int index) const;
    Q_INVOKABLE void cancelLearning();
    Q_INVOKABLE bool captureKey(const QString &key);
    Q_INVOKABLE bool capturePhysicalKey(uint usage);
    Q_INVOKABLE void clearKey();
    Q_INVOKABLE void savePreview();
    Q_INVOKABLE void discard();
    Q_INVOKABLE void restoreDefaults();
    Q_INVOKABLE bool pressedFor(const QString &id, const QString &control) const;

signals:
    void regionalCopyFinished();
    void changed();
    void saveFinished();
    void editorClosed();
    void liveStateChanged();
    void observationChanged();
    void aimTestChanged();
    void aimTestShortcut(int action, int steps);
    void bindingCaptured();

private:
    friend struct InputBindingModelProbe; // tests look inside

    // Lifecycle (inputbindingmodel.cpp).
    bool editorBusy() const;
    bool commandPending() const;
    bool clientCarriesRequests() const;
    bool commitStagedDisplays();
    bool commitCrosshairSizes(); // inputbindingmodel_crosshairs.cpp
    void sessionChanged();
    void sessionSaved();
    void sessionClosed();
    void inventoryChanged();
    void liveStateChange();
    void liveObservationChange();
    void deviceCaptured(const protocol::InputLearn &learn);
    bool previewDirty() const;

    // Preview and view preferences (inputbindingmodel_preview.cpp).
    void loadDevicePreference();
    void saveDevicePreference(const QVariantMap &preference);

    // Rows and selection (inputbindingmodel_rows.cpp).
    void rebuildRows();
    const BindingRow *selectedRow() const;
    BindingRow *selectedRow();
    int keyBindingIndex(const QString &action) const;
    const CatalogDevice *catalogDevice(const QString &id) const;
    void followDeviceInventory();
    void abandonDeviceLearning();
    static int padIndex(const QString &pad);

    // Binding details (inputbindingmodel_details.cpp).
    QVariantList describeBindings(const QStringList &pads) const;
    quint64 bindingDeviceId(const QJsonObject &binding) const;
    QString keyUsageName(uint usage) const;
    double liveBindingValue(const protocol::InputElement &element, double reading, bool analogView);

    // Live runtime (inputbindingmodel_live.cpp).
    void dropLiveRuntime();
    void buildLiveRuntime(const QByteArray &profile, const QList<quint64> &monitored, const QSet<QString> &aimActions);
    void feedLiveRuntime(uint usage, int pressed, const QList<quint64> &monitored);

    // Learning (inputbindingmodel_learning.cpp).
    void updateAimTestTuning(bool previous);

    // Aim test (inputbindingmodel_aimtest.cpp): the previewed aim of the player being edited, if
    // a preview is in force and holds one; the display the test runs on (empty: the editor's);
    // the handlers of the test window's focus and screen.
    std::optional<QJsonObject> previewedAim() const;
    QString aimTestDisplayKey() const;
    void aimTestFocusChanged(QWindow *window, QWindow *focus);
    void aimTestScreenChanged(QWindow *window);

    // Aim configuration (inputbindingmodel_aim.cpp): the aim player of the current group, empty
    // when the group has none; the aim's button entries and display bindings.
    QVariantMap aimPlayer() const;
    QVariantList aimButtons(const QVariantMap &player) const;
    QVariantList aimDisplayBindings() const;

    // The core family of a library game id: the part before its first dot.
    static QString familyOf(const QString &game);

    // Regional copies (inputbindingmodel_regional.cpp).
    QList<RegionalInputCopy::Target> regionalTargets() const;
    QString nativeGameIdOf(const QString &game) const;
    void startPreparedCopy();
    void regionalCopyDone(const QVariantMap &result);
    void reopenAfterCopy();
    void followRegionalCopy();
    void finishRegionalCopy();

    // Devices (inputbindingmodel_devices.cpp).
    QVariantMap selectedDeviceEntry() const;
    // The selected device's observation while it is connected and captured; none otherwise.
    const protocol::InputMonitor *selectedMonitor() const;
    const protocol::InputDevice *selectedLiveDevice() const;
    // The selected device's controls and the extra ones among them, built again only when what
    // they are built from changed: with a core, the live device, its details and the selected
    // action's kind; in the preview, the device chosen from the catalogue.
    struct ControlLists {
        bool valid = false;
        bool real = false;
        quint64 device = 0;
        quint64 revision = 0;
        int kind = -1;
        QString previewDevice;
        QVariantList controls;
        QVariantList extra;
        // Where the first control of each id lies in `controls`.
        QHash<QString, qsizetype> byId;
        int revisionNumber = 0;
    };
    const ControlLists &controlLists() const;

    // Members, in the order their objects are built.
    WindowPlacement *windowPlacement = nullptr;
    QJsonObject stagedDisplays;
    QList<BindingRow> rowsList;
    QList<BindingRow> savedRows;
    QList<BindingRow> defaultRows;
    QList<CatalogDevice> previewDevices;
    mutable ControlLists controlCache; // dropped whenever the preview catalogue changes
    mutable int controlListsBuilt = 0;
    QStringList previewDeviceFilter;
    QHash<QString, QList<BindingRow>> previewSavedRows;
    QHash<QString, QString> gameTitles;
    QHash<QString, QString> nativeGameIds;
    QString m_gameId;
    QString m_group = QStringLiteral("p1");
    QString m_selectedId;
    QString m_deviceId;
    int m_bindingIndex = 0;
    bool m_listening = false;
    QString m_keyCaptureHint;
    QString learningActionId;
    QByteArray learningSnapshot;
    int learningBindingIndex = -1;
    float learningDirection = 1.0f;
    CoreInputSession session;
    QPointer<GameLibraryModel> gameLibrary;
    RegionalInputCopy regionalCopy;
    int regionalCopyState = 0;
    QList<RegionalInputCopy::Target> pendingCopyTargets;
    RegionalInputCopy::Source pendingCopySource;
    QJsonObject pendingCopyProfile;
    QByteArray pendingCopyDocument;
    QJsonArray pendingCopyActions;
    QVariantList m_regionalCopyResults;
    PointerAccess pointerAccess;
    QHash<QString, InputCoreConfig> coreConfigs;
    QHash<QString, QPointer<GameCoreClient>> gameCores;
    QSet<QString> maintenanceCores;
    bool runtimeManaged = false;
    QString inputCoreProgram;
    QString errorText;
    QVariantMap devicePreference;
    bool deviceChoiceSettled = false;
    QString deviceLearningActionId;
    QByteArray deviceLearningSnapshot;
    int deviceLearningBindingIndex = -1;
    quint64 deviceLearningTicket = 0;
    QHash<QString, float> digitalStates;
    QByteArray aimPreviewJson;
    QPointer<QWindow> aimTestWindow;
    QVariantMap aimTestDisplay;
    QVariantMap aimTestFrozenPosition;
    bool aimTestOwnsPreview = false; // the test started the aim preview and ends it
    bool aimTestOutside = false;     // the test window's last pointer sample lay off the test area
    bool aimTestModal = false;
    bool aimTestTuningHeld = false;
    QSet<int> aimTestHeldKeys;
    QPointer<CrosshairProfiles> crosshairProfiles;
    QHash<int, int> stagedCrosshairSizes;
    QVariantMap previewActions;
    QStringList liveActionOrder;
    // The model's own live runtime and what it was built from (inputbindingmodel_live.cpp).
    std::unique_ptr<harlix::LiveInputState> liveState;
    QJsonObject liveDraft;    // the draft liveDraftJson was written from (shares its data)
    QByteArray liveDraftJson; // so steady syncs do not write the draft out again
    QByteArray liveProfileJson;
    QByteArray liveDeviceSignature;
    QByteArray liveSessionKey;
    int aimWindowWidth = -1;
    int aimWindowHeight = -1;
    quint64 liveSelectedDeviceId = 0;
    quint64 liveKeyboardId = 0;
    quint64 liveSelectedRuntimeId = 0;
    QHash<quint64, quint64> liveDeviceIds;
    QSet<QString> liveButtonKeys;
    QHash<QString, float> livePushedValues;
    QHash<QString, double> liveAccumulated;
    bool liveAbsoluteAim = false;
    int liveBuilds = 0; // runtimes built so far: tells a reuse from a rebuild
    QString documentStorePath;
    QList<QMetaObject::Connection> libraryConnections;
};

} // namespace orvanel
