// The main window's commands on the collection as a whole: backup, restore, the export of the
// overview and the import of an older collection. The work is the collection's; these ask,
// show progress and report.

#include "mainform.h"

#include "data/statustext.h"
#include "dbcontrols/dbgrid.h"
#include "exchange/backup.h"
#include "exchange/exportrecords.h"
#include "exchange/paradoximport.h"
#include "exportheadings.h"
#include "languagetexts.h"
#include "localization/qlanguagesource.h"
#include "messages/messages.h"
#include "overview/gallery.h"
#include "report/reportpreview.h"
#include "ui_mainform.h"

#include <QDir>
#include <QFileInfo>
#include <QRadioButton>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// The folders of the last export and import are remembered by the command's name.
constexpr char16_t kExportCommand[] = u"Eksport";
constexpr char16_t kImportCommand[] = u"Import";

QString shownDate(const QDateTime &made)
{
    return made.toString(u"yyyy-MM-dd hh:mm"_s);
}

} // namespace

bool TMainForm::withProgress(const QString &text, const QString &cancel,
                             const std::function<void(const Exchange::Progress &)> &work,
                             QWidget *typingTo)
{
    Messages::Progress progress(this, text, cancel);
    if (typingTo)
        progress.forwardTyping(typingTo);
    try {
        work([&](int done, int total) { return progress.advance(done, total); });
        return true;
    } catch (const Exchange::Cancelled &) {
        return false;
    }
}

const BackupTexts &TMainForm::backupTexts() const
{
    return languageTexts(m_languageSource->ActiveLanguage()).backup;
}

QString TMainForm::chooseBackupFolder(const QString &title)
{
    // The dialog opens in the folder used last, made if it is the first time.
    const QString start = m_collection.backupFolder();
    QDir().mkpath(start);
    const QString folder = Messages::chooseFolder(this, title, start);
    if (!folder.isEmpty())
        m_collection.rememberBackupFolder(folder);
    return folder;
}

void TMainForm::Sikkerhedskopi1Click()
{
    // What is being typed is saved first, with its rules; if it cannot be, nothing is backed
    // up and the edit stays.
    m_collection.saveEveryPendingEdit();
    const BackupTexts &texts = backupTexts();
    const QString folder = chooseBackupFolder(texts.folderTitle);
    if (folder.isEmpty())
        return;
    Backup::Info info;
    if (!withProgress(texts.working, texts.cancel, [&](const Exchange::Progress &progress) {
            info = m_collection.backUp(folder, progress);
        }))
        return;
    Messages::showInformation(texts.done.arg(QDir::toNativeSeparators(info.folder))
                                  .arg(info.stamps)
                                  .arg(info.countries)
                                  .arg(info.pictures));
}

void TMainForm::GendanSikkerhedskopi1Click()
{
    m_collection.saveEveryPendingEdit();
    const BackupTexts &texts = backupTexts();
    const QString folder = chooseBackupFolder(texts.restoreFolderTitle);
    if (folder.isEmpty())
        return;
    const QList<Backup::Info> backups = m_collection.backups(folder);
    if (backups.isEmpty()) {
        Messages::showInformation(texts.noBackups.arg(QDir::toNativeSeparators(folder)));
        return;
    }
    Messages::RowChoice choice{texts.restoreTitle, texts.restorePrompt, texts.columns, {},
                               texts.restore,      texts.cancel};
    for (const Backup::Info &backup : backups)
        choice.rows.append({shownDate(backup.made), QString::number(backup.stamps),
                            QString::number(backup.countries), QString::number(backup.pictures),
                            backup.automatic ? texts.automatic : texts.manual});
    const int chosen = Messages::chooseRow(this, choice);
    if (chosen < 0)
        return;
    const Backup::Info &backup = backups.at(chosen);
    // The collection as it is goes into its own backup folder, not the one restored from,
    // which may be a read-only disk.
    const QString keepInto = m_collection.folders().backups;
    if (!Messages::confirm(texts.confirmCaption,
                           texts.confirmRestore.arg(shownDate(backup.made))
                               .arg(backup.stamps)
                               .arg(backup.countries)
                               .arg(backup.pictures)
                               .arg(QDir::toNativeSeparators(keepInto)),
                           texts.ok, texts.cancel))
        return;

    std::optional<Backup::Restored> restored;
    replaceCollection(texts.restoring, texts.cancel, [&](const Exchange::Progress &progress) {
        restored = m_collection.restore(backup, keepInto, progress);
    });
    if (restored)
        Messages::showInformation(texts.restored.arg(shownDate(restored->restored.made))
                                      .arg(restored->restored.stamps)
                                      .arg(restored->restored.countries)
                                      .arg(restored->restored.pictures)
                                      .arg(QDir::toNativeSeparators(restored->previous.folder)));
}

void TMainForm::replaceCollection(const QString &text, const QString &cancel,
                                  const std::function<void(const Exchange::Progress &)> &work)
{
    // A print preview open beside the window reads its rows from the files being replaced:
    // it closes first, so that the collection that was is neither shown nor printed empty.
    if (TReportPreview *preview = TReportPreview::openPreview())
        preview->close();
    // Nor may the gallery's workers be reading a picture while the folders move.
    m_gallery->thumbnails().finishWork();
    try {
        withProgress(text, cancel, work);
    } catch (...) {
        showCollectionAsAtStart();
        throw;
    }
    showCollectionAsAtStart();
}

void TMainForm::showCollectionAsAtStart()
{
    // The country list in front, no selection, the overview in the order of its key.
    clearSelectionLists();
    for (QRadioButton *order : {m_ui->RadioButton2, m_ui->RadioButton3, m_ui->RadioButton4}) {
        order->setAutoExclusive(false);
        order->setChecked(false);
        order->setAutoExclusive(true);
    }
    m_ui->RadioButton1->setChecked(true);
    setActivePage(m_ui->TabSheet1);
    setStatusText(StatusText::plain());
    {
        const QSignalBlocker quiet(m_ui->SoegEdit);
        m_ui->SoegEdit->clear();
    }
    Billede();
    showCurrentTotals();
    // The restored or kept collection's saved lists, or a report of a file put aside.
    savedLists();
}

void TMainForm::EksporterOversigt1Click()
{
    m_collection.saveEveryPendingEdit();
    const LanguageTexts &texts = languageTexts(m_languageSource->ActiveLanguage());
    const QString command = QString::fromUtf16(kExportCommand);
    // The name's extension chooses the file's kind: a CSV file or an Excel workbook.
    const QString path = Messages::chooseDatedSaveFile(
        this, texts.exporting.title, m_collection.rememberedFolder(command, QString()), u"csv"_s,
        texts.exporting.filter + u'|' + texts.exporting.workbookFilter);
    if (path.isEmpty())
        return;
    m_collection.rememberFolder(command, QFileInfo(path).absolutePath());
    // The overview's columns, then the number and the notes, each headed by a word of the
    // language shown rather than the grid's title, which may be the stored name.
    const int language = m_languageSource->ActiveLanguage();
    QList<Export::Column> columns;
    const auto add = [&](const QString &field, const QString &title) {
        const QString heading = exportHeading(field, language);
        columns.append({field, heading.isEmpty() ? title : heading});
    };
    for (const TColumn &column : m_ui->DBGrid1->tableModel()->columns())
        add(column.FieldName, column.Title.isEmpty() ? column.FieldName : column.Title);
    add(u"Num"_s, u"Num"_s);
    add(u"Notater"_s, u"Notater"_s);
    int written = 0;
    if (!withProgress(
            texts.exporting.working, texts.backup.cancel, [&](const Exchange::Progress &progress) {
                written = m_collection.exportOverview(columns, path, QLocale::system(), progress);
            }))
        return;
    Messages::showInformation(
        texts.exporting.done.arg(QDir::toNativeSeparators(path)).arg(written));
}

void TMainForm::ImporterSamling1Click()
{
    m_collection.saveEveryPendingEdit();
    const LanguageTexts &language = languageTexts(m_languageSource->ActiveLanguage());
    const ImportTexts &texts = language.importing;
    const QString cancel = language.backup.cancel;
    const QString command = QString::fromUtf16(kImportCommand);
    const QString folder = Messages::chooseFolder(
        this, texts.title, m_collection.rememberedFolder(command, QDir::homePath()));
    if (folder.isEmpty())
        return;
    m_collection.rememberFolder(command, folder);

    ParadoxImport::Found found;
    if (!withProgress(texts.reading, cancel, [&](const Exchange::Progress &progress) {
            found = m_collection.examineImport(folder, progress);
        }))
        return;
    QString summary =
        texts.found.arg(QDir::toNativeSeparators(found.dataFolder))
            .arg(found.countries)
            .arg(found.stamps)
            .arg(found.oldestYear ? texts.years.arg(found.oldestYear).arg(found.newestYear)
                                  : QString())
            .arg(found.lookupValues);
    if (!found.missing.isEmpty())
        summary += u"\n\r\n\r"_s + texts.missing.arg(found.missing.join(u", "_s));
    if (!found.skipped.isEmpty()) {
        QStringList fields;
        for (const ParadoxImport::SkippedField &field : found.skipped)
            fields.append(
                u"%1 %2 (%3%4)"_s.arg(field.table, field.field, field.type,
                                      field.noPlace ? u", "_s + texts.noPlace : QString()));
        summary += u"\n\r\n\r"_s + texts.skipped.arg(fields.join(u"; "_s));
    }
    // A collection that holds anything is replaced only after a backup of it.
    const Collection::Contents contents = m_collection.contents();
    summary += u"\n\r\n\r"_s +
               (contents.isEmpty()
                    ? texts.intoEmpty
                    : texts.replace.arg(contents.stamps)
                          .arg(contents.countries)
                          .arg(QDir::toNativeSeparators(m_collection.importBackupFolder())));
    if (!Messages::confirm(texts.title, summary, texts.importIt, cancel))
        return;
    const bool withPictures =
        found.pictures > 0 &&
        Messages::confirm(
            texts.title,
            texts.pictures.arg(found.pictures).arg(QDir::toNativeSeparators(found.picturesFolder)),
            texts.yes, texts.no);

    std::optional<ParadoxImport::Imported> imported;
    replaceCollection(texts.importing, cancel, [&](const Exchange::Progress &progress) {
        imported = m_collection.import(found, withPictures, progress);
    });
    if (!imported)
        return;
    applyStoredWindowSettings();
    // The imported collection's language speaks from here on.
    const ImportTexts &now = languageTexts(m_languageSource->ActiveLanguage()).importing;
    QString done = now.done.arg(imported->stamps)
                       .arg(imported->countries)
                       .arg(imported->lookupValues)
                       .arg(imported->pictures);
    if (!imported->previous.folder.isEmpty())
        done += now.previous.arg(QDir::toNativeSeparators(imported->previous.folder));
    Messages::showInformation(done);
}

void TMainForm::applyStoredWindowSettings()
{
    const Collection::WindowSettings stored = m_collection.storedWindowSettings();
    m_restoredOuterSize = stored.outerSize;
    restoreOuterSize();
    for (const Language each : kLanguageMenuOrder)
        if (languageIndex(each) == stored.language &&
            stored.language != m_languageSource->ActiveLanguage())
            chooseLanguage(each);
}
