#include "inputbindingmodel.h"

#include "live_input_state.h"
#include "monotonic_clock.h"
#include "platform/displaymode.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QScreen>

#include <algorithm>
#include <cmath>

// The aim test: the aim of the player being edited, tried on a full-screen window over the display
// the aim is bound to before anything is saved. The window's own mouse drives the window-pointer
// devices of the live runtime; holding Ctrl or the keep-adjustments prompt pauses it for tuning.

namespace orvanel {

namespace {

const char *const kUnmatchedDisplay =
    QT_TRANSLATE_NOOP("Orvanel", "The selected display cannot be matched. Select its display binding again.");

// A compositor that owns pointer grabs refuses them from clients; asking only produces warnings.
bool mayGrabMouse()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool sameRect(const QVariantMap &display, const QRect &rect)
{
    return display.value(QStringLiteral("x")).toInt() == rect.x() && display.value(QStringLiteral("y")).toInt() == rect.y()
        && display.value(QStringLiteral("width")).toInt() == rect.width()
        && display.value(QStringLiteral("height")).toInt() == rect.height();
}

// A display entry of the input service names a screen by its name, its logical geometry, or the
// mode it runs in (which is all that matches on a scaled display).
bool displayMatches(const QVariantMap &display, const QScreen &screen)
{
    const QString name = display.value(QStringLiteral("name")).toString();
    if (!name.isEmpty() && name == screen.name())
        return true;
    if (sameRect(display, screen.geometry()))
        return true;
    const std::optional<QRect> mode = platform::currentDisplayMode(screen);
    return mode && sameRect(display, *mode);
}

} // namespace

bool InputBindingModel::aimTestSupported() const
{
    return aimSupported() && session.client().aimTestSupported();
}

bool InputBindingModel::aimTestFocused() const
{
    return !aimTestWindow.isNull() && QGuiApplication::focusWindow() == aimTestWindow.data();
}

QString InputBindingModel::aimTestDisplayKey() const
{
    const QVariantMap configuration = aimConfiguration();
    QString display = configuration.value(QStringLiteral("display")).toString();
    QString surface = configuration.value(QStringLiteral("surface")).toString();
    QVariantList bindings = configuration.value(QStringLiteral("displays")).toList();
    if (const std::optional<QJsonObject> aim = previewedAim()) {
        display = aim->value(QStringLiteral("display")).toString();
        surface = aim->value(QStringLiteral("surface")).toString();
        bindings = QJsonDocument::fromJson(aimPreviewJson).object().value(QStringLiteral("displays")).toArray().toVariantList();
    }
    if (!display.isEmpty())
        return display;
    // A stored aim carries no display of its own: its game screen's display binding is its
    // display, the last one of that screen counting.
    for (const QVariant &entry : std::as_const(bindings)) {
        const QVariantMap binding = entry.toMap();
        if (binding.value(QStringLiteral("surface")).toString() == surface)
            display = binding.value(QStringLiteral("display")).toString();
    }
    return display;
}

std::optional<QJsonObject> InputBindingModel::previewedAim() const
{
    if (aimPreviewJson.isEmpty())
        return std::nullopt;
    const QString xAction = aimConfiguration().value(QStringLiteral("player")).toMap().value(QStringLiteral("x")).toString();
    std::optional<QJsonObject> found;
    const QJsonArray aims = QJsonDocument::fromJson(aimPreviewJson).object().value(QStringLiteral("aims")).toArray();
    for (const QJsonValue &value : aims) {
        const QJsonObject aim = value.toObject();
        if (aim.value(QStringLiteral("xAction")) == QJsonValue(xAction))
            found = aim;
    }
    return found;
}

QVariantMap InputBindingModel::aimTestGeometry() const
{
    if (!aimTestWindow.isNull()) {
        const QRect geometry = aimTestWindow->geometry();
        return {{QStringLiteral("version"), 1},
                {QStringLiteral("width"), geometry.width()},
                {QStringLiteral("height"), geometry.height()},
                {QStringLiteral("region"), QVariantList{0.0, 0.0, 1.0, 1.0}}};
    }
    QString surface = aimConfiguration().value(QStringLiteral("surface")).toString();
    if (const std::optional<QJsonObject> aim = previewedAim())
        surface = aim->value(QStringLiteral("surface")).toString();
    for (const QVariant &entry : aimSurfaces()) {
        const QVariantMap map = entry.toMap();
        if (map.value(QStringLiteral("id")).toString() == surface)
            return map.value(QStringLiteral("test")).toMap();
    }
    return {};
}

bool InputBindingModel::beginAimTest(QObject *object)
{
    auto *window = qobject_cast<QWindow *>(object);
    if (!window || !realCore() || !aimTestSupported() || !deviceReady() || !aimTestWindow.isNull() || runningCore())
        return false;

    const QVariantMap configuration = aimConfiguration();
    const QVariantMap geometry = aimTestGeometry();
    if (geometry.value(QStringLiteral("version")).toInt() != 1 || geometry.value(QStringLiteral("width")).toInt() < 1
        || geometry.value(QStringLiteral("height")).toInt() < 1)
        return false;

    const QString displayKey = aimTestDisplayKey();

    const QWindow *owner = window->transientParent() ? window->transientParent() : window;
    QScreen *ownerScreen = owner->screen();

    // Without a display binding the test runs where the editor is, as long as the service knows
    // that display; with one, the bound display must name exactly one screen.
    QScreen *testScreen = nullptr;
    QVariantMap matched;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (const QVariant &entry : aimDisplays()) {
        const QVariantMap display = entry.toMap();
        if (!display.value(QStringLiteral("available")).toBool())
            continue;
        if (!displayKey.isEmpty() && display.value(QStringLiteral("id")).toString() != displayKey)
            continue;
        QList<QScreen *> candidates;
        for (QScreen *screen : screens) {
            if (displayMatches(display, *screen))
                candidates.append(screen);
        }
        if (!displayKey.isEmpty() && candidates.size() == 1) {
            testScreen = candidates.constFirst();
            matched = display;
            break;
        }
        if (displayKey.isEmpty() && ownerScreen && candidates.contains(ownerScreen)) {
            testScreen = ownerScreen;
            matched = display;
            break;
        }
    }
    if (!testScreen) {
        errorText = QCoreApplication::translate("Orvanel", kUnmatchedDisplay);
        emit changed();
        return false;
    }

    aimTestOwnsPreview = aimPreviewJson.isEmpty();
    if (aimTestOwnsPreview && !previewAimConfiguration(configuration)) {
        aimTestOwnsPreview = false;
        return false;
    }

    window->setScreen(testScreen);
    window->setGeometry(testScreen->geometry());
    aimTestWindow = window;
    aimTestDisplay = matched;
    aimTestOutside = false;

    // Connected once per window, for as long as the window lives, however many tests it runs.
    if (!window->property("aimTestConnected").toBool()) {
        window->setProperty("aimTestConnected", true);
        const QPointer<InputBindingModel> model(this);
        if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
            connect(application, &QGuiApplication::focusWindowChanged, window, [model, window](QWindow *focus) {
                if (model)
                    model->aimTestFocusChanged(window, focus);
            });
        }
        connect(window, &QWindow::screenChanged, window, [model, window](QScreen *) {
            if (model)
                model->aimTestScreenChanged(window);
        });
    }

    liveProfileJson.clear();
    syncLiveRuntime(0, -1);
    emit aimTestChanged();
    return true;
}

void InputBindingModel::endAimTest()
{
    if (aimTestWindow.isNull())
        return;
    if (mayGrabMouse())
        aimTestWindow->setMouseGrabEnabled(false);
    aimTestWindow.clear();
    aimTestDisplay.clear();
    aimTestHeldKeys.clear();
    aimTestTuningHeld = false;
    aimTestModal = false;
    aimTestFrozenPosition.clear();
    session.live().setMonitors({});
    // A preview the aim settings had in force before the test stays theirs.
    if (aimTestOwnsPreview)
        aimPreviewJson.clear();
    aimTestOwnsPreview = false;
    liveProfileJson.clear();
    syncLiveRuntime(0, -1);
    emit aimTestChanged();
    emit observationChanged();
}

void InputBindingModel::aimTestPointer(double x, double y, bool pressed, bool inside)
{
    if (!aimTestFocused() || aimTestTuning() || !std::isfinite(x) || !std::isfinite(y))
        return;
    syncLiveRuntime(0, -1);
    if (!liveState || liveSelectedRuntimeId == 0)
        return;
    const quint64 time = harlix::monotonic_nanoseconds();
    const harlix::element_sample samples[] = {
        {harlix::element_kind::absolute, 0, 0, float(std::clamp(x, 0.0, 1.0))},
        {harlix::element_kind::absolute, 1, 0, float(std::clamp(y, 0.0, 1.0))},
        {harlix::element_kind::button, 0, 0, pressed ? 1.0f : 0.0f},
        {harlix::element_kind::button, 1, 0, inside ? 0.0f : 1.0f},
    };
    try {
        for (auto it = liveDeviceIds.cbegin(); it != liveDeviceIds.cend(); ++it) {
            const protocol::InputDevice *device = session.live().device(it.key());
            if (!device || device->backend() != "viper-window")
                continue;
            std::vector<harlix::element_sample> batch;
            for (const harlix::element_sample &sample : samples) {
                const bool present = std::any_of(device->elements().cbegin(), device->elements().cend(),
                                                 [&sample](const protocol::InputElement &element) {
                                                     return element.kind() == quint32(sample.kind)
                                                         && element.index() == sample.index && element.channel() == 0;
                                                 });
                if (present)
                    batch.push_back(sample);
            }
            // The runtime counts a refused batch; an empty one is no reading at all.
            if (!batch.empty())
                liveState->inject_pointer(it.value(), batch, time);
        }
    } catch (const std::exception &) {
        // Only the runtime's lock can fail here; the next sync builds a fresh runtime.
        dropLiveRuntime();
    }
    aimTestOutside = !inside;
    syncLiveRuntime(0, -1);
    emit observationChanged();
}

void InputBindingModel::setAimTestModal(bool value)
{
    const bool previous = aimTestTuning();
    // The position is frozen when tuning starts, not again while it lasts.
    if (!aimTestTuningHeld && !aimTestModal && value)
        aimTestFrozenPosition = aimPosition();
    aimTestModal = value;
    updateAimTestTuning(previous);
}

void InputBindingModel::aimTestFocusChanged(QWindow *window, QWindow *focus)
{
    if (aimTestWindow.data() != window)
        return;
    const bool focused = focus == window;
    if (mayGrabMouse())
        window->setMouseGrabEnabled(focused);
    bool editorFocus = focused;
    if (!focused) {
        // Ctrl released elsewhere never reaches the test window: tuning by Ctrl ends with the focus.
        const bool previous = aimTestTuning();
        aimTestHeldKeys.clear();
        aimTestTuningHeld = false;
        updateAimTestTuning(previous);
        cancelLearning();
    } else if (aimTestTuning()) {
        cancelLearning();
        editorFocus = false;
    }
    if (realCore())
        session.live().setFocused(editorFocus);
    emit aimTestChanged();
}

void InputBindingModel::aimTestScreenChanged(QWindow *window)
{
    // The test covers one display; dragged elsewhere it no longer tests that display's aim. The
    // window's own closing ends the test, after its keep-adjustments question if it asks one.
    if (aimTestWindow.data() == window)
        window->close();
}

} // namespace orvanel
