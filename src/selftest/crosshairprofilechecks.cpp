/*
 * Runs three crosshair UI scenarios as tick-driven state machines on the shared scenario base:
 * template drafts in the profile manager (edit, cancel, save, copy numbering and name validation),
 * the None preset (locked options, per-player save and restoring a style), and template actions
 * (delete with cancel, copying another game's appearance, deletion from the manager). Each step()
 * gathers the page, editor or dialog its current step needs, waiting while a needed object is
 * absent, then calls run(), whose switch handles one step and returns true to advance. The library
 * is read after each action, and freshLibrary confirms that changes reached the stored document.
 */
#include "crosshairprofilechecks.h"

#include "interfaceactions.h"

#include "crosshairprofiles.h"

#include <QQuickItem>

namespace orvanel::selftest {

namespace {

const QString kBuiltinCross = QStringLiteral("builtin-cross");
// The game id under which NoCrosshairCheck stores and reads per-player appearance.
const QString kNoneGame = QStringLiteral("none-fixture");

QString textOf(const QQuickItem *field)
{
    // A null field reads as an empty string, so a missing field fails the name comparisons.
    return field ? field->property("text").toString() : QString();
}

double numberOf(const QVariantMap &map, const char *key)
{
    // A missing key reads as 0, since an invalid QVariant converts to 0.0; step 5's check for 0
    // therefore also holds for a draft with no gap key.
    return map.value(QString::fromLatin1(key)).toDouble();
}

} // namespace

ProfileEditCheck::ProfileEditCheck(DriverContext context, SelfTestExit &exit, QObject *parent)
    : CrosshairScenario(std::move(context), {StepReporter::CrosshairDraft, true}, exit, parent)
{
    // The watchdog sets the run's time limit with kCode as its exit code; this scenario keeps no
    // tick counter of its own.
    setWatchdog(kWatchdogMs, kCode);
}

void ProfileEditCheck::step()
{
    QObject *page = nullptr;
    QObject *editor = nullptr;
    QQuickItem *nameField = nullptr;
    // Steps 0 and 1 look nothing up; from step 2 the manager page must exist, and the step waits
    // while it does not.
    if (m_step >= 2) {
        page = item(QStringLiteral("crosshairProfilesPage"));
        if (!page)
            return;
        editor = findDescendant(page, QStringLiteral("crosshairProfileEditor"));
        nameField = namedItem(QStringLiteral("crosshairProfileName"), editor);
        // The steps that read or write the name field; from step 3 the editor is needed too.
        static constexpr int kNameSteps[] = {3, 5, 7, 9, 11, 12, 13, 15};
        const bool needsName = std::find(std::begin(kNameSteps), std::end(kNameSteps), m_step) != std::end(kNameSteps);
        // A missing editor or name field once the manager is open is a failure, not a wait.
        if (m_step >= 3 && (!editor || (needsName && !nameField))) {
            fail(QStringLiteral("editor controls missing"));
            return;
        }
    }
    if (run(page, editor, nameField))
        advance();
}

bool ProfileEditCheck::run(QObject *page, QObject *editor, QQuickItem *nameField)
{
    CrosshairProfiles *profiles = library();
    if (!profiles)
        return fail(QStringLiteral("crosshairProfiles missing"));
    const QString edit = QStringLiteral("editCrosshairProfile");
    const QString cancel = QStringLiteral("cancelCrosshairProfileEdit");
    const QString save = QStringLiteral("saveCrosshairProfileEdit");
    const QString duplicate = QStringLiteral("duplicateCrosshairProfile");
    // Steps 6, 14 and 16 read the page's selected id after a save and check the library entry
    // under it.
    const auto selectedId = [page] { return propertyText(page, "selectedId"); };

    switch (m_step) {
    case 0:
        // Exactly 7 profiles are required at the start; the counts checked below go 7, 8 and 9 as
        // each save adds one.
        if (profileCount() != 7)
            return fail(QStringLiteral("isolated library required"));
        showPage(QStringLiteral("settings"));
        return true;
    case 1:
        if (!item(QStringLiteral("openCrosshairProfiles")))
            return false;
        // Waits until the manager entry exists, then clicks it.
        return trigger(QStringLiteral("openCrosshairProfiles")) || fail(QStringLiteral("manager entry"));
    case 2:
        // The name a copy of builtin-cross would get is recorded before editing, so later steps
        // can tell whether opening or cancelling used it up.
        m_expectedName = profiles->copyName(kBuiltinCross);
        return trigger(edit) || fail(QStringLiteral("edit builtin"));
    case 3:
        // Opening an edit of a builtin must show the copy name without adding a profile.
        if (!propertyFlag(editor, "visible") || textOf(nameField) != m_expectedName || profileCount() != 7)
            return fail(QStringLiteral("opening edit persisted copy"));
        // A draft change to gap 8 is made and then cancelled.
        setMapKey(editor, "draft", QStringLiteral("gap"), 8);
        return trigger(cancel, editor) || fail(QStringLiteral("cancel edit"));
    case 4:
        // Cancelling must leave the count at 7 and the same copy name available.
        if (profileCount() != 7 || profiles->copyName(kBuiltinCross) != m_expectedName)
            return fail(QStringLiteral("cancel consumed name"));
        return trigger(edit) || fail(QStringLiteral("reopen edit"));
    case 5:
        // The reopened draft must not carry the cancelled gap of 8; gap 7 is then saved.
        if (numberOf(mapProperty(editor, "draft"), "gap") != 0)
            return fail(QStringLiteral("cancel retained draft"));
        setMapKey(editor, "draft", QStringLiteral("gap"), 7);
        return trigger(save, editor) || fail(QStringLiteral("save draft"));
    case 6:
        m_profileId = selectedId();
        m_savedProfile = profiles->profile(m_profileId);
        // The save creates the eighth profile with gap 7 and the recorded name; the record is kept
        // for the comparisons in steps 7 and 8.
        if (profileCount() != 8 || numberOf(m_savedProfile, "gap") != 7
            || m_savedProfile.value(QStringLiteral("name")).toString() != m_expectedName)
            return fail(QStringLiteral("saved draft mismatch"));
        return trigger(edit) || fail(QStringLiteral("edit custom"));
    case 7:
        // Editing the saved profile changes gap and name in the editor only; the library entry
        // must equal the saved record both before and after the cancel.
        setMapKey(editor, "draft", QStringLiteral("gap"), 12);
        nameField->setProperty("text", QStringLiteral("Renamed draft"));
        if (profiles->profile(m_profileId) != m_savedProfile)
            return fail(QStringLiteral("custom edit persisted early"));
        return trigger(cancel, editor) || fail(QStringLiteral("cancel custom"));
    case 8:
        if (profiles->profile(m_profileId) != m_savedProfile)
            return fail(QStringLiteral("cancel changed existing template"));
        return trigger(duplicate) || fail(QStringLiteral("duplicate entry"));
    case 9:
        // Duplicating proposes the recorded name with " 2" appended, still without adding a
        // profile; for example a recorded name N yields "N 2".
        if (profileCount() != 8 || textOf(nameField) != m_expectedName + QStringLiteral(" 2"))
            return fail(QStringLiteral("duplicate persisted or wrong number"));
        return trigger(cancel, editor) || fail(QStringLiteral("cancel duplicate"));
    case 10:
        return trigger(duplicate) || fail(QStringLiteral("reopen duplicate"));
    case 11:
        // Setting the name to the existing profile's name must be refused at the next step: save
        // disabled, a name issue shown and still 8 profiles.
        nameField->setProperty("text", m_expectedName);
        return true;
    case 12: {
        QQuickItem *saveButton = namedItem(save, editor);
        if (!saveButton)
            return fail(save + QStringLiteral(" missing"));
        if (saveButton->isEnabled() || propertyText(editor, "nameIssue").isEmpty() || profileCount() != 8)
            return fail(QStringLiteral("duplicate name accepted"));
        // The proposed numbered name is put back so step 13 can save it.
        nameField->setProperty("text", m_expectedName + QStringLiteral(" 2"));
        return true;
    }
    case 13:
        return trigger(save, editor) || fail(QStringLiteral("save numbered copy"));
    case 14:
        // With "N 2" saved as the ninth profile, copyName of the selected entry must now give "N
        // 3", the next free number.
        if (profileCount() != 9 || profiles->copyName(selectedId()) != m_expectedName + QStringLiteral(" 3"))
            return fail(QStringLiteral("copy numbering"));
        return trigger(edit) || fail(QStringLiteral("edit saved copy"));
    case 15:
        // An existing copy is renamed and its gap set to 10 before saving.
        nameField->setProperty("text", QStringLiteral("Renamed saved copy"));
        setMapKey(editor, "draft", QStringLiteral("gap"), 10);
        return trigger(save, editor) || fail(QStringLiteral("save existing edit"));
    case 16: {
        const QVariantMap saved = profiles->profile(selectedId());
        // The saved entry must carry the new name and gap, and a second library on the same
        // document must list the same profiles, showing the save was written.
        const bool persisted = saved.value(QStringLiteral("name")).toString() == QLatin1String("Renamed saved copy")
                               && numberOf(saved, "gap") == 10 && freshLibrary()->profiles() == profiles->profiles();
        if (!persisted)
            return fail(QStringLiteral("persistent saved edit"));
        // The screenshot is taken only after every check held; pass then ends the run and the step
        // returns false.
        captureTo(u"--crosshair-profile-screenshot");
        pass(QStringLiteral("Crosshair drafts PASS: single cross preset, cancel builtin/custom/duplicate, explicit save, "
                            "sequential copies, duplicate-name validation and reopen"),
             kCode);
        return false;
    }
    default:
        return false;
    }
}

NoCrosshairCheck::NoCrosshairCheck(DriverContext context, SelfTestExit &exit, QObject *parent)
    : CrosshairScenario(std::move(context), {StepReporter::NoCrosshair, false}, exit, parent)
{
    setWatchdog(kWatchdogMs, kCode);
}

QObject *NoCrosshairCheck::crosshairDialog()
{
    // When the dialog object is not found, the binding editor's aimSettingsDialog method is
    // invoked and the search repeated; a second miss returns null and step() waits.
    const QString name = QStringLiteral("gameCrosshairDialog");
    if (QObject *dialog = namedObject(name))
        return dialog;
    actions::invoke(item(QStringLiteral("inputBindingEditor")), "aimSettingsDialog");
    return namedObject(name);
}

void NoCrosshairCheck::step()
{
    QObject *dialog = nullptr;
    // From step 4 on every step works on the dialog, so the step waits until it can be found.
    if (m_step >= 4) {
        dialog = crosshairDialog();
        if (!dialog)
            return;
    }
    if (run(dialog))
        advance();
}

bool NoCrosshairCheck::run(QObject *dialog)
{
    CrosshairProfiles *profiles = library();
    if (!profiles)
        return fail(QStringLiteral("crosshairProfiles missing"));
    // The same values are passed to the dialog's begin at steps 4 and 7, so both opens start from
    // the same arguments.
    const QVariantList beginValues{kNoneGame, 2, 1};
    // Every named item that a step reads must be there; a missing one fails the step by name.
    const auto find = [this, dialog](const QString &name, QQuickItem *&found) {
        found = namedItem(name, dialog);
        return found || fail(name + QStringLiteral(" missing"));
    };

    switch (m_step) {
    case 0:
        showPage(QStringLiteral("settings"));
        return true;
    case 1: {
        QQuickItem *entry = item(QStringLiteral("openCrosshairProfiles"));
        // Here the entry is clicked directly; a missing or disabled entry or a failed invoke makes
        // the step wait instead of failing.
        return entry && entry->isEnabled() && QMetaObject::invokeMethod(entry, "clicked", Qt::DirectConnection);
    }
    case 2: {
        QQuickItem *page = item(QStringLiteral("crosshairProfilesPage"));
        if (!page)
            return false;
        // The None preset is selected by setting the page's selectedId directly.
        page->setProperty("selectedId", QStringLiteral("builtin-none"));
        return true;
    }
    case 3: {
        // Each of the edit, duplicate and delete buttons must exist and be disabled for the None
        // preset.
        for (const char *name : {"editCrosshairProfile", "duplicateCrosshairProfile", "deleteCrosshairProfile"}) {
            QQuickItem *button = nullptr;
            if (!find(QString::fromLatin1(name), button))
                return false;
            if (button->isEnabled())
                return fail(QStringLiteral("None is editable"));
        }
        // A game's input page is shown before the dialog steps begin.
        showPage(QStringLiteral("input:igspc.pm2008-m203cn"));
        return true;
    }
    case 4:
        // Player 2 of the fixture game first gets the ring style with visibility "always", so step
        // 7 can check that saving None left it alone.
        profiles->assign(kNoneGame, 2, QStringLiteral("builtin-ring"), QStringLiteral("always"));
        actions::invoke(dialog, "begin", beginValues);
        return true;
    case 5:
        // A failed selection of None fails the step.
        return chooseTemplate(QStringLiteral("builtin-none"), dialog) || fail(QStringLiteral("None selection"));
    case 6: {
        // With None chosen the dialog must set noCrosshair and hide all four option panels; player
        // 1 must still read "always", showing nothing was stored before the save.
        if (!propertyFlag(dialog, "noCrosshair"))
            return fail(QStringLiteral("None exposes options"));
        for (const char *name :
             {"gameCrosshairParameters", "gameCrosshairPreviewOptions", "crosshairVisibility", "openSaveCrosshairTemplate"}) {
            QQuickItem *panel = nullptr;
            if (!find(QString::fromLatin1(name), panel))
                return false;
            if (panel->isVisible())
                return fail(QStringLiteral("None exposes options"));
        }
        if (profiles->visibility(kNoneGame, 1) != QLatin1String("always"))
            return fail(QStringLiteral("draft persisted early"));
        captureTo(u"--crosshair-none-screenshot");
        return trigger(QStringLiteral("saveGameCrosshairs"), dialog) || fail(QStringLiteral("save None"));
    }
    case 7:
        // After saving None, player 1 reads "off" while player 2 keeps "always" and the ring
        // style.
        if (profiles->visibility(kNoneGame, 1) != QLatin1String("off")
            || profiles->visibility(kNoneGame, 2) != QLatin1String("always")
            || profiles->gameProfile(kNoneGame, 2).value(QStringLiteral("style")).toString() != QLatin1String("ring"))
            return fail(QStringLiteral("player isolation"));
        actions::invoke(dialog, "begin", beginValues);
        return true;
    case 8:
        // Reopened with the same arguments, the dialog must still show None; choosing
        // builtin-cross must then unlock it.
        if (!propertyFlag(dialog, "noCrosshair"))
            return fail(QStringLiteral("reopen None"));
        return chooseTemplate(kBuiltinCross, dialog) || fail(QStringLiteral("restore style"));
    case 9: {
        // The restored style clears noCrosshair and shows both option panels again before it is
        // saved.
        if (propertyFlag(dialog, "noCrosshair"))
            return fail(QStringLiteral("restored appearance remains locked"));
        for (const char *name : {"gameCrosshairParameters", "gameCrosshairPreviewOptions"}) {
            QQuickItem *panel = nullptr;
            if (!find(QString::fromLatin1(name), panel))
                return false;
            if (!panel->isVisible())
                return fail(QStringLiteral("restored appearance remains locked"));
        }
        return trigger(QStringLiteral("saveGameCrosshairs"), dialog) || fail(QStringLiteral("save restored style"));
    }
    case 10:
        // A second library must read player 1's visibility as "always" again, showing the restored
        // style was stored.
        if (freshLibrary()->visibility(kNoneGame, 1) != QLatin1String("always"))
            return fail(QStringLiteral("restored style remains hidden"));
        pass(QStringLiteral("No crosshair UI PASS: immutable preset, no options, save/reopen, player isolation and "
                            "restored appearance"),
             kCode);
        return false;
    default:
        return false;
    }
}

} // namespace orvanel::selftest

namespace orvanel::selftest {

namespace {

// The game whose crosshair dialog is tested, and the game whose player 1 appearance serves as the
// copy source.
const QString kActionsGame = QStringLiteral("konami-viper.wcombat");
const QString kCopySourceGame = QStringLiteral("konami-viper.jpark3");

} // namespace

TemplateActionsCheck::TemplateActionsCheck(DriverContext context, QObject *viperCore, QObject *gameLibraryModel,
                                           QObject *inputBindingModel, SelfTestExit &exit, QObject *parent)
    : CrosshairScenario(std::move(context), {StepReporter::TemplateActions, true}, exit, parent)
    , m_viperCore(viperCore)
    , m_gameLibraryModel(gameLibraryModel)
    , m_inputBindingModel(inputBindingModel)
{
}

void TemplateActionsCheck::step()
{
    // This scenario keeps its own tick count in m_count and fails with "timeout" once it passes
    // kTickLimit.
    if (++m_count > kTickLimit) {
        fail(QStringLiteral("timeout"));
        return;
    }
    QObject *dialog = nullptr;
    QObject *page = nullptr;
    // The crosshair dialog is looked up only for steps 3 to 13 and the manager page from step 15;
    // other steps get null.
    if (m_step >= 3 && m_step <= 13)
        dialog = namedObject(QStringLiteral("gameCrosshairDialog"));
    if (m_step >= 15)
        page = namedObject(QStringLiteral("crosshairProfilesPage"));
    if (run(dialog, page))
        advance();
}

bool TemplateActionsCheck::run(QObject *dialog, QObject *page)
{
    CrosshairProfiles *profiles = library();
    if (!profiles)
        return fail(QStringLiteral("crosshairProfiles missing"));
    const QString copyEntry = QStringLiteral("openCopyCrosshair");
    const QString deleteTemplate = QStringLiteral("deleteCrosshairTemplate");
    const QString deleteProfile = QStringLiteral("deleteCrosshairProfile");
    // A step reading a dialog or button that is not there fails by its name.
    const auto found = [this](QObject *object, const QString &name) {
        return object || fail(name + QStringLiteral(" missing"));
    };
    // A click waits while its control is not shown yet; a failed one fails the step.
    const auto opened = [this](const QString &name, const QString &failure) {
        const Opened result = open(name);
        return result == Opened::Done || (result == Opened::Failed && fail(failure));
    };

    switch (m_step) {
    case 0: {
        // Waits until the core is idle and the game is listed before showing its input page.
        if (propertyFlag(m_viperCore, "busy"))
            return false;
        if (!gameListed(m_gameLibraryModel, kActionsGame))
            return false;
        showPage(QStringLiteral("input:") + kActionsGame);
        return true;
    }
    case 1:
        // Waits for the binding model to be available and idle before opening the aim dialog; step
        // 2 then opens the crosshair dialog.
        if (!propertyFlag(m_inputBindingModel, "available") || propertyFlag(m_inputBindingModel, "busy"))
            return false;
        return opened(QStringLiteral("adjustPlayerAim"), QStringLiteral("aim entry"));
    case 2:
        return opened(QStringLiteral("openGameCrosshairs"), QStringLiteral("crosshair entry"));
    case 3: {
        if (!dialog || !propertyFlag(dialog, "visible"))
            return false;
        // Before the copy-source fixture exists the copy entry must be disabled; the copy dialog
        // is then opened directly to check its confirmation.
        QQuickItem *entry = namedItem(copyEntry, dialog);
        QObject *copyDialog = namedObject(QStringLiteral("copyCrosshairDialog"));
        if (!found(entry, copyEntry) || !found(copyDialog, QStringLiteral("copyCrosshairDialog")))
            return false;
        if (entry->isEnabled())
            return fail(QStringLiteral("empty copy entry enabled"));
        actions::invoke(copyDialog, "open");
        return true;
    }
    case 4: {
        QObject *copyDialog = namedObject(QStringLiteral("copyCrosshairDialog"));
        QQuickItem *confirm = namedItem(QStringLiteral("confirmCopyCrosshair"), copyDialog);
        // Its confirm button must be disabled too; a missing button fails the same way.
        if (!confirm || confirm->isEnabled())
            return fail(QStringLiteral("empty copy confirmation enabled"));
        if (!found(dialog, QStringLiteral("gameCrosshairDialog")))
            return false;
        actions::invoke(copyDialog, "close");
        // A user template from builtin-cross with size 48 is saved and loaded into the draft,
        // tagged with the new id, for the delete steps that follow.
        QVariantMap record = profiles->profile(QStringLiteral("builtin-cross"));
        record.insert(QStringLiteral("size"), 48);
        m_profileId = profiles->saveTemplate(record, QStringLiteral("Deletion fixture"));
        record.insert(QStringLiteral("templateId"), m_profileId);
        actions::invoke(dialog, "edit", {record});
        return true;
    }
    case 5:
        // Steps 5 to 8 open the delete prompt, cancel it, check the template survived, then delete
        // it for real.
        return opened(deleteTemplate, QStringLiteral("delete template entry"));
    case 6:
        return opened(QStringLiteral("cancelDeleteCrosshairTemplate"), QStringLiteral("cancel delete"));
    case 7:
        if (profiles->profile(m_profileId).isEmpty())
            return fail(QStringLiteral("cancel removed template"));
        return opened(deleteTemplate, QStringLiteral("reopen delete"));
    case 8:
        return opened(QStringLiteral("confirmDeleteCrosshairTemplate"), QStringLiteral("confirm delete"));
    case 9:
        // Deleting the template must remove it from the library while the draft keeps its size of
        // 48.
        if (!profiles->profile(m_profileId).isEmpty() || numberOf(mapProperty(dialog, "draft"), "size") != 48)
            return fail(QStringLiteral("delete or draft preservation"));
        // Player 1 of the copy-source game gets the ring style, giving the copy entry an
        // appearance to copy; a false result from assign fails the step.
        return profiles->assign(kCopySourceGame, 1, QStringLiteral("builtin-ring"), QStringLiteral("always"))
               || fail(QStringLiteral("copy fixture"));
    case 10: {
        QQuickItem *entry = namedItem(copyEntry, dialog);
        // Now the entry must be enabled, and it is clicked with the same failure text.
        if (!entry || !entry->isEnabled())
            return fail(QStringLiteral("nonempty copy entry disabled"));
        return opened(copyEntry, QStringLiteral("nonempty copy entry disabled"));
    }
    case 11:
        return opened(QStringLiteral("confirmCopyCrosshair"), QStringLiteral("copy action"));
    case 12:
        // The confirmed copy must bring the source's ring style into the draft.
        if (mapProperty(dialog, "draft").value(QStringLiteral("style")).toString() != QLatin1String("ring"))
            return fail(QStringLiteral("copied appearance mismatch"));
        actions::invoke(dialog, "close");
        return true;
    case 13:
        // The aim dialog is closed as well before going to the settings page and opening the
        // manager.
        actions::invoke(namedObject(QStringLiteral("aimSettingsDialog")), "close");
        showPage(QStringLiteral("settings"));
        return true;
    case 14:
        return opened(QStringLiteral("openCrosshairProfiles"), QStringLiteral("manager entry"));
    case 15:
        if (!page)
            return false;
        // A fixture template from builtin-ring is saved, assigned to player 1 of the copy-source
        // game, and the resulting game appearance recorded before the template is selected in the
        // manager.
        m_profileId = profiles->saveTemplate(profiles->profile(QStringLiteral("builtin-ring")),
                                             QStringLiteral("Manager fixture"));
        profiles->assign(kCopySourceGame, 1, m_profileId, QStringLiteral("always"));
        m_savedProfile = profiles->gameProfile(kCopySourceGame, 1);
        page->setProperty("selectedId", m_profileId);
        return true;
    case 16:
        return opened(deleteProfile, QStringLiteral("manager delete"));
    case 17:
        return opened(QStringLiteral("confirmDeleteCrosshairProfile"), QStringLiteral("manager confirm"));
    case 18: {
        // Deleting the template from the manager must remove it while the game's stored appearance
        // stays equal to the recorded one.
        if (!profiles->profile(m_profileId).isEmpty() || profiles->gameProfile(kCopySourceGame, 1) != m_savedProfile)
            return fail(QStringLiteral("manager deletion changed saved appearance"));
        // The delete button must then exist and be disabled.
        QQuickItem *button = namedItem(deleteProfile, page);
        if (!found(button, deleteProfile))
            return false;
        if (button->isEnabled())
            return fail(QStringLiteral("built-in delete enabled"));
        pass(QStringLiteral("Template delete/cancel, saved appearance preservation, manager deletion and empty/nonempty "
                            "copy UI PASS"),
             kCode);
        return false;
    }
    default:
        return false;
    }
}

} // namespace orvanel::selftest
