#include "mainform.h"

#include "ui_mainform.h"

#include "collection/jpegimage.h"
#include "collection/pictureformats.h"
#include "data/dm.h"
#include "data/statustext.h"
#include "dbcontrols/dbedit.h"
#include "dbcontrols/dblookupcombobox.h"
#include "dbcontrols/dbnavigator.h"
#include "exportheadings.h"
#include "languagetexts.h"
#include "localization/qformlocalizer.h"
#include "localization/qlanguagesource.h"
#include "localization/qttranslations.h"
#include "messages/handler.h"
#include "messages/messages.h"
#include "overview/defform.h"
#include "overview/qrlistform.h"
#include "widgets/aboutbox.h"
#include "widgets/formresizer.h"
#include "widgets/windowpresence.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QShortcut>
#include <QSignalBlocker>
#include <QToolButton>
#include <QWindow>

using namespace Qt::Literals::StringLiterals;

namespace {

// The messages break their lines with LF followed by CR.
constexpr char16_t kLineBreak[] = u"\n\r";
// The main window's outer size in its design, frame included.
constexpr QSize kDesignOuterSize(1024, 768);

} // namespace

// Follows the stamp page's current record for its picture.
class TMainForm::PictureLink final : public TDataLink
{
public:
    explicit PictureLink(TMainForm &window) : m_window(window) {}

protected:
    void dataEvent(TDataEvent event, TField *) override
    {
        switch (event) {
        case TDataEvent::ActiveChanged:
        case TDataEvent::RecordChanged:
        case TDataEvent::DataSetChanged:
        case TDataEvent::DataSetScrolled:
        case TDataEvent::StateChanged:
            m_window.currentStampMayHaveChanged();
            break;
        default:
            break;
        }
    }

private:
    TMainForm &m_window;
};

// The collage pictures live in this static library's resources, which a program must
// register itself (outside any namespace, as the macro requires).
static void initialiseResources()
{
    Q_INIT_RESOURCE(mainform);
}

TMainForm::TMainForm(Collection &collection, QWidget *parent)
    : QMainWindow(parent), m_collection(collection), m_dm(collection.data()),
      m_ui(std::make_unique<Ui::TMainForm>()), m_languageSource(new TQLanguageSource(this))
{
    initialiseResources();
    // The program's icon, for this window and every window it opens.
    if (QGuiApplication::windowIcon().isNull()) {
        QIcon icon;
        for (int size : {16, 32, 48, 64, 128, 256})
            icon.addFile(u":/icon/albumino-%1.png"_s.arg(size), QSize(size, size));
        QGuiApplication::setWindowIcon(icon);
    }
    // The language source and the localizer are set up as the window is built; their
    // loading ends once the window is complete.
    m_languageSource->setObjectName(u"QLanguageSource1"_s);
    m_languageSource->BeginLoading();
    // The language files are named after their languages: "English=English.lng".
    QStringList languageFiles;
    for (const Language language :
         {Language::English, Language::Norsk, Language::Svensk, Language::Deutsch}) {
        const QString name = languageTexts(languageIndex(language)).name;
        languageFiles.append(name + u'=' + name + u".lng"_s);
    }
    m_languageSource->setLanguages(languageFiles);
    m_languageSource->setOriginalName(languageTexts(languageIndex(Language::Dansk)).name);
    m_localizer = new TQFormLocalizer(this);
    m_localizer->setObjectName(u"QFormLocalizer1"_s);
    m_localizer->BeginLoading();
    m_localizer->setPropNames({u"Caption"_s, u"Hint"_s, u"Hints"_s, u"Columns"_s});
    m_localizer->SetSource(m_languageSource);
    m_qtTranslations = new TQtTranslations(this);
    m_ui->setupUi(this);
    // The data edits word a value they refuse in the active language.
    setEditMessages(this, [this]() -> const TEditMessages & {
        return languageTexts(m_languageSource->ActiveLanguage()).editMessages;
    });
    // Error reports give the files' and commands' reasons in the active language too.
    Messages::setErrorWording([this](const QString &text) {
        QString worded = text;
        for (const auto &[english, own] :
             languageTexts(m_languageSource->ActiveLanguage()).errorPhrases)
            worded.replace(english, own);
        return worded;
    });
    // The language files' section for this window.
    setObjectName(u"MainForm"_s);
    m_ui->Image15->setAccessibleName(u"Billede"_s);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setStatusText(StatusText::plain());

    connect(m_ui->PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (!m_settingPage)
            runHandler([this] { PageControl1Change(); });
    });
    m_ui->DBGrid2->OnDblClick = [this](TDBGrid &) { DBGrid2DblClick(); };
    connectHandler(m_ui->Luk1, &QAction::triggered, this, [this] { Luk1Click(); });
    connectHandler(m_ui->Luk2, &QAction::triggered, this, [this] { Luk2Click(); });
    connectHandler(m_ui->Definitioner1, &QAction::triggered, this,
                   [this] { Definitioner1Click(); });
    connectHandler(m_ui->AvanceretSoegning1, &QAction::triggered, this,
                   [this] { AvanceretSoegning1Click(); });
    connectHandler(m_ui->Fortryd1, &QAction::triggered, this, [this] { Fortryd1Click(); });
    connectHandler(m_ui->Gentag1, &QAction::triggered, this, [this] { Gentag1Click(); });
    m_ui->Gentag1->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    connect(&m_collection, &Collection::historyChanged, this, [this] { showEditItems(); });
    connectHandler(m_ui->GemSomListe1, &QAction::triggered, this, [this] { GemSomListe1Click(); });
    connectHandler(m_ui->OmdoebListe1, &QAction::triggered, this, [this] { OmdoebListe1Click(); });
    connectHandler(m_ui->SletListe1, &QAction::triggered, this, [this] { SletListe1Click(); });
    connectHandler(m_ui->Lister1, &QMenu::aboutToShow, this, [this] { listsMenuAboutToShow(); });
    connectHandler(m_ui->Help1, &QAction::triggered, this, [this] { Help1Click(m_ui->Help1); });
    connectHandler(m_ui->Information1, &QAction::triggered, this, [this] { Information1Click(); });
    connectHandler(m_ui->Omskrmstrrelser1, &QAction::triggered, this,
                   [this] { Omskrmstrrelser1Click(); });
    connectHandler(m_ui->Dataplacering1, &QAction::triggered, this,
                   [this] { Dataplacering1Click(); });
    connectHandler(m_ui->Sikkerhedskopi1, &QAction::triggered, this,
                   [this] { Sikkerhedskopi1Click(); });
    connectHandler(m_ui->GendanSikkerhedskopi1, &QAction::triggered, this,
                   [this] { GendanSikkerhedskopi1Click(); });
    connectHandler(m_ui->EksporterOversigt1, &QAction::triggered, this,
                   [this] { EksporterOversigt1Click(); });
    connectHandler(m_ui->ImporterRegneark1, &QAction::triggered, this,
                   [this] { ImporterRegneark1Click(); });
    connectHandler(m_ui->Statistik1, &QAction::triggered, this,
                   [this] { showStatistics(StatisticsPage::Figures); });
    connectHandler(m_ui->Mangelliste1, &QAction::triggered, this,
                   [this] { showStatistics(StatisticsPage::WantList); });
    connectHandler(m_ui->Bytteliste1, &QAction::triggered, this,
                   [this] { showStatistics(StatisticsPage::SwapList); });
    connectHandler(m_ui->ImporterSamling1, &QAction::triggered, this,
                   [this] { ImporterSamling1Click(); });
    connectHandler(m_ui->Udskrivning1, &QAction::triggered, this, [this] { Udskrivning1Click(); });
    m_aboutBox = new TAboutBox(this);
    m_aboutBox->setObjectName(u"AboutBox1"_s);
    m_aboutBox->AppName = u"Morvane Albumino"_s;
    m_aboutBox->Picture = QPixmap::fromImage(JpegImage::load(u":/about/about.jpg"_s));
    connectHandler(m_ui->SpeedButton1, &QToolButton::clicked, this,
                   [this] { SpeedButton1Click(); });
    connectHandler(m_ui->SpeedButton5, &QToolButton::clicked, this,
                   [this] { SpeedButton5Click(); });
    m_ui->DBNavigator1->OnClick = [this](TDBNavigator &, TNavigateBtn button) {
        DBNavigator1Click(button);
    };
    const std::pair<TDBLookupComboBox *, void (TMainForm::*)()> selectionLists[] = {
        {m_ui->DBLookupComboBox11, &TMainForm::DBLookupComboBox11Click},
        {m_ui->DBLookupComboBox7, &TMainForm::DBLookupComboBox7Click},
        {m_ui->DBLookupComboBox8, &TMainForm::DBLookupComboBox8Click},
        {m_ui->DBLookupComboBox9, &TMainForm::DBLookupComboBox9Click},
        {m_ui->DBLookupComboBox10, &TMainForm::DBLookupComboBox10Click},
    };
    for (const auto &[list, handler] : selectionLists)
        list->OnClick = [this, handler](TDBLookupComboBox &) { (this->*handler)(); };
    const std::pair<QRadioButton *, void (TMainForm::*)()> radioButtons[] = {
        {m_ui->RadioButton1, &TMainForm::RadioButton1Click},
        {m_ui->RadioButton2, &TMainForm::RadioButton2Click},
        {m_ui->RadioButton3, &TMainForm::RadioButton3Click},
        {m_ui->RadioButton4, &TMainForm::RadioButton4Click},
    };
    // Only a change to checked runs a handler, so a click on a checked button does nothing.
    for (const auto &[button, handler] : radioButtons)
        connect(button, &QRadioButton::toggled, this, [this, handler](bool checked) {
            if (checked)
                runHandler([this, handler] { (this->*handler)(); });
        });
    for (const Language language : kLanguageMenuOrder)
        connectHandler(languageAction(language), &QAction::triggered, this, [this, language] {
            switch (language) {
            case Language::Dansk:
                return DanskClick();
            case Language::English:
                return EnglishClick();
            case Language::Svensk:
                return SvenskClick();
            case Language::Norsk:
                return NorskClick();
            case Language::Deutsch:
                return DeutschClick();
            }
        });
    m_languageSource->Loaded();
    m_localizer->Loaded();
    FormCreate();
    // The controls follow the data module's sources from now on, and the rules report to
    // this window until it goes.
    m_dm.setRulesWindow(this);
    bindDataControls(this, &m_dm);
    m_dm.LandSource->OnDelete = [this] { deleteCountry(); };
    m_pictureLink = std::make_unique<PictureLink>(*this);
    m_pictureLink->setDataSource(m_dm.FrimSource);
    connectPictureCommands();
    setUpGallery();
    connect(&m_collection, &Collection::changed, this,
            [this](const Change &change) { collectionChanged(change); });
    // "Søg" lists, as it is typed, the stamps whose texts hold every word; Escape empties
    // it, and Ctrl+F reaches it from anywhere in the window.
    connectHandler(m_ui->SoegEdit, &QLineEdit::textChanged, this,
                   [this] { searchTyped(m_ui->SoegEdit->text()); });
    m_ui->SoegEdit->installEventFilter(this);
    new QShortcut(QKeySequence(Qt::Key_Escape), m_ui->SoegEdit, m_ui->SoegEdit, &QLineEdit::clear,
                  Qt::WidgetShortcut);
    new QShortcut(QKeySequence::Find, this, this, [this] {
        // As a click on the page's tab: the overview shows its status text and totals.
        m_ui->PageControl1->setCurrentWidget(m_ui->TabSheet3);
        m_ui->SoegEdit->setFocus(Qt::ShortcutFocusReason);
        m_ui->SoegEdit->selectAll();
    });
    // "Vis alle" stays checked when it is clicked again: it is the only button of its box.
    connect(m_ui->RadioButton1, &QAbstractButton::clicked, this, [this](bool checked) {
        if (checked)
            return;
        const QSignalBlocker quiet(m_ui->RadioButton1);
        m_ui->RadioButton1->setChecked(true);
    });
}

TMainForm::~TMainForm()
{
    m_pictureLink.reset();
    Messages::setErrorWording({});
    m_dm.LandSource->OnDelete = nullptr;
    m_dm.setRulesWindow(nullptr);
    // The localizer goes first, so the source's end does not make it restore the texts of
    // a window being taken apart.
    delete m_localizer;
}

void TMainForm::setStampCountText(const QString &text)
{
    showValue(m_ui->Label35, text);
}

void TMainForm::showValue(QLabel *label, const QString &text)
{
    label->setText(text);
    // A screen reader names the value by its caption; the value itself is the description.
    label->setAccessibleDescription(text);
}

QString TMainForm::statusText() const
{
    return m_ui->StatusBar->currentMessage();
}

void TMainForm::setStatusText(const QString &text)
{
    m_ui->StatusBar->showMessage(text);
}

void TMainForm::FormCreate()
{
    // The desktop's own interface font and the window's task-bar entry come first; the
    // resizer's snapshot is taken of the window as it then stands.
    WindowPresence::ApplySystemFont(*this);
    WindowPresence::HideApplicationButton(*this);
    // The labels fit their texts before the snapshot, so that the snapshot size gives back
    // exactly the layout that the window opened with.
    fitLabelsToTheirText();
    m_resizer = new TFormResizer(this);
    m_resizer->setObjectName(u"FormResizer1"_s);
    m_resizer->ResizeFonts = true;
    m_resizer->InitializeResizer();
    // Designed as 1024 × 768 outside: at that outer size every control stands where it was
    // designed, whatever frame the window manager draws.
    m_resizer->setDesignOuterSize(kDesignOuterSize);
}

void TMainForm::FormShow()
{
    TDM &dm = m_dm;
    const Collection::WindowSettings stored = m_collection.storedWindowSettings();
    m_restoredOuterSize = stored.outerSize;
    restoreOuterSize();
    // A language that cannot be set is reported and the start goes on with the designed
    // texts. An index that does not exist leaves Danish active, so the next close stores a
    // valid one; a language whose file cannot be read stays the active index, so the
    // collector's choice is kept and tried again at the next start.
    try {
        m_languageSource->SetActiveLanguage(stored.language);
    } catch (const EQLocalError &error) {
        Messages::showError(QString::fromUtf8(error.what()));
    }
    // Qt's own dialogs speak the language the window now has.
    m_qtTranslations->setLanguage(m_languageSource->ActiveLanguage());
    fitLabelsToTheirText();
    m_collection.openTables();
    savedLists();
    updateAccessibleNames();
    showEditItems();
    const int language = m_languageSource->ActiveLanguage();
    const LanguageTexts &texts = languageTexts(language);
    if (dm.FrimTable->RecordCount() == 0)
        Messages::showInformation(texts.firstRun);
    m_ui->Sproget->setText(texts.name);
    m_languageMark = languageAction(Language(language));
    m_languageMark->setChecked(true);
    m_ui->Help1->setStatusTip(QDir(m_collection.folders().program).filePath(texts.helpPath));
    setWindowTitle(texts.caption);
}

bool TMainForm::FormClose()
{
    // If a save fails the window stays open with the record in edit.
    m_collection.saveEveryPendingEdit();
    // A collection that changed since its last backup gets one; a backup that fails is
    // reported and the window closes all the same.
    runHandler([this] {
        if (!m_collection.changedSinceLastBackup())
            return;
        const BackupTexts &texts = backupTexts();
        withProgress(texts.working, texts.cancel, [&](const Exchange::Progress &progress) {
            m_collection.backUpAutomatically(progress);
        });
    });
    // The window's size and language are not worth keeping the program open for: a disk
    // that cannot take them is reported, and the window closes.
    runHandler([this] {
        m_collection.storeWindowSettings({outerSize(), m_languageSource->ActiveLanguage()});
    });
    return true;
}

void TMainForm::restoreOuterSize()
{
    // The stored size is the outer size, frame included, as the close stores it. A window
    // manager frames the window only after it is shown, so the size is set again once the
    // frame is known. A size larger than the screen is made to fit it, title bar included.
    QSize outer = m_restoredOuterSize;
    if (outerSize() != size())
        m_restoredOuterSize = QSize();
    QRect placed(QPoint(), outer);
    if (const QScreen *screen = this->screen()) {
        placed.setSize(outer.boundedTo(screen->availableGeometry().size()));
        placed.moveCenter(screen->availableGeometry().center());
    }
    WindowPresence::PlaceFrame(*this, placed);
}

QSize TMainForm::outerSize() const
{
    return WindowPresence::OuterSize(*this);
}

void TMainForm::setActivePage(QWidget *page)
{
    m_settingPage = true;
    m_ui->PageControl1->setCurrentWidget(page);
    m_settingPage = false;
    showPictureIfStale();
}

void TMainForm::PageControl1Change()
{
    TDM &dm = m_dm;
    const LanguageTexts &texts = languageTexts(m_languageSource->ActiveLanguage());
    QWidget *page = m_ui->PageControl1->currentWidget();
    if (page == m_ui->TabSheet2) {
        // The stamps shown are the current country's, whichever page chose it.
        m_collection.followCurrentCountry();
        if (dm.LandTable->RecordCount() == 0) {
            Messages::showInformation(texts.noCountry);
            setActivePage(m_ui->TabSheet1);
            m_ui->DBGrid2->setFocus();
        }
        const int count = dm.FrimTable->RecordCount();
        setStatusText(texts.stampPageStatus(count));
        Billede();
        Beregn();
        setStatusText(StatusText::danish(dm.FrimAllTable->RecordCount()));
    }
    page = m_ui->PageControl1->currentWidget();
    if (page == m_ui->TabSheet3) {
        BeregnAll();
        setStatusText(StatusText::danish(dm.FrimAllTable->RecordCount()));
    }
    if (page == m_ui->TabSheet1)
        setStatusText(StatusText::plain());
}

void TMainForm::DBGrid2DblClick()
{
    m_collection.showCountryStamps();
    setActivePage(m_ui->TabSheet2);
    setStatusText(StatusText::danish(m_dm.FrimTable->RecordCount()));
    Beregn();
}

bool TMainForm::sizesToItsText(const QLabel *label) const
{
    // Data texts size themselves; pictures, the title panel's caption and the labels that
    // the design gives a fixed box (the totals) do not.
    const QVariant autoSize = label->property("AutoSize");
    return !label->inherits("TDBText") && label->pixmap().isNull() &&
           label != m_ui->Panel1Caption && (!autoSize.isValid() || autoSize.toBool());
}

void TMainForm::fitLabelToItsText(QLabel *label)
{
    // The label takes the width of its text in its present font, anchored to its designed
    // box at the window's present size: a right-aligned label keeps that box's right edge, a
    // centred one its centre, any other its left edge. So a translated caption or a larger
    // font gets its room, and the label never creeps over the control beside it.
    const QRect scaled = m_resizer ? m_resizer->scaledBounds(label) : QRect();
    const QRect anchor = scaled.isNull() ? label->geometry() : scaled;
    // A caption of several lines (a language file may break one) is as wide as its widest
    // line and as tall as its lines, at least its designed height.
    static const QRegularExpression lineBreak(u"\r\n|\r|\n"_s);
    const QStringList lines = label->text().split(lineBreak);
    const QFontMetrics metrics = label->fontMetrics();
    int width = 0;
    for (const QString &line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    width += 2;
    const int designedHeight = anchor.height();
    const int height = lines.size() > 1
                           ? std::max(designedHeight, int(lines.size()) * metrics.lineSpacing() + 2)
                           : designedHeight;
    const Qt::Alignment alignment = label->alignment();
    int left = anchor.left();
    if (alignment & Qt::AlignRight)
        left = anchor.right() + 1 - width;
    else if (alignment & Qt::AlignHCenter)
        left = anchor.left() + (anchor.width() - width) / 2;
    // In a window too small for the smallest font the text is cut at the container's edge;
    // the label still keeps to its anchor.
    const int cut = std::max(0, -left);
    label->setGeometry(left + cut, label->y(), width - cut, height);
}

void TMainForm::fitLabelsToTheirText()
{
    for (QLabel *label : findChildren<QLabel *>())
        if (sizesToItsText(label))
            fitLabelToItsText(label);
}

void TMainForm::updateAccessibleNames()
{
    const auto caption = [](const QLabel *label) { return label->text().remove(u'&'); };
    Ui::TMainForm &ui = *m_ui;
    // Each label names the control it is the buddy of (the stamp page's edits, the pick
    // lists, the overview's lists and totals), in the language shown.
    for (const QLabel *label : findChildren<QLabel *>())
        if (QWidget *control = label->buddy())
            control->setAccessibleName(caption(label));
    // A value edit stands under its count: the column's caption and the group's.
    const QString values = ui.GroupBox5->title();
    for (const auto &[label, control] : std::initializer_list<std::pair<QLabel *, QWidget *>>{
             {ui.Label25, ui.DBEdit16}, {ui.Label30, ui.DBEdit23}, {ui.Label32, ui.DBEdit24}})
        control->setAccessibleName(caption(label) + u", "_s + values);
    ui.Label34->setAccessibleName(values);
    // A value the edit refuses is named as the export heads its column ("Værdi ubrugt").
    const int language = m_languageSource->ActiveLanguage();
    for (TDBEdit *edit : {ui.DBEdit16, ui.DBEdit23, ui.DBEdit24})
        edit->setProperty("caption", exportHeading(edit->dataField(), language));
    for (QLabel *value : {ui.Label31, ui.Label34, ui.Label35})
        value->setAccessibleDescription(value->text());
    ui.DBEdit1->setAccessibleName(ui.DBGrid2->model()->headerData(0, Qt::Horizontal).toString());
    ui.DBGrid2->setAccessibleName(ui.PageControl1->tabText(0).remove(u'&'));
    ui.DBGrid1->setAccessibleName(ui.PageControl1->tabText(2).remove(u'&'));
}

void TMainForm::setPictureName(const QString &fileName)
{
    m_ui->Label24->setText(fileName);
    fitLabelToItsText(m_ui->Label24);
    m_ui->Image15->setAccessibleDescription(fileName);
}

QAction *TMainForm::languageAction(Language language) const
{
    return findChild<QAction *>(languageTexts(languageIndex(language)).name);
}

void TMainForm::chooseLanguage(Language language)
{
    QAction *chosen = languageAction(language);
    // Qt's own dialogs follow the choice, also when its file cannot be read: the index
    // holds it all the same.
    m_qtTranslations->setLanguage(languageIndex(language));
    const auto markOnly = [this](const QAction *marked) {
        for (const Language each : kLanguageMenuOrder)
            languageAction(each)->setChecked(languageAction(each) == marked);
    };
    try {
        m_languageSource->SetActiveLanguage(languageIndex(language));
    } catch (...) {
        // The menu has already toggled the chosen item; the marks stay as they were.
        markOnly(m_languageMark);
        throw;
    }
    // The language files hold the designed texts of the value labels: the values come back.
    showCurrentTotals();
    fitLabelsToTheirText();
    updateAccessibleNames();
    showEditItems();
    m_ui->Sproget->setText(languageTexts(languageIndex(language)).name);
    m_languageMark = chosen;
    markOnly(chosen);
}

void TMainForm::DanskClick()
{
    chooseLanguage(Language::Dansk);
}

void TMainForm::EnglishClick()
{
    chooseLanguage(Language::English);
}

void TMainForm::SvenskClick()
{
    chooseLanguage(Language::Svensk);
}

void TMainForm::NorskClick()
{
    chooseLanguage(Language::Norsk);
}

void TMainForm::DeutschClick()
{
    chooseLanguage(Language::Deutsch);
}

void TMainForm::Definitioner1Click()
{
    TDefForm::open(&m_dm, this);
}

void TMainForm::Udskrivning1Click()
{
    TDM &dm = m_dm;
    TQRListForm report;
    // The overview in front, its totals as they stand: nothing is recomputed.
    setActivePage(m_ui->TabSheet3);
    // The totals of the stamps the list prints, whatever page was shown last.
    report.setCaption(u"QRLabel20"_s, QString::number(dm.FrimAllTable->RecordCount()));
    report.setCaption(u"QRLabel22"_s, Collection::totalText(m_collection.overviewSum()));
    const bool stamp = dm.FrimTable->Active() && !dm.FrimTable->IsEmpty();
    // No selection chosen: the stamps of all countries, also when conditions leave some out.
    report.setCaption(u"QRLabel17"_s, !m_collection.overviewHasSelection() ? u"Alle lande"_s
                                      : stamp ? dm.FrimTableLand->AsString()
                                              : QString());
    if (m_collection.overviewMayListSeveralCountries())
        report.showCountries();
    report.Preview(*dm.FrimAllTable, this,
                   languageTexts(m_languageSource->ActiveLanguage()).preview);
}

void TMainForm::Help1Click(QObject *sender)
{
    // The desktop opens the page; whether it can is its own affair.
    if (auto *item = qobject_cast<QAction *>(sender))
        Messages::openDocument(item->statusTip());
}

void TMainForm::Information1Click()
{
    m_aboutBox->Execute();
}

void TMainForm::Omskrmstrrelser1Click()
{
    const QString lineBreak = QString::fromUtf16(kLineBreak);
    Messages::showInformation(
        u"SKÆRMSTØRRELSER"_s + lineBreak + lineBreak +
        u"I dag findes der et utal af forskellige skærmstørrelser og skærmopløsninger. Vinduerne "
        u"i dette program kan tilpasse sig den skærm og opløsning, som du anvender på denne PC.  "
        u"Placér musen på en af de fire vinduesrammer, hold venstre musetast nede og træk "
        u"rammen større eller mindre.  Indholdet i vinduet vil automatisk tilpasse sig vinduets "
        u"størrelse. "_s +
        lineBreak + lineBreak + u"BEMÆRK"_s + lineBreak +
        u"Den størrelse på vinduet, som du har valgt, vil være den størrelse, som vinduet åbnes "
        u"med, næste gang du åbner dette program!"_s);
}

void TMainForm::Dataplacering1Click()
{
    const LanguageTexts &texts = languageTexts(m_languageSource->ActiveLanguage());
    const QString twoBreaks = QString::fromUtf16(kLineBreak) + QString::fromUtf16(kLineBreak);
    // The program's folder with its separator, then "Data".
    const QString folder =
        QDir::toNativeSeparators(m_collection.folders().program + u'/') + u"Data"_s;
    Messages::showPlain(texts.dataIntroduction + twoBreaks + folder + twoBreaks +
                        texts.dataImportance + twoBreaks + texts.dataHeading +
                        QString::fromUtf16(kLineBreak) + texts.dataClosing);
}

void TMainForm::FormResize()
{
    if (!m_resizer)
        return;
    m_resizer->ResizeAll();
    // Fonts follow the window's height, label widths follow their texts.
    fitLabelsToTheirText();
}

QString TMainForm::pictureFileName() const
{
    // With no current stamp the number reads as nothing and the name is ".jpg".
    return m_collection.currentPictureName().value_or(u".jpg"_s);
}

void TMainForm::showPicture(const QString &fileName)
{
    // Upright, as a phone's photo says it was taken; the file stays as it came.
    const QImage image = PictureFormats::loadForShowing(m_collection.picturePath(fileName)).image;
    m_ui->Image15->setPixmap(QPixmap::fromImage(image));
    // Full size: the scroll box shows scroll bars when the picture is larger.
    m_ui->Image15->resize(image.size());
    m_ui->ScrollBox1Contents->resize(image.size());
    // A scan larger than the box opens at its top-left corner, where its edges start.
    m_ui->ScrollBox1->horizontalScrollBar()->setValue(0);
    m_ui->ScrollBox1->verticalScrollBar()->setValue(0);
}

QString TMainForm::shownStampIdentity() const
{
    const TTable &stamps = *m_dm.FrimTable;
    if (stamps.State() == TDataSetState::Insert)
        return u"+"_s;
    return pictureFileName();
}

void TMainForm::currentStampMayHaveChanged()
{
    // Inside a table operation: a picture that cannot be shown never fails it.
    try {
        showPictureIfStale();
    } catch (const std::exception &) {
    }
}

void TMainForm::showPictureIfStale()
{
    // While another page is in front the picture waits: the stamp page catches up when it
    // comes.
    if (m_ui->PageControl1->currentWidget() == m_ui->TabSheet2 &&
        shownStampIdentity() != m_pictureOf)
        Billede();
}

void TMainForm::Billede()
{
    // The stamp's first picture.
    showStampPicture(0);
}

void TMainForm::SpeedButton1Click()
{
    // A country without stamps has no stamp to give a picture.
    if (!m_collection.saveStampForPicture()) {
        Messages::showInformation(languageTexts(m_languageSource->ActiveLanguage()).noStamp);
        return;
    }
    const QString chosen =
        Messages::chooseOpenFile(this, u"Hent billede"_s, u"Billeder (*.jpg)|*.jpg"_s);
    if (chosen.isEmpty())
        return;
    const QString fileName = m_collection.fetchPicture(chosen);
    setPictureName(fileName);
    showPicture(fileName);
    m_pictureIndex = 0;
    showPicturePosition(m_collection.currentPictures());
}

void TMainForm::SpeedButton5Click()
{
    showPicture(u"Ingen.jpg"_s);
    setPictureName(u"Ingen.jpg"_s);
}

void TMainForm::DBNavigator1Click(TNavigateBtn button)
{
    switch (button) {
    case TNavigateBtn::First:
    case TNavigateBtn::Prior:
    case TNavigateBtn::Next:
    case TNavigateBtn::Last:
        Billede();
        break;
    default:
        break;
    }
}

void TMainForm::showTotal(QLabel *label, double sum)
{
    showValue(label, Collection::totalText(sum));
}

void TMainForm::deleteCountry()
{
    const Collection::Country country = m_collection.currentCountry();
    if (country.name.isEmpty() && m_dm.LandTable->IsEmpty())
        return;
    if (country.stamps == 0) {
        if (Messages::confirmDelete())
            m_dm.LandTable->Delete();
        return;
    }
    const LanguageTexts &texts = languageTexts(m_languageSource->ActiveLanguage());
    if (!Messages::confirm(texts.backup.confirmCaption,
                           texts.deleteCountry.arg(country.name)
                               .arg(country.stamps)
                               .arg(Collection::totalText(country.value).trimmed()),
                           texts.backup.ok, texts.backup.cancel))
        return;
    m_collection.deleteCurrentCountry();
    setStatusText(StatusText::plain());
}

void TMainForm::showCurrentTotals()
{
    // Nothing to show while the collection is closed (before the start, during a restore).
    if (!m_dm.FrimTable->Active() || !m_dm.FrimAllTable->Active())
        return;
    const bool stampPage = m_ui->PageControl1->currentWidget() == m_ui->TabSheet2;
    const double country = m_collection.countrySum();
    showTotal(m_ui->Label34, country);
    showTotal(m_ui->Label31, stampPage ? country : m_collection.overviewSum());
    const TTable &stamps = stampPage ? *m_dm.FrimTable : *m_dm.FrimAllTable;
    if (stamps.Active())
        setStampCountText(QString::number(stamps.RecordCount()));
}

void TMainForm::collectionChanged(const Change &change)
{
    using Kind = Change::Kind;
    if (change.kind == Kind::StampAdded || change.kind == Kind::StampDeleted ||
        change.kind == Kind::SheetImported)
        m_stampsCountChanged = true;
    // A picture changed, put back or taken again ("Fortryd") is shown as it now is.
    if (!change.picture.isEmpty())
        m_picturesChanged = true;
    // The operation that told it is not over: the cursors take their places first.
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QMetaObject::invokeMethod(
        this, [this] { runHandler([this] { refreshAfterChanges(); }); }, Qt::QueuedConnection);
}

void TMainForm::refreshAfterChanges()
{
    m_refreshQueued = false;
    if (!m_dm.FrimTable->Active() || !m_dm.FrimAllTable->Active())
        return;
    showCurrentTotals();
    if (std::exchange(m_stampsCountChanged, false)) {
        QWidget *page = m_ui->PageControl1->currentWidget();
        if (page == m_ui->TabSheet2)
            setStatusText(StatusText::danish(m_dm.FrimTable->RecordCount()));
        else if (page == m_ui->TabSheet3)
            setStatusText(StatusText::danish(m_dm.FrimAllTable->RecordCount()));
    }
    if (std::exchange(m_picturesChanged, false) &&
        m_ui->PageControl1->currentWidget() == m_ui->TabSheet2)
        showStampPicture(m_pictureIndex);
    else
        showPictureIfStale();
}

void TMainForm::Beregn()
{
    const double sum = m_collection.countryTotal();
    showTotal(m_ui->Label31, sum);
    showTotal(m_ui->Label34, sum);
}

void TMainForm::BeregnAll()
{
    // Leaves the overview on its last stamp.
    showTotal(m_ui->Label31, m_collection.overviewTotal());
}

void TMainForm::clearSelectionLists(const TDBLookupComboBox *except)
{
    for (TDBLookupComboBox *list :
         {m_ui->DBLookupComboBox11, m_ui->DBLookupComboBox7, m_ui->DBLookupComboBox8,
          m_ui->DBLookupComboBox9, m_ui->DBLookupComboBox10})
        if (list != except)
            list->setKeyValue(QString());
}

void TMainForm::selectionChosen(TDBLookupComboBox *list, const QString &fieldName)
{
    TDM &dm = m_dm;
    // "Vis alle" is the only button of its box; a lone exclusive button cannot be unchecked.
    m_ui->RadioButton1->setAutoExclusive(false);
    m_ui->RadioButton1->setChecked(false);
    m_ui->RadioButton1->setAutoExclusive(true);
    clearSelectionLists(list);
    m_collection.selectInOverview(fieldName, list->Text());
    setStatusText(StatusText::danish(dm.FrimAllTable->RecordCount()));
    BeregnAll();
}

void TMainForm::DBLookupComboBox11Click()
{
    selectionChosen(m_ui->DBLookupComboBox11, u"Land"_s);
    // The chosen country is the current one: the stamp page shows its stamps and adds to it.
    m_collection.followCurrentCountry();
}

void TMainForm::DBLookupComboBox7Click()
{
    selectionChosen(m_ui->DBLookupComboBox7, u"Katalog"_s);
}

void TMainForm::DBLookupComboBox8Click()
{
    selectionChosen(m_ui->DBLookupComboBox8, u"Serie"_s);
}

void TMainForm::DBLookupComboBox9Click()
{
    selectionChosen(m_ui->DBLookupComboBox9, u"Art"_s);
}

void TMainForm::DBLookupComboBox10Click()
{
    selectionChosen(m_ui->DBLookupComboBox10, u"Type"_s);
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    // The index is built when "Søg" is entered, so that no key typed meanwhile is lost.
    if (watched == m_ui->SoegEdit && event->type() == QEvent::FocusIn &&
        !m_collection.searchIndexReady() && m_dm.FrimAllTable->Active())
        QMetaObject::invokeMethod(
            this,
            [this] {
                runHandler([this] {
                    const bool built =
                        withSearchIndexing([this](const Exchange::Progress &progress) {
                            m_collection.prepareSearch(progress);
                        });
                    // What was typed meanwhile is searched now, or taken back with a cancel.
                    if (m_ui->SoegEdit->text() == m_collection.searchText())
                        return;
                    if (built) {
                        searchTyped(m_ui->SoegEdit->text());
                    } else {
                        const QSignalBlocker quiet(m_ui->SoegEdit);
                        m_ui->SoegEdit->setText(m_collection.searchText());
                    }
                });
            },
            Qt::QueuedConnection);
    if (pictureBoxEvent(watched, event))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

bool TMainForm::withSearchIndexing(const std::function<void(const Exchange::Progress &)> &work)
{
    // At a million stamps the index takes a while: with its progress, and a Cancel. What is
    // typed meanwhile goes on into "Søg", which is searched once the index is made.
    const LanguageTexts &texts = languageTexts(m_languageSource->ActiveLanguage());
    const QScopedValueRollback indexing(m_searchIndexing, true);
    return withProgress(texts.searchIndexing, texts.backup.cancel, work, m_ui->SoegEdit);
}

void TMainForm::searchTyped(const QString &typed)
{
    if (m_searchIndexing)
        return;
    // A search that must build the index first, cancelled, leaves the list as it was.
    if (m_collection.searchNeedsIndexing(typed) &&
        !withSearchIndexing(
            [&](const Exchange::Progress &progress) { m_collection.prepareSearch(progress); })) {
        const QSignalBlocker quiet(m_ui->SoegEdit);
        m_ui->SoegEdit->setText(m_collection.searchText());
        return;
    }
    // The keys typed while the index was made count too.
    m_collection.searchInOverview(m_ui->SoegEdit->text());
    setStatusText(StatusText::danish(m_dm.FrimAllTable->RecordCount()));
    showCurrentTotals();
}

void TMainForm::RadioButton1Click()
{
    m_collection.showAllInOverview();
    // Every stamp: nothing searched either.
    {
        const QSignalBlocker quiet(m_ui->SoegEdit);
        m_ui->SoegEdit->clear();
    }
    clearSelectionLists();
    setStatusText(StatusText::danish(m_dm.FrimAllTable->RecordCount()));
    BeregnAll();
}

void TMainForm::RadioButton2Click()
{
    m_collection.orderOverview(u"IndexKatalog"_s);
}

void TMainForm::RadioButton3Click()
{
    m_collection.orderOverview(u"IndexSerie"_s);
}

void TMainForm::RadioButton4Click()
{
    m_collection.orderOverview(u"IndexArt"_s);
}

bool TMainForm::event(QEvent *event)
{
    // A window manager frames the window after it is shown, at the latest when it activates
    // it: the stored size is then given to the frame.
    const QEvent::Type type = event->type();
    const bool mayBeFramed =
        type == QEvent::WindowActivate || type == QEvent::Move || type == QEvent::Resize;
    if (mayBeFramed && m_restoredOuterSize.isValid() && outerSize() != size())
        restoreOuterSize();
    // The status bar says what its writers last set. Menu items and controls would show
    // their status tips there when the pointer passes; the help item's tip is the help
    // page's path, which the user is never shown.
    if (event->type() == QEvent::StatusTip)
        return true;
    return QMainWindow::event(event);
}

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    runHandler([this] { FormShow(); });
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    bool mayClose = false;
    if (!runHandler([&] { mayClose = FormClose(); }) || !mayClose) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void TMainForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}
