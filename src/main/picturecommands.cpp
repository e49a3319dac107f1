// The stamp page's pictures: which of the stamp's pictures is shown ("2 af 3"), moving between
// them, and adding (a file dialog, files dropped on the box, a picture pasted), captions,
// making one the first and removing one. The collection does the work; this shows it.

#include "mainform.h"

#include "collection/picturefile.h"
#include "data/dm.h"
#include "languagetexts.h"
#include "localization/qlanguagesource.h"
#include "messages/handler.h"
#include "messages/messages.h"
#include "ui_mainform.h"
#include "widgets/pictureviewer.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

// A file larger than this is no stamp's picture; it is not read into memory.
constexpr qint64 kMaxPictureFileBytes = 256LL * 1024 * 1024;

// Whether a drop or the clipboard carries pictures: files from a file manager, the bytes of
// a JPEG, or an image another program put there.
QStringList localFiles(const QMimeData *data)
{
    QStringList files;
    if (data)
        for (const QUrl &url : data->urls())
            if (url.isLocalFile())
                files.append(url.toLocalFile());
    return files;
}

// What a drop or the clipboard carries: its files, else the bytes of a JPEG, else an image
// another program put there. `files` are names already known, taken first.
TMainForm::CarriedPictures carriedBy(const QMimeData *data, QStringList files = {})
{
    if (files.isEmpty())
        files = localFiles(data);
    if (!files.isEmpty() || !data)
        return {files, {}, {}};
    const QByteArray jpeg = data->data(u"image/jpeg"_s);
    return {{}, jpeg, jpeg.isEmpty() ? qvariant_cast<QImage>(data->imageData()) : QImage()};
}

bool carriesPictures(const QMimeData *data)
{
    if (!data)
        return false;
    if (data->hasImage() || data->hasFormat(u"image/jpeg"_s))
        return true;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            return true;
    return false;
}

// The viewer's stamps are the stamp page's: the current country's, in their order.
class StampPageStamps final : public PictureViewerSource
{
public:
    StampPageStamps(Collection &collection, TDM &dm) : m_collection(collection), m_dm(dm) {}

    QStringList picturePaths() override
    {
        QStringList paths;
        for (const QString &name : m_collection.currentPictures())
            paths.append(m_collection.picturePath(name));
        return paths;
    }
    QStringList captions() override
    {
        QStringList captions;
        for (const QString &name : m_collection.currentPictures())
            captions.append(m_collection.pictureCaption(name));
        return captions;
    }
    QString stampName() override
    {
        return Collection::stampName(m_dm.FrimTableKatalog->AsString(),
                                     m_dm.FrimTableKatalognr->AsString(),
                                     m_dm.FrimTableNum->AsString());
    }
    bool moveToStamp(int delta) override
    {
        TTable &stamps = *m_dm.FrimTable;
        const int at = stamps.RecNo();
        if (at == 0 || at + delta < 1 || at + delta > stamps.RecordCount())
            return false;
        stamps.MoveBy(delta);
        return true;
    }

private:
    Collection &m_collection;
    TDM &m_dm;
};

} // namespace

void TMainForm::connectPictureCommands()
{
    connectHandler(m_ui->ForrigeBillede1, &QToolButton::clicked, this,
                   [this] { showStampPicture(m_pictureIndex - 1); });
    connectHandler(m_ui->NaesteBillede1, &QToolButton::clicked, this,
                   [this] { showStampPicture(m_pictureIndex + 1); });
    connectHandler(m_ui->TilfoejBillede1, &QToolButton::clicked, this,
                   [this] { TilfoejBillede1Click(); });
    connectHandler(m_ui->TilfoejSerie1, &QToolButton::clicked, this,
                   [this] { TilfoejSerie1Click(); });
    auto *menu = new QMenu(m_ui->Billede1);
    for (QAction *action : {m_ui->VisBillede1, m_ui->IndsaetBillede1, m_ui->BilledTekst1,
                            m_ui->FoersteBillede1, m_ui->FjernBillede1})
        menu->addAction(action);
    m_ui->Billede1->setMenu(menu);
    m_ui->Billede1->setPopupMode(QToolButton::InstantPopup);
    connectHandler(m_ui->VisBillede1, &QAction::triggered, this, [this] { VisBillede1Click(); });
    connectHandler(m_ui->IndsaetBillede1, &QAction::triggered, this,
                   [this] { IndsaetBillede1Click(); });
    connectHandler(m_ui->BilledTekst1, &QAction::triggered, this, [this] { BilledTekst1Click(); });
    connectHandler(m_ui->FoersteBillede1, &QAction::triggered, this,
                   [this] { FoersteBillede1Click(); });
    connectHandler(m_ui->FjernBillede1, &QAction::triggered, this,
                   [this] { FjernBillede1Click(); });
    // Ctrl+V pastes a picture while the box has the focus; a click on the picture gives it.
    m_ui->IndsaetBillede1->setShortcut(QKeySequence::Paste);
    m_ui->IndsaetBillede1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_ui->ScrollBox1->addAction(m_ui->IndsaetBillede1);
    m_ui->ScrollBox1->setFocusPolicy(Qt::StrongFocus);
    m_ui->ScrollBox1->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (QAction *action :
         {m_ui->VisBillede1, m_ui->BilledTekst1, m_ui->FoersteBillede1, m_ui->FjernBillede1})
        m_ui->ScrollBox1->addAction(action);
    m_ui->ScrollBox1->viewport()->setAcceptDrops(true);
    m_ui->ScrollBox1->viewport()->installEventFilter(this);
    m_ui->ScrollBox1->installEventFilter(this);
    showPicturePosition({});
}

bool TMainForm::pictureBoxEvent(QObject *watched, QEvent *event)
{
    // Files dragged from a file manager, or a picture from another program, onto the box.
    if (watched == m_ui->ScrollBox1->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *drag = static_cast<QDropEvent *>(event);
            // The files' names are kept from the drag's start: some sources give them only
            // while the drag is under way, not with the drop.
            if (event->type() == QEvent::DragEnter || m_draggedFiles.isEmpty())
                m_draggedFiles = localFiles(drag->mimeData());
            if (carriesPictures(drag->mimeData())) {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            // The drop ends before its pictures are read: a message box of theirs must not
            // run inside the file manager's drag. The files' names were taken as the drag
            // went on: asked for again now, some sources answer only after seconds.
            const CarriedPictures carried =
                carriedBy(drop->mimeData(), std::exchange(m_draggedFiles, {}));
            QMetaObject::invokeMethod(
                this, [this, carried] { runHandler([&] { addCarriedPictures(carried); }); },
                Qt::QueuedConnection);
            return true;
        }
        case QEvent::MouseButtonDblClick:
            runHandler([this] { VisBillede1Click(); });
            return true;
        default:
            return false;
        }
    }
    if (watched == m_ui->ScrollBox1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            runHandler(
                [&] { showStampPicture(m_pictureIndex + (key == Qt::Key_PageUp ? -1 : 1)); });
            return true;
        }
    }
    return false;
}

void TMainForm::showStampPicture(int index)
{
    m_pictureOf = shownStampIdentity();
    const QStringList pictures = m_collection.currentPictures();
    m_pictureIndex = pictures.isEmpty() ? 0 : std::clamp(index, 0, int(pictures.size()) - 1);
    // A stamp without a readable picture shows the placeholder under its own name.
    const QString fileName = pictures.isEmpty() ? pictureFileName() : pictures[m_pictureIndex];
    try {
        showPicture(fileName);
    } catch (const std::exception &) {
        showPicture(u"Ingen.jpg"_s);
    }
    setPictureName(fileName);
    showPicturePosition(pictures);
}

void TMainForm::showPicturePosition(const QStringList &pictures)
{
    const PictureTexts &texts = languageTexts(m_languageSource->ActiveLanguage()).pictures;
    const qsizetype count = pictures.size();
    QString position;
    if (count > 0) {
        position = texts.position.arg(m_pictureIndex + 1).arg(count);
        const QString caption = m_collection.pictureCaption(pictures[m_pictureIndex]);
        if (!caption.isEmpty())
            position += u" \u00b7 "_s + caption;
    }
    m_ui->BilledNr1->setText(position);
    m_ui->BilledNr1->setToolTip(position);
    m_ui->ForrigeBillede1->setEnabled(m_pictureIndex > 0);
    m_ui->NaesteBillede1->setEnabled(m_pictureIndex + 1 < count);
    for (QAction *action : {m_ui->VisBillede1, m_ui->BilledTekst1, m_ui->FjernBillede1})
        action->setEnabled(count > 0);
    m_ui->FoersteBillede1->setEnabled(m_pictureIndex > 0);
}

QString TMainForm::shownPictureFile() const
{
    const QStringList pictures = m_collection.currentPictures();
    return m_pictureIndex < pictures.size() ? pictures[m_pictureIndex] : QString();
}

bool TMainForm::haveStampForPictures()
{
    // A country without stamps has no stamp to give a picture.
    if (m_collection.saveStampForPicture())
        return true;
    Messages::showInformation(languageTexts(m_languageSource->ActiveLanguage()).noStamp);
    return false;
}

void TMainForm::TilfoejBillede1Click()
{
    if (!haveStampForPictures())
        return;
    const PictureTexts &texts = languageTexts(m_languageSource->ActiveLanguage()).pictures;
    const QStringList files = Messages::chooseOpenFiles(this, texts.addTitle, texts.addFilter);
    if (!files.isEmpty())
        addCarriedPictures({files, {}, {}});
}

void TMainForm::IndsaetBillede1Click()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if (!carriesPictures(data)) {
        Messages::showInformation(
            languageTexts(m_languageSource->ActiveLanguage()).pictures.nothingToPaste);
        return;
    }
    addCarriedPictures(carriedBy(data));
}

void TMainForm::addCarriedPictures(const CarriedPictures &carried)
{
    const auto &[files, jpeg, image] = carried;
    if (!haveStampForPictures())
        return;
    QList<QByteArray> pictures;
    QStringList names;
    for (const QString &path : files) {
        QFile file(path);
        const QString name = QFileInfo(path).fileName();
        if (file.size() > kMaxPictureFileBytes)
            throw EPictureCopyError(
                u"%1 is no picture that can be shown: it is too large"_s.arg(name));
        if (!file.open(QIODevice::ReadOnly))
            throw EPictureCopyError(u"%1 cannot be read: %2"_s.arg(name, file.errorString()));
        pictures.append(file.readAll());
        names.append(name);
    }
    if (!jpeg.isEmpty()) {
        pictures.append(jpeg);
        names.append(u"JPEG"_s);
    } else if (!image.isNull()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        pictures.append(png);
        names.append(u"PNG"_s);
    }
    if (pictures.isEmpty())
        return;
    const PictureTexts &texts = languageTexts(m_languageSource->ActiveLanguage()).pictures;
    if (m_collection.currentPictures().size() + pictures.size() > Collection::kMaxPictures) {
        Messages::showInformation(texts.tooMany.arg(Collection::kMaxPictures));
        return;
    }
    const QStringList added = m_collection.addPictures(pictures, names);
    if (!added.isEmpty())
        showStampPicture(int(m_collection.currentPictures().indexOf(added.first())));
}

void TMainForm::VisBillede1Click()
{
    if (!m_collection.saveStampForPicture() || m_collection.currentPictures().isEmpty())
        return;
    // The viewer moves the stamp page along when it shows another stamp.
    StampPageStamps stamps(m_collection, m_dm);
    PictureViewer viewer(stamps, languageTexts(m_languageSource->ActiveLanguage()).viewer, this);
    viewer.showPicture(m_pictureIndex);
    viewer.exec();
    const QString stamp = shownStampIdentity();
    if (stamp == m_pictureOf)
        showStampPicture(viewer.pictureIndex());
    else
        Billede();
}

void TMainForm::BilledTekst1Click()
{
    const QString shown = shownPictureFile();
    if (shown.isEmpty())
        return;
    const PictureTexts &texts = languageTexts(m_languageSource->ActiveLanguage()).pictures;
    const std::optional<QString> caption =
        Messages::askText(this, texts.captionTitle, texts.captionLabel.arg(shown),
                          m_collection.pictureCaption(shown), texts.ok, texts.cancel);
    if (!caption)
        return;
    m_collection.setPictureCaption(shown, *caption);
    showStampPicture(m_pictureIndex);
}

void TMainForm::FoersteBillede1Click()
{
    const QString shown = shownPictureFile();
    if (shown.isEmpty() || m_pictureIndex == 0)
        return;
    m_collection.makePictureFirst(shown);
    showStampPicture(0);
}

void TMainForm::FjernBillede1Click()
{
    const QString shown = shownPictureFile();
    if (shown.isEmpty())
        return;
    const PictureTexts &texts = languageTexts(m_languageSource->ActiveLanguage()).pictures;
    if (!Messages::confirm(texts.removeTitle, texts.removeQuestion.arg(shown), texts.remove,
                           texts.cancel))
        return;
    m_collection.removePicture(shown);
    showStampPicture(m_pictureIndex);
}
