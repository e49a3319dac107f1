#include "collection.h"

#include "picturefile.h"
#include "searchindex.h"

#include "exchange/collectionfiles.h"
#include "exchange/csvexport.h"
#include "exchange/xlsxexport.h"

#include "data/collectionschema.h"
#include "data/dm.h"
#include "data/keptschema.h"
#include "store/filter.h"
#include "store/numbertext.h"
#include "store/sqlitefile.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSet>
#include <QSettings>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Where the folders the user chose last are remembered, in the program's settings file.
constexpr char16_t kBackupCommand[] = u"Sikkerhedskopi";

QString folderKey(const QString &command)
{
    return command + u"/Mappe"_s;
}

// Automatic backups kept in the backup folder; those made by hand are never removed.
constexpr int kAutomaticBackupsKept = 10;

// The index of what "Søg" searches, beside the table files.
constexpr char16_t kSearchIndexFile[] = u"Soegeindeks.db";
// The name the stamps' cursors know the index by in their conditions.
constexpr char16_t kSearchSchema[] = u"soeg";

// The last backup the program wrote, in its settings file.
constexpr char16_t kLastBackupFolderKey[] = u"Sikkerhedskopi/Seneste";
constexpr char16_t kLastBackupMadeKey[] = u"Sikkerhedskopi/SenesteTidspunkt";

} // namespace

Collection::Collection(TDM &dm, Folders folders, QObject *parent)
    : QObject(parent), m_dm(dm), m_folders(std::move(folders)),
      m_kept(QDir(m_folders.data).filePath(KeptSchema::fileName()))
{
    m_search = std::make_unique<SearchIndex>(
        QDir(m_folders.data).filePath(QString::fromUtf16(kSearchIndexFile)),
        QDir(m_folders.data).filePath(m_dm.FrimAllTable->TableName()));
    for (const QString &name : SearchText::fields())
        m_searchedFields.push_back(m_dm.FrimTable->FieldByName(name)->Index());
    // Every table of the collection's records; the configuration is the window's.
    for (TTable *table : m_dm.tables())
        if (table != m_dm.ConfigTable)
            table->AfterCommit = [this](TTable &changed, const TRecordChange &record) {
                recordCommitted(changed, record);
            };
    // A country's new name reaches its stamps once the country is saved and in its place.
    m_dm.LandTable->AfterPost = [this](TTable &) { renameCountryInItsStamps(); };
    // What the overview's conditions may ask beside the fields: whether a stamp has a picture
    // (from the pictures folder, read when asked) and how many copies it has.
    m_pictureSet = u"billeder-"_s + QString::number(quintptr(this), 16);
    m_dm.FrimAllTable->setFilterTerm(
        QString::fromUtf16(kPictureTerm),
        u"albumino_in_set(%1, \"Num\")"_s.arg(Filter::literal(m_pictureSet)));
    m_dm.FrimAllTable->setFilterTerm(
        QString::fromUtf16(kCopiesTerm),
        u"IFNULL(\"Ubrugt\", 0) + IFNULL(\"Stemplet\", 0) + IFNULL(\"Ustemplet\", 0)"_s);
}

void Collection::renameCountryInItsStamps()
{
    if (!m_renamedCountry)
        return;
    const auto [from, to] = *std::exchange(m_renamedCountry, std::nullopt);
    // Pending stamp edits are saved first, under the name they were typed for.
    m_dm.FrimTable->CheckBrowseMode();
    m_dm.FrimAllTable->CheckBrowseMode();
    m_dm.FrimAllTable->ReplaceValues(u"Land"_s, from, to);
    m_countrySum.reset();
    m_overviewSum.reset();
    searchedStampsChanged();
}

Collection::Country Collection::currentCountry()
{
    TTable &countries = *m_dm.LandTable;
    if (!countries.Active() || countries.IsEmpty())
        return {};
    followCurrentCountry();
    return {countries.FieldByName(u"Land"_s)->AsString(), m_dm.FrimTable->RecordCount(),
            countrySum()};
}

int Collection::deleteCurrentCountry()
{
    const QString country = m_dm.LandTable->FieldByName(u"Land"_s)->AsString();
    // The country first: should its stamps then fail to go, they still show under it, as a
    // country that only stamps name, and can be deleted again.
    m_dm.FrimTable->CheckBrowseMode();
    m_dm.FrimAllTable->CheckBrowseMode();
    // The stamps as they are go into the delete's step, which brings them back.
    followCurrentCountry();
    TTable &shown = *m_dm.FrimTable;
    m_countryStamps.clear();
    for (int row = 0; row < shown.RecordCount(); ++row) {
        TRecordChange stamp;
        for (int field = 0; field < shown.FieldCount(); ++field)
            stamp.before.push_back(shown.valueAt(row, field));
        stamp.key = stamp.before.at(size_t(shown.FieldByName(u"Num"_s)->Index())).toLongLong();
        m_countryStamps.push_back({m_dm.FrimAllTable, std::move(stamp)});
    }
    const auto forget = qScopeGuard([this] { m_countryStamps.clear(); });
    m_dm.LandTable->Delete();
    const int stamps = m_dm.FrimAllTable->DeleteWhere(u"Land"_s, country);
    forgetSums();
    searchedStampsChanged();
    return stamps;
}

void Collection::openTables()
{
    m_dm.OpenTables();
    m_kept.open();
    finishUnfinishedStep();
    addCountriesThatOnlyStampsName();
}

int Collection::addCountriesThatOnlyStampsName()
{
    TTable &countries = *m_dm.LandTable;
    TTable &stamps = *m_dm.FrimAllTable;
    if (!countries.Active() || !stamps.Active())
        return 0;
    const int land = countries.FieldByName(u"Land"_s)->Index();
    QSet<QString> known;
    for (int row = 0; row < countries.RecordCount(); ++row)
        known.insert(countries.valueAt(row, land).toString());
    int added = 0;
    for (const QString &country : stamps.distinctTexts(u"Land"_s)) {
        if (known.contains(country))
            continue;
        countries.Append();
        countries.FieldByName(u"Land"_s)->setAsString(country);
        countries.Post();
        ++added;
    }
    if (added > 0)
        countries.First();
    return added;
}

Collection::~Collection()
{
    // A count still running reads the copy this collection owns.
    waitForStatistics();
    for (TTable *table : m_dm.tables())
        table->AfterCommit = nullptr;
    m_dm.LandTable->AfterPost = nullptr;
    SqliteFile::setKeySet(m_pictureSet, nullptr);
}

void Collection::recordCommitted(const TTable &table, const TRecordChange &record)
{
    const bool added = record.before.empty();
    const bool deleted = record.after.empty();
    const auto kindOf = [&](Change::Kind add, Change::Kind change, Change::Kind remove) {
        return added ? add : deleted ? remove : change;
    };
    Change change;
    if (&table == m_dm.FrimTable || &table == m_dm.FrimAllTable)
        change.kind = kindOf(Change::Kind::StampAdded, Change::Kind::StampChanged,
                             Change::Kind::StampDeleted);
    else if (&table == m_dm.LandTable)
        change.kind = kindOf(Change::Kind::CountryAdded, Change::Kind::CountryRenamed,
                             Change::Kind::CountryDeleted);
    else
        change.kind = kindOf(Change::Kind::PickListValueAdded, Change::Kind::PickListValueChanged,
                             Change::Kind::PickListValueDeleted);
    if (change.kind == Change::Kind::StampAdded || change.kind == Change::Kind::StampChanged ||
        change.kind == Change::Kind::StampDeleted) {
        // The sums follow the change: the stamp as it was leaves them, as it is joins them.
        const int land = m_dm.FrimTableLand->Index();
        const auto adjust = [&](const std::vector<QVariant> &stamp, int sign) {
            if (stamp.empty())
                return;
            const qint64 units =
                sign * currencyUnits(stamp.at(m_dm.FrimTableIalt->Index()).toDouble());
            if (m_overviewSum) {
                if (const std::optional<bool> listed = inOverview(stamp); !listed)
                    m_overviewSum.reset();
                else if (*listed)
                    *m_overviewSum += units;
            }
            if (m_countrySum && stamp.at(land).toString() == m_countryOfSum)
                *m_countrySum += units;
        };
        adjust(record.before, -1);
        adjust(record.after, +1);
        stampSearchedTextChanged(record);
    } else if (change.kind == Change::Kind::CountryRenamed ||
               change.kind == Change::Kind::CountryDeleted) {
        m_countrySum.reset();
        const int land = m_dm.LandTable->FieldByName(u"Land"_s)->Index();
        if (change.kind == Change::Kind::CountryRenamed && !m_replaying &&
            record.before.at(land).toString() != record.after.at(land).toString())
            m_renamedCountry = {record.before.at(land).toString(),
                                record.after.at(land).toString()};
    }
    change.tableFile = table.TableName();
    change.record = record;
    change.byRule = m_dm.applyingStampRules();
    if (!m_replaying)
        recordStep(table, change);
    Q_EMIT changed(change);
}

void Collection::recordStep(const TTable &table, const Change &change)
{
    using Kind = Change::Kind;
    // The data module's own cursor, which the step writes through again.
    const auto &tables = m_dm.tables();
    const auto own = std::find(tables.begin(), tables.end(), &table);
    if (own == tables.end())
        return;
    HistoryStep::Record record{*own, change.record};
    if (m_gathering) {
        m_gathering->records.push_back(std::move(record));
        return;
    }
    // The pick-list values a stamp's save adds belong to the save's step: its rules write
    // them once the stamp is saved, so that step is the last.
    const HistoryStep *last = m_history.toUndo();
    if (change.byRule && last && !m_history.toRedo() &&
        (last->kind == Kind::StampAdded || last->kind == Kind::StampChanged)) {
        m_history.addToLast(std::move(record));
        return;
    }
    HistoryStep step;
    step.kind = change.kind;
    const std::vector<QVariant> &values =
        change.record.after.empty() ? change.record.before : change.record.after;
    const auto valueOf = [&](const QString &field) {
        const TField *found = table.FindField(field);
        return found && size_t(found->Index()) < values.size()
                   ? values[size_t(found->Index())].toString()
                   : QString();
    };
    if (&table == m_dm.FrimTable || &table == m_dm.FrimAllTable) {
        step.what = stampName(valueOf(u"Katalog"_s), valueOf(u"Katalognr"_s),
                              QString::number(change.record.key));
    } else if (&table == m_dm.LandTable) {
        step.what = valueOf(u"Land"_s);
        // A renamed country's stamps take its new name with it; a deleted one's go with it.
        if (change.kind == Kind::CountryRenamed) {
            const int land = table.FieldByName(u"Land"_s)->Index();
            step.renamedFrom = change.record.before.at(size_t(land)).toString();
            step.renamedTo = change.record.after.at(size_t(land)).toString();
            if (step.renamedFrom == step.renamedTo)
                step.renamedFrom = step.renamedTo = QString();
        } else if (change.kind == Kind::CountryDeleted) {
            step.records = std::exchange(m_countryStamps, {});
        }
    } else {
        // A pick list's value is its one text field.
        for (const QVariant &value : values)
            if (value.typeId() == QMetaType::QString && !value.toString().isEmpty()) {
                step.what = value.toString();
                break;
            }
    }
    step.records.push_back(std::move(record));
    m_history.add(std::move(step));
    Q_EMIT historyChanged();
}

namespace {

// A step of several records as it is kept while it is written: each record's file, key, and
// its values before and after the writing (empty: no record), then a country's rename.
struct UnfinishedRecord
{
    QString file;
    qint64 key = 0;
    std::vector<QVariant> from;
    std::vector<QVariant> to;
};

QByteArray encodeUnfinished(const std::vector<UnfinishedRecord> &records,
                            const QString &renamedFrom, const QString &renamedTo)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_6_0);
    stream << quint32(1) << quint32(records.size());
    const auto values = [](const std::vector<QVariant> &record) {
        return QVariantList(record.begin(), record.end());
    };
    for (const UnfinishedRecord &record : records)
        stream << record.file << record.key << values(record.from) << values(record.to);
    stream << renamedFrom << renamedTo;
    return bytes;
}

bool decodeUnfinished(const QByteArray &bytes, std::vector<UnfinishedRecord> &records,
                      QString &renamedFrom, QString &renamedTo)
{
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_6_0);
    quint32 format = 0;
    quint32 count = 0;
    stream >> format >> count;
    if (format != 1)
        return false;
    for (quint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        UnfinishedRecord record;
        QVariantList from;
        QVariantList to;
        stream >> record.file >> record.key >> from >> to;
        record.from.assign(from.begin(), from.end());
        record.to.assign(to.begin(), to.end());
        records.push_back(std::move(record));
    }
    stream >> renamedFrom >> renamedTo;
    return stream.status() == QDataStream::Ok;
}

} // namespace

void Collection::replay(const HistoryStep &step, bool back)
{
    if (!step.pictures.empty()) {
        replayPicture(step, back);
        return;
    }
    // Whatever is being edited is given up, as the navigator's cancel does.
    for (TTable *table : m_dm.tables())
        if (table->Active())
            table->Cancel();
    const QScopedValueRollback replaying(m_replaying, true);
    if (step.kind == Change::Kind::SheetImported) {
        replaySheetImport(step, back);
        return;
    }
    const auto from = [&](const HistoryStep::Record &record) -> const std::vector<QVariant> & {
        return back ? record.change.after : record.change.before;
    };
    const auto to = [&](const HistoryStep::Record &record) -> const std::vector<QVariant> & {
        return back ? record.change.before : record.change.after;
    };
    std::vector<const HistoryStep::Record *> order;
    for (const HistoryStep::Record &record : step.records)
        order.push_back(&record);
    if (back)
        std::reverse(order.begin(), order.end());
    // Nothing is written unless every record is as the step left it.
    for (const HistoryStep::Record *record : order)
        if (!record->table->RecordIs(record->change.key, from(*record)))
            throw EChangedMeanwhile(u"%1: the record %2 was changed since"_s.arg(
                record->table->TableName(), QString::number(record->change.key)));
    const QString renameFrom = back ? step.renamedTo : step.renamedFrom;
    const QString renameTo = back ? step.renamedFrom : step.renamedTo;
    // A step of several records, in one file or several, is kept until all are written: a
    // crash between them leaves it to be finished at the next start.
    const bool several = order.size() > 1 || !renameFrom.isEmpty();
    if (several) {
        std::vector<UnfinishedRecord> records;
        for (const HistoryStep::Record *record : order)
            records.push_back(
                {record->table->TableName(), record->change.key, from(*record), to(*record)});
        m_kept.keepUnfinished(encodeUnfinished(records, renameFrom, renameTo));
    }
    std::vector<const HistoryStep::Record *> done;
    try {
        for (const HistoryStep::Record *record : order) {
            record->table->RewriteRecord(record->change.key, from(*record), to(*record));
            done.push_back(record);
        }
        if (!renameFrom.isEmpty()) {
            m_dm.FrimAllTable->ReplaceValues(u"Land"_s, renameFrom, renameTo);
            forgetSums();
        }
    } catch (const EDatabaseError &) {
        // All or none: what was written is written back again. Should that fail too, the
        // kept step finishes the writing at the next start.
        try {
            for (auto it = done.rbegin(); it != done.rend(); ++it)
                (*it)->table->RewriteRecord((*it)->change.key, to(**it), from(**it));
            if (several)
                m_kept.forgetUnfinished();
        } catch (const EDatabaseError &) {
        }
        throw;
    }
    if (several) {
        m_kept.forgetUnfinished();
        // Many stamps at once: the index checks itself before the next search.
        searchedStampsChanged();
    }
}

void Collection::finishUnfinishedStep()
{
    const QByteArray kept = m_kept.unfinished();
    if (kept.isEmpty())
        return;
    std::vector<UnfinishedRecord> records;
    QString renameFrom;
    QString renameTo;
    if (decodeUnfinished(kept, records, renameFrom, renameTo)) {
        const QScopedValueRollback replaying(m_replaying, true);
        const auto tableOf = [&](const QString &file) -> TTable * {
            for (TTable *table : m_dm.tables())
                if (table->Active() && table->TableName() == file)
                    return table;
            return nullptr;
        };
        // Each record the crash left as it was is written; one written already, or changed
        // since by another program, is left as it is.
        for (const UnfinishedRecord &record : records)
            if (TTable *table = tableOf(record.file); table &&
                                                      !table->RecordIs(record.key, record.to) &&
                                                      table->RecordIs(record.key, record.from))
                table->RewriteRecord(record.key, record.from, record.to);
        if (!renameFrom.isEmpty() && m_dm.FrimAllTable->Active())
            m_dm.FrimAllTable->ReplaceValues(u"Land"_s, renameFrom, renameTo);
        forgetSums();
        searchedStampsChanged();
    }
    m_kept.forgetUnfinished();
}

QString Collection::stampName(const QString &catalogue, const QString &number, const QString &num)
{
    const QString name = (catalogue + u' ' + number).trimmed();
    return name.isEmpty() ? u"nr. "_s + num : name;
}

void Collection::undo()
{
    const HistoryStep *step = m_history.toUndo();
    if (!step)
        return;
    replay(*step, true);
    m_history.undone();
    Q_EMIT historyChanged();
}

void Collection::redo()
{
    const HistoryStep *step = m_history.toRedo();
    if (!step)
        return;
    replay(*step, false);
    m_history.redone();
    Q_EMIT historyChanged();
}

void Collection::tell(Change::Kind kind, const QString &picture)
{
    Change change;
    change.kind = kind;
    change.picture = picture;
    Q_EMIT changed(change);
}

bool Collection::prepare(const Folders &folders)
{
    Backup::recover(folders.data, folders.pictures);
    ParadoxImport::recover(folders.data);
    return TDM::CreateDataFolderIfMissing(folders.data);
}

void Collection::saveEveryPendingEdit()
{
    // The stamp page first: its rules save a change pending in the overview before they read
    // it again.
    if (m_dm.FrimTable->Active())
        m_dm.FrimTable->CheckBrowseMode();
    for (TTable *table : m_dm.tables())
        if (table->Active())
            table->CheckBrowseMode();
}

void Collection::showCountryStamps()
{
    TTable &stamps = *m_dm.FrimTable;
    stamps.setFilter(Filter::equals(u"Land"_s, m_dm.LandTable->FieldByName(u"Land"_s)->AsString()));
    stamps.setFiltered(true);
    stamps.First();
}

void Collection::followCurrentCountry()
{
    TTable &stamps = *m_dm.FrimTable;
    TTable &countries = *m_dm.LandTable;
    if (!stamps.Active() || !stamps.Filtered() || !countries.Active() || countries.IsEmpty())
        return;
    const QString country = countries.FieldByName(u"Land"_s)->AsString();
    if (stamps.Filter() != Filter::equals(u"Land"_s, country))
        showCountryStamps();
}

void Collection::selectInOverview(const QString &fieldName, const QString &value)
{
    m_selectedField = fieldName;
    m_selectedValue = value;
    filterOverview();
}

void Collection::showAllInOverview()
{
    m_selectedField.clear();
    m_selectedValue.clear();
    m_conditions = Conditions();
    filterOverview();
    searchInOverview({});
}

void Collection::setOverviewConditions(const Conditions &conditions)
{
    const Conditions before = std::exchange(m_conditions, conditions);
    try {
        filterOverview();
    } catch (...) {
        m_conditions = before;
        filterOverview();
        throw;
    }
}

SavedList Collection::overviewAsList(const QString &name) const
{
    return {name, m_searchTyped, m_conditions.isEmpty() ? QString() : m_conditions.toText(),
            m_dm.FrimAllTable->IndexName()};
}

void Collection::applyList(const SavedList &list, const Exchange::Progress &progress)
{
    // The index first: a cancelled build leaves everything as it was.
    if (searchNeedsIndexing(list.search))
        prepareSearch(progress);
    const Conditions conditions = Conditions::fromText(list.conditions);
    const QString selectedField = std::exchange(m_selectedField, QString());
    const QString selectedValue = std::exchange(m_selectedValue, QString());
    try {
        setOverviewConditions(conditions);
    } catch (...) {
        m_selectedField = selectedField;
        m_selectedValue = selectedValue;
        filterOverview();
        throw;
    }
    // An order the stamp file does not have is the key's.
    try {
        orderOverview(list.order);
    } catch (const EDatabaseError &) {
        orderOverview(QString());
    }
    searchInOverview(list.search);
}

void Collection::filterOverview()
{
    QString filter =
        m_selectedField.isEmpty() ? QString() : Filter::equals(m_selectedField, m_selectedValue);
    if (!m_conditions.isEmpty()) {
        if (m_conditions.usePictures())
            readPictureSet();
        filter = filter.isEmpty() ? m_conditions.filterText()
                                  : u'(' + filter + u") AND ("_s + m_conditions.filterText() + u')';
    }
    TTable &overview = *m_dm.FrimAllTable;
    m_overviewSum.reset();
    if (filter.isEmpty()) {
        overview.setFiltered(false);
        overview.setFilter(filter);
    } else if (filter == overview.Filter() && overview.Filtered()) {
        // The same text may keep other stamps: the pictures were read again.
        if (m_conditions.usePictures())
            overview.Refresh();
    } else {
        overview.setFilter(filter);
        overview.setFiltered(true);
    }
}

void Collection::readPictureSet()
{
    // "<Num>.jpg" is a stamp's picture; the placeholder and anything else are none.
    auto numbers = std::make_shared<QSet<qint64>>();
    const QStringList names = QDir(m_folders.pictures).entryList({u"*.jpg"_s}, QDir::Files);
    for (const QString &name : names) {
        bool ok = false;
        const qint64 number = QStringView(name).chopped(4).toLongLong(&ok);
        if (ok && name == QString::number(number) + u".jpg"_s)
            numbers->insert(number);
    }
    SqliteFile::setKeySet(m_pictureSet, std::move(numbers));
}

bool Collection::searchNeedsIndexing(const QString &typed) const
{
    return !searchIndexReady() && !SearchQuery(typed).isEmpty();
}

void Collection::prepareSearch(const Exchange::Progress &progress)
{
    if (!m_search->isCurrent())
        m_search->bringUpToDate(progress);
}

void Collection::searchInOverview(const QString &typed, const Exchange::Progress &progress)
{
    SearchQuery query(typed);
    if (query.terms() == m_searchQuery.terms()) {
        m_searchTyped = typed;
        return;
    }
    TTable &overview = *m_dm.FrimAllTable;
    if (query.isEmpty()) {
        overview.setCondition({}, {});
    } else {
        m_search->bringUpToDate(progress);
        overview.attachFile(m_search->path(), QString::fromUtf16(kSearchSchema));
        std::vector<QVariant> parameters;
        QString oneStamp;
        const QString condition = query.condition(
            quoteIdentifier(u"Num"_s), QString::fromUtf16(kSearchSchema), parameters, &oneStamp);
        overview.setCondition(condition, std::move(parameters), oneStamp);
    }
    m_searchQuery = std::move(query);
    m_searchTyped = typed;
    m_overviewSum.reset();
}

void Collection::stampSearchedTextChanged(const TRecordChange &record)
{
    // The index follows each saved stamp; one that cannot is made again when next searched.
    try {
        if (record.after.empty())
            m_search->stampDeleted(record.key);
        else
            m_search->stampSaved(record.key, SearchText::of(record.after, m_searchedFields));
    } catch (const EDatabaseError &) {
        m_search->forget();
    }
}

void Collection::searchedStampsChanged()
{
    m_search->forget();
    // A search in force lists what the index says once it agrees again.
    if (!m_searchQuery.isEmpty()) {
        m_searchQuery = SearchQuery();
        searchInOverview(m_searchTyped);
    }
}

void Collection::orderOverview(const QString &indexName)
{
    m_dm.FrimAllTable->setIndexName(indexName);
}

bool Collection::overviewMayListSeveralCountries()
{
    if (m_selectedField == u"Land"_s)
        return false;
    return m_dm.FrimAllTable->Active() && m_dm.FrimAllTable->distinctTexts(u"Land"_s).size() > 1;
}

std::optional<bool> Collection::inOverview(const std::vector<QVariant> &stamp) const
{
    // Conditions are the table engine's to judge.
    if (!m_conditions.isEmpty())
        return std::nullopt;
    if (!m_searchQuery.isEmpty() && !m_searchQuery.matches(SearchText::of(stamp, m_searchedFields)))
        return false;
    if (m_selectedField.isEmpty())
        return true;
    // As the filter compares: the whole text, letter case included; empty as empty.
    const TField *field = m_dm.FrimTable->FindField(m_selectedField);
    return field && stamp.at(field->Index()).toString() == m_selectedValue;
}

void Collection::forgetSums()
{
    m_overviewSum.reset();
    m_countrySum.reset();
}

qint64 Collection::sumOfTotals(TTable &stamps)
{
    qint64 sum = 0;
    for (const double total : stamps.numbersInOrder(stamps.FieldByName(u"Ialt"_s)->Index()))
        sum += currencyUnits(total);
    return sum;
}

double Collection::countryTotal()
{
    // The stamp page walks its stamps and comes back to the first, its controls told at the
    // end of the walk.
    TTable &stamps = *m_dm.FrimTable;
    stamps.First();
    m_countrySum.reset();
    const double sum = countrySum();
    walkToLast(stamps);
    stamps.First();
    return sum;
}

double Collection::overviewTotal()
{
    // The overview ends on its last stamp, as a walk over them leaves it.
    TTable &stamps = *m_dm.FrimAllTable;
    m_overviewSum = sumOfTotals(stamps);
    walkToLast(stamps);
    return double(*m_overviewSum) / 10000.0;
}

void Collection::walkToLast(TTable &stamps)
{
    // With the bound controls told once, also when an error ends the move.
    stamps.DisableControls();
    try {
        stamps.Last();
    } catch (...) {
        stamps.EnableControls();
        throw;
    }
    stamps.EnableControls();
}

double Collection::overviewSum()
{
    if (!m_overviewSum)
        m_overviewSum = m_dm.FrimAllTable->Active() ? sumOfTotals(*m_dm.FrimAllTable) : 0;
    return double(*m_overviewSum) / 10000.0;
}

double Collection::countrySum()
{
    TTable &countries = *m_dm.LandTable;
    const QString country = countries.Active() && !countries.IsEmpty()
                                ? countries.FieldByName(u"Land"_s)->AsString()
                                : QString();
    if (!m_countrySum || country != m_countryOfSum) {
        m_countrySum = m_dm.FrimTable->Active() ? sumOfTotals(*m_dm.FrimTable) : 0;
        m_countryOfSum = country;
    }
    return double(*m_countrySum) / 10000.0;
}

QString Collection::totalText(double sum)
{
    return NumberText::formatGrouped(sum, 2, 8);
}

Collection::WindowSettings Collection::storedWindowSettings()
{
    TTable &configuration = *m_dm.ConfigTable;
    if (!configuration.Active())
        configuration.Open();
    return {QSize(configuration.FieldByName(u"Bredde"_s)->AsInteger(),
                  configuration.FieldByName(u"Hojde"_s)->AsInteger()),
            configuration.FieldByName(u"Sprog"_s)->AsInteger()};
}

void Collection::storeWindowSettings(const WindowSettings &settings)
{
    TTable &configuration = *m_dm.ConfigTable;
    if (!configuration.Active())
        return;
    // Whether or not they can be stored, the configuration is closed afterwards, so that a
    // full or read-only disk never keeps the program from closing.
    try {
        configuration.Edit();
        configuration.FieldByName(u"Hojde"_s)->setAsInteger(settings.outerSize.height());
        configuration.FieldByName(u"Bredde"_s)->setAsInteger(settings.outerSize.width());
        configuration.FieldByName(u"Sprog"_s)->setAsInteger(settings.language);
        configuration.Post();
    } catch (...) {
        if (configuration.State() != TDataSetState::Browse)
            configuration.Cancel();
        configuration.Close();
        throw;
    }
    configuration.Close();
}

QString Collection::rememberedFolder(const QString &command, const QString &otherwise) const
{
    return QSettings(m_folders.settingsFile, QSettings::IniFormat)
        .value(folderKey(command), otherwise)
        .toString();
}

void Collection::rememberFolder(const QString &command, const QString &folder)
{
    QSettings(m_folders.settingsFile, QSettings::IniFormat).setValue(folderKey(command), folder);
}

QString Collection::backupFolder() const
{
    return rememberedFolder(QString::fromUtf16(kBackupCommand), m_folders.backups);
}

void Collection::rememberBackupFolder(const QString &folder)
{
    Backup::checkOutside(folder, m_folders.data, m_folders.pictures);
    rememberFolder(QString::fromUtf16(kBackupCommand), folder);
}

Backup::Info Collection::backUp(const QString &folder, const Exchange::Progress &progress)
{
    const Backup::Info made =
        Backup::write(m_folders.data, m_folders.pictures, folder, false,
                      QDateTime::currentDateTime(), progress, lastBackup().folder);
    recordBackup(made);
    return made;
}

// The program's own record of the last backup it wrote, in its settings file: a backup
// folder may hold backups from anywhere, with any date in their manifests.
Backup::Info Collection::lastBackup() const
{
    const QSettings settings(m_folders.settingsFile, QSettings::IniFormat);
    Backup::Info last;
    last.folder = settings.value(QString::fromUtf16(kLastBackupFolderKey)).toString();
    last.made = settings.value(QString::fromUtf16(kLastBackupMadeKey)).toDateTime();
    if (last.folder.isEmpty() || !last.made.isValid() || !QFileInfo(last.folder).isDir())
        return {};
    return last;
}

void Collection::recordBackup(const Backup::Info &made)
{
    QSettings settings(m_folders.settingsFile, QSettings::IniFormat);
    settings.setValue(QString::fromUtf16(kLastBackupFolderKey), made.folder);
    settings.setValue(QString::fromUtf16(kLastBackupMadeKey), made.made);
}

bool Collection::changedSinceLastBackup() const
{
    // A collection that holds nothing, as on the very first start, has nothing to keep.
    if (!QFileInfo::exists(m_folders.data) || contents().isEmpty())
        return false;
    // A table file (the window's size and language aside), the kept file of the saved lists
    // or a picture written after the newest backup.
    const QDateTime last = lastBackup().made;
    if (!last.isValid())
        return true;
    for (const QString &name : Backup::tableFiles() + QStringList{KeptSchema::fileName()})
        if (name != u"Config.DB"_s &&
            QFileInfo(QDir(m_folders.data).filePath(name)).lastModified() > last)
            return true;
    for (const QFileInfo &picture : QDir(m_folders.pictures).entryInfoList(QDir::Files))
        if (picture.lastModified() > last)
            return true;
    return false;
}

Backup::Info Collection::backUpAutomatically(const Exchange::Progress &progress)
{
    const QString folder = backupFolder();
    const Backup::Info made =
        Backup::write(m_folders.data, m_folders.pictures, folder, true,
                      QDateTime::currentDateTime(), progress, lastBackup().folder);
    recordBackup(made);
    Backup::rotate(folder, kAutomaticBackupsKept);
    return made;
}

QList<Backup::Info> Collection::backups(const QString &folder) const
{
    return Backup::list(folder);
}

template <typename Work> auto Collection::withTablesClosed(Work &&work) -> decltype(work())
{
    // No file of the collection may be open while it is replaced, the search index's neither
    // (it is checked again before the next search). The tables open again whatever happens:
    // on the new collection, or on the one that stayed.
    m_search->forget();
    m_kept.close();
    m_dm.CloseTables();
    std::optional<decltype(work())> result;
    try {
        result.emplace(work());
    } catch (...) {
        reopen();
        throw;
    }
    reopen();
    return std::move(*result);
}

void Collection::reopen()
{
    // As at start-up: every stamp in the overview, in the order of its key.
    m_dm.ConfigTable->Open();
    m_dm.FrimTable->setFiltered(false);
    m_dm.FrimAllTable->setFiltered(false);
    m_dm.FrimAllTable->setIndexName(QString());
    m_dm.FrimAllTable->setCondition({}, {});
    m_selectedField.clear();
    m_selectedValue.clear();
    m_conditions = Conditions();
    m_searchQuery = SearchQuery();
    m_searchTyped.clear();
    forgetSums();
    // The collection was replaced whole: no step of the one before can be taken back.
    m_history.clear();
    Q_EMIT historyChanged();
    openTables();
}

Backup::Restored Collection::restore(const Backup::Info &backup, const QString &keepInto,
                                     const Exchange::Progress &progress)
{
    const Backup::Restored restored = withTablesClosed([&] {
        return Backup::restore(backup.folder, m_folders.data, m_folders.pictures, keepInto,
                               QDateTime::currentDateTime(), progress);
    });
    // The collection as it was is the newest backup the program wrote; the restored one has
    // not changed since the backup it came from.
    if (!restored.previous.folder.isEmpty())
        recordBackup(restored.previous);
    tell(Change::Kind::CollectionRestored);
    return restored;
}

ParadoxImport::Found Collection::examineImport(const QString &folder,
                                               const Exchange::Progress &progress)
{
    return ParadoxImport::examine(folder, progress);
}

Collection::Contents Collection::contents() const
{
    // The cursors may list a selection: the files say what the collection holds.
    const auto count = [&](const TTableDef &table) {
        return Backup::Files::recordCount(QDir(m_folders.data).filePath(table.fileName),
                                          table.fileName);
    };
    return {count(CollectionSchema::stamps()), count(CollectionSchema::countries())};
}

QString Collection::importBackupFolder() const
{
    return contents().isEmpty() ? QString() : backupFolder();
}

ParadoxImport::Imported Collection::import(const ParadoxImport::Found &found, bool withPictures,
                                           const Exchange::Progress &progress)
{
    const QString keepInto = importBackupFolder();
    const ParadoxImport::Imported imported = withTablesClosed([&] {
        return ParadoxImport::import(found, withPictures, m_folders.data, m_folders.pictures,
                                     keepInto, QDateTime::currentDateTime(), progress);
    });
    tell(Change::Kind::CollectionImported);
    return imported;
}

int Collection::exportOverview(QList<Export::Column> columns, const QString &path,
                               const QLocale &locale, const Exchange::Progress &progress)
{
    // The number and the notes close every export; a caller may head them with words of its
    // own.
    for (const QString &field : {u"Num"_s, u"Notater"_s})
        if (std::none_of(columns.cbegin(), columns.cend(),
                         [&](const Export::Column &column) { return column.field == field; }))
            columns.append({field, field});
    if (path.endsWith(u".xlsx"_s, Qt::CaseInsensitive))
        return XlsxExport::write(*m_dm.FrimAllTable, columns, path, progress);
    return CsvExport::write(*m_dm.FrimAllTable, columns, path, locale, progress);
}
