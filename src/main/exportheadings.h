#pragma once

#include <QString>
#include <QStringList>

// The headings of the overview's export: for each field it writes, a word a reader knows, in
// each of the five languages. The grid keeps its designed titles, some of which are the
// stored names ("Aarstal", "VaerdiUbrugt"); a spreadsheet has no other explanation of its
// columns, so the export writes these words instead.

// The heading of `field` in the language whose index this is (Danish for an index that names
// none); empty for a field the export does not write.
QString exportHeading(const QString &field, int languageIndex);

// The same for any field a spreadsheet may fill, the ones the export does not write too.
QString fieldHeading(const QString &field, int languageIndex);

// Every field that has a heading, in the order of the table.
QStringList exportHeadingFields();

// The stamp field a spreadsheet's column heading names: the export's heading in any of the
// five languages, the grid's title or stored name, or a word collectors use for it, whatever
// the letter case, accents, blanks and points. Empty for a heading that names none.
QString fieldForHeading(const QString &heading);
