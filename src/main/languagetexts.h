#pragma once

#include "dbcontrols/editmessages.h"
#include "overview/conditionsform.h"
#include "overview/seriesform.h"
#include "overview/sheetimportform.h"
#include "overview/statisticsform.h"
#include "report/reportpreview.h"
#include "widgets/pictureviewer.h"

#include <QString>
#include <QStringList>

// The five languages of the main window. The numbers are the language source's active
// language index, which the configuration stores as `Sprog`.
enum class Language
{
    Dansk = -1, // the designed texts
    English = 0,
    Norsk = 1,
    Svensk = 2,
    Deutsch = 3,
};

// In the order of the language menu, which is not the order of the indexes.
inline constexpr Language kLanguageMenuOrder[] = {
    Language::Dansk, Language::English, Language::Svensk, Language::Norsk, Language::Deutsch};

constexpr int languageIndex(Language language)
{
    return int(language);
}

// The backup and restore commands' dialogs and messages.
struct BackupTexts
{
    QString folderTitle; // the folder dialog of a backup
    QString done;        // %1 the folder, %2 stamps, %3 countries, %4 pictures
    QString working;     // beside the progress bar
    QString cancel;
    QString restoreFolderTitle; // the folder dialog of a restore
    QString noBackups;          // %1 the folder
    QString restoreTitle;       // the list of backups
    QString restorePrompt;
    QStringList columns; // date, stamps, countries, pictures, automatic or by hand
    QString automatic;
    QString manual;
    QString restore; // the list's button
    QString confirmCaption;
    QString confirmRestore; // %1 the date, %2 stamps, %3 countries, %4 pictures, %5 where
                            // the collection as it is is kept
    QString ok;
    QString restoring; // beside the progress bar
    QString restored;  // %1 to %4 as confirmRestore, %5 the backup of the collection as it was
};

// The export of the overview to a spreadsheet file.
struct ExportTexts
{
    QString title;          // the save dialog's
    QString filter;         // "CSV-filer (*.csv)|*.csv"
    QString working;        // beside the progress bar
    QString done;           // %1 the file, %2 the stamps
    QString workbookFilter; // "Excel-projektmappe (*.xlsx)|*.xlsx", offered after `filter`
};

// The import of an older collection's Paradox tables.
struct ImportTexts
{
    QString title;     // the folder dialog's and the questions' caption
    QString reading;   // beside the progress bar while the old tables are read
    QString found;     // %1 the folder, %2 countries, %3 stamps, %4 pick-list values
    QString years;     // added to the stamps: %1 the oldest year, %2 the newest
    QString missing;   // %1 the tables not found
    QString skipped;   // %1 the fields not brought in
    QString noPlace;   // after such a field: the collection has none like it
    QString replace;   // %1 stamps, %2 countries now, %3 the backup folder
    QString intoEmpty; // the question when the collection is empty
    QString importIt;  // the button that imports
    QString pictures;  // %1 pictures, %2 their folder
    QString yes;
    QString no;
    QString importing; // beside the progress bar
    QString done;      // %1 stamps, %2 countries, %3 pick-list values, %4 pictures
    QString previous;  // added to done: %1 the backup of the collection as it was
};

// The saved lists of the overview: "Gem som liste...", "Omdøb liste...", "Slet liste...".
struct ListTexts
{
    QString saveTitle;
    QString name;    // the label of the name typed
    QString replace; // %1 the name of a list there is already
    QString renameTitle;
    QString newName; // %1 the list's name now
    QString deleteTitle;
    QString confirmDelete; // %1 the name
    QString choose;        // above the lists to choose from
    QStringList columns;   // name, search, conditions
    QString chooseButton;
    QString ok;
    QString cancel;
    QString yes;
    QString no;
    QString none;
    QString taken;    // %1 the name of another list
    QString noName;   // a name of blanks only
    QString setAside; // %1 where a file that could not be read was put
};

// "Fortryd" and "Gentag" with the step each takes: %1 the stamp ("AFA 12") or the value.
struct EditTexts
{
    QString undo;
    QString redo;
    QString stampAdded;
    QString stampChanged;
    QString stampDeleted;
    QString countryAdded;
    QString countryChanged;
    QString countryDeleted;
    QString pictureFetched;
    QString valueAdded;
    QString valueChanged;
    QString valueDeleted;
    QString undoRefused; // %1 what changed since
    QString redoRefused;
};

// The stamp page's pictures: which is shown, adding, captions and removing, and the steps.
struct PictureTexts
{
    QString position; // "%1 af %2": the shown picture and how many
    QString addTitle;
    QString addFilter;
    QString tooMany; // %1 the most a stamp can have
    QString nothingToPaste;
    QString captionTitle;
    QString captionLabel; // %1 the picture's file name
    QString removeTitle;
    QString removeQuestion; // %1 the picture's file name
    QString remove;
    QString ok;
    QString cancel;
    QString pictureAdded; // the steps, %1 the stamp
    QString pictureRemoved;
    QString picturesReordered;
    QString pictureCaptioned;
};

// The overview's gallery.
struct GalleryTexts
{
    QString number; // under a stamp without catalogue and catalogue number: %1 its number
};

// Every text the main window chooses by language: one row per language.
struct LanguageTexts
{
    QString name; // the language's own name: the menu item and the hidden label Sproget
    QString helpPath;
    QString caption; // the window's title
    QString firstRun;
    QString noCountry;
    // The status text on entering the stamp page, before it is replaced.
    QString (*stampPageStatus)(int count);
    // The "Dataplacering" message: the introduction before the folder, then the sentences.
    QString dataIntroduction;
    QString dataImportance;
    QString dataHeading;
    QString dataClosing;
    BackupTexts backup;
    ExportTexts exporting;
    ImportTexts importing;
    // "Hent" on a country without stamps.
    QString noStamp;
    // A text typed into a number edit that is no value of its field.
    TEditMessages editMessages;
    // The report preview's own controls; the printed report keeps its designed texts.
    PreviewTexts preview;
    // Deleting a country that has stamps: %1 the country, %2 its stamps, %3 their value.
    QString deleteCountry;
    // Shown while "Søg" builds its index of the stamps' texts.
    QString searchIndexing;
    // The reasons the table engine and the file commands give in English, as this language
    // says them in an error report: the English phrase, then this language's.
    QList<std::pair<QString, QString>> errorPhrases;
    ConditionsTexts conditions;
    ListTexts lists;
    EditTexts editing;
    PictureTexts pictures;
    GalleryTexts gallery;
    ViewerTexts viewer;
    SeriesTexts addingSeries;
    SheetImportTexts importingSheet;
    StatisticsTexts statistics;
};

// The texts of the language whose index this is; Danish for an index that names none.
const LanguageTexts &languageTexts(int index);
