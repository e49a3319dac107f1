// The main window's "Rediger" menu: "Fortryd" and "Gentag" take the collection's steps back
// and again, each item naming its step in the window's language.

#include "mainform.h"

#include "languagetexts.h"
#include "localization/qlanguagesource.h"
#include "messages/messages.h"
#include "ui_mainform.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Chooses the localized template for a step's kind and fills its single placeholder with the
// step's what. Picture additions, removals, reordering and captions take their texts from the
// picture group, series and sheet imports from their own groups, and every kind not listed falls
// back to the stamp-changed text.
QString stepName(const LanguageTexts &language, const HistoryStep &step)
{
    const EditTexts &texts = language.editing;
    const PictureTexts &pictures = language.pictures;
    switch (step.kind) {
    case Change::Kind::StampAdded:
        return texts.stampAdded.arg(step.what);
    case Change::Kind::StampDeleted:
        return texts.stampDeleted.arg(step.what);
    case Change::Kind::CountryAdded:
        return texts.countryAdded.arg(step.what);
    case Change::Kind::CountryRenamed:
        return texts.countryChanged.arg(step.what);
    case Change::Kind::CountryDeleted:
        return texts.countryDeleted.arg(step.what);
    case Change::Kind::PictureFetched:
        return texts.pictureFetched.arg(step.what);
    case Change::Kind::PictureAdded:
        return pictures.pictureAdded.arg(step.what);
    case Change::Kind::PictureRemoved:
        return pictures.pictureRemoved.arg(step.what);
    case Change::Kind::PicturesReordered:
        return pictures.picturesReordered.arg(step.what);
    case Change::Kind::PictureCaptioned:
        return pictures.pictureCaptioned.arg(step.what);
    case Change::Kind::SeriesAdded:
        return language.addingSeries.stepName.arg(step.what);
    case Change::Kind::SheetImported:
        return language.importingSheet.stepName.arg(step.what);
    case Change::Kind::PickListValueAdded:
        return texts.valueAdded.arg(step.what);
    case Change::Kind::PickListValueChanged:
        return texts.valueChanged.arg(step.what);
    case Change::Kind::PickListValueDeleted:
        return texts.valueDeleted.arg(step.what);
    default:
        return texts.stampChanged.arg(step.what);
    }
}

} // namespace

void TMainForm::showEditItems()
{
    const LanguageTexts &language = languageTexts(m_languageSource->ActiveLanguage());
    const EditTexts &texts = language.editing;
    // An item is enabled only when a step exists. Its text is then the verb, a blank and the
    // step's name, and otherwise the bare verb, so a disabled item never names a stale step.
    const auto show = [&](QAction *item, const QString &verb, const HistoryStep *step) {
        item->setEnabled(step);
        item->setText(step ? verb + u' ' + stepName(language, *step) : verb);
    };
    show(m_ui->Fortryd1, texts.undo, m_collection.stepToUndo());
    show(m_ui->Gentag1, texts.redo, m_collection.stepToRedo());
}

void TMainForm::Fortryd1Click()
{
    takeStep(true);
}

void TMainForm::Gentag1Click()
{
    takeStep(false);
}

// Undoes when back is true and redoes otherwise, doing nothing when the collection has no such
// step.
void TMainForm::takeStep(bool back)
{
    const HistoryStep *step = back ? m_collection.stepToUndo() : m_collection.stepToRedo();
    if (!step)
        return;
    // The name is copied before the step is taken, so the refusal message does not read through a
    // step pointer after the history has moved.
    const QString what = step->what;
    // Only EChangedMeanwhile is caught here and turned into the localized refusal. Any other
    // exception leaves the function without refreshing the menu.
    try {
        if (back)
            m_collection.undo();
        else
            m_collection.redo();
    } catch (const EChangedMeanwhile &) {
        const EditTexts &texts = languageTexts(m_languageSource->ActiveLanguage()).editing;
        Messages::showError((back ? texts.undoRefused : texts.redoRefused).arg(what));
    }
    // Runs after both success and refusal, so both items again name whatever steps the collection
    // now offers.
    showEditItems();
}
