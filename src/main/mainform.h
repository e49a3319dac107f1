#pragma once

#include "collection/collection.h"
#include "data/dm.h"
#include "exchange/progress.h"
#include "overview/statisticsform.h"

#include <QByteArray>
#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class TMainForm;
}
class TQLanguageSource;
class TQFormLocalizer;
class TQtTranslations;
class TAboutBox;
class TFormResizer;
class TDBGrid;
class TDBLookupComboBox;
class Gallery;
class QAction;
class QLabel;
class QRadioButton;
enum class TNavigateBtn;
enum class Language;
struct BackupTexts;
struct ListTexts;

// The main window: the country list, the stamp page and the overview, with their menus
// and the status bar. Its handlers ask the user and call the collection's commands; the
// collection and its data module are made before the window and outlive it.
class TMainForm final : public QMainWindow, public TStampRulesWindow
{
    Q_OBJECT
public:
    explicit TMainForm(Collection &collection, QWidget *parent = nullptr);
    ~TMainForm() override;

    Collection &collection() const { return m_collection; }
    TDM *dataModule() const { return &m_dm; }
    Ui::TMainForm &ui() const { return *m_ui; }
    TQLanguageSource *QLanguageSource1() const { return m_languageSource; }
    TQFormLocalizer *QFormLocalizer1() const { return m_localizer; }
    TAboutBox *AboutBox1() const { return m_aboutBox; }
    QString statusText() const;
    void setStatusText(const QString &text) override;
    void setStampCountText(const QString &text) override;

    void FormCreate();
    void FormShow();
    // True when the window may close.
    bool FormClose();
    void PageControl1Change();
    void DBGrid2DblClick();
    void Luk1Click() { close(); }
    void Luk2Click() { close(); }
    void Definitioner1Click();
    void AvanceretSoegning1Click();
    void Fortryd1Click();
    void Gentag1Click();
    // The overview lists the stamps that meet `conditions`, as the window of "Avanceret
    // søgning..." chose them.
    void conditionsChosen(const Conditions &conditions);
    void GemSomListe1Click();
    void OmdoebListe1Click();
    void SletListe1Click();
    // The "Lister" menu: its items, then each saved list, which lists what it keeps.
    void listsMenuAboutToShow();
    void applySavedList(const QString &name);
    void FormResize();

    // Pictures a drop or the clipboard brings: files, else a JPEG's bytes, else an image.
    struct CarriedPictures
    {
        QStringList files;
        QByteArray jpeg;
        QImage image;
    };

    // The stamp page's picture: the current stamp's <Num>.jpg from the pictures folder, or
    // the placeholder Ingen.jpg; "Hent" copies a chosen file in, "Slet" shows the placeholder.
    void Billede();
    void SpeedButton1Click();
    void SpeedButton5Click();
    void DBNavigator1Click(TNavigateBtn button);
    // The stamp's further pictures: "Tilføj..." and the "Billede" menu, files dropped on the
    // box and Ctrl+V over it, Page Up and Page Down to move between them.
    void TilfoejBillede1Click();
    void IndsaetBillede1Click();
    void VisBillede1Click();
    void BilledTekst1Click();
    void FoersteBillede1Click();
    void FjernBillede1Click();
    // "Tilføj serie...": a stamp per catalogue number of an issue in the stamp page's country.
    void TilfoejSerie1Click();

    // The help and information commands; the sender of Help1Click carries the page's path
    // in its hint.
    void Help1Click(QObject *sender);
    void Information1Click();
    void Omskrmstrrelser1Click();
    void Dataplacering1Click();
    // A backup of the collection, now, into a folder the user chooses (remembered).
    void Sikkerhedskopi1Click();
    // One of the backups of a folder the user chooses replaces the collection, after the
    // collection as it is has been backed up.
    void GendanSikkerhedskopi1Click();
    // The stamps the overview lists, in its order, to a spreadsheet file the user names.
    void EksporterOversigt1Click();
    // An older collection's Paradox tables, and its pictures if the user wants them, replace
    // the collection, after it has been backed up when it holds anything.
    void ImporterSamling1Click();
    // A spreadsheet's rows add stamps or change those their numbers name, as one step, once
    // the user has said what its columns hold and seen what would happen.
    void ImporterRegneark1Click();
    // "Statistik...", "Mangelliste..." and "Bytteliste...": one window of figures over the
    // stamps the overview lists, opened on its first page, the want list or the swap list.
    enum class StatisticsPage
    {
        Figures,
        WantList,
        SwapList,
        Shown // the one in front
    };
    void showStatistics(StatisticsPage page);
    // The printed list of the overview's stamps, shown in the preview first.
    void Udskrivning1Click();

    // The language menu.
    void DanskClick();
    void EnglishClick();
    void SvenskClick();
    void NorskClick();
    void DeutschClick();

    // The totals of the current country's stamps and of the overview's stamps.
    void Beregn();
    void BeregnAll();

    // The overview's selection lists, "Vis alle" and its sort buttons.
    void DBLookupComboBox11Click();
    void DBLookupComboBox7Click();
    void DBLookupComboBox8Click();
    void DBLookupComboBox9Click();
    void DBLookupComboBox10Click();
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Runs work that builds the search index, with its progress; false when cancelled.
    bool withSearchIndexing(const std::function<void(const Exchange::Progress &)> &work);
    // The text of "Søg" as it is typed.
    void searchTyped(const QString &typed);
    // The overview in front with the status text and totals of what it now lists.
    void showOverviewListed();
    // "Fortryd" and "Gentag" name the steps they take, and are off with none to take.
    void showEditItems();
    void takeStep(bool back);
    // The saved lists' file, open; one that could not be read and was put aside is reported.
    KeptData &savedLists();
    const ListTexts &listTexts() const;
    std::optional<SavedList> chooseSavedList(const QString &title);
    // A name typed for a list: trimmed, not empty, and another list's only when the user
    // agrees to replace it (`itself` empty) or never (renaming the list `itself`).
    std::optional<QString> askListName(const QString &title, const QString &label,
                                       const QString &initial, const QString &itself);
    void RadioButton1Click();
    void RadioButton2Click();
    void RadioButton3Click();
    void RadioButton4Click();
    // "Galleri" shows the overview's stamps as thumbnails in place of its grid; a
    // double-click or Enter in the gallery opens that stamp on the stamp page.
    void GalleriCheckBoxClick();
    void galleryOpen();
    Gallery *gallery() const { return m_gallery; }

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void restoreOuterSize();
    const BackupTexts &backupTexts() const;
    // The backup folder the user chooses, starting in the one used last; empty if cancelled.
    QString chooseBackupFolder(const QString &title);
    // Runs long work behind a progress bar, which is gone when this returns; false when the
    // user cancelled it.
    // Keys typed while the bar is shown go to `typingTo`, when given.
    bool withProgress(const QString &text, const QString &cancel,
                      const std::function<void(const Exchange::Progress &)> &work,
                      QWidget *typingTo = nullptr);
    // Runs `work` on the collection as a whole behind a progress bar; afterwards the window
    // shows the collection as at start-up, whether the work was done, cancelled or failed.
    void replaceCollection(const QString &text, const QString &cancel,
                           const std::function<void(const Exchange::Progress &)> &work);
    void showCollectionAsAtStart();
    // The window's size and language as the collection stores them.
    void applyStoredWindowSettings();
    void showTotal(QLabel *label, double sum);
    // The totals and the stamp count beside the lists, as the stamps now are: the stamp
    // page's labels show its country, the overview's its selection.
    void showCurrentTotals();
    // After changes to the collection, once the operation that made them has ended.
    void collectionChanged(const Change &change);
    void refreshAfterChanges();
    // The picture follows the stamp page's current stamp while that page is shown; a change
    // while another page is shown is caught up with when the stamp page comes.
    void currentStampMayHaveChanged();
    void showPictureIfStale();
    // Delete on the country list: a country with stamps says what goes with it.
    void deleteCountry();
    QString shownStampIdentity() const;
    // The window with its frame, as the configuration stores it.
    QSize outerSize() const;
    void setActivePage(QWidget *page);
    QAction *languageAction(Language language) const;
    void chooseLanguage(Language language);
    bool sizesToItsText(const QLabel *label) const;
    void fitLabelToItsText(QLabel *label);
    void fitLabelsToTheirText();
    // A total or count: its text, also for a screen reader.
    void showValue(QLabel *label, const QString &text);
    // What a screen reader says for each control: the caption beside it, in the language shown.
    void updateAccessibleNames();
    // The picture's file name under the picture, and in its description for a screen reader.
    void setPictureName(const QString &fileName);
    QString pictureFileName() const;
    void showPicture(const QString &fileName);
    void connectPictureCommands();
    bool pictureBoxEvent(QObject *watched, QEvent *event);
    // Shows the stamp's picture at `index` (from 0, kept within its pictures), with its
    // position and caption below.
    void showStampPicture(int index);
    void showPicturePosition(const QStringList &pictures);
    QString shownPictureFile() const;
    bool haveStampForPictures();
    void addCarriedPictures(const CarriedPictures &carried);
    void selectionChosen(TDBLookupComboBox *list, const QString &fieldName);
    void clearSelectionLists(const TDBLookupComboBox *except = nullptr);

    Collection &m_collection;
    TDM &m_dm;
    std::unique_ptr<Ui::TMainForm> m_ui;
    TQLanguageSource *m_languageSource;
    TQFormLocalizer *m_localizer;
    TQtTranslations *m_qtTranslations = nullptr;
    TAboutBox *m_aboutBox;
    TFormResizer *m_resizer = nullptr;
    // The stored outer size, until the window manager's frame is known.
    QSize m_restoredOuterSize;
    // The language item that carries the check mark; none until the window is first shown.
    QAction *m_languageMark = nullptr;
    bool m_shown = false;
    bool m_settingPage = false;
    class PictureLink;
    std::unique_ptr<PictureLink> m_pictureLink;
    // The stamp whose picture is shown ("+" while a new one is entered).
    QString m_pictureOf;
    int m_pictureIndex = 0;     // of the shown picture among the stamp's
    QStringList m_draggedFiles; // of a drag over the picture box, as it entered
    bool m_picturesChanged = false;
    bool m_refreshQueued = false;
    bool m_stampsCountChanged = false;
    // While "Søg" has its index made, what is typed waits in the field.
    bool m_searchIndexing = false;
    // The overview's gallery, in its grid's place while "Galleri" is checked.
    void setUpGallery();
    Gallery *m_gallery = nullptr;
    // The statistics window, made when first asked for and kept while the window lives.
    QPointer<StatisticsForm> m_statistics;
    // The figures, then the want list, then the swap list, each as soon as the one before is
    // shown, so that the window never waits for all of them.
    void fillStatistics(StatisticsPage page = StatisticsPage::Shown);
    int m_statisticsRound = 0;
    // Figures asked for while a count was running, and for which page.
    std::optional<StatisticsPage> m_statisticsWanted;
    void saveStatisticsSheet(int sheet);
    void printStatisticsSheet(int sheet);
    // The overview lists the stamps of a bar, among those it lists.
    void listInOverview(const StatisticsSheet::Selection &selection);
};
