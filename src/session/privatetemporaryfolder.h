#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace orvanel {

// A new private folder in the system's temporary folder, named from `pattern` ("name-XXXXXX"); null
// when the temporary folder does not resolve (missing, or not a folder), since the pattern alone
// would put the folder at the file system's root or in the working folder. The folder may still be
// invalid when it cannot be made.
std::unique_ptr<QTemporaryDir> privateTemporaryFolder(const QString &pattern);

} // namespace orvanel
