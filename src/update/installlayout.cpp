/*
 * Decides from the file system whether the running program sits in one of two known install
 * layouts and, if so, fills in its root, update helper, packages folder and manifest. A missing
 * "sq.version" manifest rules out both layouts. Otherwise the layout name picks the AppImage rule
 * or the folder rule, and each rule returns nothing at its first unmet condition.
 */
#include "installlayout.h"

#include "platform/hostplatform.h"

#include <QDir>
#include <QFileInfo>

namespace orvanel {

std::optional<InstallLayout> probeInstallLayout(const QString &platform, const QString &applicationDirectory,
                                                const QString &appImage, const QString &cacheRoot)
{
    const QDir application(applicationDirectory);
    InstallLayout layout;
    layout.manifestFile = application.filePath(QStringLiteral("sq.version"));
    if (!QFileInfo(layout.manifestFile).isFile())
        return std::nullopt;
    layout.packagesDirectory = QDir(cacheRoot).filePath(QStringLiteral("app-packages"));

    if (platform == kAppImageLayout) {
        layout.updateExecutable = application.filePath(QStringLiteral("UpdateNix"));
        const QFileInfo image(appImage);
        // The AppImage path must be absolute and name an existing file, and "UpdateNix" must be
        // executable.
        if (appImage.isEmpty() || image.isRelative() || !image.isFile()
            || !QFileInfo(layout.updateExecutable).isExecutable())
            return std::nullopt;
        layout.rootDirectory = appImage;
        layout.currentDirectory = application.absolutePath();
        layout.portable = true;
        return layout;
    }

    if (platform == kFolderLayout) {
        if (application.dirName() != u"current")
            return std::nullopt;
        QDir root = application;
        // cdUp fails when the parent cannot be entered, and there is no layout then.
        if (!root.cdUp())
            return std::nullopt;
        layout.updateExecutable = root.filePath(QStringLiteral("Update") + platform::executableSuffix());
        // Where executables carry no suffix, the execute permission is what makes the helper one.
        if (!platform::isExecutableFile(layout.updateExecutable))
            return std::nullopt;
        layout.rootDirectory = root.absolutePath();
        layout.currentDirectory = application.absolutePath();
        layout.portable = QFileInfo(root.filePath(QStringLiteral(".portable"))).isFile();
        return layout;
    }
    return std::nullopt;
}

} // namespace orvanel
