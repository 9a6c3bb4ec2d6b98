#pragma once

#include <QString>
#include <QUrl>

// Release URLs can carry signed tokens in their query or credentials in their user part (a mirror's
// pre-signed link, a redirect target). Whatever the feed code logs or shows names a URL only in the
// redacted form: scheme, host, port and path.
namespace orvanel::feed {

QString redactedUrl(const QUrl &url);

// The text with every "scheme://..." token in it replaced by its redacted form (error texts of the
// network stack quote the URL they failed on).
QString redactUrls(const QString &text);

} // namespace orvanel::feed
