// What the game core client makes of outside bytes without a core process: a core's answer about a
// game's user data (checked against a state folder), and the InstalledGame and CardEditorDocument
// messages of a core's replies turned into the maps QML reads. Whatever arrives, nothing crashes,
// a user-data location never lies outside the state folder, a catalogue entry has its 15 keys and a
// card document map its 16 (17 per field), or none for a document without a view.
//
// Input: one byte choosing the conversion (0: the data-locations answer as a probe printed it,
// 1: an InstalledGame, 2: a CardEditorDocument), then the bytes.

#include "gamecoreprobe.h"
#include "userdatalocations.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdint>
#include <cstdlib>

using namespace orvanel;

namespace {

const QString kState = QStringLiteral("/srv/orvanel/state");

void checkLocations(const QVariantList &locations)
{
    for (const QVariant &element : locations) {
        const QVariantMap location = element.toMap();
        const QString path = location.value(QStringLiteral("path")).toString();
        if (location.size() != 5 || location.value(QStringLiteral("name")).toString().isEmpty()
            || (path != kState && !path.startsWith(kState + QLatin1Char('/'))) || path != QDir::cleanPath(path))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    switch (data[0] % 3) {
    case 0:
        checkLocations(userDataLocationsFromOutput(bytes, kState));
        break;
    case 1: {
        protocol::InstalledGame game;
        if (!game.ParseFromArray(bytes.constData(), int(bytes.size())))
            break;
        GameCoreClient client;
        client.configure({}, {}, {}, {}, true, (data[0] & 4) ? QStringLiteral("igspc") : QStringLiteral("konami-viper"));
        const QVariantMap entry = GameCoreClientProbe{client}.catalogEntry(game);
        if (entry.size() != 15 || !entry.value(QStringLiteral("id")).toString().startsWith(client.systemId() + QLatin1Char('.')))
            std::abort();
        break;
    }
    default: {
        protocol::CardEditorDocument document;
        if (!document.ParseFromArray(bytes.constData(), int(bytes.size())))
            break;
        GameCoreClient client;
        GameCoreClientProbe probe{client};
        probe.cardRawExportCapable() = (data[0] & 4) != 0;
        const QVariantMap map = probe.cardEditorMap(document);
        if (document.view() == 0 ? !map.isEmpty() : map.size() != 16)
            std::abort();
        for (const QVariant &field : map.value(QStringLiteral("fields")).toList()) {
            if (field.toMap().size() != 17)
                std::abort();
        }
        break;
    }
    }
    return 0;
}
