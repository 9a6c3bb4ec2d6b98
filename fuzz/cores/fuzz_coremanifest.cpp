// A core folder is outside input: whatever "core.json" and the games and settings files it names
// hold gives a core or none, never an exception or a crash. The input is split at NUL bytes into
// "core.json", "games.json" and "settings.schema.json"; a missing part is an empty file.
#include "coremanifestreader.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\0');
    int part = 0;
    for (const char *name : {"core.json", "games.json", "settings.schema.json"}) {
        QFile file(folder.filePath(QLatin1String(name)));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(parts.value(part++));
    }
    const std::optional<orvanel::CoreDescriptor> core = orvanel::cores::readCoreManifest(folder.filePath("core.json"));
    if (core) {
        // What the reader promises of every core it gives.
        if (core->id.isEmpty() || core->name.isEmpty() || core->system.id.isEmpty())
            std::abort();
        for (const orvanel::GameDescriptor &game : core->games) {
            if (game.id.isEmpty() || game.title.isEmpty() || game.systemId != core->system.id)
                std::abort();
        }
        for (const orvanel::SettingDefinition &setting : core->settings) {
            if (setting.key.isEmpty())
                std::abort();
        }
    }
    return 0;
}
