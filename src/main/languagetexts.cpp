/*
 * Gives the window's user-facing texts for one of five languages as a single LanguageTexts value.
 * Each language is a function-local static built on the first call and kept for the life of the
 * program, so callers may hold the returned reference. Norwegian and Swedish borrow some Danish
 * values, and German borrows English ones, by reading members of statics built earlier in the same
 * function. A switch on the language index at the end picks the value, with Danish as the
 * fallback.
 */
#include "languagetexts.h"

#include "data/statustext.h"

using namespace Qt::Literals::StringLiterals;

// The statics are initialized in the order control reaches them on the first call. dansk therefore
// exists before norsk reads dansk.firstRun and dansk.noCountry, and english exists before deutsch
// reads english.noCountry. Moving a borrowing static above the one it reads from would make it
// read an object that is not yet constructed. The message texts break lines with "\n\r" and leave
// numbered placeholders that callers fill with arg in order. In the backup confirmations, for
// example, %1 is the backup's date, %2 to %4 are the stamp, country and picture counts, and %5 is
// the folder that receives the safety copy.
const LanguageTexts &languageTexts(int index)
{
    // Norwegian and Swedish share some Danish texts; German shares some English ones.
    static const LanguageTexts dansk{
        u"Dansk"_s,
        u"Help/Dansk/index.html"_s,
        u"Albumino"_s,
        u"Inden du anvender programmet, vil det være en god ide, at læse vejledningen til "
        u"programmet"_s,
        u"Der skal oprettes et land, før du begynder at registrere dine frimærker!"_s,
        StatusText::danish,
        u"Data for dette program er placeret i: "_s,
        u"Det er meget vigtigt, at du sikkerhedskopierer filer i datamappen mindst en gang om "
        u"dagen!"_s,
        u"VIGTIGT!"_s,
        u"Dette program må IKKE være åbent under sikkerhedskopiering af data."_s,
        {u"Vælg mappe til sikkerhedskopier"_s,
         u"Sikkerhedskopien er gemt i:\n\r%1\n\r\n\r%2 frimærker, %3 lande og %4 billeder."_s,
         u"Sikkerhedskopierer samlingen..."_s,
         u"Annuller"_s,
         u"Vælg mappen med sikkerhedskopierne"_s,
         u"Der er ingen sikkerhedskopier i:\n\r%1"_s,
         u"Gendan sikkerhedskopi"_s,
         u"Vælg den sikkerhedskopi, der skal gendannes:"_s,
         {u"Dato"_s, u"Frimærker"_s, u"Lande"_s, u"Billeder"_s, u"Type"_s},
         u"Automatisk"_s,
         u"Manuel"_s,
         u"Gendan"_s,
         u"Bekræft"_s,
         u"Samlingen erstattes af sikkerhedskopien fra %1 med %2 frimærker, %3 lande og %4 "
         u"billeder.\n\r\n\rSamlingen, som den er nu, gemmes først som en sikkerhedskopi, så "
         u"gendannelsen kan fortrydes. Den gemmes i:\n\r%5"_s,
         u"OK"_s,
         u"Gendanner sikkerhedskopien..."_s,
         u"Sikkerhedskopien fra %1 er gendannet: %2 frimærker, %3 lande og %4 billeder.\n\r\n\r"
         u"Samlingen, som den var, er gemt i:\n\r%5"_s},
        {u"Eksportér oversigt"_s, u"CSV-filer (*.csv)|*.csv"_s, u"Eksporterer oversigten..."_s,
         u"Oversigten er gemt i:\n\r%1\n\r\n\r%2 frimærker."_s},
        {u"Importér samling"_s, u"Læser den gamle samling..."_s,
         u"I %1 er fundet:\n\r\n\r%2 lande\n\r%3 frimærker%4\n\r%5 værdier i listerne"_s,
         u" fra %1 til %2"_s, u"Ikke fundet: %1"_s, u"Ikke læst: %1"_s, u"findes ikke i Albumino"_s,
         u"Den nuværende samling med %1 frimærker og %2 lande erstattes af den importerede. Den gemmes først som en sikkerhedskopi i:\n\r%3"_s,
         u"Skal samlingen importeres?"_s, u"Importér"_s,
         u"Skal de %1 billeder i %2 også kopieres?"_s, u"Ja"_s, u"Nej"_s,
         u"Importerer samlingen..."_s,
         u"Samlingen er importeret: %1 frimærker, %2 lande, %3 værdier i listerne og %4 billeder."_s,
         u"\n\r\n\rSamlingen, som den var, er gemt i:\n\r%1"_s},
        u"Der er intet frimærke i dette land. Opret et frimærke, før du henter et billede."_s,
        TEditMessages::danish(),
        PreviewTexts{},
        u"Slet landet %1 og dets %2 frimærker (værdi i alt %3)?\n\r\n\rFrimærkernes billeder bliver i mappen Billeder."_s};
    // Unlike dansk, which takes its field-validation messages from TEditMessages::danish() and
    // default-constructs its PreviewTexts, the English value spells both groups out. The five
    // validation texts take the field name as %1 and the rejected text as %2, and the range
    // message adds its bounds as %3 and %4. The preview group names the print preview's page
    // buttons, zoom steps, print and PDF actions, and ends with a file-dialog filter written as a
    // description, a bar and a pattern.
    static const LanguageTexts english{
        u"English"_s,
        u"Help/Engelsk/index.html"_s,
        u"Albumino"_s,
        u"Before using this program, it would be a good idea, to read the on-line help!"_s,
        u"A country must be registered before you register your stamps!"_s,
        StatusText::english,
        u"Data for this program are located in: "_s,
        u"It is very important, to backup files in the data folder at least once a day!"_s,
        u"IMPORTANT!"_s,
        u"This program should NOT be open during data backup."_s,
        {u"Choose the folder for backups"_s,
         u"The backup has been saved in:\n\r%1\n\r\n\r%2 stamps, %3 countries and %4 pictures."_s,
         u"Backing up the collection..."_s,
         u"Cancel"_s,
         u"Choose the folder that holds the backups"_s,
         u"There are no backups in:\n\r%1"_s,
         u"Restore backup"_s,
         u"Choose the backup to restore:"_s,
         {u"Date"_s, u"Stamps"_s, u"Countries"_s, u"Pictures"_s, u"Type"_s},
         u"Automatic"_s,
         u"Manual"_s,
         u"Restore"_s,
         u"Confirm"_s,
         u"The collection will be replaced by the backup of %1 with %2 stamps, %3 countries and "
         u"%4 pictures.\n\r\n\rThe collection as it is now is saved as a backup first, so the "
         u"restore can be undone. It is saved in:\n\r%5"_s,
         u"OK"_s,
         u"Restoring the backup..."_s,
         u"The backup of %1 has been restored: %2 stamps, %3 countries and %4 pictures.\n\r\n\r"
         u"The collection as it was has been saved in:\n\r%5"_s},
        {u"Export overview"_s, u"CSV files (*.csv)|*.csv"_s, u"Exporting the overview..."_s,
         u"The overview has been saved in:\n\r%1\n\r\n\r%2 stamps."_s},
        {u"Import collection"_s, u"Reading the old collection..."_s,
         u"Found in %1:\n\r\n\r%2 countries\n\r%3 stamps%4\n\r%5 values in the lists"_s,
         u" from %1 to %2"_s, u"Not found: %1"_s, u"Not read: %1"_s,
         u"Albumino has no such field"_s,
         u"The present collection with %1 stamps and %2 countries will be replaced by the imported one. It is saved as a backup first in:\n\r%3"_s,
         u"Import the collection?"_s, u"Import"_s, u"Copy the %1 pictures in %2 as well?"_s,
         u"Yes"_s, u"No"_s, u"Importing the collection..."_s,
         u"The collection has been imported: %1 stamps, %2 countries, %3 values in the lists and %4 pictures."_s,
         u"\n\r\n\rThe collection as it was has been saved in:\n\r%1"_s},
        u"This country has no stamp. Add a stamp before you fetch a picture."_s,
        {u"%1: \"%2\" is not an amount."_s, u"%1: \"%2\" is not a number."_s,
         u"%1: \"%2\" is not a whole number."_s, u"%1: \"%2\" is not between %3 and %4."_s,
         u"%1: \"%2\" has more than 15 significant digits."_s},
        {u"First page"_s, u"Previous page"_s, u"Next page"_s, u"Last page"_s, u"of %1"_s,
         u"Zoom out"_s, u"Zoom in"_s, u"Actual size"_s, u"Print..."_s, u"Print on a printer"_s,
         u"Save as PDF..."_s, u"Save the list as a PDF file"_s, u"Save as PDF"_s,
         u"PDF files (*.pdf)|*.pdf"_s},
        u"Delete the country %1 and its %2 stamps (total value %3)?\n\r\n\rThe pictures of the stamps stay in the Billeder folder."_s};
    // Reuses the Danish status texts and the Danish first-run and no-country texts, and has its
    // own wording for the rest. The restore dialog's column headings are a five-entry list in the
    // same order as the Danish one (date, stamps, countries, pictures, type), so a table that
    // reads them by position lines up in every language.
    static const LanguageTexts norsk{
        u"Norsk"_s,
        u"Help/Norsk/index.html"_s,
        u"Albumino"_s,
        dansk.firstRun,
        dansk.noCountry,
        StatusText::danish,
        u"Data for dette programmet ligger i: "_s,
        u"Det er svært viktig at du sikkerhetskopierer data filene i mappen minst en gang om "
        u"dagen!"_s,
        u"VIGTIGT!"_s,
        u"Dette programmet bør IKKE være åpen under sikkerhetskopiering av data."_s,
        {u"Velg mappe for sikkerhetskopier"_s,
         u"Sikkerhetskopien er lagret i:\n\r%1\n\r\n\r%2 frimerker, %3 land og %4 bilder."_s,
         u"Sikkerhetskopierer samlingen..."_s,
         u"Avbryt"_s,
         u"Velg mappen med sikkerhetskopiene"_s,
         u"Det finnes ingen sikkerhetskopier i:\n\r%1"_s,
         u"Gjenopprett sikkerhetskopi"_s,
         u"Velg sikkerhetskopien som skal gjenopprettes:"_s,
         {u"Dato"_s, u"Frimerker"_s, u"Land"_s, u"Bilder"_s, u"Type"_s},
         u"Automatisk"_s,
         u"Manuell"_s,
         u"Gjenopprett"_s,
         u"Bekreft"_s,
         u"Samlingen erstattes av sikkerhetskopien fra %1 med %2 frimerker, %3 land og %4 "
         u"bilder.\n\r\n\rSamlingen slik den er nå lagres først som en sikkerhetskopi, så "
         u"gjenopprettingen kan angres. Den lagres i:\n\r%5"_s,
         u"OK"_s,
         u"Gjenoppretter sikkerhetskopien..."_s,
         u"Sikkerhetskopien fra %1 er gjenopprettet: %2 frimerker, %3 land og %4 bilder.\n\r\n\r"
         u"Samlingen slik den var er lagret i:\n\r%5"_s},
        {u"Eksporter oversikt"_s, u"CSV-filer (*.csv)|*.csv"_s, u"Eksporterer oversikten..."_s,
         u"Oversikten er lagret i:\n\r%1\n\r\n\r%2 frimerker."_s},
        {u"Importer samling"_s, u"Leser den gamle samlingen..."_s,
         u"I %1 ble det funnet:\n\r\n\r%2 land\n\r%3 frimerker%4\n\r%5 verdier i listene"_s,
         u" fra %1 til %2"_s, u"Ikke funnet: %1"_s, u"Ikke lest: %1"_s, u"finnes ikke i Albumino"_s,
         u"Den nåværende samlingen med %1 frimerker og %2 land erstattes av den importerte. Den lagres først som en sikkerhetskopi i:\n\r%3"_s,
         u"Skal samlingen importeres?"_s, u"Importer"_s,
         u"Skal de %1 bildene i %2 også kopieres?"_s, u"Ja"_s, u"Nei"_s,
         u"Importerer samlingen..."_s,
         u"Samlingen er importert: %1 frimerker, %2 land, %3 verdier i listene og %4 bilder."_s,
         u"\n\r\n\rSamlingen slik den var er lagret i:\n\r%1"_s},
        u"Dette landet har ingen frimerker. Legg til et frimerke før du henter et bilde."_s,
        {u"%1: \"%2\" er ikke et beløp."_s, u"%1: \"%2\" er ikke et tall."_s,
         u"%1: \"%2\" er ikke et heltall."_s, u"%1: \"%2\" ligger ikke mellom %3 og %4."_s,
         u"%1: \"%2\" har flere enn 15 gjeldende sifre."_s},
        {u"Første side"_s, u"Forrige side"_s, u"Neste side"_s, u"Siste side"_s, u"av %1"_s,
         u"Forminsk"_s, u"Forstørr"_s, u"Naturlig størrelse"_s, u"Skriv ut..."_s,
         u"Skriv ut på en skriver"_s, u"Lagre som PDF..."_s, u"Lagre listen som en PDF-fil"_s,
         u"Lagre som PDF"_s, u"PDF-filer (*.pdf)|*.pdf"_s},
        u"Slette landet %1 og dets %2 frimerker (samlet verdi %3)?\n\r\n\rFrimerkenes bilder blir liggende i mappen Billeder."_s};
    // Also uses the Danish status texts, but has its own first-run and no-country sentences. The
    // import summary keeps the same placeholder order as the Danish text: %1 is the source, %2 and
    // %3 are the country and stamp counts, %4 is an optional fragment built from the " från %1
    // till %2" template, and %5 is the number of list values.
    static const LanguageTexts svensk{
        u"Svensk"_s,
        u"Help/Svensk/index.html"_s,
        u"Albumino"_s,
        u"Innan du användar programmet, vill det vära en god ide, at läsa vägledningen til "
        u"programmet"_s,
        u"Du skall registrera et land, innan du börjer registrera dina frimärker!"_s,
        StatusText::danish,
        u"Data för detta program finns i: "_s,
        u"Det är mycket viktigt att du säkerhetskopierar data filer i mappen minst en gång om "
        u"dagen!"_s,
        u"VIGTIGT!"_s,
        u"Detta program bör inte vara öppet under säkerhetskopiering av data."_s,
        {u"Välj mapp för säkerhetskopior"_s,
         u"Säkerhetskopian har sparats i:\n\r%1\n\r\n\r%2 frimärken, %3 länder och %4 bilder."_s,
         u"Säkerhetskopierar samlingen..."_s,
         u"Avbryt"_s,
         u"Välj mappen med säkerhetskopiorna"_s,
         u"Det finns inga säkerhetskopior i:\n\r%1"_s,
         u"Återställ säkerhetskopia"_s,
         u"Välj den säkerhetskopia som ska återställas:"_s,
         {u"Datum"_s, u"Frimärken"_s, u"Länder"_s, u"Bilder"_s, u"Typ"_s},
         u"Automatisk"_s,
         u"Manuell"_s,
         u"Återställ"_s,
         u"Bekräfta"_s,
         u"Samlingen ersätts av säkerhetskopian från %1 med %2 frimärken, %3 länder och %4 "
         u"bilder.\n\r\n\rSamlingen som den är nu sparas först som en säkerhetskopia, så att "
         u"återställningen kan ångras. Den sparas i:\n\r%5"_s,
         u"OK"_s,
         u"Återställer säkerhetskopian..."_s,
         u"Säkerhetskopian från %1 har återställts: %2 frimärken, %3 länder och %4 bilder.\n\r\n\r"
         u"Samlingen som den var har sparats i:\n\r%5"_s},
        {u"Exportera översikt"_s, u"CSV-filer (*.csv)|*.csv"_s, u"Exporterar översikten..."_s,
         u"Översikten har sparats i:\n\r%1\n\r\n\r%2 frimärken."_s},
        {u"Importera samling"_s, u"Läser den gamla samlingen..."_s,
         u"I %1 hittades:\n\r\n\r%2 länder\n\r%3 frimärken%4\n\r%5 värden i listorna"_s,
         u" från %1 till %2"_s, u"Hittades inte: %1"_s, u"Lästes inte: %1"_s,
         u"finns inte i Albumino"_s,
         u"Den nuvarande samlingen med %1 frimärken och %2 länder ersätts av den importerade. Den sparas först som en säkerhetskopia i:\n\r%3"_s,
         u"Ska samlingen importeras?"_s, u"Importera"_s,
         u"Ska de %1 bilderna i %2 också kopieras?"_s, u"Ja"_s, u"Nej"_s,
         u"Importerar samlingen..."_s,
         u"Samlingen har importerats: %1 frimärken, %2 länder, %3 värden i listorna och %4 bilder."_s,
         u"\n\r\n\rSamlingen som den var har sparats i:\n\r%1"_s},
        u"Det här landet har inga frimärken. Lägg till ett frimärke innan du hämtar en bild."_s,
        {u"%1: \"%2\" är inte ett belopp."_s, u"%1: \"%2\" är inte ett tal."_s,
         u"%1: \"%2\" är inte ett heltal."_s, u"%1: \"%2\" ligger inte mellan %3 och %4."_s,
         u"%1: \"%2\" har fler än 15 värdesiffror."_s},
        {u"Första sidan"_s, u"Föregående sida"_s, u"Nästa sida"_s, u"Sista sidan"_s, u"av %1"_s,
         u"Zooma ut"_s, u"Zooma in"_s, u"Verklig storlek"_s, u"Skriv ut..."_s,
         u"Skriv ut på en skrivare"_s, u"Spara som PDF..."_s, u"Spara listan som en PDF-fil"_s,
         u"Spara som PDF"_s, u"PDF-filer (*.pdf)|*.pdf"_s},
        u"Ta bort landet %1 och dess %2 frimärken (totalt värde %3)?\n\r\n\rFrimärkenas bilder ligger kvar i mappen Billeder."_s};
    // German is the only language besides English with status texts of its own, taken from
    // StatusText::german. It borrows only the English no-country sentence. The delete-country
    // confirmation keeps the other languages' order of placeholders: %1 is the country, %2 is its
    // stamp count and %3 is its total value.
    static const LanguageTexts deutsch{
        u"Deutsch"_s,
        u"Help/Tysk/index.html"_s,
        u"Dizadariduz"_s,
        u"Bevor Sie dieses Programm benutzen, empfelen wir Ihnen, die Anleitung zum Gebrauch "
        u"des Programmes zu lesen!"_s,
        english.noCountry,
        StatusText::german,
        u"Die Daten für dieses Programm befinden sich in: "_s,
        u"Es ist sehr wichtig, dass Sie eine Sicherungskopie von Daten-Dateien, mindestens "
        u"einmal pro Tag!"_s,
        u"Von großer Bedeutung!"_s,
        u"Dieses Programm sollte nicht geöffnet werden, während der Daten-Backup."_s,
        {u"Ordner für Sicherungskopien wählen"_s,
         u"Die Sicherungskopie wurde gespeichert in:\n\r%1\n\r\n\r%2 Briefmarken, %3 Länder und "
         u"%4 Bilder."_s,
         u"Die Sammlung wird gesichert..."_s,
         u"Abbrechen"_s,
         u"Ordner mit den Sicherungskopien wählen"_s,
         u"In diesem Ordner gibt es keine Sicherungskopien:\n\r%1"_s,
         u"Sicherungskopie wiederherstellen"_s,
         u"Wählen Sie die Sicherungskopie, die wiederhergestellt werden soll:"_s,
         {u"Datum"_s, u"Briefmarken"_s, u"Länder"_s, u"Bilder"_s, u"Art"_s},
         u"Automatisch"_s,
         u"Manuell"_s,
         u"Wiederherstellen"_s,
         u"Bestätigen"_s,
         u"Die Sammlung wird durch die Sicherungskopie vom %1 mit %2 Briefmarken, %3 Ländern und "
         u"%4 Bildern ersetzt.\n\r\n\rDie Sammlung, wie sie jetzt ist, wird zuerst als "
         u"Sicherungskopie gespeichert, damit die Wiederherstellung rückgängig gemacht werden "
         u"kann. Sie wird gespeichert in:\n\r%5"_s,
         u"OK"_s,
         u"Die Sicherungskopie wird wiederhergestellt..."_s,
         u"Die Sicherungskopie vom %1 wurde wiederhergestellt: %2 Briefmarken, %3 Länder und %4 "
         u"Bilder.\n\r\n\rDie Sammlung, wie sie war, wurde gespeichert in:\n\r%5"_s},
        {u"Übersicht exportieren"_s, u"CSV-Dateien (*.csv)|*.csv"_s,
         u"Die Übersicht wird exportiert..."_s,
         u"Die Übersicht wurde gespeichert in:\n\r%1\n\r\n\r%2 Briefmarken."_s},
        {u"Sammlung importieren"_s, u"Die alte Sammlung wird gelesen..."_s,
         u"In %1 gefunden:\n\r\n\r%2 Länder\n\r%3 Briefmarken%4\n\r%5 Werte in den Listen"_s,
         u" von %1 bis %2"_s, u"Nicht gefunden: %1"_s, u"Nicht gelesen: %1"_s,
         u"gibt es in Albumino nicht"_s,
         u"Die jetzige Sammlung mit %1 Briefmarken und %2 Ländern wird durch die importierte ersetzt. Sie wird zuerst als Sicherungskopie gespeichert in:\n\r%3"_s,
         u"Die Sammlung importieren?"_s, u"Importieren"_s, u"Die %1 Bilder in %2 auch kopieren?"_s,
         u"Ja"_s, u"Nein"_s, u"Die Sammlung wird importiert..."_s,
         u"Die Sammlung wurde importiert: %1 Briefmarken, %2 Länder, %3 Werte in den Listen und %4 Bilder."_s,
         u"\n\r\n\rDie Sammlung, wie sie war, wurde gespeichert in:\n\r%1"_s},
        u"Dieses Land hat keine Briefmarke. Legen Sie eine Briefmarke an, bevor Sie ein Bild holen."_s,
        {u"%1: \"%2\" ist kein Betrag."_s, u"%1: \"%2\" ist keine Zahl."_s,
         u"%1: \"%2\" ist keine ganze Zahl."_s, u"%1: \"%2\" liegt nicht zwischen %3 und %4."_s,
         u"%1: \"%2\" hat mehr als 15 gültige Ziffern."_s},
        {u"Erste Seite"_s, u"Vorherige Seite"_s, u"Nächste Seite"_s, u"Letzte Seite"_s, u"von %1"_s,
         u"Verkleinern"_s, u"Vergrößern"_s, u"Originalgröße"_s, u"Drucken..."_s,
         u"Auf einem Drucker drucken"_s, u"Als PDF speichern..."_s,
         u"Die Liste als PDF-Datei speichern"_s, u"Als PDF speichern"_s,
         u"PDF-Dateien (*.pdf)|*.pdf"_s},
        u"Das Land %1 und seine %2 Briefmarken (Gesamtwert %3) löschen?\n\r\n\rDie Bilder der Briefmarken bleiben im Ordner Billeder."_s};
    // The int is cast to Language and matched against the four non-Danish values. Any other index,
    // Danish's own or one that names no language, returns the Danish texts, the same fallback as
    // column() in the export headings.
    switch (Language(index)) {
    case Language::English:
        return english;
    case Language::Norsk:
        return norsk;
    case Language::Svensk:
        return svensk;
    case Language::Deutsch:
        return deutsch;
    default:
        return dansk;
    }
}
