// The main window's commands on the collection as a whole: backup, the automatic backup at
// close, restore, the export of the overview and the import of an older collection. The work
// itself is the exchange library's; these ask, show progress and report.

#include "mainform.h"

#include "data/statustext.h"
#include "dbcontrols/dbgrid.h"
#include "exchange/backup.h"
#include "exchange/csvexport.h"
#include "exchange/paradoximport.h"
#include "languagetexts.h"
#include "localization/qlanguagesource.h"
#include "messages/messages.h"
#include "ui_mainform.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Where the backup folder chosen last is remembered, and the folder of the last export.
constexpr char16_t kBackupFolderKey[] = u"Sikkerhedskopi/Mappe";
constexpr char16_t kExportFolderKey[] = u"Eksport/Mappe";
constexpr char16_t kImportFolderKey[] = u"Import/Mappe";

QString shownDate(const QDateTime &made)
{
    return made.toString(u"yyyy-MM-dd hh:mm"_s);
}

// Runs long work behind a progress bar, which is gone when this returns; false when the user
// cancelled it.
template <typename Work>
bool withProgress(QWidget *parent, const QString &text, const QString &cancel, Work &&work)
{
    Messages::Progress progress(parent, text, cancel);
    try {
        work([&](int done, int total) { return progress.advance(done, total); });
        return true;
    } catch (const Exchange::Cancelled &) {
        return false;
    }
}

} // namespace

QString TMainForm::programFolder() const
{
    return QFileInfo(m_picturesFolder).absolutePath();
}

QSettings TMainForm::settings() const
{
    return QSettings(QDir(programFolder()).filePath(u"Albumino.ini"_s), QSettings::IniFormat);
}

QString TMainForm::backupFolder() const
{
    return settings()
        .value(QString::fromUtf16(kBackupFolderKey),
               QDir(programFolder()).filePath(u"Sikkerhedskopier"_s))
        .toString();
}

const BackupTexts &TMainForm::backupTexts() const
{
    return languageTexts(m_languageSource->ActiveLanguage()).backup;
}

QString TMainForm::chooseBackupFolder(const QString &title)
{
    // The dialog opens in the folder used last, made if it is the first time.
    const QString start = backupFolder();
    QDir().mkpath(start);
    const QString folder = Messages::chooseFolder(this, title, start);
    if (!folder.isEmpty())
        settings().setValue(QString::fromUtf16(kBackupFolderKey), folder);
    return folder;
}

void TMainForm::Sikkerhedskopi1Click()
{
    // What is being typed is saved first, with its rules; if it cannot be, nothing is backed
    // up and the edit stays.
    saveEveryPendingEdit();
    const BackupTexts &texts = backupTexts();
    const QString folder = chooseBackupFolder(texts.folderTitle);
    if (folder.isEmpty())
        return;
    Backup::Info info;
    if (!withProgress(this, texts.working, texts.cancel, [&](const Exchange::Progress &progress) {
            info = Backup::write(TDM::dataFolderPath(), m_picturesFolder, folder, false,
                                 QDateTime::currentDateTime(), progress);
        }))
        return;
    Messages::showInformation(texts.done.arg(QDir::toNativeSeparators(info.folder))
                                  .arg(info.stamps)
                                  .arg(info.countries)
                                  .arg(info.pictures));
}

void TMainForm::makeAutomaticBackup()
{
    const QString folder = backupFolder();
    const QString data = TDM::dataFolderPath();
    if (!QFileInfo::exists(data))
        return;
    // Changed since the newest backup: a table file (the window's size and language aside)
    // or a picture written after it.
    const QList<Backup::Info> backups = Backup::list(folder);
    const QDateTime last = backups.isEmpty() ? QDateTime() : backups.first().made;
    bool changed = !last.isValid();
    for (const QString &name : Backup::tableFiles())
        if (name != u"Config.DB"_s && QFileInfo(QDir(data).filePath(name)).lastModified() > last)
            changed = true;
    for (const QFileInfo &picture : QDir(m_picturesFolder).entryInfoList(QDir::Files))
        if (picture.lastModified() > last)
            changed = true;
    if (!changed)
        return;
    const BackupTexts &texts = backupTexts();
    if (withProgress(this, texts.working, texts.cancel, [&](const Exchange::Progress &progress) {
            Backup::write(data, m_picturesFolder, folder, true, QDateTime::currentDateTime(),
                          progress);
        }))
        Backup::rotate(folder, 10);
}

void TMainForm::GendanSikkerhedskopi1Click()
{
    saveEveryPendingEdit();
    const BackupTexts &texts = backupTexts();
    const QString folder = chooseBackupFolder(texts.restoreFolderTitle);
    if (folder.isEmpty())
        return;
    const QList<Backup::Info> backups = Backup::list(folder);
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
    if (!Messages::confirm(texts.confirmCaption,
                           texts.confirmRestore.arg(shownDate(backup.made))
                               .arg(backup.stamps)
                               .arg(backup.countries)
                               .arg(backup.pictures),
                           texts.ok, texts.cancel))
        return;

    std::optional<Backup::Restored> restored;
    replaceCollection(texts.restoring, texts.cancel, [&](const Exchange::Progress &progress) {
        restored = Backup::restore(backup.folder, TDM::dataFolderPath(), m_picturesFolder, folder,
                                   QDateTime::currentDateTime(), progress);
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
    // No file of the collection may be open while it is replaced. The tables open again
    // whatever happens: on the new collection, or on the one that stayed.
    m_dm->CloseTables();
    try {
        withProgress(this, text, cancel, work);
    } catch (...) {
        reopenCollection();
        throw;
    }
    reopenCollection();
}

void TMainForm::reopenCollection()
{
    // The window shows the collection as at start-up: the country list, every stamp in the
    // overview in the order of its key.
    TDM &dm = *m_dm;
    dm.ConfigTable->Open();
    dm.FrimTable->setFiltered(false);
    dm.FrimAllTable->setFiltered(false);
    dm.FrimAllTable->setIndexName(QString());
    dm.OpenTables();
    clearSelectionLists();
    for (QRadioButton *order : {m_ui->RadioButton2, m_ui->RadioButton3, m_ui->RadioButton4}) {
        order->setAutoExclusive(false);
        order->setChecked(false);
        order->setAutoExclusive(true);
    }
    m_ui->RadioButton1->setChecked(true);
    setActivePage(m_ui->TabSheet1);
    setStatusText(StatusText::plain());
    Billede();
}

void TMainForm::EksporterOversigt1Click()
{
    saveEveryPendingEdit();
    const LanguageTexts &texts = languageTexts(m_languageSource->ActiveLanguage());
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    folder = settings().value(QString::fromUtf16(kExportFolderKey), folder).toString();
    const QString suggested =
        QDir(folder).filePath(u"Albumino %1.csv"_s.arg(QDate::currentDate().toString(Qt::ISODate)));
    QString path =
        Messages::chooseSaveFile(this, texts.exporting.title, suggested, texts.exporting.filter);
    if (path.isEmpty())
        return;
    if (!path.endsWith(u".csv"_s, Qt::CaseInsensitive))
        path += u".csv"_s;
    settings().setValue(QString::fromUtf16(kExportFolderKey), QFileInfo(path).absolutePath());
    // The overview's columns with their titles as shown, then the number and the notes.
    QList<CsvExport::Column> columns;
    for (const TColumn &column : m_ui->DBGrid1->tableModel()->columns())
        columns.append(
            {column.FieldName, column.Title.isEmpty() ? column.FieldName : column.Title});
    columns.append({u"Num"_s, u"Num"_s});
    columns.append({u"Notater"_s, u"Notater"_s});
    int written = 0;
    if (!withProgress(this, texts.exporting.working, texts.backup.cancel,
                      [&](const Exchange::Progress &progress) {
                          written = CsvExport::write(*m_dm->FrimAllTable, columns, path,
                                                     QLocale::system(), progress);
                      }))
        return;
    Messages::showInformation(
        texts.exporting.done.arg(QDir::toNativeSeparators(path)).arg(written));
}

void TMainForm::ImporterSamling1Click()
{
    saveEveryPendingEdit();
    const LanguageTexts &language = languageTexts(m_languageSource->ActiveLanguage());
    const ImportTexts &texts = language.importing;
    const QString cancel = language.backup.cancel;
    const QString start =
        settings().value(QString::fromUtf16(kImportFolderKey), QDir::homePath()).toString();
    const QString folder = Messages::chooseFolder(this, texts.title, start);
    if (folder.isEmpty())
        return;
    settings().setValue(QString::fromUtf16(kImportFolderKey), folder);

    ParadoxImport::Found found;
    if (!withProgress(this, texts.reading, cancel, [&](const Exchange::Progress &progress) {
            found = ParadoxImport::examine(folder, progress);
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
    TDM &dm = *m_dm;
    const int stamps = dm.FrimAllTable->RecordCount();
    const int countries = dm.LandTable->RecordCount();
    const bool keep = stamps > 0 || countries > 0;
    const QString keepInto = keep ? backupFolder() : QString();
    summary +=
        u"\n\r\n\r"_s +
        (keep ? texts.replace.arg(stamps).arg(countries).arg(QDir::toNativeSeparators(keepInto))
              : texts.intoEmpty);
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
        imported =
            ParadoxImport::import(found, withPictures, TDM::dataFolderPath(), m_picturesFolder,
                                  keepInto, QDateTime::currentDateTime(), progress);
    });
    if (!imported)
        return;
    applyStoredWindowSettings();
    QString done = texts.done.arg(imported->stamps)
                       .arg(imported->countries)
                       .arg(imported->lookupValues)
                       .arg(imported->pictures);
    if (!imported->previous.folder.isEmpty())
        done += texts.previous.arg(QDir::toNativeSeparators(imported->previous.folder));
    Messages::showInformation(done);
}

void TMainForm::applyStoredWindowSettings()
{
    // The window's size and language as the collection stores them.
    TField &language = *m_dm->ConfigTable->FieldByName(u"Sprog"_s);
    m_restoredOuterSize = QSize(m_dm->ConfigTable->FieldByName(u"Bredde"_s)->AsInteger(),
                                m_dm->ConfigTable->FieldByName(u"Hojde"_s)->AsInteger());
    restoreOuterSize();
    const int index = language.AsInteger();
    for (const Language each : kLanguageMenuOrder)
        if (languageIndex(each) == index && index != m_languageSource->ActiveLanguage())
            chooseLanguage(each);
}
