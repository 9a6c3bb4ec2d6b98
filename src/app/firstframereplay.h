#pragma once

// Test builds only: the start-up benchmark's floor. A run writes what its first frame shows as one
// flat QML document of plain items (rectangles, texts and images at their places in the window,
// with their colours, fonts and sources), and another run of the same program shows that document
// in place of the interface. The second run draws the same picture with none of the program's
// logic: how long it takes is the least any start-up of the program could take.
#include <QString>

class QGuiApplication;
class QQuickWindow;

namespace orvanel::startup {

// The window's visible items as a QML document. A canvas becomes the picture the window shows in
// its place, saved as a file in pictureFolder. Unknown kinds of drawn item (a shape, a shader
// effect) are left out and counted in `skipped`.
QString firstFrameDocument(QQuickWindow *window, const QString &pictureFolder, int *skipped = nullptr);

// Writes firstFrameDocument(window) to path, its pictures beside it; false when the document
// cannot be written.
bool writeFirstFrameDocument(QQuickWindow *window, const QString &path);

// Once the window's first frame is rendered, writes "first frame" on stdout (what the start-up
// benchmark waits for) and ends the event loop with success; with documentPath set, the frame is
// first written there as by writeFirstFrameDocument, and the loop ends with failure when it cannot be.
void exitOnFirstFrame(QQuickWindow *window, const QString &documentPath = QString());

// Shows the document at path in a window of its own and ends at its first frame as
// exitOnFirstFrame does. The run's exit code, failure when the document does not load.
int replayFirstFrame(QGuiApplication &app, const QString &path);

} // namespace orvanel::startup
