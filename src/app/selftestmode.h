#pragma once

#include <QStringList>

namespace orvanel::startup {

// The options that make a run a self-test run: the scenario options (those ending in
// "-smoke-test" and "-check"), "--input-glyph-preview" and the capture option "--screenshot".
// Options that only modify a scenario ("--template-actions-check", "--cancel-first-play", the
// value options) are not among them.
const QStringList &selfTestRunOptions();

// True when any element of the arguments is exactly one of selfTestRunOptions().
bool isSelfTestRun(const QStringList &arguments);

} // namespace orvanel::startup
