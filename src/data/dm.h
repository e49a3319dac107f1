#pragma once

#include "store/datasource.h"
#include "store/field.h"
#include "store/table.h"

#include <QObject>
#include <QString>

#include <array>

// What the stamp record rules need of the window beside the data-aware controls: the status
// bar and the overview's stamp count label.
class TStampRulesWindow
{
public:
    virtual void setStatusText(const QString &text) = 0;
    virtual void setStampCountText(const QString &text) = 0;

protected:
    ~TStampRulesWindow() = default;
};

// The data module: the ten cursors over the collection's nine files, their data sources and
// the stamp record's field objects. Windows bind their controls to the data sources by
// name ("DM.FrimSource"). All tables stay closed until the main window opens them.
//
// The record rules decide by what the user sees: the text the control bound to a field
// shows, which its data source tells (a field no control shows counts with its stored text).
class TDM : public QObject
{
    Q_OBJECT
public:
    // The tables read and write the collection in `dataFolder`; without one, in the working
    // folder's "Data".
    explicit TDM(const QString &dataFolder = dataFolderPath(), QObject *parent = nullptr);
    ~TDM() override;

    // On the very first start the data folder does not exist: it is then made with the nine
    // tables, empty but for the configuration record. An existing folder is never touched.
    // Returns true when the folder was created.
    static bool CreateDataFolderIfMissing(const QString &folder = dataFolderPath());
    // "Data" in the working folder, as a path of this platform.
    static QString dataFolderPath();
    const QString &dataFolder() const { return m_dataFolder; }

    // Opens the countries, the stamps, the six pick lists and the overview's cursor, in the
    // order the main window opens them at start-up.
    void OpenTables();
    // Closes every table, the configuration too, so that no file of the collection is open.
    void CloseTables();
    // The ten cursors in the order they open, the configuration first; they close in the
    // reverse order, each detail before its master.
    const std::array<TTable *, 10> &tables() const { return m_tables; }

    // The window whose status bar and stamp count the rules set. Without one (a program
    // without windows) those effects are left out. The window tells when it goes.
    void setRulesWindow(TStampRulesWindow *window) { m_window = window; }

    // The stamp record rules, run inside the table operations they are attached to.
    void LandTableAfterInsert();
    void FrimTableAfterInsert();
    void FrimTableBeforePost();
    void FrimTableAfterPost();
    void FrimSourceDataChange();
    void FrimAllSourceDataChange();
    // A stamp saved through the overview's grid gets its total as on the stamp page.
    void FrimAllTableBeforePost();
    // True while the rules that follow a stamp's save run: what they write is part of it.
    bool applyingStampRules() const { return m_applyingStampRules; }

    // Ialt of the table's current record from its counts and values, empty ones as 0,
    // stored through the locale's text form and so rounded to 15 significant digits.
    static void computeTotal(TTable &stamps);

private:
    const QString m_dataFolder;

public:
    TTable *const LandTable;
    TTable *const FrimTable;
    TTable *const KataTable;
    TTable *const SerieTable;
    TTable *const FarveTable;
    TTable *const ArtTable;
    TTable *const TypeTable;
    TTable *const KvalitetTable;
    TTable *const FrimAllTable;
    TTable *const ConfigTable;
    TDataSource *const LandSource;
    TDataSource *const FrimSource;
    TDataSource *const KataSource;
    TDataSource *const SerieSource;
    TDataSource *const FarveSource;
    TDataSource *const ArtSource;
    TDataSource *const TypeSource;
    TDataSource *const KvalitetSource;
    TDataSource *const FrimAllSource;
    TDataSource *const ConfigSource;
    TField *const FrimTableLand;
    TField *const FrimTableKatalog;
    TField *const FrimTableRegNr;
    TField *const FrimTableSerie;
    TField *const FrimTableArt;
    TField *const FrimTableNum;
    TField *const FrimTablePaalydende;
    TField *const FrimTableVaerdiUbrugt;
    TField *const FrimTableEkstra;
    TField *const FrimTableKatalognr;
    TField *const FrimTableAnskaffet;
    TField *const FrimTableUdgivet;
    TField *const FrimTableMotiv;
    TField *const FrimTableType;
    TField *const FrimTableFarve;
    TField *const FrimTableTakning;
    TField *const FrimTableKvalitet;
    TField *const FrimTableVandmarke;
    TField *const FrimTableNotater;
    TField *const FrimTableBillede;
    TField *const FrimTableAntal;
    TField *const FrimTableStempel;
    TField *const FrimTableIalt;
    TField *const FrimTableAarstal;
    TField *const FrimTableKunstner;
    TField *const FrimTableStemplet;
    TField *const FrimTableUstemplet;
    TField *const FrimTableUbrugt;
    TField *const FrimTableVaerdiStemplet;
    TField *const FrimTableVaerdiUstemplet;
    TField *const FrimTableKatalogvardi;

private:
    // What the user sees of the stamp's field: the text of the control bound to it.
    QString shownText(const TField &field) const;

    const std::array<TTable *, 10> m_tables;
    TStampRulesWindow *m_window = nullptr;
    bool m_applyingStampRules = false;
};
