#include "externallinks.h"

#include "platform/desktopopener.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

namespace orvanel {

ExternalLinks::ExternalLinks(QString opener, QObject *parent)
    : QObject(parent)
    , m_opener(std::move(opener))
{
}

void ExternalLinks::open(const QUrl &url)
{
    // QUrl lowers the scheme while parsing, so an exact comparison is enough. Mail, file and FTP
    // links and relative URLs never reach the opener.
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host(QUrl::FullyDecoded).isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        emit failed(url);
        return;
    }
    dispatch(url);
}

void ExternalLinks::openDirectory(const QUrl &url)
{
    if (!url.isValid() || !url.isLocalFile() || url.hasQuery() || url.hasFragment()) {
        emit failed(url);
        return;
    }
    const QString path = url.toLocalFile();
    if (QDir::isRelativePath(path) || !QFileInfo(path).isDir()) {
        emit failed(url);
        return;
    }
    // The URL, not the path, goes to the desktop: it keeps its percent-encoding intact.
    dispatch(url);
}

void ExternalLinks::copyLink(const QUrl &url)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(displayTarget(url), QClipboard::Clipboard);
}

QString ExternalLinks::displayTarget(const QUrl &url) const
{
    return url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
}

void ExternalLinks::dispatch(const QUrl &url)
{
    if (platform::openWithDesktop(url, m_opener))
        emit dispatched(url);
    else
        emit failed(url);
}

} // namespace orvanel
