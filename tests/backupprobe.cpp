// Backups carried between systems: one system writes a collection and its backup, the other
// restores it, and scripts/windows/check.sh compares the two collections record by record.
//
//   backupprobe write <program folder>              a collection in Data/ and Billeder/, and
//                                                   its backup in Sikkerhedskopier/; prints
//                                                   the backup's folder
//   backupprobe restore <backup> <program folder>   the backup restored over the collection
//                                                   a first start makes there
//
// The collection holds what differs between systems: letters beyond ASCII in every kind of
// text, a note with line breaks, amounts with øre, dates, and pictures.
#include "data/dm.h"
#include "exchange/backup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw EDatabaseError(path + u" cannot be written"_s);
}

// The program folder made and made the working folder, with the collection of a first start.
QDir enterProgramFolder(const QString &program)
{
    const QDir folder(program);
    if (!folder.mkpath(u"Billeder"_s))
        throw EDatabaseError(program + u" cannot be made"_s);
    QDir::setCurrent(folder.path());
    TDM::CreateDataFolderIfMissing();
    return folder;
}

QString writeCollection(const QString &program)
{
    const QDir folder = enterProgramFolder(program);
    {
        TDM dm;
        dm.OpenTables();
        for (const QString &country : {u"Danmark"_s, u"Færøerne"_s, u"Åland"_s}) {
            dm.LandTable->Append();
            dm.LandTable->FieldByName(u"Land"_s)->setAsString(country);
            dm.LandTable->Post();
        }
        struct Stamp
        {
            QString country, catalogue, number, motive, notes;
            double value;
            int count;
        };
        const Stamp stamps[] = {
            {u"Danmark"_s, u"AFA"_s, u"1"_s, u"Kong Frederik VII"_s, u"Første frimærke"_s, 1250.5,
             1},
            {u"Færøerne"_s, u"Facit"_s, u"12a"_s, u"Tórshavn havn"_s,
             u"To linjer:\r\nsidste med æøå ÆØÅ"_s, 0.25, 3},
            {u"Åland"_s, u"Michel"_s, u"7"_s, u"Fyrtårn på Själskär"_s, u"Gemt i album « 3 »"_s,
             12.75, 0},
        };
        for (const Stamp &stamp : stamps) {
            dm.FrimTable->Append();
            dm.FrimTableLand->setAsString(stamp.country);
            dm.FrimTableKatalog->setAsString(stamp.catalogue);
            dm.FrimTableKatalognr->setAsString(stamp.number);
            dm.FrimTableMotiv->setAsString(stamp.motive);
            dm.FrimTableNotater->setAsString(stamp.notes);
            dm.FrimTableVaerdiUbrugt->setAsCurrency(stamp.value);
            dm.FrimTableAntal->setAsInteger(stamp.count);
            dm.FrimTableAnskaffet->setAsString(u"24-12-2025"_s);
            dm.FrimTable->Post();
        }
    }
    QByteArray picture(3000, '\0');
    for (int i = 0; i < picture.size(); ++i)
        picture[i] = char(i * 7 % 251);
    writeFile(folder.filePath(u"Billeder/1.jpg"_s), picture);
    writeFile(folder.filePath(u"Billeder/3.jpg"_s), picture.left(1234));
    const Backup::Info info =
        Backup::write(folder.filePath(u"Data"_s), folder.filePath(u"Billeder"_s),
                      folder.filePath(u"Sikkerhedskopier"_s), false);
    return info.folder;
}

void restoreCollection(const QString &backup, const QString &program)
{
    // The collection of a first start, which the restore replaces.
    const QDir folder = enterProgramFolder(program);
    {
        TDM dm;
        dm.OpenTables();
    }
    Backup::restore(backup, folder.filePath(u"Data"_s), folder.filePath(u"Billeder"_s),
                    folder.filePath(u"Sikkerhedskopier"_s));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    try {
        if (arguments.size() == 2 && arguments[0] == u"write"_s) {
            QTextStream(stdout) << QDir::toNativeSeparators(writeCollection(arguments[1]))
                                << Qt::endl;
            return 0;
        }
        if (arguments.size() == 3 && arguments[0] == u"restore"_s) {
            restoreCollection(arguments[1], arguments[2]);
            return 0;
        }
        std::fputs("usage: backupprobe write <program folder>\n"
                   "       backupprobe restore <backup> <program folder>\n",
                   stderr);
        return 2;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
