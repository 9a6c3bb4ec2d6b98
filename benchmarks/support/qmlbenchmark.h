#pragma once

// What every QML benchmark's main() does: an off-screen application (unless the caller chose a
// platform) in the app's own style, then the benchmarks named on the command line.

#include "scenegraphbackend.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QQuickStyle>

#include <functional>

namespace qmlbenchmark {

// Runs the benchmarks inside a QGuiApplication. setUp runs once the application exists and before
// the first benchmark; tearDown after the last one, while the application still exists.
inline int run(int argc, char **argv, const std::function<void()> &setUp = {},
               const std::function<void()> &tearDown = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickStyle::setFallbackStyle(QStringLiteral("Fusion"));
    QQuickStyle::setStyle(QStringLiteral("OrvanelStyle"));
    QGuiApplication application(argc, argv);
    // As the program does before it loads any QML: an Image loading on the picture reader's
    // thread must not be the one to choose the scene graph backend.
    orvanel::settleSceneGraphBackend();
    benchmark::Initialize(&argc, argv);
    if (setUp)
        setUp();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (tearDown)
        tearDown();
    return 0;
}

} // namespace qmlbenchmark

// main() for a benchmark of the app's QML: the application's QML types registered, nothing else
// to prepare. The including file includes backend.h.
#define ORVANEL_QML_BENCHMARK_MAIN()                                                                    \
    int main(int argc, char **argv)                                                                     \
    {                                                                                                   \
        return qmlbenchmark::run(argc, argv, [] { orvanel::startup::Backend::registerQmlTypes(); });   \
    }
