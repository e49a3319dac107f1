#include "exportheadings.h"

#include "languagetexts.h"

using namespace Qt::Literals::StringLiterals;

namespace {

struct Heading
{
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

QString exportHeading(const QString &field, int languageIndex)
{
    for (const Heading &heading : kHeadings)
        if (field == QStringView(heading.field))
            return QString::fromUtf16(heading.words[column(languageIndex)]);
    return {};
}

QStringList exportHeadingFields()
{
    QStringList fields;
    for (const Heading &heading : kHeadings)
        fields.append(QString::fromUtf16(heading.field));
    return fields;
}
