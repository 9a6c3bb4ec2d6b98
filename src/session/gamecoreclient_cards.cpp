// The player-card editor's side of the client: the card commands, the conversion of the editor's
// draft into field edits, the automatic naming of clones, the raw SLE4442 export and the document
// map QML reads. The core owns the cards; the client only passes edits through.
#include "gamecoreclient.h"

#include "hostplatform.h"
#include "savefile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <charconv>
#include <optional>

namespace orvanel {

using protocol::GameRequest;

namespace {

constexpr size_t kRawCardBytes = 256;
constexpr int kMaxCloneNumber = 99999;
constexpr qsizetype kMaxLabelBytes = 128;

QString text(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}

// 64-bit numbers reach QML as their decimal text: a JavaScript number cannot hold them all.
QString decimal(quint64 value)
{
    return QString::number(value);
}

// A value of the editor's draft as an unsigned 64-bit decimal number: digits only, nothing else.
std::optional<quint64> unsignedValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    const QByteArray digits = value.toString().toLatin1();
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    quint64 parsed = 0;
    const auto [end, error] = std::from_chars(digits.constData(), digits.constData() + digits.size(), parsed);
    if (error != std::errc() || end != digits.constData() + digits.size())
        return std::nullopt;
    return parsed;
}

// "area" and "field" of a draft edit: 0 when missing or not an unsigned number.
quint32 unsignedOrZero(const QVariant &value)
{
    bool ok = false;
    const uint number = value.toUInt(&ok);
    return ok ? number : 0;
}

QVariantMap fieldMap(const protocol::CardEditorField &field)
{
    QVariantList choices;
    for (const std::string &choice : field.choices())
        choices.append(text(choice));
    QVariantList choiceValues;
    for (const quint64 value : field.choice_values())
        choiceValues.append(decimal(value));
    return QVariantMap{{QStringLiteral("area"), uint(field.area())},
                       {QStringLiteral("field"), uint(field.field())},
                       {QStringLiteral("id"), text(field.id())},
                       {QStringLiteral("label"), text(field.label())},
                       {QStringLiteral("group"), text(field.group())},
                       {QStringLiteral("value"), decimal(field.value())},
                       {QStringLiteral("minimum"), decimal(field.minimum())},
                       {QStringLiteral("emptyValue"), decimal(field.empty_value())},
                       {QStringLiteral("step"), decimal(field.step())},
                       {QStringLiteral("maximum"), decimal(field.maximum())},
                       {QStringLiteral("editable"), field.editable()},
                       {QStringLiteral("choices"), choices},
                       {QStringLiteral("choiceValues"), choiceValues},
                       {QStringLiteral("section"), text(field.section())},
                       {QStringLiteral("help"), text(field.help())},
                       {QStringLiteral("toggle"), field.toggle()},
                       {QStringLiteral("format"), text(field.format())}};
}

// Drops the last character of text, a surrogate pair as one.
void dropLastCharacter(QString &text)
{
    qsizetype units = 1;
    if (text.size() >= 2 && text.at(text.size() - 1).isLowSurrogate() && text.at(text.size() - 2).isHighSurrogate())
        units = 2;
    text.chop(units);
}

// The canonical form of where a file goes: the file's own when it exists, else its folder's and
// its name. Empty when the folder does not exist either.
QString canonicalTarget(const QString &path)
{
    const QFileInfo file(path);
    if (file.exists())
        return file.canonicalFilePath();
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + file.fileName();
}

} // namespace

QVariantMap GameCoreClient::cardDocument() const
{
    return cardEditorMap(cardEditorDocument);
}

QVariantMap GameCoreClient::cardEditorMap(const protocol::CardEditorDocument &document) const
{
    if (document.view() == 0)
        return {};
    QVariantList alphabet;
    for (const std::string &letter : document.name_alphabet())
        alphabet.append(text(letter));
    QVariantList indices;
    for (const quint32 index : document.name_indices())
        indices.append(uint(index));
    QVariantMap summaries;
    for (const protocol::CardEditorField &summary : document.summaries())
        summaries.insert(text(summary.id()), decimal(summary.value())); // the last of an id wins
    QVariantList fields;
    for (const protocol::CardEditorField &field : document.fields())
        fields.append(fieldMap(field));
    QVariantList texts;
    for (const std::string &line : document.texts())
        texts.append(text(line));

    return QVariantMap{
        {QStringLiteral("card"), text(document.card())},
        {QStringLiteral("label"), text(document.label())},
        {QStringLiteral("view"), decimal(document.view())},
        {QStringLiteral("revision"), decimal(document.revision())},
        {QStringLiteral("hasPrevious"), document.has_previous()},
        {QStringLiteral("warning"), text(document.warning())},
        {QStringLiteral("canExportBin"), cardRawExportCapable && document.raw_image().size() == kRawCardBytes},
        {QStringLiteral("format"), text(document.format())},
        {QStringLiteral("nameSupported"), document.name_supported()},
        {QStringLiteral("playerName"), text(document.player_name())},
        {QStringLiteral("nameKnown"), document.has_player_name()},
        {QStringLiteral("fields"), fields},
        {QStringLiteral("texts"), texts},
        {QStringLiteral("nameAlphabet"), alphabet},
        {QStringLiteral("nameIndices"), indices},
        {QStringLiteral("summaries"), summaries},
    };
}

bool GameCoreClient::cardCommandAllowed() const
{
    return cardEditorCapable && !active() && cardEditorDocument.view() != 0;
}

bool GameCoreClient::refuseWith(const QString &message)
{
    errorText = message;
    emit changed();
    return false;
}

void GameCoreClient::createCard(int slot)
{
    GameRequest command = request(GameRequest::CREATE_CARD);
    command.set_slot(quint32(slot));
    send(command, false);
}

bool GameCoreClient::openCard(const QString &id)
{
    if (!cardEditorCapable || active())
        return false;
    GameRequest command = request(GameRequest::CARD_OPEN);
    command.set_card(id.toStdString());
    return send(command, false);
}

bool GameCoreClient::saveCard(const QVariantMap &draft)
{
    return submitCardDraft(draft, false);
}

bool GameCoreClient::previewCard(const QVariantMap &draft)
{
    return submitCardDraft(draft, true);
}

bool GameCoreClient::submitCardDraft(const QVariantMap &draft, bool preview)
{
    if (!cardCommandAllowed())
        return false;
    GameRequest command = request(preview ? GameRequest::CARD_PREVIEW : GameRequest::CARD_SAVE);
    command.set_card(cardEditorDocument.card());
    command.set_card_view(cardEditorDocument.view());
    // Present keys go as given, an empty text included; absent keys leave the core's value alone.
    if (const auto label = draft.constFind(QStringLiteral("label")); label != draft.cend())
        command.set_card_label(label->toString().toStdString());
    if (const auto name = draft.constFind(QStringLiteral("playerName")); name != draft.cend())
        command.set_player_name(name->toString().toStdString());
    for (const QVariant &element : draft.value(QStringLiteral("fields")).toList()) {
        const QVariantMap edit = element.toMap();
        const std::optional<quint64> value = unsignedValue(edit.value(QStringLiteral("value")));
        if (!value)
            return refuseWith(tr("Enter a non-negative whole number."));
        protocol::CardFieldEdit *field = command.add_field_edits();
        field->set_area(unsignedOrZero(edit.value(QStringLiteral("area"))));
        field->set_field(unsignedOrZero(edit.value(QStringLiteral("field"))));
        field->set_value(*value);
        field->set_control_id(edit.value(QStringLiteral("id")).toString().toStdString());
    }
    if (const auto texts = draft.constFind(QStringLiteral("texts")); texts != draft.cend()) {
        for (const QVariant &line : texts->toList())
            command.add_card_texts(line.toString().toStdString());
    }
    return send(command, false);
}

bool GameCoreClient::cloneCard(const QString &label)
{
    if (!cardCommandAllowed())
        return false;
    GameRequest command = request(GameRequest::CARD_CLONE);
    command.set_card(cardEditorDocument.card());
    command.set_card_view(cardEditorDocument.view());
    command.set_card_label(label.toStdString());
    return send(command, false);
}

bool GameCoreClient::cloneCardAutomatically()
{
    if (!cardCommandAllowed())
        return false;
    // "Alice clone 2" is a clone of "Alice": numbering starts again from the name it was made from.
    static const QRegularExpression suffixPattern(QStringLiteral("\\s+(?:clone|\u514b\u9686)(?:\\s+[0-9]+)?$"),
                                                  QRegularExpression::CaseInsensitiveOption
                                                      | QRegularExpression::UseUnicodePropertiesOption);
    const QString label = text(cardEditorDocument.label());
    QString stem = label;
    stem.remove(suffixPattern);
    if (stem.isEmpty())
        stem = label;
    const QString word = tr(" clone");

    QSet<QString> taken;
    for (const protocol::GameCard &card : lastSnapshot.cards())
        taken.insert(text(card.label()));

    const qsizetype stemBytes = stem.toUtf8().size();
    for (int n = 1; n <= kMaxCloneNumber; ++n) {
        const QString suffix = n == 1 ? word : word + QLatin1Char(' ') + QString::number(n);
        const qsizetype suffixBytes = suffix.toUtf8().size();
        // Shortened from the whole stem each time: a longer number may need a shorter stem.
        QString shortened = stem;
        qsizetype bytes = stemBytes;
        while (bytes + suffixBytes > kMaxLabelBytes && !shortened.isEmpty()) {
            const qsizetype before = shortened.size();
            dropLastCharacter(shortened);
            bytes -= QStringView(stem).mid(shortened.size(), before - shortened.size()).toUtf8().size();
        }
        const QString candidate = shortened + suffix;
        if (!taken.contains(candidate))
            return cloneCard(candidate);
    }
    return refuseWith(tr("No available clone name."));
}

bool GameCoreClient::restoreCard()
{
    if (!cardCommandAllowed())
        return false;
    GameRequest command = request(GameRequest::CARD_RESTORE);
    command.set_card(cardEditorDocument.card());
    command.set_card_view(cardEditorDocument.view());
    return send(command, false);
}

bool GameCoreClient::deleteCard()
{
    if (!cardDeleteCapable || !ready() || !idle() || !cardCommandAllowed())
        return false;
    GameRequest command = request(GameRequest::CARD_DELETE);
    command.set_card(cardEditorDocument.card());
    command.set_card_view(cardEditorDocument.view());
    return send(command, false);
}

bool GameCoreClient::exportCardBin(const QUrl &destination, const QString &card, const QString &view)
{
    // The export must write what the user saw: the saved document of this very card and view.
    const std::string &raw = cardEditorDocument.raw_image();
    if (!cardRawExportCapable || !lastSnapshot.card_raw_export_supported() || !ready() || !idle() || active()
        || raw.size() != kRawCardBytes || card != text(cardEditorDocument.card())
        || view != decimal(cardEditorDocument.view()))
        return refuseWith(tr("Reopen the saved SLE4442 card before exporting."));
    const QString path = destination.isLocalFile() ? destination.toLocalFile() : QString();
    if (path.isEmpty())
        return refuseWith(tr("Choose a local BIN destination."));

    // The core's own files are not to be overwritten behind its back, through a link or not.
    const Qt::CaseSensitivity sensitivity = platform::fileNameCaseSensitivity();
    const QString target = canonicalTarget(path);
    const QString state = QFileInfo(stateDirectory).canonicalFilePath();
    if (!state.isEmpty() && !target.isEmpty()
        && (target.compare(state, sensitivity) == 0 || target.startsWith(state + QLatin1Char('/'), sensitivity)))
        return refuseWith(tr("Export outside the managed game data directory."));

    // Written beside the target and renamed over it only when complete: a failure leaves the old
    // file as it was and no partial one. The file's own reason is taken before a discard replaces it.
    QSaveFile file(path);
    if (!platform::openSaveFile(file))
        return refuseWith(file.errorString());
    if (file.write(raw.data(), qint64(raw.size())) != qint64(raw.size()) || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        file.commit();
        return refuseWith(reason);
    }
    if (!platform::commitSaveFile(file))
        return refuseWith(file.errorString());
    errorText.clear();
    emit changed();
    return true;
}

} // namespace orvanel
