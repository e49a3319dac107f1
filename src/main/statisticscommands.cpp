// "Statistik...", "Mangelliste..." and "Bytteliste..." in the Funktioner menu: one window of
// figures over the stamps the overview lists, each page printable and to be saved as CSV, a
// bar clicked listing its stamps on the overview.

#include "mainform.h"

#include "collection/conditions.h"
#include "data/dm.h"
#include "exchange/csvexport.h"
#include "exchange/exportrecords.h"
#include "languagetexts.h"
#include "localization/qlanguagesource.h"
#include "messages/handler.h"
#include "messages/messages.h"
#include "overview/statisticsform.h"
#include "report/reportpreview.h"
#include "store/collation.h"
#include "store/recordlist.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr char16_t kCsvCommand[] = u"Statistik";
// The first figures read the stamp file into memory, this many stamps in a turn of the event
// loop: a few hundredths of a second at most, so that typing goes on meanwhile.
constexpr int kStampsATurn = 10000;
// After a save, the window shows the figures again once the collector has paused this long.
constexpr int kRefillAfterMs = 300;

// The sheet as a CSV file, as the overview's export writes one: UTF-8 with a byte-order mark,
// ";" between the fields where the decimal separator is a comma.
void writeSheet(const StatisticsSheet &sheet, const QString &path)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const QChar delimiter = locale.decimalPoint() == u","_s ? u';' : u',';
    QByteArray bytes = "\xEF\xBB\xBF";
    const auto line = [&](const QStringList &fields) {
        for (const QString &field : fields)
            bytes += CsvExport::textField(field, delimiter) + delimiter.toLatin1();
        bytes.chop(1);
        bytes += "\r\n";
    };
    line(sheet.columns);
    for (const std::vector<QVariant> &row : sheet.rows) {
        QStringList fields;
        for (size_t column = 0; column < row.size(); ++column) {
            const QVariant &value = row[column];
            fields.append(value.typeId() == QMetaType::Double
                              ? locale.toString(value.toDouble(), 'f', 2)
                              : value.toString());
        }
        line(fields);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        Export::throwNotWritten(path, file.errorString(),
                                file.error() == QFileDevice::ResourceError);
}

} // namespace

void TMainForm::showStatistics(StatisticsPage page)
{
    m_collection.saveEveryPendingEdit();
    const LanguageTexts &language = languageTexts(m_languageSource->ActiveLanguage());
    const StatisticsTexts &texts = language.statistics;
    if (!m_statistics) {
        m_statistics = new StatisticsForm(texts, this);
        m_statistics->setObjectName(u"Statistik"_s);
        connect(m_statistics, &StatisticsForm::refreshWanted, this,
                [this] { runHandler([this] { fillStatistics(); }); });
        connect(m_statistics, &StatisticsForm::csvWanted, this,
                [this](int sheet) { runHandler([this, sheet] { saveStatisticsSheet(sheet); }); });
        connect(m_statistics, &StatisticsForm::printWanted, this,
                [this](int sheet) { runHandler([this, sheet] { printStatisticsSheet(sheet); }); });
        connect(m_statistics, &StatisticsForm::selectionChosen, this,
                [this](const StatisticsSheet::Selection &selection) {
                    runHandler([this, selection] { listInOverview(selection); });
                });
        // The figures follow every save, undo and import while the window is open.
        auto *refill = new QTimer(m_statistics);
        refill->setSingleShot(true);
        refill->setInterval(kRefillAfterMs);
        connect(refill, &QTimer::timeout, m_statistics, [this] {
            if (m_statistics->isVisible())
                runHandler([this] { fillStatistics(); });
        });
        connect(&m_collection, &Collection::historyChanged, refill, qOverload<>(&QTimer::start));
    }
    m_statistics->show();
    m_statistics->raise();
    m_statistics->activateWindow();
    // The window shows at once; the figures follow as soon as it is on the screen.
    QMetaObject::invokeMethod(
        m_statistics, [this, page] { runHandler([this, page] { fillStatistics(page); }); },
        Qt::QueuedConnection);
}

void TMainForm::fillStatistics(StatisticsPage page)
{
    // A count still running would show what was listed before: this one follows it.
    if (m_collection.countingStatistics()) {
        m_statisticsWanted = page;
        return;
    }
    const StatisticsTexts &texts = languageTexts(m_languageSource->ActiveLanguage()).statistics;
    const int round = ++m_statisticsRound;
    // The figures are counted from a copy of the stamps in memory, read a part at a time the
    // first time, the progress in the summary.
    if (!m_collection.catchUpStatistics(kStampsATurn)) {
        m_statistics->setSummary(
            texts.reading.arg(qRound(100 * m_collection.statisticsReadFraction())));
        QMetaObject::invokeMethod(
            m_statistics,
            [this, round, page] {
                if (m_statistics && round == m_statisticsRound)
                    runHandler([this, page] { fillStatistics(page); });
            },
            Qt::QueuedConnection);
        return;
    }
    // Counted and made into sheets on a thread of their own: first the figures, then the
    // lists, each shown as it comes.
    struct Counted
    {
        Statistics::Figures figures;
        std::vector<StatisticsSheet> sheets;
    };
    auto counted = std::make_shared<Counted>();
    const auto shown = [this, round](std::exception_ptr failure, auto show) {
        if (!m_statistics)
            return false;
        // Asked again meanwhile: that count starts now, and this one is past.
        if (const std::optional<StatisticsPage> wanted =
                std::exchange(m_statisticsWanted, std::nullopt)) {
            runHandler([this, wanted] { fillStatistics(*wanted); });
            return false;
        }
        if (round != m_statisticsRound)
            return false;
        bool ok = false;
        runHandler([&] {
            if (failure)
                std::rethrow_exception(failure);
            show();
            ok = true;
        });
        return ok;
    };
    const auto countLists = [this, counted, &texts, shown] {
        m_collection.countStatisticsInBackground(
            [counted, &texts](Statistics::Counter &counter, const std::vector<qint64> &keys) {
                counted->sheets = wantSheets(counter.wantList(keys), texts);
                counted->sheets.push_back(swapSheet(counter.swapList(keys), texts));
            },
            [this, counted, shown](std::exception_ptr failure) {
                shown(failure, [&] { m_statistics->addSheets(std::move(counted->sheets)); });
            });
    };
    m_collection.countStatisticsInBackground(
        [counted, &texts](Statistics::Counter &counter, const std::vector<qint64> &keys) {
            counted->figures = counter.figures(keys);
            counted->sheets = statisticsSheets(counted->figures, texts);
        },
        [this, counted, &texts, page, shown, countLists](std::exception_ptr failure) {
            const bool ok = shown(failure, [&] {
                m_statistics->setSheets(std::move(counted->sheets));
                // The page asked for in front, now or once its figures come.
                switch (page) {
                case StatisticsPage::Figures:
                    m_statistics->showSheet(texts.countries);
                    break;
                case StatisticsPage::WantList:
                    m_statistics->showSheet(texts.wantList);
                    break;
                case StatisticsPage::SwapList:
                    m_statistics->showSheet(texts.swapList);
                    break;
                case StatisticsPage::Shown:
                    break;
                }
                const QLocale locale;
                const Statistics::Figures &figures = counted->figures;
                m_statistics->setSummary(texts.summary.arg(locale.toString(figures.stamps))
                                             .arg(locale.toString(figures.copies))
                                             .arg(Collection::totalText(figures.value).trimmed()));
            });
            if (ok)
                countLists();
        });
}

void TMainForm::saveStatisticsSheet(int sheet)
{
    const StatisticsTexts &texts = languageTexts(m_languageSource->ActiveLanguage()).statistics;
    if (sheet < 0 || size_t(sheet) >= m_statistics->sheets().size())
        return;
    const StatisticsSheet &chosen = m_statistics->sheets()[size_t(sheet)];
    const QString command = QString::fromUtf16(kCsvCommand);
    const QString path = Messages::chooseDatedSaveFile(
        m_statistics, texts.csvTitle + u" - "_s + chosen.name,
        m_collection.rememberedFolder(command, QString()), u"csv"_s, texts.csvFilter);
    if (path.isEmpty())
        return;
    m_collection.rememberFolder(command, QFileInfo(path).absolutePath());
    writeSheet(chosen, path);
    Messages::showInformation(texts.csvSaved.arg(QDir::toNativeSeparators(path)));
}

void TMainForm::listInOverview(const StatisticsSheet::Selection &selection)
{
    // The group's stamps among those the overview lists: one condition more.
    Conditions conditions = m_collection.overviewConditions();
    if (conditions.any && !conditions.isEmpty())
        return; // "at least one of" cannot be narrowed by one more condition
    Condition condition;
    if (selection.decade >= 0) {
        condition.test = Condition::Test::Between;
        condition.field = u"Aarstal"_s;
        condition.number = selection.decade;
        condition.upTo = selection.decade + 9;
    } else if (selection.field.isEmpty()) {
        condition.test = Condition::Test::IsEmpty;
        condition.field = u"Aarstal"_s;
    } else if (selection.field == u"Ubrugt"_s || selection.field == u"Stemplet"_s ||
               selection.field == u"Ustemplet"_s) {
        condition.test = Condition::Test::Greater;
        condition.field = selection.field;
        condition.number = 0;
    } else {
        condition.test = selection.empty ? Condition::Test::IsEmpty : Condition::Test::Is;
        condition.field = selection.field;
        condition.text = selection.value;
    }
    conditions.list.append(condition);
    // As conditions chosen in "Avanceret søgning": the overview in front, listing them, and
    // the figures of what it lists now.
    conditionsChosen(conditions);
    fillStatistics();
    activateWindow();
}

void TMainForm::printStatisticsSheet(int sheet)
{
    const LanguageTexts &language = languageTexts(m_languageSource->ActiveLanguage());
    if (sheet < 0 || size_t(sheet) >= m_statistics->sheets().size())
        return;
    const StatisticsSheet &chosen = m_statistics->sheets()[size_t(sheet)];
    // The table's texts as the window shows them, in columns as wide as their longest text.
    QStringList fields;
    std::vector<Report::Column> columns;
    for (qsizetype column = 0; column < chosen.columns.size(); ++column) {
        fields.append(u"c%1"_s.arg(column));
        qsizetype longest = chosen.columns.at(column).size();
        for (const std::vector<QVariant> &row : chosen.rows)
            if (size_t(column) < row.size())
                longest = std::max(longest,
                                   sheetText(chosen, size_t(column), row[size_t(column)]).size());
        const double width = std::clamp(double(longest) * 2.1 + 3, 14.0, 90.0);
        columns.push_back(
            {fields.last(), chosen.columns.at(column), width,
             chosen.numeric[size_t(column)] ? Report::Alignment::Right : Report::Alignment::Left});
    }
    std::vector<std::vector<QVariant>> rows;
    rows.reserve(chosen.rows.size());
    for (const std::vector<QVariant> &row : chosen.rows) {
        std::vector<QVariant> texts;
        for (size_t column = 0; column < row.size(); ++column)
            texts.push_back(sheetText(chosen, column, row[column]));
        rows.push_back(std::move(texts));
    }
    // The want list to take to a stamp fair holds the gaps too: under each country's wanted
    // stamps, a line per catalogue with the numbers missing.
    const StatisticsTexts &texts = language.statistics;
    if (chosen.name == texts.wantList) {
        for (const StatisticsSheet &other : m_statistics->sheets())
            if (other.name == texts.gaps)
                for (const std::vector<QVariant> &gap : other.rows)
                    rows.push_back({gap.at(0), gap.at(1),
                                    texts.missing + u": "_s + gap.at(2).toString(), QString(),
                                    QString(), QString()});
        std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
            return Collation::sortKey(a.at(0).toString()) < Collation::sortKey(b.at(0).toString());
        });
        // The missing numbers may be long: the number column takes the room they need.
        qsizetype longest = 0;
        for (const std::vector<QVariant> &row : rows)
            longest = std::max(longest, row.at(2).toString().size());
        columns[2].width = std::clamp(double(longest) * 2.1 + 3, columns[2].width, 90.0);
    }
    // Lists of many stamps on A4 portrait; the wide swap list across the page.
    const bool portrait = chosen.columns.size() <= 6;
    Report::Layout layout =
        Report::tableLayout(language.statistics.title + u": "_s + chosen.name, columns, portrait,
                            chosen.groupColumn >= 0 ? fields.at(chosen.groupColumn) : QString());
    if (chosen.chart)
        Charts::placeAboveTable(layout, *chosen.chart);
    TReportPreview::preview(Report::layOut(layout, TRecordList::ofRows(fields, std::move(rows))),
                            m_statistics, language.preview);
}
