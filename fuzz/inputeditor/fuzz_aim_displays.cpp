// The input service's display list through the binding model's aim displays: any bytes must give
// at most 32 entries, each numbered and labelled, and never crash.
#include "inputbindingmodel.h"
#include "inputprobes.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Each input replaces only the display text on one shared model, then checks the entries that
    // model derives from it.
    static int argc = 1;
    static char name[] = "fuzz_aim_displays";
    static char *argv[] = {name, nullptr};
    // The application is created once, on the first input, because no initialiser is defined here;
    // argc and argv are static since QCoreApplication requires them to stay valid for its whole
    // lifetime.
    static QCoreApplication application(argc, argv);
    // The model is built once and never deleted, so every run reuses its session and client.
    static orvanel::InputBindingModel *model = [] {
        auto *created = new orvanel::InputBindingModel;
        created->configureCore(QStringLiteral("/nowhere"), QString(), QString(), false, QStringLiteral("igspc"),
                               QString());
        orvanel::CoreInputClientProbe{created->inputSession().client()}.aimSupported() = true;
        return created;
    }();

    // The raw bytes become the displays field as they are, overwriting the previous run's value.
    orvanel::LiveInputProbe{model->inputSession().live()}.inventory().set_displays(
        std::string(reinterpret_cast<const char *>(data), size));
    const QVariantList displays = model->aimDisplays();
    // Any input over 65536 bytes must give no entries; for example, 70000 bytes must yield an
    // empty list.
    if (displays.size() > 32 || (size > 65536 && !displays.isEmpty()))
        __builtin_trap();
    for (const QVariant &entry : displays) {
        const QVariantMap display = entry.toMap();
        if (display.value(QStringLiteral("number")).toInt() < 1 || display.value(QStringLiteral("label")).toString().isEmpty())
            __builtin_trap();
    }
    return 0;
}
