#pragma once

namespace orvanel::platform {

// Makes a write beyond the process's file-size limit (like a full disk) or into a pipe nobody reads
// fail with an error instead of ending the process, so that a writer can clean up after itself.
void reportWriteSignalsAsErrors();

} // namespace orvanel::platform
