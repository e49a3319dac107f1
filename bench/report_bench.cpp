// Measures the collection report on a 100,000-stamp collection (or on FOLDER): taking the
// records, laying out every page's texts as printing every page does (beside raw SQLite
// reading the same fields of every stamp), the peak memory that takes, painting one page,
// and the time from the print command until the first page shows in the preview. Offscreen
// unless QT_QPA_PLATFORM says otherwise.

#include "benchsupport.h"
#include "collectiongenerator.h"
#include "data/dm.h"
#include "overview/qrlistform.h"
#include "report/reportpreview.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

void report(const char *operation, double value, double goal, const char *unit)
{
    std::printf("%-46s %9.1f %s  goal <= %g %s %s\n", operation, value, unit, goal, unit,
                value <= goal ? "ok" : "MISSED");
}

// Raw SQLite reading the fields the list prints (three counts with their values), each as it
// is stored, for every stamp in the order the list shows them.
double rawReadingOfTheFields(const QString &stampFile)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(stampFile).constData(), &db,
                    SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT Num, Katalog, Katalognr, Paalydende, Serie, Ekstra, Farve, Udgivet, "
                       "Art, Anskaffet, Type, Takning, Kvalitet, Aarstal, Ubrugt, VaerdiUbrugt, "
                       "Stemplet, VaerdiStemplet, Ustemplet, VaerdiUstemplet FROM Tmb_Mark "
                       "ORDER BY Num",
                       -1, &stmt, nullptr);
    QElapsedTimer timer;
    timer.start();
    size_t bytes = 0;
    double sum = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int column = 1; column < sqlite3_column_count(stmt); ++column) {
            switch (sqlite3_column_type(stmt, column)) {
            case SQLITE_TEXT:
                bytes += strlen(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)));
                break;
            case SQLITE_INTEGER:
            case SQLITE_FLOAT:
                sum += sqlite3_column_double(stmt, column);
                break;
            default:
                break;
            }
        }
    }
    const double elapsed = timer.nsecsElapsed() / 1e6;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    if (bytes == 0 && sum == 0)
        std::printf("no fields\n");
    return elapsed;
}

} // namespace

int main(int argc, char *argv[])
{
    offscreenUnlessTold();
    QApplication application(argc, argv);
    QTemporaryDir folder;
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const QString collection = arguments.isEmpty() ? folder.path() : arguments.first();
    if (arguments.isEmpty())
        generateCollection(QDir(collection).filePath(u"Data"_s), CollectionSize{});
    QDir::setCurrent(collection);
    TDM dm;
    dm.OpenTables();
    TQRListForm form;
    form.setCaption(u"QRLabel17"_s, u"Alle lande"_s);
    form.showCountries(); // as the print command does for a list of several countries
    const long before = peakMemoryMegabytes();

    std::vector<double> layouts;
    int pages = 0;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        const Report::Document document = form.generate(*dm.FrimAllTable);
        layouts.push_back(timer.nsecsElapsed() / 1e6);
        pages = document.pageCount();
    }
    // Every page laid out from the records (its bands, each detail with its texts), as
    // printing every page lays them out before painting.
    std::vector<double> wholes;
    for (int run = 0; run < 3; ++run) {
        const Report::Document document = form.generate(*dm.FrimAllTable);
        QElapsedTimer timer;
        timer.start();
        size_t texts = 0;
        for (int page = 0; page < document.pageCount(); ++page)
            texts += document.bands(page).size();
        wholes.push_back(timer.nsecsElapsed() / 1e6);
        if (texts == 0)
            std::printf("no texts\n");
    }
    const long afterLayout = peakMemoryMegabytes();
    std::vector<double> raws;
    for (int run = 0; run < 3; ++run)
        raws.push_back(rawReadingOfTheFields(QDir(collection).filePath(u"Data/Tmb_Mark.DB"_s)));

    std::vector<double> paints;
    {
        const Report::Document document = form.generate(*dm.FrimAllTable);
        // A page at 150 dots per inch, as a preview at high zoom or a draft printer draws it.
        QImage page(1754, 1240, QImage::Format_RGB32);
        page.setDotsPerMeterX(qRound(150 / 0.0254));
        page.setDotsPerMeterY(qRound(150 / 0.0254));
        for (int run = 0; run < 15; ++run) {
            QElapsedTimer timer;
            timer.start();
            QPainter painter(&page);
            document.paint(run * 97 % pages, painter);
            painter.end();
            paints.push_back(timer.nsecsElapsed() / 1e6);
        }
    } // the command below lays out its own report

    // The command: lay out, open the preview, first page painted.
    double firstPage = 0;
    QElapsedTimer command;
    QTimer::singleShot(0, [&] {
        if (TReportPreview *preview = TReportPreview::openPreview()) {
            QApplication::processEvents();
            firstPage = command.nsecsElapsed() / 1e6;
            preview->close();
        }
    });
    command.start();
    form.Preview(*dm.FrimAllTable, nullptr);

    std::printf("%d stamps, %d pages; medians in ms\n", dm.FrimAllTable->RecordCount(), pages);
    report("take the records (layOut)", median(layouts), 3000, "ms");
    report("lay out every page", median(wholes), 2000, "ms");
    std::printf("%-46s %9.1f ms  (lay out every page: %.2fx)\n",
                "raw SQLite reading the same fields", median(raws), median(wholes) / median(raws));
    std::printf("%-46s %9ld MB (before %ld MB, after %ld MB)\n", "peak memory while laying out",
                afterLayout, before, afterLayout);
    report("paint one page (150 dpi)", median(paints), 20, "ms");
    report("print command until the first page shows", firstPage, 150, "ms");
    std::printf("peak memory of the process: %ld MB (goal <= 150 MB) %s\n", peakMemoryMegabytes(),
                peakMemoryMegabytes() <= 150 ? "ok" : "MISSED");
    return 0;
}
