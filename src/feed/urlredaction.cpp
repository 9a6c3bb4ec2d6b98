#include "urlredaction.h"

#include <QRegularExpression>

namespace orvanel::feed {

QString redactedUrl(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

QString redactUrls(const QString &text)
{
    // A URL token ends at white space or at a quotation mark or bracket that commonly wraps it.
    static const QRegularExpression token(QStringLiteral(R"([A-Za-z][A-Za-z0-9+.\-]*://[^\s"'<>]*)"));
    QString result;
    qsizetype last = 0;
    for (auto it = token.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result += QStringView(text).mid(last, match.capturedStart() - last);
        const QUrl url(match.captured(), QUrl::TolerantMode);
        // A token that does not even parse is dropped whole rather than shown with its secrets.
        result += url.isValid() ? redactedUrl(url) : QStringLiteral("<url>");
        last = match.capturedEnd();
    }
    result += QStringView(text).mid(last);
    return result;
}

} // namespace orvanel::feed
