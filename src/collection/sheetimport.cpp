// A collector's spreadsheet into the collection: each row read as the stamp it adds or the
// changes it makes to the stamp its number names, with the record rules of a save on the stamp
// page, and all of it written as one step.

#include "sheetimport.h"

#include "collection.h"

#include "data/dm.h"
#include "store/numbertext.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>

#include <array>
#include <optional>
#include <set>

using namespace Qt::Literals::StringLiterals;

namespace SheetImport {

QStringList importableFields()
{
    return {
        u"Land"_s,         u"Katalog"_s,        u"Katalognr"_s,       u"Serie"_s,    u"Art"_s,
        u"Paalydende"_s,   u"Ekstra"_s,         u"Aarstal"_s,         u"Udgivet"_s,  u"Anskaffet"_s,
        u"Motiv"_s,        u"Type"_s,           u"Farve"_s,           u"Takning"_s,  u"Kvalitet"_s,
        u"Vandmarke"_s,    u"Kunstner"_s,       u"Ubrugt"_s,          u"Stemplet"_s, u"Ustemplet"_s,
        u"VaerdiUbrugt"_s, u"VaerdiStemplet"_s, u"VaerdiUstemplet"_s, u"Notater"_s,  u"Num"_s};
}

} // namespace SheetImport

namespace {

using namespace SheetImport;

// The counts and values that a save makes 0 when they are empty.
const QStringList &countsAndValues()
{
    static const QStringList fields{u"Ubrugt"_s,    u"VaerdiUbrugt"_s,   u"Stemplet"_s,
                                    u"Ustemplet"_s, u"VaerdiStemplet"_s, u"VaerdiUstemplet"_s};
    return fields;
}

// An amount as a collector writes it elsewhere: with "kr", "kr." or "DKK" before or after it.
QString withoutCurrency(const QString &text)
{
    static const QRegularExpression currency(
        u"^\\s*(?:kr\\.?|dkk|sek|nok)?\\s*(.*?)\\s*(?:kr\\.?|dkk|sek|nok|,-)?\\s*$"_s,
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = currency.match(text);
    return match.hasMatch() ? match.captured(1) : text;
}

// A pick list as a plan adds to it: the stamp field, its name, and the values it has.
struct PickList
{
    int field;
    QString name;
    QSet<QString> values; // case folded
};

// The stamp fields whose values a save adds to a pick list, each with its list.
std::array<std::pair<QString, TTable *>, 6> pickLists(const TDM &dm)
{
    return {{{u"Katalog"_s, dm.KataTable},
             {u"Serie"_s, dm.SerieTable},
             {u"Farve"_s, dm.FarveTable},
             {u"Art"_s, dm.ArtTable},
             {u"Type"_s, dm.TypeTable},
             {u"Kvalitet"_s, dm.KvalitetTable}}};
}

// "12,50" or "-0,5" where the regional settings have a decimal point, and "12.50" where
// they have a comma: digits, the other separator once, digits.
std::optional<double> otherDecimal(const QString &text)
{
    const QString point = QLocale().decimalPoint();
    const QChar other = point == u"."_s ? u',' : u'.';
    static const QRegularExpression shape(u"^-?\\d+[.,]\\d+$"_s);
    if (!shape.match(text).hasMatch() || !text.contains(other))
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(QString(text).replace(other, u'.'), &ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// Reads the rows of a sheet into the plan.
class Planner
{
public:
    Planner(TDM &dm, Plan &plan, bool preview) : m_dm(dm), m_plan(plan), m_preview(preview)
    {
        TTable &stamps = *dm.FrimAllTable;
        for (const QString &name : plan.request.columnFields) {
            const TField *field = name.isEmpty() ? nullptr : stamps.FindField(name);
            m_columns.push_back(field && importableFields().contains(name) ? field : nullptr);
        }
        m_land = stamps.FieldByName(u"Land"_s)->Index();
        m_num = stamps.FieldByName(u"Num"_s)->Index();
        m_ialt = stamps.FieldByName(u"Ialt"_s)->Index();
        m_fieldCount = stamps.FieldCount();
        for (const QString &name : countsAndValues())
            m_zeroed.push_back(stamps.FieldByName(name)->Index());
        for (const QString &country : dm.LandTable->distinctTexts(u"Land"_s))
            m_countries.insert(country.toCaseFolded(), country);
        for (const auto &[name, list] : pickLists(dm)) {
            QSet<QString> values;
            for (const QString &value : list->distinctTexts(name))
                values.insert(value.toCaseFolded());
            m_lists.push_back({stamps.FieldByName(name)->Index(), name, values});
        }
    }

    void row(qint64 row, std::vector<Spreadsheet::Cell> &cells)
    {
        if (row <= m_plan.request.headingRow)
            return;
        std::vector<QVariant> values(static_cast<size_t>(m_fieldCount));
        std::vector<bool> given(static_cast<size_t>(m_fieldCount), false);
        std::vector<RowProblem> problems;
        bool any = false;
        std::optional<qint64> key;
        for (size_t column = 0; column < cells.size() && column < m_columns.size(); ++column) {
            const TField *field = m_columns[column];
            if (!field)
                continue;
            Spreadsheet::Cell &cell = cells[column];
            if (!cell.text.trimmed().isEmpty())
                any = true;
            const size_t index = size_t(field->Index());
            given[index] = true;
            std::optional<Problem> problem;
            values[index] = read(*field, cell, problem);
            if (problem) {
                problems.push_back({row, field->FieldName(), *problem, cell.text, field->Size()});
                continue;
            }
            if (int(index) == m_num && !values[index].isNull())
                key = values[index].toLongLong();
        }
        // A row without a value in any column read is no stamp.
        if (!any)
            return;
        if (!problems.empty()) {
            refuse(row, std::move(problems));
            return;
        }
        if (key) {
            if (!m_updated.insert(*key).second) {
                refuse(row, {{row, u"Num"_s, Problem::RepeatedStamp, QString::number(*key), 0}});
                return;
            }
            m_updates.push_back({row, *key, std::move(values), std::move(given)});
            return;
        }
        // A new stamp: what a stamp page's new record holds, with the row's values.
        if (!given[size_t(m_land)] || values[size_t(m_land)].toString().trimmed().isEmpty())
            values[size_t(m_land)] = m_plan.request.defaultCountry.isEmpty()
                                         ? QVariant()
                                         : QVariant(m_plan.request.defaultCountry);
        if (values[size_t(m_land)].isNull()) {
            refuse(row, {{row, u"Land"_s, Problem::NoCountry, {}, 0}});
            return;
        }
        values[size_t(m_num)] = QVariant();
        saveRules(values);
        ++m_plan.added;
        if (m_preview)
            m_plan.preview.push_back({row, Outcome::Added, values, {}});
        m_plan.stamps.push_back({0, {}, std::move(values)});
    }

    // The stamps the rows with a number update, compared with them as they are.
    void finish()
    {
        std::vector<qint64> keys;
        keys.reserve(m_updates.size());
        for (const Update &update : m_updates)
            keys.push_back(update.key);
        std::vector<std::vector<QVariant>> stored = m_dm.FrimAllTable->StoredRecords(keys);
        for (size_t i = 0; i < m_updates.size(); ++i) {
            Update &update = m_updates[i];
            std::vector<QVariant> &before = stored[i];
            if (before.empty()) {
                refuse(update.row, {{update.row, u"Num"_s, Problem::UnknownStamp,
                                     QString::number(update.key), 0}});
                continue;
            }
            std::vector<QVariant> after = before;
            for (size_t field = 0; field < after.size(); ++field)
                if (update.given[field] && int(field) != m_num && int(field) != m_ialt)
                    after[field] = std::move(update.values[field]);
            // A stamp keeps its country where the row leaves it empty.
            if (after[size_t(m_land)].toString().trimmed().isEmpty())
                after[size_t(m_land)] = before[size_t(m_land)];
            for (const int field : m_zeroed)
                if (after[size_t(field)].isNull())
                    after[size_t(field)] = 0;
            if (sameRecord(after, before)) {
                ++m_plan.unchanged;
                if (m_preview)
                    m_plan.preview.push_back({update.row, Outcome::Unchanged, after, {}});
                continue;
            }
            saveRules(after);
            ++m_plan.changed;
            if (m_preview)
                m_plan.preview.push_back({update.row, Outcome::Changed, after, {}});
            m_plan.stamps.push_back({update.key, std::move(before), std::move(after)});
        }
        m_updates.clear();
        // What the stamps bring: their countries, and the values that join the pick lists.
        // A country new to the collection is written as its first row writes it.
        for (TRecordChange &stamp : m_plan.stamps) {
            QVariant &country = stamp.after[size_t(m_land)];
            const QString folded = country.toString().toCaseFolded();
            if (const auto known = m_countries.constFind(folded); known != m_countries.cend()) {
                country = *known;
            } else {
                m_countries.insert(folded, country.toString());
                m_plan.newCountries.append(country.toString());
            }
            for (PickList &list : m_lists) {
                const QString value = stamp.after[size_t(list.field)].toString();
                if (value.isEmpty() || list.values.contains(value.toCaseFolded()))
                    continue;
                list.values.insert(value.toCaseFolded());
                m_plan.newValues.emplace_back(list.name, value);
            }
        }
        if (m_preview)
            std::sort(m_plan.preview.begin(), m_plan.preview.end(),
                      [](const PreviewRow &a, const PreviewRow &b) { return a.row < b.row; });
    }

    // The spelling of a country the collection has already, in any letter case.
    QVariant countryAsKnown(const QString &country) const
    {
        const auto known = m_countries.constFind(country.toCaseFolded());
        return known == m_countries.cend() ? QVariant(country) : QVariant(*known);
    }

private:
    struct Update
    {
        qint64 row;
        qint64 key;
        std::vector<QVariant> values;
        std::vector<bool> given;
    };

    QVariant read(const TField &field, const Spreadsheet::Cell &cell,
                  std::optional<Problem> &problem) const
    {
        switch (field.DataType()) {
        case TFieldType::String:
            if (field.Size() > 0 && cell.text.size() > field.Size()) {
                problem = Problem::TooLong;
                return {};
            }
            if (field.FieldName() == u"Land"_s && !cell.text.isEmpty())
                return countryAsKnown(cell.text);
            [[fallthrough]];
        case TFieldType::Memo:
            return cell.text.isEmpty() ? QVariant() : QVariant(cell.text);
        case TFieldType::Blob:
            return {};
        default:
            break;
        }
        const QString text = cell.text.trimmed();
        if (text.isEmpty())
            return {};
        TField::Typed typed;
        if (cell.number) {
            // A workbook's number, written in its own plain form.
            bool ok = false;
            const double number = QLocale::c().toDouble(text, &ok);
            if (!ok) {
                typed.fault = TField::Typed::Fault::NotANumber;
            } else {
                const bool whole = field.DataType() != TFieldType::Currency &&
                                   field.DataType() != TFieldType::Float;
                if (whole && number != std::trunc(number))
                    typed.fault = TField::Typed::Fault::NotWhole;
                else if (whole &&
                         (number < double(field.lowest()) || number > double(field.highest())))
                    typed.fault = TField::Typed::Fault::OutOfRange;
                else
                    typed.value = whole ? QVariant(qint64(number)) : QVariant(number);
            }
        } else {
            typed = field.readTyped(text);
            if (typed.fault == TField::Typed::Fault::NotANumber &&
                field.DataType() == TFieldType::Currency)
                typed = field.readTyped(withoutCurrency(text));
            // A file written with the other decimal separator than the regional settings'
            // ("12,50" on an English system): one that is no number by the settings reads
            // as a plain number with that separator.
            if (typed.fault == TField::Typed::Fault::NotANumber)
                if (const std::optional<double> other = otherDecimal(withoutCurrency(text)))
                    typed = {TField::Typed::Fault::None, *other};
        }
        switch (typed.fault) {
        case TField::Typed::Fault::None:
            break;
        case TField::Typed::Fault::NotANumber:
            problem = Problem::NotANumber;
            return {};
        case TField::Typed::Fault::NotWhole:
            problem = Problem::NotWhole;
            return {};
        case TField::Typed::Fault::OutOfRange:
            problem = Problem::OutOfRange;
            return {};
        case TField::Typed::Fault::TooManyDigits:
            problem = Problem::TooManyDigits;
            return {};
        }
        try {
            return field.convert(typed.value);
        } catch (const EDatabaseError &) {
            problem = Problem::OutOfRange;
            return {};
        }
    }

    // Empty counts and values become 0, and the total is worked out, as a save does.
    void saveRules(std::vector<QVariant> &stamp) const
    {
        for (const int field : m_zeroed)
            if (stamp[size_t(field)].isNull())
                stamp[size_t(field)] = 0;
        const auto number = [&](size_t field) { return stamp[size_t(m_zeroed[field])].toDouble(); };
        // m_zeroed holds Ubrugt, VaerdiUbrugt, Stemplet, Ustemplet, VaerdiStemplet,
        // VaerdiUstemplet in this order.
        double total = number(1) * number(0);
        total = total + number(4) * number(2);
        total = total + number(5) * number(3);
        const TField &ialt = *m_dm.FrimAllTable->Fields()[size_t(m_ialt)];
        stamp[size_t(m_ialt)] = ialt.convert(NumberText::formatGeneral(total));
    }

    void refuse(qint64 row, std::vector<RowProblem> problems)
    {
        ++m_plan.refused;
        m_plan.problemCount += qint64(problems.size());
        if (m_preview)
            m_plan.preview.push_back({row, Outcome::Refused, {}, problems});
        for (RowProblem &problem : problems)
            if (m_plan.problems.size() < size_t(kShownProblems))
                m_plan.problems.push_back(std::move(problem));
    }

    TDM &m_dm;
    Plan &m_plan;
    const bool m_preview;
    std::vector<const TField *> m_columns; // per column of the file; none: left out
    int m_land = 0;
    int m_num = 0;
    int m_ialt = 0;
    int m_fieldCount = 0;
    std::vector<int> m_zeroed;
    QHash<QString, QString> m_countries; // case folded to as written
    std::vector<PickList> m_lists;
    std::vector<Update> m_updates;
    std::set<qint64> m_updated;
};

} // namespace

SheetImport::Plan Collection::planSheetImport(const SheetImport::Request &request,
                                              const Exchange::Progress &progress)
{
    saveEveryPendingEdit();
    SheetImport::Plan plan;
    plan.request = request;
    Planner planner(m_dm, plan, false);
    Spreadsheet::forEachRow(
        request.path, request.sheet,
        [&](qint64 row, std::vector<Spreadsheet::Cell> &cells) {
            planner.row(row, cells);
            return true;
        },
        progress);
    planner.finish();
    return plan;
}

SheetImport::Plan Collection::previewSheetImport(const SheetImport::Request &request,
                                                 const Spreadsheet::Sheet &firstRows)
{
    SheetImport::Plan plan;
    plan.request = request;
    Planner planner(m_dm, plan, true);
    for (size_t row = 0; row < firstRows.rows.size(); ++row) {
        std::vector<Spreadsheet::Cell> cells = firstRows.rows[row];
        planner.row(qint64(row), cells);
    }
    planner.finish();
    return plan;
}

void Collection::importSheet(SheetImport::Plan &plan, const Exchange::Progress &progress)
{
    using namespace SheetImport;
    saveEveryPendingEdit();
    // The collection as it was is kept first, when it holds anything.
    const bool backingUp = !contents().isEmpty();
    const int span = 1000;
    if (backingUp)
        backUp(backupFolder(), [&](int done, int total) {
            return !progress || progress(Exchange::scaled(done, total, span / 2), span);
        });
    const int start = backingUp ? span / 2 : 0;
    const auto report = [&](int done, int total) {
        Exchange::advance(progress, start + Exchange::scaled(done, total, span - start - 1), span);
    };

    // The countries and pick-list values the stamps bring, as records of their files.
    struct Additions
    {
        TTable *table;
        std::vector<TRecordChange> records;
    };
    std::vector<Additions> additions;
    const auto recordOf = [](TTable &table, const QString &field, const QString &value) {
        std::vector<QVariant> record(size_t(table.FieldCount()));
        record[size_t(table.FieldByName(field)->Index())] = value;
        return TRecordChange{0, {}, std::move(record)};
    };
    if (!plan.newCountries.isEmpty()) {
        additions.push_back({m_dm.LandTable, {}});
        for (const QString &country : std::as_const(plan.newCountries))
            additions.back().records.push_back(recordOf(*m_dm.LandTable, u"Land"_s, country));
    }
    for (const auto &[name, list] : pickLists(m_dm)) {
        Additions values{list, {}};
        for (const auto &[field, value] : plan.newValues)
            if (field == name)
                values.records.push_back(recordOf(*list, name, value));
        if (!values.records.empty())
            additions.push_back(std::move(values));
    }

    // The stamps in one transaction: all of them or none. What they bring follows; should
    // that fail, the stamps go again.
    TTable &stamps = *m_dm.FrimAllTable;
    stamps.WriteRecords(plan.stamps, report);
    std::vector<Additions *> written;
    try {
        for (Additions &addition : additions) {
            addition.table->WriteRecords(addition.records);
            written.push_back(&addition);
        }
    } catch (...) {
        try {
            for (Additions *addition : written) {
                std::vector<TRecordChange> back;
                for (const TRecordChange &record : addition->records)
                    back.push_back({record.key, record.after, {}});
                addition->table->WriteRecords(back);
            }
            std::vector<TRecordChange> back;
            for (const TRecordChange &stamp : plan.stamps)
                back.push_back({stamp.key, stamp.after, stamp.before});
            stamps.WriteRecords(back);
        } catch (...) {
        }
        forgetSums();
        searchedStampsChanged();
        throw;
    }

    HistoryStep step;
    step.kind = Change::Kind::SheetImported;
    step.what = QFileInfo(plan.request.path).fileName();
    step.records.reserve(plan.stamps.size());
    for (TRecordChange &stamp : plan.stamps)
        step.records.push_back({&stamps, std::move(stamp)});
    plan.stamps.clear();
    for (Additions &addition : additions)
        for (TRecordChange &record : addition.records)
            step.records.push_back({addition.table, std::move(record)});
    m_history.add(std::move(step));
    forgetSums();
    searchedStampsChanged();
    tell(Change::Kind::SheetImported);
    Q_EMIT historyChanged();
}

void Collection::replaySheetImport(const HistoryStep &step, bool back)
{
    // The stamps first, then the countries and values they brought, each file in one
    // transaction; undone, the stamps go before their countries.
    std::vector<std::pair<TTable *, std::vector<TRecordChange>>> files;
    for (const HistoryStep::Record &record : step.records) {
        if (files.empty() || files.back().first != record.table)
            files.emplace_back(record.table, std::vector<TRecordChange>());
        const TRecordChange &change = record.change;
        files.back().second.push_back(back ? TRecordChange{change.key, change.after, change.before}
                                           : change);
    }
    std::vector<std::pair<TTable *, std::vector<TRecordChange>> *> done;
    try {
        for (auto &file : files) {
            file.first->WriteRecords(file.second);
            done.push_back(&file);
        }
    } catch (...) {
        // All or none: what was written is written back.
        try {
            for (auto it = done.rbegin(); it != done.rend(); ++it) {
                std::vector<TRecordChange> reverse;
                for (const TRecordChange &change : (*it)->second)
                    reverse.push_back({change.key, change.after, change.before});
                (*it)->first->WriteRecords(reverse);
            }
        } catch (...) {
        }
        forgetSums();
        searchedStampsChanged();
        throw;
    }
    forgetSums();
    searchedStampsChanged();
    tell(Change::Kind::SheetImported);
}
