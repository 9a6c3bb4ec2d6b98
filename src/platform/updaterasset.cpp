/*
 * Converts update-package records between JSON objects and UpdaterAsset values, and checks that an
 * asset is complete. Reading marks a text member that is absent or not a string as a null QString.
 * A present member, even an empty one, becomes a non-null text. requireCompleteAsset reads that
 * same null mark, so an asset read from a record that lacks any text member fails it. Writing
 * emits every member, with the size as a JSON double.
 */
#include "updaterasset.h"

#include <QJsonValue>

#include <cmath>
#include <stdexcept>

namespace orvanel::platform {
namespace {

// Whole numbers up to 2^53 survive a JSON double exactly.
constexpr double kLargestExactSize = 9007199254740992.0;

// Returns a null QString when the member is missing or is not a string, and a non-null text
// otherwise.
QString textOf(const QJsonObject &object, QLatin1String name)
{
    const QJsonValue value = object.value(name);
    if (!value.isString())
        return QString();
    QString text = value.toString();
    // An empty JSON string is a present member: keep it apart from an absent one.
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

UpdaterAsset assetFromJson(const QJsonObject &object)
{
    UpdaterAsset asset;
    asset.packageId = textOf(object, QLatin1String("PackageId"));
    asset.version = textOf(object, QLatin1String("Version"));
    asset.type = textOf(object, QLatin1String("Type"));
    asset.fileName = textOf(object, QLatin1String("FileName"));
    asset.sha1 = textOf(object, QLatin1String("SHA1"));
    asset.sha256 = textOf(object, QLatin1String("SHA256"));
    asset.notesMarkdown = textOf(object, QLatin1String("NotesMarkdown"));
    asset.notesHtml = textOf(object, QLatin1String("NotesHtml"));
    const QJsonValue size = object.value(QLatin1String("Size"));
    if (size.isDouble()) {
        const double value = size.toDouble();
        // A size is kept only when it is a whole number from 0 to 2^53. For example, 4096 becomes
        // 4096, while 12.5, -1 or 1e17 leave the size at 0. Past 2^53 a double no longer tells
        // neighbouring integers apart, and a negative or fractional value has no quint64 form.
        if (value >= 0 && value <= kLargestExactSize && std::floor(value) == value)
            asset.size = quint64(value);
    }
    return asset;
}

QJsonObject assetToJson(const UpdaterAsset &asset)
{
    // The size goes out as a double, which is exact up to 2^53, the same range assetFromJson
    // accepts when it reads the record back.
    return QJsonObject{
        {QStringLiteral("PackageId"), asset.packageId},
        {QStringLiteral("Version"), asset.version},
        {QStringLiteral("Type"), asset.type},
        {QStringLiteral("FileName"), asset.fileName},
        {QStringLiteral("SHA1"), asset.sha1},
        {QStringLiteral("SHA256"), asset.sha256},
        {QStringLiteral("Size"), double(asset.size)},
        {QStringLiteral("NotesMarkdown"), asset.notesMarkdown},
        {QStringLiteral("NotesHtml"), asset.notesHtml},
    };
}

void requireCompleteAsset(const UpdaterAsset &asset)
{
    // Pairs each member name with a pointer to its text, so one loop checks all eight in the order
    // the thrown message documents.
    const std::pair<const char *, const QString *> texts[] = {
        {"PackageId", &asset.packageId}, {"Version", &asset.version},
        {"Type", &asset.type},           {"FileName", &asset.fileName},
        {"SHA1", &asset.sha1},           {"SHA256", &asset.sha256},
        {"NotesMarkdown", &asset.notesMarkdown}, {"NotesHtml", &asset.notesHtml},
    };
    for (const auto &[name, text] : texts) {
        // Only a null text fails. An empty text, which assetFromJson keeps for a present but empty
        // member, passes.
        if (text->isNull())
            throw std::runtime_error(std::string("Required property ") + name + " was null");
    }
}

} // namespace orvanel::platform
