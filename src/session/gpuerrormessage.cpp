/*
 * Turns a core's crash text into a translated user message followed by the original text when the
 * text carries a GPU error marker, and returns any other text unchanged.
 */
#include "gpuerrormessage.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace orvanel {

QString gpuErrorMessage(const QString &text)
{
    // Compiled once per process; the code must be lowercase letters and hyphens followed directly
    // by a colon, so "GPU_ERROR code=Api:" does not match and the text comes back as it is.
    static const QRegularExpression marker(QStringLiteral("GPU_ERROR code=([a-z-]+):"));
    const QRegularExpressionMatch match = marker.match(text);
    if (!match.hasMatch())
        return text;
    struct Known {
        const char *code;
        const char *message;
    };
    static const Known known[] = {
        {"no-devices", QT_TRANSLATE_NOOP("Orvanel", "The graphics driver did not expose any Vulkan devices.")},
        {"name-unmatched", QT_TRANSLATE_NOOP("Orvanel", "The requested graphics device was not found.")},
        {"name-ambiguous", QT_TRANSLATE_NOOP("Orvanel", "The requested graphics device name matches multiple GPUs.")},
        {"type-unavailable", QT_TRANSLATE_NOOP("Orvanel", "The selected graphics device type is unavailable.")},
        {"hardware-unavailable",
         QT_TRANSLATE_NOOP("Orvanel", "No supported hardware GPU was found. Software rendering is unavailable.")},
        {"capabilities-missing",
         QT_TRANSLATE_NOOP("Orvanel", "The GPU lacks required rendering capabilities. See the missing features below.")},
        {"api-error",
         QT_TRANSLATE_NOOP("Orvanel", "The Vulkan graphics driver failed to initialize. Check the driver installation.")},
    };
    const QString code = match.captured(1);
    // An unknown code, such as "gpu-lost", keeps this generic message; QT_TRANSLATE_NOOP only
    // marks strings for extraction, so translation happens at the return.
    const char *message = QT_TRANSLATE_NOOP("Orvanel", "GPU initialization failed.");
    for (const Known &entry : known) {
        if (code == QLatin1String(entry.code))
            message = entry.message;
    }
    // For "GPU_ERROR code=no-devices: x" the result is the translated no-devices sentence, a line
    // feed, and then the whole text with its marker.
    return QCoreApplication::translate("Orvanel", message) + QLatin1Char('\n') + text;
}

} // namespace orvanel
