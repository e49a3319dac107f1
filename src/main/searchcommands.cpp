// The main window's commands that choose what the overview lists beyond its selection lists:
// "Avanceret søgning..." and the saved lists. The collection does the work; these ask and
// show.

#include "mainform.h"

#include "data/statustext.h"
#include "exportheadings.h"
#include "languagetexts.h"
#include "localization/qlanguagesource.h"
#include "messages/handler.h"
#include "messages/messages.h"
#include "overview/conditionsform.h"
#include "ui_mainform.h"

#include <QDir>
#include <QMenu>
#include <QRadioButton>

using namespace Qt::Literals::StringLiterals;

// Each field that `exportHeadingFields` names is offered under its export heading in the active
// language. The overview's present conditions are the starting point. A cancelled dialog returns
// no value, so the conditions stay as they were.
void TMainForm::AvanceretSoegning1Click()
{
    const int language = m_languageSource->ActiveLanguage();
    QList<ConditionField> fields;
    for (const QString &name : exportHeadingFields())
        fields.append({name, exportHeading(name, language)});
    const std::optional<Conditions> chosen = ConditionsForm::ask(
        languageTexts(language).conditions, fields, m_collection.overviewConditions(), this);
    if (chosen)
        conditionsChosen(*chosen);
}

void TMainForm::conditionsChosen(const Conditions &conditions)
{
    // The collection must hold the new conditions before `showOverviewListed` runs, because that
    // reads `overviewUnselected` from the collection to decide whether "Vis alle" is checked.
    m_collection.setOverviewConditions(conditions);
    showOverviewListed();
}

void TMainForm::showOverviewListed()
{
    // As a click on the page's tab: the overview shows its status text and totals.
    m_ui->PageControl1->setCurrentWidget(m_ui->TabSheet3);
    // "Vis alle" is checked while it is what the overview shows, and can be clicked to end
    // conditions as it ends a selection.
    if (m_ui->RadioButton1->isChecked() != m_collection.overviewUnselected()) {
        // The blocker keeps the button's signals from firing, so anything connected to its
        // toggling does not run while it is set from code.
        const QSignalBlocker quiet(m_ui->RadioButton1);
        // A checked auto-exclusive radio button ignores `setChecked(false)`, so exclusivity is
        // lifted for the change and restored afterwards.
        m_ui->RadioButton1->setAutoExclusive(false);
        m_ui->RadioButton1->setChecked(m_collection.overviewUnselected());
        m_ui->RadioButton1->setAutoExclusive(true);
    }
    // The status text counts the records `FrimAllTable` holds now, after the conditions took
    // effect.
    setStatusText(StatusText::danish(m_dm.FrimAllTable->RecordCount()));
    showCurrentTotals();
}

// ------------------------------------------------------------------------------ saved lists

KeptData &TMainForm::savedLists()
{
    KeptData &kept = m_collection.kept();
    // The kept data is opened before the set-aside path is asked for, so a file found unreadable
    // by this open is reported in the same call.
    kept.open();
    // A file that could not be read was put aside and an empty one made: the collector is
    // told where it went, once.
    if (const QString aside = kept.takeMovedAside(); !aside.isEmpty())
        Messages::showError(listTexts().setAside.arg(QDir::toNativeSeparators(aside)));
    return kept;
}

const ListTexts &TMainForm::listTexts() const
{
    return languageTexts(m_languageSource->ActiveLanguage()).lists;
}

// An empty store is reported and yields no value. Otherwise each row shows the list's name, its
// search and its number of conditions, parsed from the stored text (text holding three conditions
// shows "3"). A returned index outside the rows, such as a negative one, yields no value.
std::optional<SavedList> TMainForm::chooseSavedList(const QString &title)
{
    const ListTexts &texts = listTexts();
    const QList<SavedList> lists = savedLists().lists();
    if (lists.isEmpty()) {
        Messages::showInformation(texts.none);
        return std::nullopt;
    }
    Messages::RowChoice choice{title, texts.choose,       texts.columns,
                               {},    texts.chooseButton, texts.cancel};
    for (const SavedList &list : lists)
        choice.rows.append({list.name, list.search,
                            QString::number(Conditions::fromText(list.conditions).list.size())});
    const int chosen = Messages::chooseRow(this, choice);
    if (chosen < 0 || chosen >= lists.size())
        return std::nullopt;
    return lists.at(chosen);
}

std::optional<QString> TMainForm::askListName(const QString &title, const QString &label,
                                              const QString &initial, const QString &itself)
{
    const ListTexts &texts = listTexts();
    const std::optional<QString> typed =
        Messages::askText(this, title, label, initial, texts.ok, texts.cancel);
    if (!typed)
        return std::nullopt;
    // Trimming makes a name of only spaces count as empty.
    const QString name = typed->trimmed();
    if (name.isEmpty()) {
        Messages::showError(texts.noName);
        return std::nullopt;
    }
    const std::optional<SavedList> other = savedLists().list(name);
    // `itself` is empty when saving a new list and holds the list's own name when renaming.
    // Renaming "Post" to "post" finds "Post" itself, which matches case-insensitively, so the name
    // passes. Renaming onto another list is refused with an error. Saving onto an existing name
    // asks first, and "yes" returns the name.
    if (other && other->name.compare(itself, Qt::CaseInsensitive) != 0 &&
        (!itself.isEmpty() ||
         !Messages::confirm(title, texts.replace.arg(other->name), texts.yes, texts.no))) {
        if (!itself.isEmpty())
            Messages::showError(texts.taken.arg(other->name));
        return std::nullopt;
    }
    return name;
}

void TMainForm::GemSomListe1Click()
{
    const ListTexts &texts = listTexts();
    // The overview as it stands now is stored under the name typed.
    if (const std::optional<QString> name = askListName(texts.saveTitle, texts.name, {}, {}))
        savedLists().saveList(m_collection.overviewAsList(*name));
}

void TMainForm::OmdoebListe1Click()
{
    const ListTexts &texts = listTexts();
    const std::optional<SavedList> list = chooseSavedList(texts.renameTitle);
    if (!list)
        return;
    // The old name is both the suggested text and `itself`, so keeping the same name, or changing
    // only its case, is allowed.
    if (const std::optional<QString> name =
            askListName(texts.renameTitle, texts.newName.arg(list->name), list->name, list->name))
        savedLists().renameList(list->name, *name);
}

void TMainForm::SletListe1Click()
{
    const ListTexts &texts = listTexts();
    const std::optional<SavedList> list = chooseSavedList(texts.deleteTitle);
    // No list chosen means no confirmation is asked.
    if (list && Messages::confirm(texts.deleteTitle, texts.confirmDelete.arg(list->name), texts.yes,
                                  texts.no))
        savedLists().removeList(list->name);
}

void TMainForm::listsMenuAboutToShow()
{
    // The saved lists follow the menu's own items, each by its name.
    QMenu &menu = *m_ui->Lister1;
    // The copy taken here keeps the indexes fixed while actions are removed from the menu.
    const QList<QAction *> actions = menu.actions();
    // The saved lists start two places after `SletListe1`, past the separator that follows it.
    const qsizetype own = actions.indexOf(m_ui->SletListe1) + 2; // and the separator
    for (qsizetype i = own; i < actions.size(); ++i) {
        menu.removeAction(actions.at(i));
        // Deletion waits for the event loop rather than happening at once inside the menu's own
        // signal.
        actions.at(i)->deleteLater();
    }
    const QList<SavedList> lists = savedLists().lists();
    m_ui->OmdoebListe1->setEnabled(!lists.isEmpty());
    m_ui->SletListe1->setEnabled(!lists.isEmpty());
    for (const SavedList &list : lists) {
        // Doubling "&" shows a name such as "A&B" as written, instead of making "B" a shortcut
        // key.
        QAction *action = menu.addAction(QString(list.name).replace(u'&', u"&&"_s));
        action->setObjectName(u"SavedList"_s);
        const QString name = list.name;
        // The action keeps only the name. `applySavedList` looks it up again and does nothing if
        // the list has gone meanwhile.
        connectHandler(action, &QAction::triggered, this, [this, name] { applySavedList(name); });
    }
}

void TMainForm::applySavedList(const QString &name)
{
    const std::optional<SavedList> list = savedLists().list(name);
    if (!list)
        return;
    // Pending edits are saved before the list changes what the overview shows.
    m_collection.saveEveryPendingEdit();
    const auto apply = [&](const Exchange::Progress &progress) {
        m_collection.applyList(*list, progress);
    };
    // The search index is built only when the list's search needs it. If `withSearchIndexing`
    // returns false, the window is left unchanged.
    if (m_collection.searchNeedsIndexing(list->search)) {
        if (!withSearchIndexing(apply))
            return;
    } else {
        apply({});
    }
    // The window shows what the list chose: no selection, its order, its search.
    clearSelectionLists();
    // The order is read after the list was applied, so the buttons follow the table's index as it
    // is now.
    const QString order = m_dm.FrimAllTable->IndexName();
    const std::pair<QRadioButton *, const char16_t *> orders[] = {
        {m_ui->RadioButton2, u"IndexKatalog"},
        {m_ui->RadioButton3, u"IndexSerie"},
        {m_ui->RadioButton4, u"IndexArt"}};
    for (const auto &[button, index] : orders) {
        const QSignalBlocker quiet(button);
        button->setAutoExclusive(false);
        // A button is checked only when its index name matches. With an index none of them names,
        // all three end up unchecked, which is possible only while exclusivity is off.
        button->setChecked(order == QStringView(index));
        button->setAutoExclusive(true);
    }
    {
        // Setting the search text from the list must not fire the edit's own signals.
        const QSignalBlocker quiet(m_ui->SoegEdit);
        m_ui->SoegEdit->setText(list->search);
    }
    showOverviewListed();
}
