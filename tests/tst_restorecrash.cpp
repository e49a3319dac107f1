// Kills a restore, and an import of an old collection, at random moments and checks after
// each kill, once the next start has cleaned up, that the collection is whole and is either
// the one that was there or the new one, field by field and picture by picture, never a
// mixture.

#include "data/dm.h"
#include "exchange/backup.h"
#include "exchange/paradoximport.h"
#include "keptfiles.h"
#include "tablefiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <csignal>
#include <sys/types.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using Collection = QMap<QString, QStringList>;

Collection collectionIn(const QString &data, const QString &pictures)
{
    Collection collection;
    for (const QString &name : Backup::tableFiles()) {
        const QString path = QDir(data).filePath(name);
        collection.insert(name, TableFiles::contents(path));
        sqlite3 *db = nullptr;
        sqlite3_stmt *check = nullptr;
        QString verdict = u"cannot be opened"_s;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY,
                            nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK &&
            sqlite3_step(check) == SQLITE_ROW)
            verdict =
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)));
        sqlite3_finalize(check);
        sqlite3_close(db);
        collection.insert(name + u" integrity"_s, {verdict});
    }
    // The saved lists, read whole, go with the tables.
    const QString kept = QDir(data).filePath(KeptSchema::fileName());
    collection.insert(KeptSchema::fileName(),
                      QFileInfo::exists(kept) ? KeptFiles::names(kept) : QStringList{u"none"_s});
    for (const QString &name : QDir(pictures).entryList(QDir::Files))
        collection.insert(
            u"Billeder/"_s + name,
            {QString::fromLatin1(TableFiles::digest(QDir(pictures).filePath(name)).toHex())});
    return collection;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestRestoreCrash : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    QString path(const QString &name) const { return QDir(m_root.path()).filePath(name); }
    Collection live() const
    {
        return collectionIn(path(u"Program/Data"_s), path(u"Program/Billeder"_s));
    }

    // Runs the child until it is done, or kills it after `killAfterMs`; returns how long
    // it ran. With `import`, `backup` is an old collection's folder.
    qint64 runChild(const QString &backup, int killAfterMs = -1, bool import = false)
    {
        QDir(path(u"Kept"_s)).removeRecursively();
        QProcess child;
        QStringList arguments{path(u"Program"_s), backup, path(u"Kept"_s)};
        if (import)
            arguments.append(u"--import"_s);
        child.start(QStringLiteral(ALBUMINO_RESTORE_CHILD), arguments);
        QElapsedTimer clock;
        clock.start();
        if (!child.waitForStarted(10000))
            return -1;
        if (killAfterMs < 0) {
            child.waitForFinished(60000);
            return child.exitCode() == 0 ? clock.elapsed() : -1;
        }
        if (!child.waitForFinished(killAfterMs))
            ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished(10000);
        return clock.elapsed();
    }

    // The next start: what a killed restore or import left is finished or removed.
    void nextStart()
    {
        Backup::recover(path(u"Program/Data"_s), path(u"Program/Billeder"_s));
        ParadoxImport::recover(path(u"Program/Data"_s));
    }

    // Runs `work` in the program folder with a data module of its own.
    template <typename Work> void withCollection(Work &&work)
    {
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(path(u"Program"_s)));
        {
            TDM dm;
            dm.OpenTables();
            work(dm);
        }
        QDir::setCurrent(previous);
    }

    // Collection A in a new program folder: 300 stamps, 200 pictures and a saved list. Returns
    // its backup.
    QString makeCollectionA()
    {
        QDir(path(u"Program"_s)).removeRecursively();
        if (!QDir().mkpath(path(u"Program/Billeder"_s)) ||
            !TDM::CreateDataFolderIfMissing(path(u"Program/Data"_s)))
            return {};
        writeFile(path(u"Program/Billeder/Ingen.jpg"_s), "placeholder");
        if (!KeptFiles::make(path(u"Program/Data/Albumino.db"_s), {u"Fyrtårne"_s}))
            return {};
        withCollection([](TDM &dm) {
            dm.LandTable->Append();
            dm.LandTable->FieldByName(u"Land"_s)->setAsString(u"Danmark"_s);
            dm.LandTable->Post();
            for (int i = 0; i < 300; ++i) {
                dm.FrimTable->Append();
                dm.FrimTableKatalog->setAsString(u"AFA %1"_s.arg(i));
                dm.FrimTable->Post();
            }
        });
        for (int i = 1; i <= 200; ++i)
            writeFile(path(u"Program/Billeder/%1.jpg"_s.arg(i)),
                      QByteArray(20000, char('a' + i % 26)));
        return Backup::write(path(u"Program/Data"_s), path(u"Program/Billeder"_s),
                             path(u"Kopier"_s), false)
            .folder;
    }

    // Each of 30 rounds starts from A and kills the work that makes B somewhere in its run;
    // after the next start the collection is A or B, whole, with nothing left beside it.
    void killRounds(const QString &backupA, const Collection &a, const Collection &b,
                    qint64 runTime, const std::function<void(int)> &makeB)
    {
        QRandomGenerator random(quint32(QDateTime::currentMSecsSinceEpoch()));
        int old = 0;
        int made = 0;
        for (int round = 0; round < 30; ++round) {
            if (live() != a)
                QVERIFY(runChild(backupA) > 0);
            const int moment = random.bounded(int(runTime * 6 / 5) + 1);
            makeB(moment);
            nextStart();
            const Collection found = live();
            QVERIFY2(found == a || found == b,
                     qPrintable(u"a mixture after a kill at %1 ms"_s.arg(moment)));
            ++(found == a ? old : made);
            QCOMPARE(QDir(path(u"Program"_s))
                         .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList({u"Billeder"_s, u"Data"_s}));
        }
        qInfo("%lld ms to run; after 30 kills: %d old, %d new", runTime, old, made);
        QVERIFY(old > 0 && made > 0);
    }

private Q_SLOTS:
    void aKilledRestoreLeavesOneWholeCollection()
    {
        // Collection B has more stamps than A, changed ones, other pictures and another saved
        // list. Both are backed up.
        const QString backupA = makeCollectionA();
        QVERIFY(!backupA.isEmpty());
        withCollection([](TDM &dm) {
            for (int i = 0; i < 50; ++i) {
                dm.FrimTable->Append();
                dm.FrimTableKatalog->setAsString(u"Facit %1"_s.arg(i));
                dm.FrimTable->Post();
            }
            dm.FrimTable->First();
            dm.FrimTable->Edit();
            dm.FrimTableMotiv->setAsString(u"Ændret"_s);
            dm.FrimTable->Post();
        });
        for (int i = 150; i <= 260; ++i)
            writeFile(path(u"Program/Billeder/%1.jpg"_s.arg(i)),
                      QByteArray(15000, char('A' + i % 26)));
        QCOMPARE(TableFiles::runSql(path(u"Program/Data/Albumino.db"_s),
                                    u"INSERT INTO lists VALUES ('ärzte', 'Ärzte', '', '', '')"_s),
                 QString());
        const QString backupB =
            Backup::write(path(u"Program/Data"_s), path(u"Program/Billeder"_s), path(u"Kopier"_s),
                          false, QDateTime::currentDateTime().addSecs(60))
                .folder;

        const qint64 restoreA = runChild(backupA);
        QVERIFY(restoreA > 0);
        const Collection a = live();
        const qint64 restoreB = runChild(backupB);
        QVERIFY(restoreB > 0);
        const Collection b = live();
        QVERIFY(a != b);
        QCOMPARE(a.value(u"Billeder/Ingen.jpg"_s), b.value(u"Billeder/Ingen.jpg"_s));
        killRounds(backupA, a, b, restoreB, [&](int moment) { runChild(backupB, moment); });
    }

    void aKilledImportLeavesOneWholeCollection()
    {
        // B is an old collection of 3,000 stamps with 300 pictures, imported over A.
        const QString backupA = makeCollectionA();
        QVERIFY(!backupA.isEmpty());
        const QString old = path(u"Gammel"_s);
        QProcess writer;
        writer.start(u"python3"_s, {QStringLiteral(ALBUMINO_PARADOX_WRITER), old, u"--stamps"_s,
                                    u"3000"_s, u"--pictures"_s, path(u"Program/Billeder/1.jpg"_s)});
        QVERIFY(writer.waitForFinished(120000) && writer.exitCode() == 0);
        const QMap<QString, QByteArray> oldFiles = TableFiles::folderDigests(old + u"/Data"_s);

        const Collection a = live();
        const qint64 import = runChild(old, -1, true);
        QVERIFY(import > 0);
        const Collection b = live();
        QVERIFY(a != b);
        killRounds(backupA, a, b, import, [&](int moment) { runChild(old, moment, true); });
        QCOMPARE(TableFiles::folderDigests(old + u"/Data"_s), oldFiles);
    }
};

QTEST_GUILESS_MAIN(TestRestoreCrash)

#include "tst_restorecrash.moc"
