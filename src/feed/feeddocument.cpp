/*
 * Validates a release feed document. parseFeed first checks the header fields and refuses unknown
 * top-level fields. It then checks that each of the three sections is a bounded array, and only
 * after that feeds every element to a section object that keeps state across elements. The notice
 * section remembers ids so that a duplicate anywhere in the array is refused. The game information
 * and core release sections get a finish call after their last element. The first broken rule
 * throws, and nothing of the parsed object is changed on the way to the caller.
 */
#include "feeddocument.h"

#include "corereleasesection.h"
#include "feedvalues.h"
#include "gameinformationsection.h"

#include "packages/packageerror.h"
#include "packages/validation.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace orvanel::feed {

using packages::require;

namespace {

// Upper bound on the number of elements in any one section array.
constexpr qsizetype kMaxSectionElements = 4096;

// Built once and shared, so a JSON error, a non-object root, a wrong format name and a wrong
// version all produce the same message.
const QString &unsupportedFeed()
{
    static const QString message = QStringLiteral("Unsupported release feed; orvanel-feed version 1 required");
    return message;
}

bool has(const QJsonObject &object, const char *name)
{
    return object.contains(QLatin1String(name));
}

// Notices, checked one by one in array order; ids must be unique within the document.
class NoticeSection
{
public:
    // Validates one notice and records its id. Because m_ids lives for the whole loop in
    // parseFeed, a second notice with an id already seen fails with "Duplicate notice".
    void check(const QJsonValue &element)
    {
        require(element.isObject(), QStringLiteral("Invalid notice"));
        const QJsonObject notice = element.toObject();
        rejectUnknownFields(notice, {QStringLiteral("id"), QStringLiteral("revision"), QStringLiteral("date"),
                                     QStringLiteral("updatedAt"), QStringLiteral("expires"), QStringLiteral("title"),
                                     QStringLiteral("body"), QStringLiteral("kind"), QStringLiteral("format"),
                                     QStringLiteral("pinned"), QStringLiteral("component"), QStringLiteral("version"),
                                     QStringLiteral("summary")});
        const QString id = packages::requirePackageId(textOf(notice.value(QLatin1String("id"))));
        // The id is recorded only after it has passed requirePackageId and this check.
        require(!m_ids.contains(id), QStringLiteral("Duplicate notice"));
        m_ids.insert(id);
        parseRevision(notice.value(QLatin1String("revision")));
        const QDateTime date = parseTimestamp(notice.value(QLatin1String("date")));
        // An update time equal to the publication time is allowed. An expiry, by contrast, must be
        // strictly later, so an expiry equal to the date is refused.
        require(parseTimestamp(notice.value(QLatin1String("updatedAt"))) >= date,
                QStringLiteral("Notice update predates publication"));
        if (has(notice, "expires"))
            require(parseTimestamp(notice.value(QLatin1String("expires"))) > date,
                    QStringLiteral("Notice expiry must follow publication"));
        // Title and body may each be a plain string or a per-language object, limited to 256 and
        // 65536 characters respectively.
        parseLocalizedText(notice.value(QLatin1String("title")), 256);
        parseLocalizedText(notice.value(QLatin1String("body")), 65536);
        if (has(notice, "kind")) {
            const QString kind = textOf(notice.value(QLatin1String("kind")));
            require(kind == u"notice" || kind == u"release" || kind == u"preview" || kind == u"issue",
                    QStringLiteral("Invalid notice kind"));
        }
        if (has(notice, "format")) {
            const QString format = textOf(notice.value(QLatin1String("format")));
            require(format == u"plain" || format == u"markdown", QStringLiteral("Invalid notice format"));
        }
        if (has(notice, "pinned"))
            require(notice.value(QLatin1String("pinned")).isBool(), QStringLiteral("Invalid notice pin"));
        if (has(notice, "component"))
            requireText(notice.value(QLatin1String("component")), 128);
        if (has(notice, "version"))
            requireText(notice.value(QLatin1String("version")), 128);
        if (has(notice, "summary")) {
            // Unlike title and body, a summary must be the per-language object: a plain string,
            // which parseLocalizedText alone would accept, is refused here.
            require(notice.value(QLatin1String("summary")).isObject(), QStringLiteral("Invalid notice summary"));
            parseLocalizedText(notice.value(QLatin1String("summary")), 1024);
        }
    }

private:
    QSet<QString> m_ids;
};

// Returns the named array. A missing section is not an array, so all three sections are required,
// even when empty.
QJsonArray section(const QJsonObject &feed, const char *name)
{
    const QJsonValue value = feed.value(QLatin1String(name));
    require(value.isArray() && value.toArray().size() <= kMaxSectionElements, QStringLiteral("Invalid feed section"));
    return value.toArray();
}

} // namespace

QJsonObject parseFeed(const QByteArray &document)
{
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(document, &error);
    // A JSON syntax error and a root that is not an object fail the same way.
    require(error.error == QJsonParseError::NoError && parsed.isObject(), unsupportedFeed());
    const QJsonObject feed = parsed.object();
    require(textOf(feed.value(QLatin1String("format"))) == u"orvanel-feed", unsupportedFeed());
    require(packages::jsonNumberEquals(feed.value(QLatin1String("formatVersion")), 1), unsupportedFeed());
    // Any top-level field outside this list fails with "Unknown feed field:".
    rejectUnknownFields(feed, {QStringLiteral("format"), QStringLiteral("formatVersion"), QStringLiteral("feedId"),
                               QStringLiteral("channel"), QStringLiteral("revision"), QStringLiteral("updatedAt"),
                               QStringLiteral("notices"), QStringLiteral("releases"), QStringLiteral("presentation")});
    packages::requirePackageId(textOf(feed.value(QLatin1String("feedId"))));
    // Only the "stable" channel is accepted by the parser. The refresh later also compares this
    // with the channel it asked for.
    require(textOf(feed.value(QLatin1String("channel"))) == u"stable", QStringLiteral("Invalid feed channel"));
    parseRevision(feed.value(QLatin1String("revision")));
    parseTimestamp(feed.value(QLatin1String("updatedAt")));

    // All three sections pass their shape check before any element is looked at.
    const QJsonArray notices = section(feed, "notices");
    const QJsonArray presentation = section(feed, "presentation");
    const QJsonArray releases = section(feed, "releases");

    // Sections are checked in a fixed order: notices, presentation, releases. Each finish runs
    // once after its section's last element, so whatever it checks sees the whole array.
    NoticeSection noticeSection;
    for (const QJsonValue notice : notices)
        noticeSection.check(notice);
    GameInformationSection gameSection;
    for (const QJsonValue entry : presentation)
        gameSection.check(entry);
    gameSection.finish();
    CoreReleaseSection releaseSection;
    for (const QJsonValue release : releases)
        releaseSection.check(release);
    releaseSection.finish();
    return feed;
}

QByteArray contentDigest(const QJsonObject &object)
{
    // The result is 64 hex characters.
    return QCryptographicHash::hash(QJsonDocument(object).toJson(QJsonDocument::Compact), QCryptographicHash::Sha256)
        .toHex();
}

} // namespace orvanel::feed
