#pragma once

#include <QString>
#include <QUrl>

// The rule every application update source passes, and the GitHub hosts it is judged against.
namespace orvanel {

// What kind of place an application update source names.
enum UpdateSourceKind : int {
    LocalUpdateSource = 0,  // an absolute path, a text without a scheme or a "file" address
    HttpsUpdateSource = 1,  // an HTTPS address on any host but GitHub's web host
    GitHubUpdateSource = 2, // https://<GitHub web host>/<owner>/<repository>
};

// The kind of the source. Throws packages::Error "Invalid application update source", "Application
// updates require HTTPS", "Invalid application update host" or "GitHub update source must be an
// owner/repository URL".
int checkUpdateSourceUrl(const QString &source);

// True when the source's host (parsed leniently, fully decoded) is GitHub's web host, in any letter
// case. Tests nothing else.
bool isGitHubRepositoryUrl(const QString &source);

// The owner and repository of a GitHub source: the fully decoded path split at "/" without empty
// parts. Throws "GitHub update source must be an owner/repository URL" unless there are exactly two.
QStringList gitHubRepositoryParts(const QString &source);

// The source without trailing slashes, so that release paths can be appended to it.
QString gitHubRepositoryBase(const QString &source);

// GitHub's web host ("github.com"), which repository addresses and release downloads use.
QString gitHubWebHost();

// The root of GitHub's REST API ("https://api.github.com").
QUrl gitHubApiRoot();

#if defined(ORVANEL_TEST_BUILD) && ORVANEL_TEST_BUILD
// Test builds only: points both hosts at a loopback server. Refuses (returns false) anything but a
// literal loopback host, so not even a test build can be sent elsewhere. Empty texts restore the
// real hosts.
bool setGitHubHostsForTesting(const QString &webHost, const QUrl &apiRoot);
#endif

} // namespace orvanel
