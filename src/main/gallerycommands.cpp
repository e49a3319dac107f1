// The overview's gallery: "Galleri" puts the stamps the overview lists, as thumbnails, in the
// place of its grid, and a stamp opened in the gallery is shown on the stamp page.

#include "mainform.h"

#include "languagetexts.h"
#include "localization/qlanguagesource.h"
#include "messages/handler.h"
#include "overview/gallery.h"
#include "ui_mainform.h"

using namespace Qt::Literals::StringLiterals;

void TMainForm::setUpGallery()
{
    m_gallery = new Gallery(m_collection.folders().pictures, m_ui->Panel5);
    m_gallery->setObjectName(u"Galleri"_s);
    m_gallery->hide();
    m_ui->Panel5Layout->addWidget(m_gallery);
    m_gallery->setDataSource(m_dm.FrimAllSource);
    // Tab reaches the gallery where it reaches the grid it stands in for, and "Galleri" after
    // "Søg" beside it.
    setTabOrder(m_ui->DBGrid1, m_gallery);
    setTabOrder(m_ui->SoegEdit, m_ui->GalleriCheckBox);
    m_gallery->numberCaption = [this](const QString &number) {
        return languageTexts(m_languageSource->ActiveLanguage()).gallery.number.arg(number);
    };
    m_gallery->onOpen = [this] { galleryOpen(); };
    connectHandler(m_ui->GalleriCheckBox, &QAbstractButton::toggled, this,
                   [this] { GalleriCheckBoxClick(); });
    // A picture fetched, added, removed or reordered, or taken back, shows at once (the
    // gallery shows a stamp's first, "<Num>.jpg"); a collection put in place of another
    // brings its own pictures.
    connect(&m_collection, &Collection::changed, m_gallery, [this](const Change &change) {
        if (!change.picture.isEmpty())
            m_gallery->thumbnails().forget(Collection::pictureFileName(
                change.picture.section(u'.', 0, 0).section(u'-', 0, 0), 1));
        else if (change.kind == Change::Kind::CollectionRestored ||
                 change.kind == Change::Kind::CollectionImported)
            m_gallery->thumbnails().forgetAll();
    });
}

void TMainForm::GalleriCheckBoxClick()
{
    const bool gallery = m_ui->GalleriCheckBox->isChecked();
    const bool focused = m_ui->DBGrid1->hasFocus() || m_gallery->hasFocus();
    if (gallery) {
        // Pictures another program changed meanwhile are looked at again.
        m_gallery->thumbnails().forgetAll();
        m_gallery->setAccessibleName(m_ui->GalleriCheckBox->text().remove(u'&'));
    }
    m_ui->DBGrid1->setVisible(!gallery);
    m_gallery->setVisible(gallery);
    if (focused || gallery)
        (gallery ? static_cast<QWidget *>(m_gallery) : m_ui->DBGrid1)->setFocus();
}

void TMainForm::galleryOpen()
{
    // The stamp page shows one country's stamps, as a double-click in the country list opens
    // it: the stamp's country becomes the current one, and then the stamp itself is current.
    TTable &listed = *m_dm.FrimAllTable;
    if (listed.IsEmpty())
        return;
    const QString country = listed.FieldByName(u"Land"_s)->AsString();
    const QVariant number = listed.FieldByName(u"Num"_s)->Value();
    if (!m_dm.LandTable->Locate(u"Land"_s, country))
        return;
    DBGrid2DblClick();
    m_dm.FrimTable->Locate(u"Num"_s, number);
}
