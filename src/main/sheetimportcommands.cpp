// "Importér regneark...": the user picks a spreadsheet and says what its columns hold; the
// collection reads every row, the summary says what would happen, and only then is anything
// written, as one step.

#include "mainform.h"

#include "data/dm.h"
#include "exportheadings.h"
#include "languagetexts.h"
#include "localization/qlanguagesource.h"
#include "messages/messages.h"
#include "overview/sheetimportform.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

// The first rows of a sheet, headings and preview, read without reading the rest.
Spreadsheet::Sheet firstRowsOf(const QString &path, int sheet)
{
    // Rows are read only until the headings plus the preview rows are in. With a preview of 5
    // rows, the callback returns false after the sixth.
    Spreadsheet::Sheet rows;
    constexpr qint64 kRows = SheetImportForm::kPreviewRows + 1;
    qint64 read = 0;
    Spreadsheet::forEachRow(path, sheet, [&](qint64 row, std::vector<Spreadsheet::Cell> &cells) {
        // Each row is stored at its own number. Numbers the reader passes over stay as empty rows.
        rows.rows.resize(size_t(row) + 1);
        rows.rows[size_t(row)] = std::move(cells);
        return ++read < kRows;
    });
    return rows;
}

} // namespace

void TMainForm::ImporterRegneark1Click()
{
    // Pending edits are saved first, so the plan compares the sheet with what is stored.
    m_collection.saveEveryPendingEdit();
    const int language = m_languageSource->ActiveLanguage();
    const LanguageTexts &languageText = languageTexts(language);
    const SheetImportTexts &texts = languageText.importingSheet;
    const QString path = Messages::chooseOpenFile(this, texts.title, texts.fileFilter);
    // An empty path means the file dialog was cancelled.
    if (path.isEmpty())
        return;

    SheetImportForm::Setup setup;
    setup.fileName = QFileInfo(path).fileName();
    setup.sheets = Spreadsheet::sheetNames(path);
    // The current country record, if any, is offered as the default.
    if (m_dm.LandTable->Active() && !m_dm.LandTable->IsEmpty())
        setup.defaultCountry = m_dm.LandTable->FieldByName(u"Land"_s)->AsString();
    // Each field under the word the export heads it with in the window's language.
    const TTable &stamps = *m_dm.FrimAllTable;
    for (const QString &name : SheetImport::importableFields()) {
        const TField *field = stamps.FindField(name);
        // Importable fields the stamp table lacks are not offered.
        if (!field)
            continue;
        setup.fields.append(
            {name, exportHeading(name, language), field->Index(), field->DataType()});
    }
    // The form calls this for each sheet it shows. The path is captured by value, so it outlives
    // this call.
    setup.firstRows = [path](int sheet) { return firstRowsOf(path, sheet); };
    setup.fieldFor = fieldForHeading;
    // The request the form builds carries no path, so the path is filled in on the form's copy
    // before previewing.
    setup.preview = [this, path](SheetImport::Request request, const Spreadsheet::Sheet &rows) {
        request.path = path;
        return m_collection.previewSheetImport(request, rows);
    };
    // A copy is taken because `setup` is moved into the form, and the field list is still needed
    // later for the problem texts.
    const QList<SheetImportForm::Field> fields = setup.fields;
    std::optional<SheetImport::Request> request =
        SheetImportForm::ask(texts, std::move(setup), this);
    if (!request)
        return;
    request->path = path;

    SheetImport::Plan plan;
    // A false result from `withProgress` ends the command before anything is written.
    if (!withProgress(texts.reading, languageText.backup.cancel,
                      [&](const Exchange::Progress &progress) {
                          plan = m_collection.planSheetImport(*request, progress);
                      }))
        return;

    // What would happen, before anything is written.
    QString summary =
        texts.summary.arg(plan.added).arg(plan.changed).arg(plan.unchanged).arg(plan.refused);
    // At most 12 reasons are listed, with rows shown counted from 1. If there are 40 problems, 12
    // are listed followed by a note of 28 more.
    if (!plan.problems.empty()) {
        QStringList reasons;
        constexpr size_t kShown = 12;
        for (size_t i = 0; i < plan.problems.size() && i < kShown; ++i)
            reasons.append(texts.rowProblem.arg(plan.problems[i].row + 1)
                               .arg(SheetImportForm::problemText(texts, fields, plan.problems[i])));
        if (plan.problemCount > qint64(reasons.size()))
            reasons.append(texts.moreReasons.arg(plan.problemCount - qint64(reasons.size())));
        summary += u"\n\n"_s + texts.reasons + u'\n' + reasons.join(u'\n');
    }
    if (!plan.newCountries.isEmpty())
        summary += u"\n\n"_s + texts.newCountries.arg(plan.newCountries.join(u", "_s));
    // A plan with no stamps is shown for information only.
    if (plan.stamps.empty()) {
        Messages::showInformation(summary + u"\n\n"_s + texts.nothingToDo);
        return;
    }
    // The backup note is added only when the collection already holds stamps.
    if (!m_collection.contents().isEmpty())
        summary += u"\n\n"_s +
                   texts.backupFirst.arg(QDir::toNativeSeparators(m_collection.backupFolder()));
    if (!Messages::confirm(texts.title, summary, texts.importIt, texts.cancel))
        return;
    // The counts are taken from the plan before it is handed to `importSheet`, and the closing
    // message reports them.
    const int added = plan.added;
    const int changed = plan.changed;
    if (!withProgress(
            texts.importing, languageText.backup.cancel,
            [&](const Exchange::Progress &progress) { m_collection.importSheet(plan, progress); }))
        return;
    Messages::showInformation(texts.done.arg(added).arg(changed));
}
