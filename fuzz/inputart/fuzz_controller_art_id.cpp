// The controller artwork provider on arbitrary image ids and requested sizes: it must never crash,
// an id it refuses gives a null image and leaves the size alone, and an image it gives has a
// size within the cap that it also reports.
//
// Input: two bytes of requested width and height (each minus 2, so that "not given" sides occur;
// kept small so that runs stay fast), then the id as UTF-8.
#include "controllerart.h"

#include <QGuiApplication>
#include <QImage>

#include <cstddef>
#include <cstdint>

// Qt's font machinery (its per-thread font engines and caches over fontconfig, FreeType and
// HarfBuzz) keeps what the drawn glyphs loaded until the process ends, without freeing it at exit.
// The provider itself keeps nothing between calls.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libQt6Gui.so\nleak:libfontconfig.so\nleak:libfreetype.so\nleak:libharfbuzz.so\n";
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static orvanel::ControllerArt art;

    if (size < 2)
        return 0;
    const QSize requested(int(data[0] % 128) - 2, int(data[1] % 128) - 2);
    const QString id = QString::fromUtf8(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    const QSize untouched(-7, -7);
    QSize produced = untouched;
    const QImage image = art.requestImage(id, &produced, requested);
    if (image.isNull()) {
        if (produced != untouched)
            __builtin_trap();
        return 0;
    }
    if (id.count(QLatin1Char('/')) != 3 || produced != image.size())
        __builtin_trap();
    if (image.width() > orvanel::ControllerArt::kMaxSide || image.height() > orvanel::ControllerArt::kMaxSide)
        __builtin_trap();
    if (requested.width() > 0 && image.width() != requested.width())
        __builtin_trap();
    return 0;
}
