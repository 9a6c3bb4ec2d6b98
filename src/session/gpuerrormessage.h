#pragma once

#include <QString>

namespace orvanel {

// A core's crash text made readable: when it carries a GPU failure marker ("GPU_ERROR code=<code>:")
// the result is the user message for that code, a line feed and the whole text; otherwise the text
// unchanged.
QString gpuErrorMessage(const QString &text);

} // namespace orvanel
