#pragma once

#include "settingdefinition.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The records of cores and their games: what a core's "core.json", games file and settings schema
// say, completed by the package library and by the cores' own catalogues. Plain values held by the
// core manager and copied by the game library.
namespace orvanel {

// One file a game needs to boot.
struct BootFileSpec
{
    QString id;
    QString name;                               // the id when the entry has none
    QString role;                               // "Program", "Firmware", "Security", "BIOS", ...
    bool required = false;
    QString validationMode = QStringLiteral("none");   // "none" or "sha256"
    QString enforcement = QStringLiteral("advisory");
    QStringList acceptedDigests;
    bool mockAvailable = false;                 // counts as present without the user supplying it

    friend bool operator==(const BootFileSpec &, const BootFileSpec &) = default;
};

// One diagnostic panel a core offers to developers.
struct DeveloperPanel
{
    QString id;
    QString name;
    QString category;    // "CPU", "GPU", "I/O"
    QString type;        // how the panel shows its data: "metrics", "keyValue", "log"
    QString service;     // the core service that feeds it ("cpu.metrics.v1")
    QString description;

    friend bool operator==(const DeveloperPanel &, const DeveloperPanel &) = default;
};

// The system (platform family) a core emulates. Its id ("igspc", "konami-viper") is the key by
// which systems, runtimes, catalogues and the "system" settings scope are found.
struct SystemDescriptor
{
    QString id;
    QString name;
    QString manufacturer;
    QString cpu;
    QString graphics;
    QString storage;
    QString io;
    QString security;
    QString status;      // "Core Ready" for a sample core; the install state for a library core
    QString coreName;    // the name of the core that serves it
    QString description;
    bool placeholder = false;

    friend bool operator==(const SystemDescriptor &, const SystemDescriptor &) = default;
};

// One game as the system knows it: from a core's games file, an installed game package, external
// content or a core's native catalogue. The game library keeps one per row.
struct GameDescriptor
{
    QString id;             // system id, "." and the game's short name ("igspc.rf5-m102cn")
    QString title;
    QString systemId;
    QString systemName;
    QString coreId;
    QString coreName;
    QString region;         // "China", "Japan", "Taiwan"
    QString version;        // software revision ("M102CN")
    QString compatibility;  // the state shown with the game ("Playable", "Checking", "Unavailable")
    QString description;
    QString error;          // why the game cannot run; empty when nothing is known against it
    QVariantMap browser;    // family, display title, variant choices
    QVariantMap gallery;    // "directory", "prefix", "hotkey" of the game's screenshots
    QVariantMap information;// the game's own information texts (a package's fallback file)
    QString packageId;
    QString packageVersion;
    QString contentPath;    // folder of the installed package, or the external content's location
    QString nativeGameId;   // the core's own id for the game
    QString banner;         // file URL of the game's own banner image
    double bannerFocalY = 0.5; // vertical focal point of that banner, 0 at the top
    bool managed = false;      // from installed content (a game package or external content)
    bool coreAvailable = true; // the core and the content are there to start it
    QList<BootFileSpec> bootFiles;
    bool placeholder = false;
    bool inputSupported = false;
    bool cardsSupported = false;
    bool patchesSupported = false;
    bool nativeSettingsSupported = false;
    bool offlineDisplaySupported = false;

    friend bool operator==(const GameDescriptor &, const GameDescriptor &) = default;
};

// One core: a sample or folder core read from its "core.json", or a slot of the package library.
struct CoreDescriptor
{
    QString id;
    QString name;
    QString version;          // the installed package's version for a library core; "External"
                              // for a folder core that adopted a native catalogue
    QString executable;       // as written in "core.json"; absolute for a library core
    QString manifestPath;     // the "core.json" this was read from
    bool mock = false;        // a sample core
    bool managed = false;     // comes from the package library
    bool installed = true;    // the core's program files are present
    QString packageId;
    QString packageDirectory;
    QString inputExecutable;
    QString runtimeDirectory;
    SystemDescriptor system;
    QList<GameDescriptor> games;
    QList<SettingDefinition> settings;
    QList<DeveloperPanel> developerPanels;

    friend bool operator==(const CoreDescriptor &, const CoreDescriptor &) = default;
};

} // namespace orvanel
