#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace orvanel::platform {

// The system's temporary folder as a canonical path, or empty when it does not resolve (TMPDIR
// names a folder that is missing, or something that is not a folder). Never the working folder or
// the file system's root in its place: a caller that gets nothing makes no scratch folder, or lets
// whoever it hands the empty path to choose a private one.
QString temporaryFolder();

// A new private folder in the system's temporary folder, named from `pattern` ("name-XXXXXX"); null
// when the temporary folder does not resolve, since the pattern alone would put the folder at the
// file system's root or in the working folder. The folder may still be invalid when it cannot be
// made. Every scratch folder of the program is made here.
std::unique_ptr<QTemporaryDir> privateTemporaryFolder(const QString &pattern);

} // namespace orvanel::platform
