/*
 * Builds the data module from the collection schema: one cursor per file (the stamp file twice), a
 * data source over each, and named pointers to the stamp fields. Windows then find them by object
 * name. The constructor ties the stamps to the current country and attaches the record rules as
 * callbacks. Those rules share m_window for status effects and m_applyingStampRules for the
 * duration of a stamp's follow-up writes. Tables open and close in the fixed order of m_tables. A
 * missing data folder is built complete under a temporary name and renamed into place.
 */
#include "dm.h"

#include "collectionschema.h"
#include "statustext.h"
#include "store/databaseerror.h"
#include "store/numbertext.h"
#include "store/tablefile.h"

#include <QDir>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

// Passes owner to the new object's constructor and sets the object name that windows use to bind
// to it.
template <typename T> T *named(QObject *owner, const QString &name)
{
    auto *object = new T(owner);
    object->setObjectName(name);
    return object;
}

// With declareFields false no field objects are added, so the cursor takes its fields from the
// file when it opens; the natural-order fields are set either way, for the stamps just Katalognr.
TTable *tableOver(QObject *owner, const QString &name, const QString &dataFolder,
                  const TTableDef &definition, bool declareFields = true)
{
    auto *table = named<TTable>(owner, name);
    table->setDatabaseName(dataFolder);
    table->setTableName(definition.fileName);
    if (declareFields)
        for (const TFieldDef &field : definition.fields)
            table->addField(field.name, field.type, field.size)->setObjectName(name + field.name);
    QStringList natural;
    for (const TFieldDef &field : definition.fields)
        if (field.naturalOrder)
            natural.append(field.name);
    table->setNaturalOrderFields(natural);
    return table;
}

TDataSource *sourceOf(QObject *owner, const QString &name, TTable *table)
{
    auto *source = named<TDataSource>(owner, name);
    source->setDataSet(table);
    return source;
}

} // namespace

// Members are initialised in their declaration order in dm.h, not in this list's order: the
// FieldByName calls below need FrimTable made first, and m_tables needs every table, so reordering
// the declarations would hand them null or unset pointers.
TDM::TDM(const QString &dataFolder, QObject *parent)
    : QObject(parent), m_dataFolder(dataFolder),
      LandTable(tableOver(this, u"LandTable"_s, dataFolder, CollectionSchema::countries())),
      FrimTable(tableOver(this, u"FrimTable"_s, dataFolder, CollectionSchema::stamps())),
      KataTable(tableOver(this, u"KataTable"_s, dataFolder, CollectionSchema::catalogues())),
      SerieTable(tableOver(this, u"SerieTable"_s, dataFolder, CollectionSchema::series())),
      FarveTable(tableOver(this, u"FarveTable"_s, dataFolder, CollectionSchema::colours())),
      ArtTable(tableOver(this, u"ArtTable"_s, dataFolder, CollectionSchema::kinds())),
      TypeTable(tableOver(this, u"TypeTable"_s, dataFolder, CollectionSchema::types())),
      KvalitetTable(tableOver(this, u"KvalitetTable"_s, dataFolder, CollectionSchema::qualities())),
      // The overview's cursor takes its fields from the file.
      FrimAllTable(
          tableOver(this, u"FrimAllTable"_s, dataFolder, CollectionSchema::stamps(), false)),
      ConfigTable(tableOver(this, u"ConfigTable"_s, dataFolder, CollectionSchema::configuration())),
      LandSource(sourceOf(this, u"LandSource"_s, LandTable)),
      FrimSource(sourceOf(this, u"FrimSource"_s, FrimTable)),
      KataSource(sourceOf(this, u"KataSource"_s, KataTable)),
      SerieSource(sourceOf(this, u"SerieSource"_s, SerieTable)),
      FarveSource(sourceOf(this, u"FarveSource"_s, FarveTable)),
      ArtSource(sourceOf(this, u"ArtSource"_s, ArtTable)),
      TypeSource(sourceOf(this, u"TypeSource"_s, TypeTable)),
      KvalitetSource(sourceOf(this, u"KvalitetSource"_s, KvalitetTable)),
      FrimAllSource(sourceOf(this, u"FrimAllSource"_s, FrimAllTable)),
      ConfigSource(sourceOf(this, u"ConfigSource"_s, ConfigTable)),
      FrimTableLand(FrimTable->FieldByName(u"Land"_s)),
      FrimTableKatalog(FrimTable->FieldByName(u"Katalog"_s)),
      FrimTableRegNr(FrimTable->FieldByName(u"RegNr"_s)),
      FrimTableSerie(FrimTable->FieldByName(u"Serie"_s)),
      FrimTableArt(FrimTable->FieldByName(u"Art"_s)),
      FrimTableNum(FrimTable->FieldByName(u"Num"_s)),
      FrimTablePaalydende(FrimTable->FieldByName(u"Paalydende"_s)),
      FrimTableVaerdiUbrugt(FrimTable->FieldByName(u"VaerdiUbrugt"_s)),
      FrimTableEkstra(FrimTable->FieldByName(u"Ekstra"_s)),
      FrimTableKatalognr(FrimTable->FieldByName(u"Katalognr"_s)),
      FrimTableAnskaffet(FrimTable->FieldByName(u"Anskaffet"_s)),
      FrimTableUdgivet(FrimTable->FieldByName(u"Udgivet"_s)),
      FrimTableMotiv(FrimTable->FieldByName(u"Motiv"_s)),
      FrimTableType(FrimTable->FieldByName(u"Type"_s)),
      FrimTableFarve(FrimTable->FieldByName(u"Farve"_s)),
      FrimTableTakning(FrimTable->FieldByName(u"Takning"_s)),
      FrimTableKvalitet(FrimTable->FieldByName(u"Kvalitet"_s)),
      FrimTableVandmarke(FrimTable->FieldByName(u"Vandmarke"_s)),
      FrimTableNotater(FrimTable->FieldByName(u"Notater"_s)),
      FrimTableBillede(FrimTable->FieldByName(u"Billede"_s)),
      FrimTableAntal(FrimTable->FieldByName(u"Antal"_s)),
      FrimTableStempel(FrimTable->FieldByName(u"Stempel"_s)),
      FrimTableIalt(FrimTable->FieldByName(u"Ialt"_s)),
      FrimTableAarstal(FrimTable->FieldByName(u"Aarstal"_s)),
      FrimTableKunstner(FrimTable->FieldByName(u"Kunstner"_s)),
      FrimTableStemplet(FrimTable->FieldByName(u"Stemplet"_s)),
      FrimTableUstemplet(FrimTable->FieldByName(u"Ustemplet"_s)),
      FrimTableUbrugt(FrimTable->FieldByName(u"Ubrugt"_s)),
      FrimTableVaerdiStemplet(FrimTable->FieldByName(u"VaerdiStemplet"_s)),
      FrimTableVaerdiUstemplet(FrimTable->FieldByName(u"VaerdiUstemplet"_s)),
      FrimTableKatalogvardi(FrimTable->FieldByName(u"Katalogvardi"_s)),
      m_tables{ConfigTable, LandTable, FrimTable, KataTable,     SerieTable,
               FarveTable,  ArtTable,  TypeTable, KvalitetTable, FrimAllTable}
{
    // The name "DM" is the first part of the binding paths windows use, such as "DM.FrimSource".
    setObjectName(u"DM"_s);
    // The stamps of the current country follow the country list.
    FrimTable->setMasterSource(LandSource);
    // FrimTable shows only the stamps whose Land equals the current record of LandSource, in Land
    // order.
    FrimTable->setMasterFields(u"Land"_s);
    FrimTable->setIndexFieldNames(u"Land"_s);

    // The rules run inside the operations of this module's own tables and sources, which
    // it owns: the callbacks end with their receiver.
    LandTable->AfterInsert = [this](TTable &) { LandTableAfterInsert(); };
    // Each callback captures this; the tables it is attached to are created with this module as
    // owner.
    FrimTable->AfterInsert = [this](TTable &) { FrimTableAfterInsert(); };
    FrimTable->BeforePost = [this](TTable &) { FrimTableBeforePost(); };
    FrimTable->AfterPost = [this](TTable &) { FrimTableAfterPost(); };
    FrimSource->OnDataChange = [this](TDataSource &, TField *) { FrimSourceDataChange(); };
    FrimAllSource->OnDataChange = [this](TDataSource &, TField *) { FrimAllSourceDataChange(); };
    FrimAllTable->BeforePost = [this](TTable &) { FrimAllTableBeforePost(); };
}

// m_tables runs from the configuration to the overview's cursor, so the reverse closes
// FrimAllTable first and FrimTable before its master LandTable.
TDM::~TDM()
{
    // Details before their masters, so that closing the countries does not re-read the
    // stamps.
    for (auto table = m_tables.rbegin(); table != m_tables.rend(); ++table)
        (*table)->Close();
}

// The configuration table is left closed here; the rest open in m_tables order, countries before
// stamps, so the master is open before its detail.
void TDM::OpenTables()
{
    // A collection made by an earlier version gets the orders of this one. A stamp file that
    // cannot be read is reported by its own table's open, in its place among the others.
    try {
        updateIndexes(m_dataFolder, CollectionSchema::stamps());
    } catch (const EDatabaseError &) {
    }
    for (TTable *table : m_tables)
        if (table != ConfigTable)
            table->Open();
}

void TDM::CloseTables()
{
    for (auto table = m_tables.rbegin(); table != m_tables.rend(); ++table)
        (*table)->Close();
}

// The stored ".\\Data" becomes "./Data" after the separator swap, and cleanPath reduces that to
// "Data", a path relative to the working folder.
QString TDM::dataFolderPath()
{
    QString folder = CollectionSchema::dataFolder();
    folder.replace(u'\\', u'/');
    return QDir::cleanPath(folder);
}

bool TDM::CreateDataFolderIfMissing(const QString &folder)
{
    const QFileInfo info(folder);
    if (info.exists())
        return false;
    // The tables are made in a folder beside the data folder and moved into place only when
    // all nine are complete, so an interrupted first start leaves no half-made collection.
    const QString parent = info.absolutePath();
    // A first start that was killed half-way leaves its unfinished folder: it goes now.
    for (const QFileInfo &stale :
         QDir(parent).entryInfoList({u".Data-new-??????"_s}, QDir::Dirs | QDir::Hidden))
        QDir(stale.absoluteFilePath()).removeRecursively();
    // Building in the data folder's own parent keeps the final rename within one folder.
    QTemporaryDir building(QDir(parent).filePath(u".Data-new-XXXXXX"_s));
    if (!building.isValid())
        throw EDatabaseError(
            u"%1: the data folder cannot be created (%2)"_s.arg(folder, building.errorString()));
    // If createTableFile throws, autoRemove is still on, so the temporary folder is removed as
    // building goes out of scope and nothing appears under the data folder's name.
    for (const TTableDef *table : CollectionSchema::all())
        createTableFile(building.path(), *table);
    if (!QDir().rename(building.path(), info.absoluteFilePath()))
        throw EDatabaseError(u"%1: the data folder cannot be created"_s.arg(folder));
    // After the rename the tables live under the final name; turning autoRemove off stops the
    // destructor from acting on the temporary path.
    building.setAutoRemove(false);
    return true;
}

// The data source gives the text of the control bound to the field; when no control shows it, the
// field's stored text stands in.
QString TDM::shownText(const TField &field) const
{
    return FrimSource->shownText(field.FieldName()).value_or(field.AsString());
}

void TDM::LandTableAfterInsert()
{
    LandSource->focusControl(u"Land"_s);
}

void TDM::FrimTableAfterInsert()
{
    FrimSource->focusControl(u"Katalog"_s);
    // The new stamp takes the current country's name, which keeps it inside FrimTable's master
    // filter on Land.
    FrimTableLand->setAsString(LandTable->FieldByName(u"Land"_s)->AsString());
}

// Fields are looked up by name on the given table rather than through the FrimTable pointers, so
// the same code serves FrimAllTable, which declares none. Example: VaerdiUbrugt 2.5 with Ubrugt 4,
// VaerdiStemplet 1 with Stemplet 3, and the Ustemplet pair 0 gives an Ialt of 13.
void TDM::computeTotal(TTable &stamps)
{
    const auto value = [&](const QString &name) { return stamps.FieldByName(name)->AsFloat(); };
    double total = value(u"VaerdiUbrugt"_s) * value(u"Ubrugt"_s);
    total = total + value(u"VaerdiStemplet"_s) * value(u"Stemplet"_s);
    total = total + value(u"VaerdiUstemplet"_s) * value(u"Ustemplet"_s);
    stamps.FieldByName(u"Ialt"_s)->setAsString(NumberText::formatGeneral(total));
}

void TDM::FrimTableBeforePost()
{
    // Decided by what the edits show, not by the stored values.
    for (TField *field : {FrimTableUbrugt, FrimTableVaerdiUbrugt, FrimTableStemplet,
                          FrimTableUstemplet, FrimTableVaerdiStemplet, FrimTableVaerdiUstemplet})
        if (shownText(*field).isEmpty())
            field->setAsString(u"0"_s);
    computeTotal(*FrimTable);
}

void TDM::FrimTableAfterPost()
{
    // The overview shows the saved stamp; a change pending there is saved first, not lost.
    if (FrimAllTable->Active())
        FrimAllTable->CheckBrowseMode();
    // Closing and reopening makes the overview re-read the file and show the stamp just saved;
    // CheckBrowseMode first posts any edit pending there.
    FrimAllTable->Close();
    FrimAllTable->Open();

    // Values typed on the stamp page join the pick lists, unless the list has them in any
    // letter case; they are part of the stamp's save.
    const QScopedValueRollback applying(m_applyingStampRules, true);
    const std::pair<TField *, TTable *> lookups[] = {
        {FrimTableKatalog, KataTable}, {FrimTableSerie, SerieTable},
        {FrimTableFarve, FarveTable},  {FrimTableArt, ArtTable},
        {FrimTableType, TypeTable},    {FrimTableKvalitet, KvalitetTable},
    };
    for (const auto &[field, list] : lookups) {
        const QString value = field->AsString();
        // A case-insensitive match leaves the list alone, so a stored "rød" against a list holding
        // "Rød" inserts nothing.
        if (list->Locate(field->FieldName(), value, TLocateOption::CaseInsensitive))
            continue;
        // What gets inserted is the text the user sees, not the stored value; a blank shown text
        // adds no empty entry.
        const QString typed = shownText(*field);
        if (typed.isEmpty())
            continue;
        list->Insert();
        list->FieldByName(field->FieldName())->setAsString(typed);
        list->Post();
    }

    if (m_window)
        m_window->setStatusText(StatusText::danish(FrimTable->RecordCount()));
}

// The stamp count label follows every data change of the stamp page while a window is set and the
// table is open.
void TDM::FrimSourceDataChange()
{
    if (m_window && FrimTable->Active())
        m_window->setStampCountText(QString::number(FrimTable->RecordCount()));
}

void TDM::FrimAllSourceDataChange()
{
    if (m_window && FrimAllTable->Active())
        m_window->setStampCountText(QString::number(FrimAllTable->RecordCount()));
}

void TDM::FrimAllTableBeforePost()
{
    computeTotal(*FrimAllTable);
}
