/*
 * Maps the stamp fields the overview export writes to column headings in five languages, and maps
 * a spreadsheet's column heading back to a field. The words live in two fixed tables: kHeadings
 * holds the exported fields in export order, and kOtherFields holds fields that are only read
 * back. column() turns a language index into a slot of each row's words. The export functions
 * search the tables directly. fieldForHeading builds, on its first call, one hash from normalized
 * keys of every stored name, every language word and every collector synonym in kOtherWords, so
 * later lookups do no table scans.
 */
#include "exportheadings.h"

#include "languagetexts.h"

#include <QHash>

#include <span>

using namespace Qt::Literals::StringLiterals;

namespace {

// One row of a heading table. The words are indexed by column(), so their order must stay Danish,
// English, Norwegian, Swedish, German.
struct Heading
{
    // The stored field name, compared exactly and case-sensitively by the export functions.
    const char16_t *field;
    // Dansk, English, Norsk, Svensk, Deutsch
    const char16_t *words[5];
};

// The overview grid's fields, then the number and the notes that close every export.
constexpr Heading kHeadings[] = {
    {u"Land", {u"Land", u"Country", u"Land", u"Land", u"Land"}},
    {u"Katalog", {u"Katalog", u"Catalogue", u"Katalog", u"Katalog", u"Katalog"}},
    {u"Katalognr", {u"Katalognr.", u"Catalogue no.", u"Katalognr.", u"Katalognr.", u"Katalog-Nr."}},
    {u"Ubrugt", {u"Ubrugt", u"Mint", u"Ubrukt", u"Postfriskt", u"Postfrisch"}},
    {u"Stemplet", {u"Stemplet", u"Used", u"Stemplet", u"Stämplat", u"Gestempelt"}},
    {u"Ustemplet", {u"Ustemplet", u"Uncancelled", u"Ustemplet", u"Ostämplat", u"Ungestempelt"}},
    {u"Serie", {u"Serie", u"Series", u"Serie", u"Serie", u"Serie"}},
    {u"Art", {u"Art", u"Kind", u"Art", u"Art", u"Art"}},
    {u"Paalydende", {u"Pålydende", u"Face value", u"Pålydende", u"Valör", u"Nennwert"}},
    {u"Ekstra", {u"Ekstra", u"Surcharge", u"Tillegg", u"Tillägg", u"Zuschlag"}},
    {u"Aarstal", {u"Årstal", u"Year", u"Årstall", u"Årtal", u"Jahr"}},
    {u"Udgivet", {u"Udgivet", u"Issued", u"Utgitt", u"Utgiven", u"Ausgabe"}},
    {u"Anskaffet", {u"Anskaffet", u"Acquired", u"Anskaffet", u"Anskaffad", u"Erworben"}},
    {u"Motiv", {u"Motiv", u"Subject", u"Motiv", u"Motiv", u"Motiv"}},
    {u"Type", {u"Type", u"Type", u"Type", u"Typ", u"Typ"}},
    {u"Farve", {u"Farve", u"Colour", u"Farge", u"Färg", u"Farbe"}},
    {u"Takning", {u"Takning", u"Perforation", u"Takking", u"Tandning", u"Zähnung"}},
    {u"Kvalitet", {u"Kvalitet", u"Condition", u"Kvalitet", u"Kvalitet", u"Erhaltung"}},
    {u"Vandmarke", {u"Vandmærke", u"Watermark", u"Vannmerke", u"Vattenmärke", u"Wasserzeichen"}},
    {u"Ialt", {u"I alt", u"Total", u"I alt", u"Totalt", u"Gesamt"}},
    {u"VaerdiUbrugt",
     {u"Værdi ubrugt", u"Mint value", u"Verdi ubrukt", u"Värde postfriskt", u"Wert postfrisch"}},
    {u"VaerdiStemplet",
     {u"Værdi stemplet", u"Used value", u"Verdi stemplet", u"Värde stämplat", u"Wert gestempelt"}},
    {u"VaerdiUstemplet",
     {u"Værdi ustemplet", u"Uncancelled value", u"Verdi ustemplet", u"Värde ostämplat",
      u"Wert ungestempelt"}},
    {u"Num", {u"Nummer", u"Number", u"Nummer", u"Nummer", u"Nummer"}},
    {u"Notater", {u"Notater", u"Notes", u"Notater", u"Anteckningar", u"Notizen"}},
};

// The fields a spreadsheet may fill that the export does not write.
constexpr Heading kOtherFields[] = {
    {u"Kunstner", {u"Kunstner", u"Artist", u"Kunstner", u"Konstnär", u"Künstler"}},
};

// Turns a language index into a slot of Heading::words. Danish, and any index that names none of
// the other four, falls to 0, so the index used into words always stays within 0..4.
int column(int languageIndex)
{
    switch (Language(languageIndex)) {
    case Language::English:
        return 1;
    case Language::Norsk:
        return 2;
    case Language::Svensk:
        return 3;
    case Language::Deutsch:
        return 4;
    default:
        return 0;
    }
}

} // namespace

// Searches kHeadings linearly and compares exactly. A field found only in kOtherFields, or not at
// all, gives an empty string. For example, "Aarstal" with the English index returns words[1],
// "Year".
QString exportHeading(const QString &field, int languageIndex)
{
    for (const Heading &heading : kHeadings)
        if (field == QStringView(heading.field))
            return QString::fromUtf16(heading.words[column(languageIndex)]);
    return {};
}

// kOtherFields is searched first and the export table second. For example, "Kunstner" with the
// German index gives words[4], "Künstler", while "Farve" falls through to exportHeading. An
// unknown field ends empty.
QString fieldHeading(const QString &field, int languageIndex)
{
    for (const Heading &heading : kOtherFields)
        if (field == QStringView(heading.field))
            return QString::fromUtf16(heading.words[column(languageIndex)]);
    return exportHeading(field, languageIndex);
}

// Builds the list from kHeadings alone, so the result ends with "Num" and "Notater" and never
// contains a kOtherFields entry such as "Kunstner".
QStringList exportHeadingFields()
{
    QStringList fields;
    for (const Heading &heading : kHeadings)
        fields.append(QString::fromUtf16(heading.field));
    return fields;
}

namespace {

// A heading as it is compared: letters and digits only, case folded, without accents, so
// that "Katalog-nr.", "katalognr" and "KATALOG NR" are one heading.
QString headingKey(const QString &heading)
{
    QString key;
    // Decomposition form D splits an accented letter into its base letter and a combining mark.
    // The mark fails isLetterOrNumber and is dropped, as are blanks, points and hyphens. So
    // "Katalog-Nr." becomes "katalognr" and "Årstal" becomes "arstal".
    for (const QChar c : heading.normalized(QString::NormalizationForm_D))
        if (c.isLetterOrNumber())
            key += c.toCaseFolded();
    // Letters that no decomposition takes apart.
    key.replace(u'ø', u'o').replace(u'æ', u"ae"_s).replace(u'ß', u"ss"_s);
    // The replacements run after case folding, so an upper-case "Ø" or "Æ" has already become the
    // lower-case letter they match. "Vandmærke" comes out as "vandmaerke".
    return key;
}

// Words collectors head their columns with beside the export's own, for the fields the
// export writes under other words or not at all.
struct OtherWords
{
    // The field a group of synonyms names. It need not be in kHeadings: "Kunstner" is found only
    // in kOtherFields.
    const char16_t *field;
    // Sized for the longest row, Katalognr's twelve words. Shorter rows leave their remaining
    // slots null, which is why the loop over kOtherWords checks each pointer.
    const char16_t *words[12];
};

// Many words here normalize to a key already taken from the heading tables, for example
// "Gestempelt" and "Farge". Those repeats are ignored by the first-wins rule in fieldForHeading.
constexpr OtherWords kOtherWords[] = {
    {u"Land", {u"Country", u"Pays", u"Staat", u"Nation"}},
    {u"Katalog", {u"Katalognavn", u"Catalog", u"Catalogue name", u"Katalogname"}},
    {u"Katalognr",
     {u"Katalognummer", u"Kat.nr.", u"Kat. nr.", u"Catalogue number", u"Catalog number",
      u"Cat. no.", u"Michel-Nr.", u"Michel", u"AFA-nr.", u"Facit-nr.", u"Scott", u"Nr."}},
    {u"Aarstal", {u"År", u"Udgivelsesår", u"Utgivelsesår", u"Utgivningsår", u"Ausgabejahr"}},
    {u"Paalydende", {u"Denomination", u"Face", u"Valør", u"Nominale"}},
    {u"Kunstner", {u"Designer", u"Gravør", u"Engraver"}},
    {u"Farve", {u"Color", u"Farge", u"Färg", u"Farbe"}},
    {u"Kvalitet", {u"Quality", u"Tilstand", u"Skick", u"Zustand"}},
    {u"Ubrugt", {u"Postfrisk", u"Ubrugte", u"Unused", u"MNH", u"Antal ubrugt"}},
    {u"Stemplet", {u"Brugt", u"Stemplede", u"Antal stemplet", u"Gestempelt"}},
    {u"Notater", {u"Noter", u"Note", u"Bemærkninger", u"Kommentar", u"Comments", u"Remarks"}},
};

} // namespace

QString fieldForHeading(const QString &heading)
{
    // A function-local static, built once on the first call under the language's guarantee of a
    // single initialization. Later calls only hash the given heading.
    static const QHash<QString, QString> fields = [] {
        QHash<QString, QString> known;
        // Skips a word whose key is empty, such as one made only of punctuation. It also keeps the
        // first field stored for a key, so the order of the loops below decides any clash:
        // kHeadings, then kOtherFields, then kOtherWords.
        const auto add = [&](const QString &word, const QString &field) {
            const QString key = headingKey(word);
            if (!key.isEmpty() && !known.contains(key))
                known.insert(key, field);
        };
        // Two spans let one loop walk both heading tables, with kHeadings first so the exported
        // fields win any shared key.
        for (const auto &headings :
             {std::span<const Heading>(kHeadings), std::span<const Heading>(kOtherFields)})
            for (const Heading &heading : headings) {
                const QString field = QString::fromUtf16(heading.field);
                // The stored name is a key of its own, so a sheet headed with the grid's names,
                // such as "VaerdiUbrugt" or "Aarstal", still maps to its field.
                add(field, field);
                for (const char16_t *word : heading.words)
                    add(QString::fromUtf16(word), field);
            }
        for (const OtherWords &other : kOtherWords)
            for (const char16_t *word : other.words)
                if (word)
                    add(QString::fromUtf16(word), QString::fromUtf16(other.field));
        return known;
    }();
    // A heading whose key was never inserted gives an empty string. So does an empty or
    // all-punctuation heading, because the empty key is never added.
    return fields.value(headingKey(heading));
}
