/*
 * Reads an older collection's Paradox tables and rebuilds them as the collection's own tables.
 * Each old table file is matched by name, in any letter case, to a table of CollectionSchema and
 * opened as a Source, which maps every field of the collection to the old column it takes values
 * from. forEachRecord then hands out each old record already converted to the collection's field
 * types. examine() reads every source once to count what is there. import() opens the sources
 * again, writes new tables, pictures and a manifest into a staging folder beside the data folder,
 * and hands that folder to Backup::restore.
 */
#include "paradoximport.h"

#include "collectionfiles.h"
#include "data/collectionschema.h"
#include "data/keptschema.h"
#include "paradoxtable.h"
#include "store/sqlitefile.h"
#include "store/tablefile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace ParadoxImport {

namespace {

// The new collection is built here, beside the data folder, before it is put in place.
constexpr char16_t kStaging[] = u".albumino-import";

// Paradox read errors are turned into this exception with their own message, so a caller of
// examine() or import() sees EImportError for them.
[[noreturn]] void fail(const QString &message)
{
    throw EImportError(message);
}

QString stagingFolder(const QString &dataFolder)
{
    // The staging folder sits in the parent of the data folder, not inside it, so the new
    // collection's own Data and Billeder folders can be built there; e.g. /c/Album/Data gives
    // /c/Album/.albumino-import.
    return QDir(QFileInfo(dataFolder).absolutePath()).filePath(QString::fromUtf16(kStaging));
}

// The file of this name in the folder, in any letter case: the old files come from Windows.
QString fileIn(const QDir &folder, const QString &name)
{
    // Returns the first match in the listing; the empty string means the file is absent, which
    // every caller tests for.
    for (const QString &present : folder.entryList(QDir::Files))
        if (present.compare(name, Qt::CaseInsensitive) == 0)
            return folder.filePath(present);
    return {};
}

bool holdsTables(const QDir &folder)
{
    // True when at least one of the collection's table files is present; examine() uses it both to
    // choose between the folder and its Data subfolder and to reject a folder with none.
    return std::any_of(
        CollectionSchema::all().begin(), CollectionSchema::all().end(),
        [&](const TTableDef *table) { return !fileIn(folder, table->fileName).isEmpty(); });
}

// Whether the values of an old field can become values of the collection's field.
bool fits(Paradox::FieldType from, TFieldType to)
{
    using P = Paradox::FieldType;
    // Text takes every kind except the binary ones and Bcd, whose values the reader does not
    // decode. Whole numbers take only Paradox's integer kinds. Floating fields also take Money and
    // Number. Blob takes only binary kinds. E.g. Money into Integer is refused, so that field is
    // reported as skipped.
    switch (to) {
    case TFieldType::String:
    case TFieldType::Memo:
        return from != P::Blob && from != P::Ole && from != P::Graphic && from != P::Bytes &&
               from != P::Bcd;
    case TFieldType::SmallInt:
    case TFieldType::Integer:
    case TFieldType::AutoInc:
        return from == P::Short || from == P::Long || from == P::AutoIncrement;
    case TFieldType::Float:
    case TFieldType::Currency:
        return from == P::Short || from == P::Long || from == P::AutoIncrement ||
               from == P::Money || from == P::Number;
    case TFieldType::Blob:
        return from == P::Blob || from == P::Ole || from == P::Graphic || from == P::Bytes;
    }
    // Reached only for a TFieldType value outside the cases above.
    return false;
}

QVariant converted(const QVariant &value, TFieldType to)
{
    // An empty old value stays null in every target type, so it never becomes 0 or an empty
    // string.
    if (value.isNull())
        return {};
    switch (to) {
    case TFieldType::String:
    case TFieldType::Memo:
        // Non-text values such as dates or numbers go through QVariant::toString; e.g. a Short of
        // 5 becomes "5".
        return value.typeId() == QMetaType::QString ? value : QVariant(value.toString());
    case TFieldType::SmallInt:
    case TFieldType::Integer:
    case TFieldType::AutoInc:
        return value.toInt();
    case TFieldType::Float:
    case TFieldType::Currency:
        return value.toDouble();
    case TFieldType::Blob:
        return value.toByteArray();
    }
    return {};
}

// One old table read against the collection's table of the same name: for each of the
// collection's fields, the old field it takes its values from (-1: none).
struct Source
{
    const TTableDef *definition = nullptr;
    // Empty until sourceFor opens the file; the reader keeps the old file mapped for as long as
    // this Source lives.
    std::optional<Paradox::Table> table;
    // Indexed like definition->fields; each entry is an old column index or -1.
    std::vector<int> columns;
};

// Opens the old table and matches each collection field to an old column by name, ignoring letter
// case. Every old column that is not taken goes into `skipped` with noPlace true. A matched column
// of a kind that fits() refuses goes in with noPlace false and is marked used, so it is not
// reported a second time.
Source sourceFor(const TTableDef &definition, const QString &path, QList<SkippedField> &skipped)
{
    Source source;
    source.definition = &definition;
    try {
        source.table.emplace(Paradox::Table::open(path));
    } catch (const Paradox::EParadoxError &error) {
        // The reader's message already names the file, so it is passed on unchanged.
        fail(QString::fromUtf8(error.what()));
    }
    const Paradox::Table &table = *source.table;
    const QList<Paradox::Field> &fields = table.fields();
    QSet<int> used;
    for (const TFieldDef &field : definition.fields) {
        int column = table.fieldIndex(field.name);
        // A pick list or the country list is its one text field, whatever it was called.
        if (column < 0 && definition.fields.size() == 1)
            for (int i = 0; i < fields.size() && column < 0; ++i)
                if (fields.at(i).type == Paradox::FieldType::Alpha)
                    column = i;
        if (column >= 0 && !fits(fields.at(column).type, field.type)) {
            skipped.append({definition.fileName, fields.at(column).name,
                            Paradox::typeName(fields.at(column).type), false});
            used.insert(column);
            column = -1;
        }
        if (column >= 0)
            used.insert(column);
        source.columns.push_back(column);
    }
    for (int i = 0; i < fields.size(); ++i)
        if (!used.contains(i))
            skipped.append({definition.fileName, fields.at(i).name,
                            Paradox::typeName(fields.at(i).type), true});
    return source;
}

// Calls `record` with each old record as the collection's record: its values in the order of
// the collection's fields.
template <typename Record> void forEachRecord(const Source &source, Record &&record)
{
    const std::vector<TFieldDef> &fields = source.definition->fields;
    // One buffer is reused for every record, so `record` must copy what it keeps, as import() does
    // when it sets a stamp aside.
    std::vector<QVariant> values(fields.size());
    try {
        source.table->forEachRecord([&](const QVariantList &old) {
            for (size_t i = 0; i < fields.size(); ++i) {
                const int column = source.columns[i];
                // A field with no old column gets null, e.g. a field that the old table lacks.
                values[i] = column < 0 ? QVariant() : converted(old.at(column), fields[i].type);
            }
            record(values);
        });
    } catch (const Paradox::EParadoxError &error) {
        // Damage found partway through the records also ends as EImportError; examine() reads
        // every record of every source, so such damage shows there before import() changes
        // anything.
        fail(QString::fromUtf8(error.what()));
    }
}

// The old collection's tables, open for reading; examine() and import() each read them.
struct OldCollection
{
    QList<Source> sources; // in the order of the collection's files
    const Source *find(const TTableDef &definition) const
    {
        // Definitions are compared by address against CollectionSchema's own objects, so a copy of
        // a definition is never found.
        for (const Source &source : sources)
            if (source.definition == &definition)
                return &source;
        return nullptr;
    }
};

OldCollection openOldCollection(const QString &dataFolder, Found *found)
{
    // Opens each present table in the order of CollectionSchema::all(); a missing file is skipped,
    // not an error. With `found` null, as in import(), names and skipped fields are not recorded.
    // The first table that does not open throws.
    OldCollection old;
    QList<SkippedField> skipped;
    for (const TTableDef *definition : CollectionSchema::all()) {
        const QString path = fileIn(QDir(dataFolder), definition->fileName);
        if (path.isEmpty()) {
            if (found)
                found->missing.append(definition->fileName);
            continue;
        }
        old.sources.append(sourceFor(*definition, path, skipped));
        if (found)
            found->tables.append(definition->fileName);
    }
    if (found)
        found->skipped = skipped;
    return old;
}

// A pick list's values, each once whatever its letter case, in their old order.
QStringList lookupValues(const Source &source)
{
    QStringList values;
    QSet<QString> seen;
    // Only the first field is read, since a pick list has one. Values are compared case-folded,
    // and the first spelling is kept: "Mint", "mint", "Used" gives "Mint", "Used". Null entries
    // are dropped.
    forEachRecord(source, [&](const std::vector<QVariant> &record) {
        const QString value = record.front().toString();
        if (!record.front().isNull() && !seen.contains(value.toCaseFolded())) {
            seen.insert(value.toCaseFolded());
            values.append(value);
        }
    });
    return values;
}

bool isLookupList(const TTableDef &definition)
{
    // Any other table in CollectionSchema::all() is treated as a one-field pick list.
    return &definition != &CollectionSchema::stamps() &&
           &definition != &CollectionSchema::countries() &&
           &definition != &CollectionSchema::configuration();
}

int fieldPosition(const TTableDef &definition, const QString &name)
{
    // Returns -1 when the field is absent; callers cast the result to size_t and index records
    // with it, so the stamps table must have Land, Num and Aarstal.
    for (size_t i = 0; i < definition.fields.size(); ++i)
        if (definition.fields[i].name == name)
            return int(i);
    return -1;
}

// The country list: the old one, then every country a stamp names that it lacks.
QStringList countryList(const OldCollection &old, const QSet<QString> &namedByStamps)
{
    // Unlike the pick lists, duplicates are matched with exact case. E.g. an old list of Danmark,
    // Norge and stamps naming Sverige, Danmark, Island gives Danmark, Norge, Island, Sverige: the
    // old order is kept and the extra countries are sorted.
    QStringList countries;
    QSet<QString> listed;
    if (const Source *source = old.find(CollectionSchema::countries()))
        forEachRecord(*source, [&](const std::vector<QVariant> &record) {
            const QString country = record.front().toString();
            if (!record.front().isNull() && !listed.contains(country)) {
                listed.insert(country);
                countries.append(country);
            }
        });
    QStringList others(namedByStamps.begin(), namedByStamps.end());
    std::sort(others.begin(), others.end());
    for (const QString &country : others)
        if (!listed.contains(country))
            countries.append(country);
    return countries;
}

QHash<qint64, QString> picturesByNumber(const QString &folder)
{
    // Keyed by the number in the file name, so "12.jpg" is filed under 12; names with a dash are
    // left out. An empty folder path yields no pictures.
    QHash<qint64, QString> pictures;
    if (folder.isEmpty())
        return pictures;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files))
        // An older collection gives a stamp one picture, "<Num>.jpg".
        if (Backup::Files::isStampPicture(name) && !name.contains(u'-'))
            pictures.insert(QFileInfo(name).completeBaseName().toLongLong(), dir.filePath(name));
    return pictures;
}

} // namespace

Found examine(const QString &folder, const Exchange::Progress &progress)
{
    Found found;
    QDir dir(folder);
    // The Data subfolder is used only when the given folder holds no table of its own.
    if (!holdsTables(dir) && holdsTables(QDir(dir.filePath(u"Data"_s))))
        dir.setPath(dir.filePath(u"Data"_s));
    if (!holdsTables(dir))
        fail(u"%1 holds no table of a collection (Tmb_Mark.DB, Tmb_Land.db, ...)"_s.arg(
            QDir::toNativeSeparators(folder)));
    found.dataFolder = dir.absolutePath();
    // Pictures are looked for as "Billeder" beside the data folder, not inside it; when that
    // folder is missing, picturesFolder stays empty.
    const QString pictures =
        QDir(QFileInfo(found.dataFolder).absolutePath()).filePath(u"Billeder"_s);
    if (QFileInfo(pictures).isDir())
        found.picturesFolder = pictures;

    const OldCollection old = openOldCollection(found.dataFolder, &found);
    // Progress is reported every thousand stamp or other records, measured against the record
    // count of all tables; pick lists are read without steps.
    int total = 0;
    for (const Source &source : old.sources)
        total += source.table->recordCount();
    int done = 0;
    const auto step = [&] {
        if (++done % 1000 == 0)
            Exchange::advance(progress, done, total);
    };

    QSet<QString> countries;
    QSet<qint64> numbers;
    const TTableDef &stamps = CollectionSchema::stamps();
    // These are positions in the collection's stamp record, which forEachRecord orders by the
    // collection's fields, not by the old table's.
    const int land = fieldPosition(stamps, u"Land"_s);
    const int num = fieldPosition(stamps, u"Num"_s);
    const int year = fieldPosition(stamps, u"Aarstal"_s);
    for (const Source &source : old.sources) {
        const TTableDef &definition = *source.definition;
        if (&definition == &stamps) {
            forEachRecord(source, [&](const std::vector<QVariant> &record) {
                ++found.stamps;
                if (!record[size_t(land)].isNull())
                    countries.insert(record[size_t(land)].toString());
                if (!record[size_t(num)].isNull())
                    numbers.insert(record[size_t(num)].toLongLong());
                if (!record[size_t(year)].isNull()) {
                    const int value = record[size_t(year)].toInt();
                    // 0 stands for no year yet, so the first year seen becomes oldestYear
                    // directly; e.g. 1970 and then 1950 gives 1950.
                    found.oldestYear = found.oldestYear ? std::min(found.oldestYear, value) : value;
                    found.newestYear = std::max(found.newestYear, value);
                }
                step();
            });
        } else if (isLookupList(definition)) {
            found.lookupValues += int(lookupValues(source).size());
        } else {
            forEachRecord(source, [&](const std::vector<QVariant> &) { step(); });
        }
    }
    // Counts the list that import() will build: the old country list plus the countries that only
    // stamps name.
    found.countries = int(countryList(old, countries).size());
    const QHash<qint64, QString> oldPictures = picturesByNumber(found.picturesFolder);
    // Only pictures whose number some stamp carries are counted, matched against the old numbers
    // as read.
    for (auto picture = oldPictures.begin(); picture != oldPictures.end(); ++picture)
        if (numbers.contains(picture.key()))
            ++found.pictures;
    return found;
}

Imported import(const Found &found, bool withPictures, const QString &dataFolder,
                const QString &picturesFolder, const QString &keepInto, const QDateTime &now,
                const Exchange::Progress &progress)
{
    using Backup::Files::TemporaryFolder;
    // Clears a staging folder left by an interrupted run before a new one is built there.
    recover(dataFolder);
    // The old tables are opened again; `found` supplies only the folders.
    const OldCollection old = openOldCollection(found.dataFolder, nullptr);
    const QHash<qint64, QString> oldPictures =
        withPictures ? picturesByNumber(found.picturesFolder) : QHash<qint64, QString>();

    TemporaryFolder staging(stagingFolder(dataFolder));
    const QDir newCollection(staging.path());
    // The staging folder gets the same Data and Billeder layout as a collection.
    const QString newData = newCollection.filePath(u"Data"_s);
    const QString newPictures = newCollection.filePath(u"Billeder"_s);
    if (!QDir().mkpath(newData) || !QDir().mkpath(newPictures))
        fail(u"The folder %1 cannot be written"_s.arg(
            QDir::toNativeSeparators(QFileInfo(dataFolder).absolutePath())));

    // Building counts one step per thousand stamps and one per picture; the restore that
    // puts the collection in place counts its own steps after these.
    const int building = found.stamps / 1000 + 1 + (withPictures ? found.pictures : 0);
    int done = 0;
    // E.g. 2500 stamps and 3 pictures give 2500/1000 + 1 + 3 = 6 building steps out of 12
    // reported; the + 1 is the step taken once all tables are written.
    const auto step = [&] { Exchange::advance(progress, ++done, 2 * building); };

    Imported imported;
    QSet<QString> countries;
    QList<qint64> numbers;
    for (const TTableDef *definition : CollectionSchema::all()) {
        const Source *source = old.find(*definition);
        // A copy, so its records can be replaced without touching the schema's definition.
        TTableDef table = *definition;
        if (definition == &CollectionSchema::configuration()) {
            // The window's size and language come along; without an old record they stay.
            std::optional<std::vector<QVariant>> first;
            if (source)
                forEachRecord(*source, [&](const std::vector<QVariant> &record) {
                    if (!first)
                        first = record;
                });
            // With no old configuration record, the current collection's configuration table is
            // copied over unchanged.
            if (!first) {
                Backup::Files::copyTable(QDir(dataFolder).filePath(table.fileName),
                                         QDir(newData).filePath(table.fileName), table.fileName);
                continue;
            }
            // An old value that is null takes the schema's default from its first record, so the
            // schema's configuration must carry one record.
            for (size_t i = 0; i < first->size(); ++i)
                if ((*first)[i].isNull())
                    (*first)[i] = table.records.front()[i];
            table.records = {*first};
            createTableFile(newData, table);
        } else if (isLookupList(*definition)) {
            // The schema's own records are dropped: the pick list holds only the old values, or
            // none when the old table is missing.
            table.records.clear();
            if (source)
                for (const QString &value : lookupValues(*source))
                    table.records.push_back({value});
            imported.lookupValues += int(table.records.size());
            createTableFile(newData, table);
        } else if (definition == &CollectionSchema::stamps()) {
            // The stamps table is created empty first, and it stays empty when there is no old
            // stamps table.
            createTableFile(newData, table);
            if (!source)
                continue;
            const QString path = QDir(newData).filePath(table.fileName);
            auto file = SqliteFile::open(path, table.fileName);
            QStringList names;
            for (const TFieldDef &field : table.fields)
                names.append(quoteIdentifier(field.name));
            const QString name = quoteIdentifier(QFileInfo(table.fileName).completeBaseName());
            // One prepared insert is reused for each stamp: bind, step, reset.
            Statement insert(*file, u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(
                                        name, names.join(u", "_s),
                                        QStringList(names.size(), u"?"_s).join(u", "_s)));
            const size_t land = size_t(fieldPosition(table, u"Land"_s));
            const size_t num = size_t(fieldPosition(table, u"Num"_s));
            // New numbers never start below the old table's own counter; a negative counter counts
            // as 0.
            qint64 highest = std::max<qint64>(source->table->autoIncrement(), 0);
            QSet<qint64> taken;
            const auto add = [&](const std::vector<QVariant> &values) {
                numbers.append(values[num].toLongLong());
                if (!values[land].isNull())
                    countries.insert(values[land].toString());
                insert.bindAll(values);
                insert.step();
                insert.reset();
                if (++imported.stamps % 1000 == 0)
                    step();
            };
            // A stamp keeps its number; one without a number (or with one given twice) gets
            // the next free one after the highest the old table has used, once all are in.
            std::vector<std::vector<QVariant>> unnumbered;
            // All inserts and the sequence update share one transaction, committed at the end.
            WriteTransaction transaction(*file);
            forEachRecord(*source, [&](const std::vector<QVariant> &record) {
                const qint64 number = record[num].isNull() ? 0 : record[num].toLongLong();
                if (number <= 0 || taken.contains(number)) {
                    unnumbered.push_back(record);
                    return;
                }
                taken.insert(number);
                highest = std::max(highest, number);
                add(record);
            });
            // E.g. with a counter of 40 and old numbers 3, 7, 7 and none: 3 and 7 go in at once,
            // and the second 7 and the numberless stamp go in after all the others as 41 and 42.
            for (std::vector<QVariant> &record : unnumbered) {
                record[num] = ++highest;
                add(record);
            }
            // New stamps continue after the highest number the old table gave out.
            const QString sequence = u"'"_s + QFileInfo(table.fileName).completeBaseName() + u"'"_s;
            // Makes sure the table has a sequence row, so the UPDATE below has one to raise even
            // when no insert created it. The name is the table file's base name, quoted as an SQL
            // string.
            Statement(*file,
                      u"INSERT INTO sqlite_sequence (name, seq) SELECT %1, 0 WHERE NOT "
                      u"EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = %1)"_s.arg(sequence))
                .step();
            // MAX keeps any higher value the inserts already left there; e.g. highest 42 leaves
            // seq at 42, so SQLite gives the next new stamp 43.
            Statement(
                *file,
                u"UPDATE sqlite_sequence SET seq = MAX(seq, %1) WHERE name = %2"_s.arg(highest).arg(
                    sequence))
                .step();
            transaction.commit();
        }
    }
    {
        // Countries are written after the loop, because the stamps add the countries they name to
        // the list.
        TTableDef table = CollectionSchema::countries();
        table.records.clear();
        for (const QString &country : countryList(old, countries))
            table.records.push_back({country});
        imported.countries = int(table.records.size());
        createTableFile(newData, table);
    }
    // This is the step that the + 1 in `building` stands for.
    step();

    Backup::Files::Manifest manifest;
    manifest.info.made = now;
    manifest.info.stamps = imported.stamps;
    manifest.info.countries = imported.countries;
    // Pictures are copied in stamp order under each stamp's final number, and each copy is listed
    // in the manifest with its size; a stamp without an old picture is passed over.
    for (const qint64 number : numbers) {
        const auto picture = oldPictures.constFind(number);
        if (picture == oldPictures.cend())
            continue;
        const QString name = u"%1.jpg"_s.arg(number);
        Backup::Files::copyFile(QFileInfo(*picture), QDir(newPictures).filePath(name));
        manifest.files.append({u"Billeder/"_s + name, QFileInfo(*picture).size()});
        ++imported.pictures;
        step();
    }
    manifest.info.pictures = imported.pictures;
    // Every table file is listed in the manifest with its size as written in staging.
    QStringList files = Backup::tableFiles();
    // The saved lists are the collector's, not the old tables': they stay.
    const QString kept = QDir(dataFolder).filePath(KeptSchema::fileName());
    // The saved lists are copied only when the current collection has that file, and they are
    // listed in the manifest only then.
    if (QFileInfo::exists(kept)) {
        Backup::Files::copyTable(kept, QDir(newData).filePath(KeptSchema::fileName()),
                                 KeptSchema::fileName());
        files.append(KeptSchema::fileName());
    }
    for (const QString &name : std::as_const(files))
        manifest.files.append({u"Data/"_s + name, QFileInfo(QDir(newData).filePath(name)).size()});
    // The manifest is written last, once every file it lists exists in staging.
    Backup::Files::writeManifest(staging.path(), manifest);

    const Backup::Restored restored = Backup::restore(
        staging.path(), dataFolder, picturesFolder, keepInto, now, [&](int stepDone, int steps) {
            // The restore's steps fill the second half of the bar: its fraction is scaled to
            // `building` and added after the building steps. Without a callback it always goes on,
            // and otherwise it passes the callback's answer on.
            return !progress ||
                   progress(building + Exchange::scaled(stepDone, steps, building), 2 * building);
        });
    imported.previous = restored.previous;
    return imported;
}

void recover(const QString &dataFolder)
{
    // Has no effect when no staging folder exists.
    QDir(stagingFolder(dataFolder)).removeRecursively();
}

} // namespace ParadoxImport
