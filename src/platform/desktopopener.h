#pragma once

#include <QString>

class QUrl;

namespace orvanel::platform {

// Hands a web link or a folder's file URL to the desktop. Here the opener program (xdg-open) is
// started detached with the fully encoded URL as its one argument; nothing passes through a
// shell, so no character of the URL can change what runs. True when the desktop took the URL,
// which here means the opener started; what the opener then does is the desktop's business.
bool openWithDesktop(const QUrl &url, const QString &opener);

} // namespace orvanel::platform
