#pragma once

namespace orvanel {

// Settles which scene graph backend the process renders with, on the calling (GUI) thread. Qt
// decides it lazily and without a lock the first time anyone asks; an Image loading
// asynchronously asks from the picture reader's thread, and if that thread wins, a window created
// meanwhile on the GUI thread can miss the backend that was chosen (QT_QUICK_BACKEND=software
// among them) and fail to start the hardware renderer. Call it once after the application object
// exists and before any QML is loaded; later calls are harmless.
void settleSceneGraphBackend();

} // namespace orvanel
