/*
 * Builds a stamp collection in a new data folder from a seed, writing the stamp table and its
 * lookup tables through SQLite so that benches get the same rows on every run. generateCollection
 * checks the folder and has TDM create it, then deals stamps to countries by falling shares and
 * shuffles them. It marks one stamp in a hundred for the first catalogue and writes every stamp
 * through one BulkInsert, noting each lookup value it used. Each lookup table is then filled from
 * those sets, and the result records facts a bench can check against. benchProgramFolder takes a
 * folder from the command line or generates a default collection.
 */
#include "collectiongenerator.h"

#include "data/collectionschema.h"
#include "data/dm.h"
#include "store/collation.h"
#include "store/databaseerror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Danish names, the collector's usual countries first so that a small demo collection
// still has Æ, Ø, Å and an apostrophe in it.
const char *const kCountries[] = {"Danmark",
                                  "Færøerne",
                                  "Grønland",
                                  "Norge",
                                  "Sverige",
                                  "Åland",
                                  "Côte d'Ivoire",
                                  "Østrig",
                                  "Island",
                                  "Finland",
                                  "Tyskland",
                                  "Ækvatorialguinea",
                                  "Schweiz",
                                  "Frankrig",
                                  "Storbritannien",
                                  "Italien",
                                  "Holland",
                                  "Belgien",
                                  "Luxembourg",
                                  "Spanien",
                                  "Portugal",
                                  "Irland",
                                  "Grækenland",
                                  "Polen",
                                  "Tjekkiet",
                                  "Slovakiet",
                                  "Ungarn",
                                  "Rumænien",
                                  "Bulgarien",
                                  "Serbien",
                                  "Kroatien",
                                  "Slovenien",
                                  "Bosnien-Hercegovina",
                                  "Montenegro",
                                  "Nordmakedonien",
                                  "Albanien",
                                  "Kosovo",
                                  "Moldova",
                                  "Ukraine",
                                  "Hviderusland",
                                  "Rusland",
                                  "Estland",
                                  "Letland",
                                  "Litauen",
                                  "Tyrkiet",
                                  "Cypern",
                                  "Malta",
                                  "Monaco",
                                  "Andorra",
                                  "San Marino",
                                  "Liechtenstein",
                                  "Vatikanstaten",
                                  "Gibraltar",
                                  "Jersey",
                                  "Guernsey",
                                  "Isle of Man",
                                  "Dansk Vestindien",
                                  "Slesvig",
                                  "Danzig",
                                  "Saar",
                                  "Bayern",
                                  "Preussen",
                                  "Østtyskland",
                                  "Vestberlin",
                                  "Jugoslavien",
                                  "Tjekkoslovakiet",
                                  "Sovjetunionen",
                                  "Georgien",
                                  "Armenien",
                                  "Aserbajdsjan",
                                  "Kasakhstan",
                                  "Usbekistan",
                                  "Turkmenistan",
                                  "Kirgisistan",
                                  "Tadsjikistan",
                                  "Afghanistan",
                                  "Pakistan",
                                  "Indien",
                                  "Nepal",
                                  "Bhutan",
                                  "Bangladesh",
                                  "Sri Lanka",
                                  "Ceylon",
                                  "Maldiverne",
                                  "Kina",
                                  "Japan",
                                  "Sydkorea",
                                  "Nordkorea",
                                  "Mongoliet",
                                  "Taiwan",
                                  "Hongkong",
                                  "Macao",
                                  "Vietnam",
                                  "Laos",
                                  "Cambodja",
                                  "Thailand",
                                  "Myanmar",
                                  "Burma",
                                  "Malaysia",
                                  "Singapore",
                                  "Indonesien",
                                  "Filippinerne",
                                  "Brunei",
                                  "Østtimor",
                                  "Australien",
                                  "New Zealand",
                                  "Papua Ny Guinea",
                                  "Fiji",
                                  "Samoa",
                                  "Tonga",
                                  "Vanuatu",
                                  "Salomonøerne",
                                  "Kiribati",
                                  "Tuvalu",
                                  "Nauru",
                                  "Palau",
                                  "Mikronesien",
                                  "Marshalløerne",
                                  "Ny Kaledonien",
                                  "Fransk Polynesien",
                                  "Iran",
                                  "Irak",
                                  "Syrien",
                                  "Libanon",
                                  "Israel",
                                  "Jordan",
                                  "Saudi-Arabien",
                                  "Yemen",
                                  "Oman",
                                  "De Forenede Arabiske Emirater",
                                  "Qatar",
                                  "Bahrain",
                                  "Kuwait",
                                  "Egypten",
                                  "Libyen",
                                  "Tunesien",
                                  "Algeriet",
                                  "Marokko",
                                  "Sudan",
                                  "Sydsudan",
                                  "Etiopien",
                                  "Eritrea",
                                  "Djibouti",
                                  "Somalia",
                                  "Kenya",
                                  "Uganda",
                                  "Tanzania",
                                  "Rwanda",
                                  "Burundi",
                                  "Congo-Kinshasa",
                                  "Congo-Brazzaville",
                                  "Belgisk Congo",
                                  "Gabon",
                                  "Cameroun",
                                  "Nigeria",
                                  "Niger",
                                  "Tchad",
                                  "Mali",
                                  "Burkina Faso",
                                  "Senegal",
                                  "Gambia",
                                  "Guinea",
                                  "Guinea-Bissau",
                                  "Sierra Leone",
                                  "Liberia",
                                  "Ghana",
                                  "Togo",
                                  "Benin",
                                  "Mauretanien",
                                  "Kap Verde",
                                  "São Tomé og Príncipe",
                                  "Den Centralafrikanske Republik",
                                  "Angola",
                                  "Zambia",
                                  "Malawi",
                                  "Mozambique",
                                  "Zimbabwe",
                                  "Rhodesia",
                                  "Botswana",
                                  "Namibia",
                                  "Sydafrika",
                                  "Lesotho",
                                  "Eswatini",
                                  "Madagaskar",
                                  "Mauritius",
                                  "Seychellerne",
                                  "Comorerne",
                                  "Fransk Vestafrika",
                                  "Sankt Helena",
                                  "USA",
                                  "Canada",
                                  "Mexico",
                                  "Guatemala",
                                  "Belize",
                                  "Honduras",
                                  "El Salvador",
                                  "Nicaragua",
                                  "Costa Rica",
                                  "Panama",
                                  "Cuba",
                                  "Jamaica",
                                  "Haiti",
                                  "Den Dominikanske Republik",
                                  "Puerto Rico",
                                  "Bahamas",
                                  "Bermuda",
                                  "Barbados",
                                  "Trinidad og Tobago",
                                  "Grenada",
                                  "Saint Lucia",
                                  "Saint Vincent",
                                  "Dominica",
                                  "Antigua og Barbuda",
                                  "Saint Kitts og Nevis",
                                  "Aruba",
                                  "Curaçao",
                                  "Colombia",
                                  "Venezuela",
                                  "Guyana",
                                  "Surinam",
                                  "Ecuador",
                                  "Peru",
                                  "Bolivia",
                                  "Brasilien",
                                  "Paraguay",
                                  "Uruguay",
                                  "Argentina",
                                  "Chile",
                                  "Falklandsøerne",
                                  "Niue",
                                  "Cookøerne",
                                  "Pitcairnøerne",
                                  "Tristan da Cunha",
                                  "Ascension",
                                  "Caymanøerne",
                                  "Britiske Jomfruøerne",
                                  "Montserrat",
                                  "Anguilla",
                                  "Turks- og Caicosøerne",
                                  "Saint-Pierre og Miquelon",
                                  "Wallis og Futuna",
                                  "Réunion",
                                  "Martinique",
                                  "Guadeloupe",
                                  "Fransk Guyana",
                                  "Mayotte",
                                  "Norfolkøen",
                                  "Christmasøen",
                                  "Tokelau",
                                  "Helgoland",
                                  "Memel",
                                  "Fiume",
                                  "Trieste"};

// Used by countryNames from its second pass over the country list on; pass r appends the suffix at
// index r - 1, so the list can be walked at most once more than there are suffixes.
const char *const kRegionSuffixes[] = {" (Nord)", " (Syd)", " (Øst)", " (Vest)",
                                       " (Midt)", " (Gl.)", " (Ny)"};

// Facit comes first: it is the catalogue that gets exactly one stamp in a hundred.
const char *const kCatalogues[] = {
    "Facit",           "AFA",      "Michel",    "Scott",   "Yvert",           "Stanley Gibbons",
    "Norgeskatalogen", "Zumstein", "Unificato", "Sassone", "Edifil",          "Fischer",
    "Sakura",          "Hellman",  "NVPH",      "ANK",     "Gibbons Concise", "Dallay",
    "Ceres",           "Netto"};

// Each base is joined with every series variant in seriesPool, and with a year when the series
// list is padded after the stamps are written.
const char *const kSeriesBases[] = {"Bølgelinier",
                                    "Karavel",
                                    "Chr. X",
                                    "Fr. VIII",
                                    "Fr. IX",
                                    "Margrethe II",
                                    "Julemærker",
                                    "Rigsvåben",
                                    "Luftpost",
                                    "Portomærker",
                                    "Europa CEPT",
                                    "Olympiade",
                                    "Norden",
                                    "Tofarvet",
                                    "Skilling",
                                    "Ringtype",
                                    "Posthorn",
                                    "Løve",
                                    "Kongehoved",
                                    "Tjenestemærker",
                                    "Grønlandsmotiver",
                                    "Fyrtårne",
                                    "Danske slotte",
                                    "H.C. Andersen",
                                    "Fugle",
                                    "Sommerfugle",
                                    "Blomster",
                                    "Skibe",
                                    "Jernbaner",
                                    "Røde Kors",
                                    "Frimærkets dag",
                                    "Danske malerier",
                                    "Dronningens fødselsdag",
                                    "Befrielsen",
                                    "Genforeningen",
                                    "Vikingetid",
                                    "Danske broer",
                                    "Nordisk mytologi",
                                    "Turisme",
                                    "Sport",
                                    "Rumfart",
                                    "Fiskeri",
                                    "Landbrug",
                                    "Dyr i naturen",
                                    "Arkitektur",
                                    "Kirker",
                                    "Byvåben",
                                    "Folkedragter",
                                    "Musik",
                                    "Tegneserier",
                                    "Frimærkeudstilling",
                                    "Hafnia",
                                    "Nordia",
                                    "Kronprinsparret",
                                    "Kongeskibet",
                                    "Postens historie",
                                    "Tordenskjold",
                                    "Kunst på frimærker",
                                    "Søfart",
                                    "Æbletræer",
                                    "Ørnen",
                                    "Åbne haver",
                                    "Østersøen",
                                    "Legetøj",
                                    "Bogstavtype",
                                    "Tal i oval",
                                    "Tre løver",
                                    "Kongekrone",
                                    "Dagmar",
                                    "Souvenirark",
                                    "Mærkedage",
                                    "Velgørenhed",
                                    "Automatmærker",
                                    "Rullemærker",
                                    "Provisorier",
                                    "Nationalparker",
                                    "Svampe",
                                    "Fyrskibe",
                                    "Kong Frederik X",
                                    "Små øer"};

// The empty first variant yields the bare base name, so every base that fits the width appears
// once unchanged.
const char *const kSeriesVariants[] = {"", " I", " II", " III", " (nytryk)"};

// Drawn with Random::common, so the order is the frequency: earlier kinds turn up far more often
// than later ones.
const char *const kKinds[] = {"Frimærke",   "Blok",          "Miniark",    "Hæfte",
                              "Helsag",     "Brev",          "FDC",        "Maksimumkort",
                              "Par",        "Fireblok",      "Rullemærke", "Sammentryk",
                              "Portomærke", "Tjenestemærke", "Pakkeporto"};

// Also drawn with common, so earlier types are the frequent ones.
const char *const kTypes[] = {"Almindelig",  "Jubilæum",        "Mindemærke", "Tillægsmærke",
                              "Provisorium", "Overtryk",        "Prøvetryk",  "Nytryk",
                              "Julemærke",   "Frankeringsmærke"};

// Drawn with common at a skew of 1.8, so the first colours dominate less steeply than kinds or
// types.
const char *const kColours[] = {"rød",        "blå",        "grøn",       "gul",       "brun",
                                "sort",       "violet",     "lilla",      "orange",    "grå",
                                "karmin",     "ultramarin", "olivengrøn", "rødbrun",   "mørkeblå",
                                "lyseblå",    "rosa",       "okker",      "sepia",     "turkis",
                                "flerfarvet", "blågrøn",    "gulbrun",    "skarlagen", "vermillon",
                                "mørkegrøn",  "lysegrøn",   "gråviolet",  "kobberrød", "guld"};

// Drawn with Random::any, so every quality is equally likely and the order here has no effect.
const char *const kQualities[] = {"Postfrisk",    "Med hængsel", "Uden gummi", "Stemplet",
                                  "Pragtstempel", "Luksus",      "Fin",        "Pæn",
                                  "God",          "Ringe",       "Tynd plet",  "Skadet"};

// Drawn with common at a skew of 1.5, the first entries being the usual face values.
const char *const kFaceValues[] = {"25 øre",   "10 øre", "5 øre", "1 kr",   "2 kr",
                                   "2,50 kr",  "4 sk",   "2 RBS", "10 pf",  "1 Mark",
                                   "20 c",     "1 d",    "3 Kr.", "50 öre", "1 krona",
                                   "100 lire", "1 $",    "5 fr",  "10 kop", "50 ct"};

// Drawn uniformly with any.
const char *const kExtras[] = {"A",       "B",       "Type I",  "Type II", "Tk. 12",
                               "Retouch", "Omvendt", "Fejltr.", "Par",     "Hæfte"};

// Drawn uniformly with any.
const char *const kMotifs[] = {"Kong Christian X",
                               "Dronning Margrethe",
                               "Fugle",
                               "Skibe",
                               "Blomster",
                               "Arkitektur",
                               "Sport",
                               "H.C. Andersen",
                               "Landskab",
                               "Fyrtårn",
                               "Jul",
                               "Dyr",
                               "Kunst",
                               "Rumfart",
                               "Tog",
                               "Biler",
                               "Fly",
                               "Landkort",
                               "Våben",
                               "Europa",
                               "Røde Kors",
                               "Sommerfugle",
                               "Fisk",
                               "Musik",
                               "Børn"};

// Drawn with common at a skew of 2, so half the draws fall in the first quarter of the list.
const char *const kPerforations[] = {
    "13½", "12¾", "14",       "14 x 13½",        "12",     "11½", "Utakket",
    "12½", "13",  "12¾ x 13", "Rulletakning 13", "Stanset"};

// Drawn with common at a skew of 1.5.
const char *const kWatermarks[] = {"Krone",    "Krone I",      "Krone II",    "Krone III",
                                   "Krone IV", "Posthorn",     "Bølgelinier", "Uden",
                                   "Stjerne",  "Korsvandmærke"};

// Drawn uniformly with any; the names contain letters outside plain ASCII.
const char *const kArtists[] = {"Czesław Słania", "Mads Stage",           "Ib Andersen",
                                "Viggo Bang",     "Arne Kühlmann Hansen", "Bertil Kumlien",
                                "Martin Mörck",   "Philip Thomsen",       "Johannes Britze",
                                "Ingolf Haagen",  "Bjørn Wiinblad",       "Per Kirkeby",
                                "Lars Sjööblom",  "Piotr Naszarkowski",   "Arne Wengel"};

// Written only for stamps with at least one cancelled copy; other rows get an empty postmark.
const char *const kPostmarks[] = {"København", "Odense",    "Aarhus",  "Aalborg",  "Esbjerg",
                                  "Roskilde",  "Helsingør", "Randers", "Vejle",    "Ribe",
                                  "Svendborg", "Kolding",   "Nakskov", "Tórshavn", "Nuuk"};

// The first part of each note, followed by a year from 1960 on and one of the details below.
const char *const kNoteOpenings[] = {"Købt på auktion i Vejle",
                                     "Arvet efter morfar",
                                     "Byttet på klubaften",
                                     "Fra en gammel samling fundet på loftet",
                                     "Købt hos frimærkehandler i København",
                                     "Fundet i et kilovaremix",
                                     "Fået af en brevven i udlandet",
                                     "Købt på frimærkemesse i Odense",
                                     "Fra onkel Egons album",
                                     "Købt på nettet"};

// Each detail ends the note with its own full stop, after a comma that the note builder adds.
const char *const kNoteDetails[] = {
    "let tonet i takkerne.",      "tynd plet på bagsiden.", "pænt centreret.",
    "stemplet med pragtstempel.", "mangler en tak.",        "original gummi uden hængselsspor.",
    "let buk i øverste hjørne.",  "attest medfølger.",      "farven er lidt falmet.",
    "skal tjekkes mod katalog."};

// Issue years run from this year to kLastYear inclusive, a span of 175 years.
constexpr int kFirstYear = 1851;
constexpr int kLastYear = 2025;
// Names longer than this are skipped, never cut short.
constexpr int kTextLimit = 30; // the width of the lookup and country columns

// Characters, not bytes: the column widths count letters.
int letters(const std::string &utf8)
{
    // Counts every byte that is not a UTF-8 continuation byte, so each character counts once
    // however many bytes it has: "Færøerne" is 10 bytes and 8 letters.
    return int(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        // The mask keeps the top two bits; continuation bytes, and only they, have 10 there.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Own draws on top of mt19937, so that a seed gives the same collection with any library.
class Random
{
public:
    // The engine's output for a seed is fixed by the C++ standard; only the standard library's
    // distributions differ, and none is used here.
    explicit Random(std::uint32_t seed) : m_engine(seed) {}
    // Reduces a 32-bit draw modulo n, giving 0 to n - 1; for n of 1 or less it returns 0 without
    // drawing, so the engine does not advance.
    int below(int n) { return n <= 1 ? 0 : int(m_engine() % std::uint32_t(n)); }
    // Divides a 32-bit draw by 2^32, so the result is in [0, 1) and never reaches 1.
    double unit() { return m_engine() / 4294967296.0; }
    // True with probability p: chance(0.15) holds for draws below 0.15.
    bool chance(double p) { return unit() < p; }
    // Earlier entries of a list are the common ones.
    template <size_t N> const char *common(const char *const (&list)[N], double skew = 2.0)
    {
        // Raising a uniform draw to skew pushes it toward 0: with skew 2 and 10 entries, any draw
        // below 0.5 gives an index below 2.5, so half the draws hit the first quarter; the min
        // keeps the index inside the list.
        return list[std::min(N - 1, size_t(double(N) * std::pow(unit(), skew)))];
    }
    template <size_t N> const char *any(const char *const (&list)[N])
    {
        // Every entry equally likely.
        return list[below(int(N))];
    }

private:
    // Every draw advances this one engine, so a collection depends on the exact order of draws;
    // moving, adding or removing a draw changes the rows generated from the same seed.
    std::mt19937 m_engine;
};

// Throws EDatabaseError with the message "file: what: SQLite's message for the last failure on
// db"; it never returns.
[[noreturn]] void sqliteFailure(sqlite3 *db, const QString &file, const char *what)
{
    throw EDatabaseError(
        u"%1: %2: %3"_s.arg(file, QString::fromUtf8(what), QString::fromUtf8(sqlite3_errmsg(db))));
}

// One file filled in one transaction through one prepared INSERT; nothing is durable until
// commit, which is fine for a generated collection and makes 100,000 rows a matter of
// a second.
class BulkInsert
{
public:
    // Opens an existing table file read-write; without SQLITE_OPEN_CREATE a missing file makes the
    // open fail and throw.
    BulkInsert(const QString &folder, const TTableDef &table, const QStringList &columns)
        : m_file(table.fileName)
    {
        const QString path = QDir(folder).filePath(table.fileName);
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE,
                            nullptr) != SQLITE_OK)
            sqliteFailure(m_db, m_file, "open");
        // Together with the single transaction, this keeps SQLite from waiting on the disk for
        // each row.
        exec("PRAGMA synchronous = OFF");
        // Every insert joins this one transaction; rows become visible in the file only through
        // commit().
        exec("BEGIN");
        // Double quotes make each column name an SQL identifier as written, whatever its case or
        // spelling.
        QStringList quoted;
        for (const QString &column : columns)
            quoted.append(u"\"%1\""_s.arg(column));
        // The table name is the file name without its last suffix, so "Tmb_Mark.DB" names table
        // "Tmb_Mark"; columns a and b give INSERT INTO "Tmb_Mark" ("a", "b") VALUES (?, ?),
        // parameter k binding column k.
        const QString sql = u"INSERT INTO \"%1\" (%2) VALUES (%3)"_s.arg(
            QFileInfo(table.fileName).completeBaseName(), quoted.join(u", "_s),
            QStringList(columns.size(), u"?"_s).join(u", "_s));
        // Prepared once and reused for every row; a length of -1 reads the SQL up to its
        // terminator.
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &m_insert, nullptr) != SQLITE_OK)
            sqliteFailure(m_db, m_file, "prepare");
    }
    // A copy would finalize the statement and close the connection a second time.
    BulkInsert(const BulkInsert &) = delete;
    BulkInsert &operator=(const BulkInsert &) = delete;
    ~BulkInsert()
    {
        // Runs even when commit() was never called, as when an exception leaves generateCollection
        // mid-way.
        sqlite3_finalize(m_insert);
        sqlite3_close_v2(m_db); // an uncommitted transaction rolls back here
    }

    // Gives the raw prepared statement for binding beyond the helpers below; it stays owned by
    // this object.
    sqlite3_stmt *statement() const { return m_insert; }
    // The text must live until insert(): nothing is copied.
    void text(int parameter, const std::string &value)
    {
        // The byte length is passed, so the string needs no terminator and multi-byte letters are
        // bound whole; SQLITE_STATIC makes SQLite read the buffer at step time.
        sqlite3_bind_text(m_insert, parameter, value.data(), int(value.size()), SQLITE_STATIC);
    }
    void text(int parameter, const char *value)
    {
        // Length -1 makes SQLite read up to the terminator; the tables' string literals outlive
        // any statement.
        sqlite3_bind_text(m_insert, parameter, value, -1, SQLITE_STATIC);
    }
    void integer(int parameter, qint64 value) { sqlite3_bind_int64(m_insert, parameter, value); }
    // Cents become a floating value in whole units: 1234 cents binds 12.34.
    void money(int parameter, qint64 cents)
    {
        sqlite3_bind_double(m_insert, parameter, double(cents) / 100.0);
    }
    void insert()
    {
        // A single-row INSERT finishes with SQLITE_DONE; anything else, such as a constraint
        // failure, throws with the file name.
        if (sqlite3_step(m_insert) != SQLITE_DONE)
            sqliteFailure(m_db, m_file, "insert");
        // Reset makes the statement runnable again for the next row.
        sqlite3_reset(m_insert);
        // Clearing leaves every parameter NULL, so a column not bound for a row is stored as NULL,
        // not as the previous row's value.
        sqlite3_clear_bindings(m_insert);
    }
    // Must come last: the destructor closes the connection, and an uncommitted transaction is then
    // rolled back.
    void commit() { exec("COMMIT"); }

private:
    // On failure the SQL text itself is reported as what failed, such as "BEGIN" or "COMMIT".
    void exec(const char *sql)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            sqliteFailure(m_db, m_file, sql);
    }

    // The table's file name, used only in error messages.
    QString m_file;
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_insert = nullptr;
};

// Fills a one-column lookup table through its first field; the set makes values unique and inserts
// them in byte order.
void fillLookup(const QString &folder, const TTableDef &table, const std::set<std::string> &values)
{
    BulkInsert file(folder, table, {table.fields.front().name});
    for (const std::string &value : values) {
        file.text(1, value);
        file.insert();
    }
    file.commit();
}

// Walks the country list pass after pass until count names are gathered, skipping names that are
// too wide or already taken.
std::vector<std::string> countryNames(int count)
{
    std::vector<std::string> names;
    std::set<std::string> seen;
    const int base = int(std::size(kCountries));
    for (int i = 0; int(names.size()) < count; ++i) {
        // Pass 0 takes the bare names, pass 1 adds " (Nord)", and so on; with B base names, index
        // B + 3 gives the fourth country with " (Nord)".
        const int round = i / base;
        // A pass past the last suffix would index beyond kRegionSuffixes, so the request is
        // refused, reporting how many names were made.
        if (round > int(std::size(kRegionSuffixes)))
            throw EDatabaseError(u"at most %1 countries can be made"_s.arg(names.size()));
        std::string name = kCountries[i % base];
        if (round > 0)
            name += kRegionSuffixes[round - 1];
        // seen keeps a name that is already in the list from being added a second time.
        if (letters(name) <= kTextLimit && seen.insert(name).second)
            names.push_back(name);
    }
    return names;
}

// Zipf-like shares: the home country holds thousands, the tail a handful each. Every
// country gets a stamp while there are enough to go round.
std::vector<int> stampsPerCountry(int stamps, int countries)
{
    // Weights fall as 1/(i+1)^1.3: country 0 weighs 1, country 1 about 0.406 and country 9 about
    // 0.050.
    std::vector<double> weights(countries);
    double total = 0;
    for (int i = 0; i < countries; ++i)
        total += weights[i] = 1.0 / std::pow(i + 1.0, 1.3);
    // With at least as many stamps as countries each country is first given one stamp; with fewer,
    // all shares come from the weights alone.
    const int floorEach = stamps >= countries ? 1 : 0;
    const int spread = stamps - floorEach * countries;
    std::vector<int> counts(countries);
    int given = 0;
    for (int i = 0; i < countries; ++i) {
        // Truncation drops each share's fraction, so given never exceeds stamps.
        counts[i] = floorEach + int(spread * weights[i] / total);
        given += counts[i];
    }
    // The stamps lost to truncation go one at a time from country 0 onward; countries must be at
    // least one for the modulo. Example with 10 stamps and 3 countries: floors 1 each, spread 7
    // gives 4, 1, 1, making 5, 2, 2, and the one left over goes to country 0 for 6, 2, 2.
    for (int i = 0; given < stamps; i = (i + 1) % countries, ++given)
        ++counts[i];
    return counts;
}

std::vector<std::string> seriesPool()
{
    // Names come base by base, each with all its variants that fit the width, so the pool's order
    // follows kSeriesBases.
    std::vector<std::string> pool;
    for (const char *base : kSeriesBases)
        for (const char *variant : kSeriesVariants) {
            std::string name = std::string(base) + variant;
            if (letters(name) <= kTextLimit)
                pool.push_back(name);
        }
    return pool;
}

// Any catalogue but the dense one, AFA and Michel the most used.
const char *otherCatalogue(Random &random)
{
    // The index starts at 1, so this never returns the first catalogue: that catalogue is reached
    // only through the stamps marked dense.
    const size_t others = std::size(kCatalogues) - 1;
    // The 2.5 skew makes the catalogues just after the first the most drawn, as in Random::common.
    return kCatalogues[1 +
                       std::min(others - 1, size_t(double(others) * std::pow(random.unit(), 2.5)))];
}

std::string date(Random &random, int year)
{
    char text[32];
    // Days stop at 28 so every month gives a valid date; the text reads day-month-year, as
    // "07-03-1952".
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", 1 + random.below(28), 1 + random.below(12),
                  year);
    return text;
}

// Most stamps are cheap; a few are worth thousands.
qint64 priceCents(Random &random)
{
    const double u = random.unit();
    // The cube of the draw keeps most prices near the bottom: a draw of 0 gives 25 cents, 0.5
    // gives 10^0.5625 × 25 ≈ 91 cents, and a draw near 1 approaches 790,569 cents.
    return std::max<qint64>(1, std::llround(25.0 * std::pow(10.0, 4.5 * u * u * u)));
}

int copies(Random &random)
{
    // Drawn uniformly from twelve slots: no copy 4 times in 12, one copy 3, two copies 2, and
    // three, four or five copies once each.
    static const int table[] = {0, 0, 0, 0, 1, 1, 1, 2, 2, 3, 4, 5};
    return table[random.below(int(std::size(table)))];
}

} // namespace

// Throws EDatabaseError on bad sizes, on a folder that already exists and on any SQLite failure;
// the same seed and sizes give the same rows.
GeneratedCollection generateCollection(const QString &dataFolder, const CollectionSize &options)
{
    // Zero stamps is allowed; at least one country is needed because stampsPerCountry shares
    // stamps among countries modulo their count.
    if (options.stamps < 0 || options.countries < 1 || options.seriesListSize < 0)
        throw EDatabaseError(u"a collection needs at least one country and no negative sizes"_s);
    const QString data = QFileInfo(dataFolder).absoluteFilePath();
    // An existing folder is refused outright, so a real collection is never written into.
    if (QFileInfo::exists(data))
        throw EDatabaseError(u"%1: exists already; a collection is never generated over one"_s.arg(
            QDir::toNativeSeparators(data)));
    // Only the parent is made here; the data folder itself is made next.
    if (!QDir().mkpath(QFileInfo(data).absolutePath()))
        throw EDatabaseError(u"%1: the folder cannot be created"_s.arg(dataFolder));
    // Must come before any BulkInsert, which opens each table file without creating it.
    TDM::CreateDataFolderIfMissing(data);

    using namespace CollectionSchema;
    // Every random choice below comes from this generator, in a fixed order.
    Random random(options.seed);
    const std::vector<std::string> lands = countryNames(options.countries);
    const std::vector<int> counts = stampsPerCountry(options.stamps, options.countries);

    // countryOf holds one country index per stamp: counts 6, 2, 2 give 0,0,0,0,0,0,1,1,2,2.
    std::vector<int> countryOf;
    countryOf.reserve(options.stamps);
    for (int c = 0; c < options.countries; ++c)
        countryOf.insert(countryOf.end(), counts[c], c);
    // A Fisher–Yates shuffle mixes the countries through the rows while each country keeps its
    // exact count.
    for (int i = int(countryOf.size()) - 1; i > 0; --i)
        std::swap(countryOf[i], countryOf[random.below(i + 1)]);

    // Exactly one stamp in a hundred is catalogued in Facit, so a filter on it selects a
    // known share of the collection.
    const int denseStamps = options.stamps / 100;
    // dense[i] marks the stamps written with the first catalogue.
    std::vector<bool> dense(options.stamps, false);
    {
        // A partial Fisher–Yates shuffle: after i steps the first i entries of order are a sample
        // without repeats; with 250 stamps, 250 / 100 = 2 are marked, and under 100 stamps none.
        std::vector<int> order(options.stamps);
        for (int i = 0; i < options.stamps; ++i)
            order[i] = i;
        for (int i = 0; i < denseStamps; ++i) {
            std::swap(order[i], order[i + random.below(options.stamps - i)]);
            dense[order[i]] = true;
        }
    }

    // Each stamp's series is drawn uniformly from this pool.
    const std::vector<std::string> seriesNames = seriesPool();
    // The sets gather only what the stamps use, so each lookup table holds exactly the values
    // found in the stamp table, series padding aside.
    std::set<std::string> usedCatalogues, usedSeries, usedColours, usedKinds, usedTypes,
        usedQualities;

    // Every field except the AutoInc one, in schema order, which SQLite numbers on its own.
    QStringList columns;
    for (const TFieldDef &field : stamps().fields)
        if (field.type != TFieldType::AutoInc)
            columns.append(field.name);
    // Turns a field name into its SQLite parameter number, its position in columns plus one since
    // parameters count from 1; a field the schema lacks throws instead of binding the wrong
    // column.
    auto p = [&](const QString &name) {
        const qsizetype index = columns.indexOf(name);
        if (index < 0)
            throw EDatabaseError(u"Tmb_Mark.DB: the generator does not know field %1"_s.arg(name));
        return int(index) + 1;
    };
    // All numbers are looked up once, before any row is written.
    const int pLand = p(u"Land"_s), pKatalog = p(u"Katalog"_s), pRegNr = p(u"RegNr"_s),
              pSerie = p(u"Serie"_s), pArt = p(u"Art"_s), pPaalydende = p(u"Paalydende"_s),
              pVaerdiUbrugt = p(u"VaerdiUbrugt"_s), pEkstra = p(u"Ekstra"_s),
              pKatalognr = p(u"Katalognr"_s), pAnskaffet = p(u"Anskaffet"_s),
              pUdgivet = p(u"Udgivet"_s), pMotiv = p(u"Motiv"_s), pType = p(u"Type"_s),
              pFarve = p(u"Farve"_s), pTakning = p(u"Takning"_s), pKvalitet = p(u"Kvalitet"_s),
              pVandmarke = p(u"Vandmarke"_s), pNotater = p(u"Notater"_s), pAntal = p(u"Antal"_s),
              pStempel = p(u"Stempel"_s), pIalt = p(u"Ialt"_s), pAarstal = p(u"Aarstal"_s),
              pKunstner = p(u"Kunstner"_s), pStemplet = p(u"Stemplet"_s),
              pUstemplet = p(u"Ustemplet"_s), pUbrugt = p(u"Ubrugt"_s),
              pVaerdiStemplet = p(u"VaerdiStemplet"_s), pVaerdiUstemplet = p(u"VaerdiUstemplet"_s),
              pKatalogvardi = p(u"Katalogvardi"_s);

    // Registration numbers run 1, 2, 3 … within each country, in the shuffled row order.
    std::vector<int> nextRegNr(options.countries, 1);
    {
        // The block closes the stamp file before any lookup file is opened.
        BulkInsert file(data, stamps(), columns);
        // These strings live outside the loop because text() binds without copying: each row
        // assigns them before binding and insert() reads them before the next row reassigns them.
        std::string katalognr, issued, acquired, note;
        for (int i = 0; i < options.stamps; ++i) {
            const int country = countryOf[i];
            // Dense stamps take the first catalogue and draw nothing for it; the others draw one
            // catalogue.
            const char *catalogue = dense[i] ? kCatalogues[0] : otherCatalogue(random);
            const std::string &serie = seriesNames[random.below(int(seriesNames.size()))];
            const char *kind = random.common(kKinds, 3.0);
            const char *type = random.common(kTypes, 2.5);
            const char *colour = random.common(kColours, 1.8);
            const char *quality = random.any(kQualities);
            // The const char * values are copied into std::string entries here, so the sets
            // compare by text.
            usedCatalogues.insert(catalogue);
            usedSeries.insert(serie);
            usedKinds.insert(kind);
            usedTypes.insert(type);
            usedColours.insert(colour);
            usedQualities.insert(quality);

            // Later years are better represented, as in most collections.
            const int year =
                kFirstYear + int((kLastYear - kFirstYear + 1) * std::sqrt(random.unit()));
            // The square root makes later years more likely, with density rising steadily: a draw
            // of 0.25 gives 1851 + int(175 × 0.5) = 1938; the min keeps the year within kLastYear.
            issued = date(random, std::min(year, kLastYear));
            // Acquisition falls between the later of the issue year and 1960, and kLastYear: an
            // issue of 1938 gives 1960 to 2025, one of 2010 gives 2010 to 2025.
            acquired = date(random, std::max(year, 1960) +
                                        random.below(kLastYear - std::max(year, 1960) + 1));
            // Catalogue numbers run 1 to 3000, and 15 % of them get a letter a to d, as "417b".
            katalognr = std::to_string(1 + random.below(3000));
            if (random.chance(0.15))
                katalognr += char('a' + random.below(4));
            // A note reads opening, a year from 1960 to kLastYear, a comma and a detail.
            note = std::string(random.any(kNoteOpenings)) + ' ' +
                   std::to_string(1960 + random.below(kLastYear - 1960 + 1)) + ", " +
                   random.any(kNoteDetails);

            int unused = copies(random), cancelled = copies(random), ungummed = copies(random);
            // A stamp with no copies at all counts one cancelled copy, so every row has at least
            // one.
            if (unused + cancelled + ungummed == 0)
                cancelled = 1;
            const qint64 unusedValue = priceCents(random);
            // Cancelled copies are worth 0.3 to 1.5 times the unused value, at least one cent.
            const qint64 cancelledValue =
                std::max<qint64>(1, std::llround(unusedValue * (0.3 + 1.2 * random.unit())));
            // Copies without gum are worth 0.5 to 1.0 times the unused value.
            const qint64 ungummedValue =
                std::max<qint64>(1, std::llround(unusedValue * (0.5 + 0.5 * random.unit())));

            // Some fields draw their value right at the binding, so the order of these lines is
            // part of the fixed order of draws.
            file.text(pLand, lands[country]);
            file.text(pKatalog, catalogue);
            // The counter stops rising at 32767, so rows of a country beyond that share this
            // number.
            file.integer(pRegNr, std::min(nextRegNr[country]++, 32767));
            file.text(pSerie, serie);
            file.text(pArt, kind);
            file.text(pPaalydende, random.common(kFaceValues, 1.5));
            file.money(pVaerdiUbrugt, unusedValue);
            file.text(pEkstra, random.any(kExtras));
            file.text(pKatalognr, katalognr);
            file.text(pAnskaffet, acquired);
            file.text(pUdgivet, issued);
            file.text(pMotiv, random.any(kMotifs));
            file.text(pType, type);
            file.text(pFarve, colour);
            file.text(pTakning, random.common(kPerforations, 2.0));
            file.text(pKvalitet, quality);
            file.text(pVandmarke, random.common(kWatermarks, 1.5));
            file.text(pNotater, note);
            // Antal is the sum of the three copy counts, at least one after the check above.
            file.integer(pAntal, unused + cancelled + ungummed);
            // The empty literal gives an empty postmark rather than NULL for stamps without
            // cancelled copies.
            file.text(pStempel, cancelled > 0 ? random.common(kPostmarks, 2.0) : "");
            // Each value times its count: two unused at 91 cents and one cancelled at 50 cents
            // give 232 cents, bound as 2.32.
            file.money(pIalt, unusedValue * unused + cancelledValue * cancelled +
                                  ungummedValue * ungummed);
            file.integer(pAarstal, year);
            file.text(pKunstner, random.any(kArtists));
            file.integer(pStemplet, cancelled);
            file.integer(pUstemplet, ungummed);
            file.integer(pUbrugt, unused);
            file.money(pVaerdiStemplet, cancelledValue);
            file.money(pVaerdiUstemplet, ungummedValue);
            // Catalogue value is the highest of the three per-copy values.
            file.money(pKatalogvardi, std::max({unusedValue, cancelledValue, ungummedValue}));
            file.insert();
        }
        // Without this the rows would be rolled back when file closes at the end of the block.
        file.commit();
    }

    // Series the collector typed in once and never used, up to the asked length.
    for (int year = kFirstYear;
         year <= kLastYear && int(usedSeries.size()) < options.seriesListSize; ++year)
        for (const char *base : kSeriesBases) {
            // Padding adds "base year" names year by year, as "Bølgelinier 1851", "Karavel 1851"
            // and on, until the set reaches the asked size or the years run out; a list already
            // longer than asked is left as it is.
            if (int(usedSeries.size()) >= options.seriesListSize)
                break;
            std::string name = std::string(base) + ' ' + std::to_string(year);
            // Names too wide are skipped, and a name already present does not grow the set.
            if (letters(name) <= kTextLimit)
                usedSeries.insert(name);
        }

    // Every generated country goes into the lookup, even those given no stamps when stamps are
    // fewer than countries.
    fillLookup(data, countries(), std::set<std::string>(lands.begin(), lands.end()));
    fillLookup(data, catalogues(), usedCatalogues);
    fillLookup(data, series(), usedSeries);
    fillLookup(data, colours(), usedColours);
    fillLookup(data, kinds(), usedKinds);
    fillLookup(data, types(), usedTypes);
    fillLookup(data, qualities(), usedQualities);

    GeneratedCollection made;
    made.busyCatalogue = QString::fromUtf8(kCatalogues[0]);
    made.busyCatalogueStamps = denseStamps;
    // Country 0 has the largest weight and the leftover stamps start with it, so it holds a stamp
    // whenever there is at least one stamp.
    made.firstCountryWithStamps = QString::fromStdString(lands.front());
    // Near the end in the order the series list shows, which is the Danish one.
    std::vector<std::pair<QByteArray, QString>> shown;
    for (const std::string &name : usedSeries) {
        const QString text = QString::fromStdString(name);
        // Pairs sort by the collation key first, so the order is the one the list shows, with the
        // text breaking ties.
        shown.emplace_back(Collation::sortKey(text), text);
    }
    std::sort(shown.begin(), shown.end());
    if (!shown.empty())
        made.lastSeriesEntry = shown[shown.size() - std::min<size_t>(3, shown.size())].second;
    return made;
}

QString benchProgramFolder(const QString &scratch)
{
    // The first argument after the program name is taken as it stands, with no check that it
    // exists.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (!arguments.isEmpty())
        return arguments.first();
    // With no argument a default-sized collection is generated under scratch; a second call with
    // the same scratch throws, since Data then exists.
    generateCollection(QDir(scratch).filePath(QStringLiteral("Data")), CollectionSize{});
    return scratch;
}
