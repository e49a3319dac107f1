#pragma once
// The collection's commands, apart from any window.
//
// A window's handler asks the user what to do, calls one command here and shows what it
// returns; the command does the work on the data module's tables and the collection's files
// and never shows anything itself. Long work takes an Exchange::Progress, which cancels by
// returning false (the command then throws Exchange::Cancelled after undoing what it began).
// Failures are exceptions: EDatabaseError from the tables, Backup::EBackupError,
// ParadoxImport::EImportError, Export::EExportError and EPictureCopyError from the files.
//
// Every change a collector makes is told as one named Change (change.h) through changed():
// the records the data-aware controls save or delete in any window, as the table engine
// commits them, and the commands here that write pictures or replace the collection.

#include "collection/change.h"
#include "collection/conditions.h"
#include "collection/folders.h"
#include "collection/history.h"
#include "collection/keptdata.h"
#include "collection/searchindex.h"
#include "collection/sheetimport.h"
#include "collection/statistics.h"
#include "exchange/backup.h"
#include "exchange/exportrecords.h"
#include "exchange/paradoximport.h"
#include "exchange/progress.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class TDM;
class TTable;

class Collection : public QObject
{
    Q_OBJECT
public:
    // The data module must outlive the collection's commands.
    Collection(TDM &dm, Folders folders, QObject *parent = nullptr);
    ~Collection() override;

    TDM &data() const { return m_dm; }
    const Folders &folders() const { return m_folders; }

    // --- before the tables open -----------------------------------------------------------

    // Finishes or undoes a restore that a crash interrupted and removes what an interrupted
    // import left; then makes the data folder with empty tables on the very first start.
    // Returns true when the data folder was made now.
    static bool prepare(const Folders &folders);

    // Opens the collection's tables as the program starts with them; a country that only
    // stamps name (written by an older version or another program) joins the country list,
    // so that its stamps can be reached.
    void openTables();
    // Adds those countries; returns how many.
    int addCountriesThatOnlyStampsName();

    // --- countries ---------------------------------------------------------------------

    // The current country's name, its stamps and their value, as a delete would take them.
    struct Country
    {
        QString name;
        int stamps = 0;
        double value = 0;
    };
    Country currentCountry();
    // Deletes the current country and its stamps; their picture files stay. Returns how many
    // stamps went.
    int deleteCurrentCountry();

    // --- edits ---------------------------------------------------------------------------

    // A record still being edited in any table is saved with its rules, so that nothing typed
    // is lost; one that was inserted and never touched is dropped. A save that fails throws
    // and leaves that record in edit.
    void saveEveryPendingEdit();

    // --- the stamp page and the overview ---------------------------------------------------

    // The stamp page shows the stamps of the current country.
    void showCountryStamps();
    // A stamp page kept on one country by showCountryStamps() follows the current country
    // when another one became current, so it never shows no country while one is chosen.
    void followCurrentCountry();
    // The overview lists the stamps whose `fieldName` is `value`, or all of them again.
    void selectInOverview(const QString &fieldName, const QString &value);
    void showAllInOverview();
    // "Avanceret søgning": the overview lists, within its selection and search, the stamps
    // that meet `conditions`; none lists them all again. Conditions that name an unknown
    // field throw EFilterError and leave those in force before.
    void setOverviewConditions(const Conditions &conditions);
    const Conditions &overviewConditions() const { return m_conditions; }
    // Whether the overview lists every stamp but for what "Søg" leaves out: no selection,
    // no conditions.
    bool overviewUnselected() const { return m_selectedField.isEmpty() && m_conditions.isEmpty(); }
    // Whether one of the selection lists chose what the overview lists.
    bool overviewHasSelection() const { return !m_selectedField.isEmpty(); }
    // The overview's search, conditions and order, as a list saved under `name` keeps them.
    SavedList overviewAsList(const QString &name) const;
    // The overview lists what `list` lists: every stamp (no selection) that meets its
    // conditions and holds its search, in its order. A search may need the index built first
    // (progress; Exchange::Cancelled leaves the overview as it was). Conditions that name an
    // unknown field throw EFilterError.
    void applyList(const SavedList &list, const Exchange::Progress &progress = {});
    // The overview's order: one of the stamp file's indexes by name, empty for the key.
    void orderOverview(const QString &indexName);
    // "Søg": the overview lists, within its selection, the stamps whose texts hold every word
    // and every phrase in double quotes of `typed`; nothing typed lists the selection.
    // The first search, or one after the stamp file changed elsewhere, builds the index with
    // progress (Exchange::Cancelled when cancelled: nothing is searched then).
    void searchInOverview(const QString &typed, const Exchange::Progress &progress = {});
    // Whether the index agrees with the stamp file, so that no search needs to build it.
    bool searchIndexReady() const { return m_search->isCurrent(); }
    // Whether searching `typed` needs the index built first.
    bool searchNeedsIndexing(const QString &typed) const;
    // Builds the index now if a search would need it, before anything is typed.
    void prepareSearch(const Exchange::Progress &progress);
    const QString &searchText() const { return m_searchTyped; }

    // The sum of Ialt over the current country's stamps, each rounded as a currency value;
    // the stamp page's cursor is back on its first stamp.
    double countryTotal();
    // The same over the stamps the overview lists; the overview's cursor ends on its last
    // stamp, as a walk over them leaves it.
    double overviewTotal();
    // A total as the window and the report show it, in the regional settings' form.
    static QString totalText(double sum);
    // The same sums, kept current by every change of the stamps without moving a cursor:
    // of the stamps the overview lists and of the stamp page's country.
    double overviewSum();
    double countrySum();
    // Whether the overview may list stamps of more than one country: not when it shows one
    // country's, nor when the collection holds just one.
    bool overviewMayListSeveralCountries();

    // --- the collection at a glance -------------------------------------------------------

    // Figures over the stamps the overview lists, whatever its selection, search and
    // conditions: what is saved counts, the overview's cursor stays where it is and nothing
    // is written. They are counted from a copy of the stamp fields they need, kept in memory
    // and current with every save; the first figures read it from the stamp file, which
    // catchUpStatistics() does in steps, at most `stamps` a call, true once it is current.
    bool catchUpStatistics(int stamps);
    // How much of the stamp file the copy being read has, from 0 to 1.
    double statisticsReadFraction();
    Statistics::Figures overviewStatistics();
    // The same counted on a thread of its own, so that the keyboard never waits for them:
    // `count` runs there with the counter and the keys of the stamps the overview lists now,
    // and `done` here once it has ended, with what `count` threw (unless the collection went
    // first). Call catchUpStatistics() first. False, and nothing started, while a count
    // runs; every other use of the figures waits for it.
    bool countStatisticsInBackground(
        std::function<void(Statistics::Counter &, const std::vector<qint64> &keys)> count,
        std::function<void(std::exception_ptr failure)> done);
    bool countingStatistics() const { return !m_statisticsThread.isNull(); }
    // The listed stamps with no copy, and the gaps in the catalogue numbers of every listed
    // country and catalogue.
    Statistics::WantList overviewWantList();
    // The listed stamps with copies to spare, in the want list's order.
    std::vector<Statistics::Swap> overviewSwapList();

    // --- pictures --------------------------------------------------------------------------

    // "<Num>.jpg" of the current stamp; nothing when the country has no stamp.
    std::optional<QString> currentPictureName() const;
    // The full path of a file in the pictures folder.
    QString picturePath(const QString &fileName) const;
    // Saves a stamp being entered, so that it has its number, and returns the current
    // stamp's picture name as currentPictureName() does.
    std::optional<QString> saveStampForPicture();
    // Copies `chosenFile` over the current stamp's picture and returns the picture's file
    // name. A stamp being entered is saved first, so it has its number. Throws
    // EPictureCopyError, and ENoCurrentStamp when there is no stamp to give a picture.
    QString fetchPicture(const QString &chosenFile);
    class ENoCurrentStamp : public std::runtime_error
    {
    public:
        ENoCurrentStamp() : std::runtime_error("no current stamp") {}
    };

    // A stamp has up to kMaxPictures pictures: "<Num>.jpg" first, then "<Num>-2.jpg" and on,
    // each with a caption the kept file holds. A picture removed makes the later ones move
    // up one place, so the first is always "<Num>.jpg". Each change below is a step; all
    // are made to the current stamp of the stamp page, which is saved first when it is
    // being entered, and throw ENoCurrentStamp without one.
    static constexpr int kMaxPictures = 24;
    // A stamp as steps and the picture viewer name it: its catalogue and number, else its Num.
    static QString stampName(const QString &catalogue, const QString &number, const QString &num);
    static QString pictureFileName(const QString &num, int position); // from 1
    // The stamp's picture files that exist, in their order.
    QStringList stampPictures(const QString &num) const;
    QStringList currentPictures() const;
    QString pictureCaption(const QString &fileName) const;
    // Adds pictures after the stamp's last and returns their file names. A JPEG is kept as
    // it is; PNG, TIFF, BMP and WebP become JPEGs. Each is read whole before any is written:
    // one that is no picture, or too large, throws EPictureCopyError (naming it by `names`)
    // and nothing is added.
    QStringList addPictures(const QList<QByteArray> &pictures, const QStringList &names);
    void removePicture(const QString &fileName);
    // The picture becomes the first; those before it move down one place.
    void makePictureFirst(const QString &fileName);
    // An empty caption removes it.
    void setPictureCaption(const QString &fileName, const QString &caption);

    // --- a series at once ------------------------------------------------------------------

    // The stamps of an issue, laid out before the collector fills in what they have: one
    // stamp of the stamp page's country per catalogue number from `first` to `last` ("100"
    // to "120", "12a" to "15a", "007" to "012"), with the fields they share and no copies.
    struct Series
    {
        QString catalogue;
        QString first;
        QString last;
        QString series;
        QString year;
        QString kind;
        QString type;
    };
    static constexpr int kMaxSeriesStamps = 500;
    // The catalogue numbers of the series; empty when `first` and `last` are no range (not
    // numbers with the same text before and after them, or the last before the first) or
    // when it would be more than kMaxSeriesStamps.
    static QStringList seriesNumbers(const QString &first, const QString &last);
    // Adds the stamps, as one step, with the record rules of a save on the stamp page (new
    // values join the pick lists); a number the country has already in that catalogue is
    // left out. Returns the numbers added. Throws ENoCurrentStamp without a country.
    QStringList addSeries(const Series &series);

    // --- a spreadsheet into the collection ---------------------------------------------------

    // What importing `request` would do, nothing written: every row is read (progress;
    // Exchange::Cancelled) and compared with the stamp its number names. A row with a number
    // changes that stamp's fields that its columns hold and differ; one without adds a stamp.
    // Spreadsheet::EReadError when the file cannot be read.
    SheetImport::Plan planSheetImport(const SheetImport::Request &request,
                                      const Exchange::Progress &progress = {});
    // The same for the file's first rows, with the stamp each row would store.
    SheetImport::Plan previewSheetImport(const SheetImport::Request &request,
                                         const Spreadsheet::Sheet &firstRows);
    // Carries `plan` out as one step, after a backup of the collection when it holds anything:
    // the stamps in one transaction, then the countries and pick-list values they bring; all
    // of it or, should anything fail, none. The plan's stamps go into the step.
    void importSheet(SheetImport::Plan &plan, const Exchange::Progress &progress = {});

    // --- the window settings the collection keeps ----------------------------------------

    struct WindowSettings
    {
        QSize outerSize; // the window with its frame
        int language = -1;
    };
    // Opens the configuration where needed and reads it.
    WindowSettings storedWindowSettings();
    // Stores them and closes the configuration, also when storing fails (then it throws and
    // the configuration is as it was).
    void storeWindowSettings(const WindowSettings &settings);

    // --- what the collection keeps beside its tables -----------------------------------------

    // The saved lists, in the data folder's kept file. It opens with the tables (a damaged
    // file is then moved aside: kept().takeMovedAside() says where), closes while a restore
    // or an import replaces the data folder, and opens again on the collection that follows.
    KeptData &kept() { return m_kept; }

    // --- taking changes back ------------------------------------------------------------

    // The step "Fortryd" takes back and the one "Gentag" takes again; none when there is none.
    // Stamps saved or deleted in any window (with the pick-list values a save added),
    // countries added, renamed (with their stamps) or deleted (with their stamps), pick-list
    // values and pictures fetched with "Hent" are steps; a restore or an import clears the
    // history.
    const HistoryStep *stepToUndo() const { return m_history.toUndo(); }
    const HistoryStep *stepToRedo() const { return m_history.toRedo(); }
    // A record still being edited is given up first. A record of the step that was changed
    // since throws EChangedMeanwhile and nothing is taken back (or again).
    void undo();
    void redo();

    // --- backups ---------------------------------------------------------------------------

    // The folder the user chose last for backups, or the program's own backup folder.
    QString backupFolder() const;
    // Refused (EBackupError, saying why) for a folder inside the data or pictures folder,
    // which a restore replaces whole.
    void rememberBackupFolder(const QString &folder);
    // A folder the user chose for another kind of file, remembered by the command's name.
    QString rememberedFolder(const QString &command, const QString &otherwise) const;
    void rememberFolder(const QString &command, const QString &folder);

    // A backup now, made by hand, into `folder`.
    Backup::Info backUp(const QString &folder, const Exchange::Progress &progress = {});
    // True when a table file (the window's settings aside), the saved lists or a picture
    // changed after the newest backup in the backup folder, or there is none; false without a
    // collection.
    bool changedSinceLastBackup() const;
    // At close, when the collection changed since the newest backup: an automatic backup
    // into the backup folder; older automatic backups beyond the newest ten go.
    Backup::Info backUpAutomatically(const Exchange::Progress &progress = {});

    QList<Backup::Info> backups(const QString &folder) const;
    // Replaces the collection with `backup` after a backup of the collection as it is into
    // `keepInto`. The tables are closed while it runs and open again afterwards, on the
    // restored collection or on the one that stayed, with the overview unfiltered in the
    // order of its key.
    Backup::Restored restore(const Backup::Info &backup, const QString &keepInto,
                             const Exchange::Progress &progress = {});

    // --- an older collection ----------------------------------------------------------------

    ParadoxImport::Found examineImport(const QString &folder,
                                       const Exchange::Progress &progress = {});
    // What an import would replace: the collection's stamps and countries.
    struct Contents
    {
        int stamps = 0;
        int countries = 0;
        bool isEmpty() const { return stamps == 0 && countries == 0; }
    };
    // Counted in the files, whatever the windows list.
    Contents contents() const;
    // Where an import keeps the collection it replaces: the backup folder, or nowhere when
    // the collection holds nothing.
    QString importBackupFolder() const;
    // Replaces the collection with the one `found` describes, as restore() does.
    ParadoxImport::Imported import(const ParadoxImport::Found &found, bool withPictures,
                                   const Exchange::Progress &progress = {});

    // --- the overview to a spreadsheet -------------------------------------------------------

    // Writes the stamps the overview lists, in its order, with `columns` and then the number
    // and the notes (those of them `columns` does not name already), to `path`: an Excel
    // workbook when its name ends in ".xlsx", else a CSV file. Returns the number of stamps
    // written.
    int exportOverview(QList<Export::Column> columns, const QString &path, const QLocale &locale,
                       const Exchange::Progress &progress = {});

Q_SIGNALS:
    void changed(const Change &change);
    // A step was added, taken back or taken again, or the history was cleared.
    void historyChanged();

private:
    // The last backup the program itself wrote, from its own record; none when there is no
    // record or its folder is gone.
    Backup::Info lastBackup() const;
    void recordBackup(const Backup::Info &made);
    // The search index follows a saved or deleted stamp, or many stamps changed at once.
    void stampSearchedTextChanged(const TRecordChange &record);
    void searchedStampsChanged();
    // Records a committed change as a step of the history, or as part of the next one.
    void recordStep(const TTable &table, const Change &change);
    // Writes each record of `step` back (or again), all or none.
    void replay(const HistoryStep &step, bool back);
    // The same for an imported spreadsheet's step: each file's records in one write.
    void replaySheetImport(const HistoryStep &step, bool back);
    // Writes what a step of several records left unwritten when the program stopped.
    void finishUnfinishedStep();
    History m_history;
    // While a command of several saves runs, they are one step.
    std::optional<HistoryStep> m_gathering;
    // The stamps of a country being deleted, as they were: its step brings them back.
    std::vector<HistoryStep::Record> m_countryStamps;
    // Copies of the pictures "Hent" replaced and made, for their steps.
    std::unique_ptr<QTemporaryDir> m_keptPictures;
    int m_keptPictureCount = 0;
    QString keepPicture(const QString &path);
    // The picture to keep, as a file in the temporary folder.
    QString stagePicture(const QByteArray &data, const QString &nameForMessages);
    // One picture file of the current stamp written as a step: from `source` (a file ready to
    // be copied), from the picture `fromPicture` as it was before the step, or removed when
    // both are empty; or only its caption changed.
    struct PictureWrite
    {
        QString name;
        QString source;
        QString fromPicture;
        bool fileChanged = true;
        QString caption;
    };
    void writePictures(Change::Kind kind, const std::vector<PictureWrite> &writes);
    void replayPicture(const HistoryStep &step, bool back);
    // A stamp's picture was fetched, changed or put back.
    void pictureChanged(Change::Kind kind, const QString &fileName);
    bool m_replaying = false;
    // Tells a record the table engine committed as the change it is.
    void recordCommitted(const TTable &table, const TRecordChange &record);
    void tell(Change::Kind kind, const QString &picture = QString());
    // Closes every table, runs `work` and opens the collection again, whatever happens.
    template <typename Work> auto withTablesClosed(Work &&work) -> decltype(work());
    void reopen();
    // Ialt of every record of the cursor in ten-thousandths, each rounded as a currency value,
    // so that a sum kept by adding and taking away changes is exactly a fresh one.
    static qint64 sumOfTotals(TTable &stamps);
    static qint64 currencyUnits(double total) { return qint64(std::nearbyint(total * 10000.0)); }
    static void walkToLast(TTable &stamps);
    void forgetSums();
    // Whether a stamp with these values is one the overview lists; nothing when only the
    // table engine can say.
    std::optional<bool> inOverview(const std::vector<QVariant> &stamp) const;
    // The overview's filter from its selection and conditions.
    void filterOverview();
    // The stamps that have a picture, for the conditions that ask.
    void readPictureSet();
    Conditions m_conditions;
    QString m_pictureSet; // the name the conditions know that set by

    // "Søg": its index (made in the constructor, after the folders), what was typed and the
    // query it makes.
    std::unique_ptr<SearchIndex> m_search;
    SearchQuery m_searchQuery;
    QString m_searchTyped;
    std::vector<int> m_searchedFields; // where each searched field stands in a stamp's values
    // The overview's selection (empty: all stamps) and the sums last known.
    QString m_selectedField;
    QString m_selectedValue;
    std::optional<qint64> m_overviewSum;
    std::optional<qint64> m_countrySum;
    // The statistics' copy of the stamp fields, made when first asked, and the thread that
    // counts from it while it runs.
    std::unique_ptr<Statistics::Counter> m_statistics;
    QPointer<QThread> m_statisticsThread;
    Statistics::Counter &statisticsCounter();
    void waitForStatistics();
    QString m_countryOfSum;
    // A country renamed by the post being made: its stamps follow once it is saved.
    std::optional<std::pair<QString, QString>> m_renamedCountry;
    void renameCountryInItsStamps();

    TDM &m_dm;
    const Folders m_folders;
    KeptData m_kept;
};
