#pragma once

// The generated library of the library benchmarks: one folder core of the system "bench" whose
// catalogue holds the games, fed through the core manager's useNativeSystem.

#include "coremanager.h"
#include "gamelibrarymodel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

namespace benchlibrary {

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A folder core of the system "bench" and its catalogue of `games` entries: families of one,
// two and three regional members in turn. The library is made over it, on
// storage roots in `work`: a benchmark never touches the user's settings or cores.
inline void prepare(const QTemporaryDir &work, int games, std::unique_ptr<orvanel::CoreManager> &cores,
                    std::unique_ptr<orvanel::GameLibraryModel> &library)
{
    qputenv("ORVANEL_CONFIG_ROOT", QFile::encodeName(work.filePath("config")));
    qputenv("ORVANEL_CORE_DATA_ROOT", QFile::encodeName(work.filePath("core-data")));
    qunsetenv("ORVANEL_CORE_PATH");
    const QString program = work.filePath("program");
    const auto writeCore = [&](const QString &folder, const QString &id, const QString &system) {
        writeFile(program + "/cores/" + folder + "/core.json",
                  QJsonDocument(QJsonObject{{"formatVersion", 1}, {"id", id}, {"name", "Core " + id}, {"version", "1.0"},
                                            {"executable", "bin/core"},
                                            {"system", QJsonObject{{"id", system}, {"name", "System " + system}}}})
                      .toJson());
    };
    // The sample cores give way to empty folder cores of their ids: every row is generated.
    writeCore("igspc", "orvanel.igspc", "igspc");
    writeCore("viper", "orvanel.viper", "konami-viper");
    writeCore("bench", "bench.core", "bench");
    cores = std::make_unique<orvanel::CoreManager>(program, nullptr);

    QVariantList catalogue;
    int family = 0;
    while (catalogue.size() < games) {
        const int members = 1 + family % 3;
        for (int member = 0; member < members && catalogue.size() < games; ++member) {
            const QString id = QStringLiteral("bench.g%1-%2").arg(family).arg(member);
            catalogue.append(QVariantMap{
                {QStringLiteral("id"), id},
                {QStringLiteral("title"), QStringLiteral("Stage %1 Edition %2").arg(family).arg(member)},
                {QStringLiteral("browser"), QVariantMap{{QStringLiteral("family"), QStringLiteral("f%1").arg(family)},
                                                        {QStringLiteral("title"), QStringLiteral("Stage %1").arg(family)}}}});
        }
        ++family;
    }
    cores->useNativeSystem(QStringLiteral("bench"), catalogue);
    library = std::make_unique<orvanel::GameLibraryModel>(cores.get());
    if (library->totalCount() != family)
        qFatal("the library has %d families, expected %d", library->totalCount(), family);
}

} // namespace benchlibrary
