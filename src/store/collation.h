#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// Text order and comparison as a Danish collector expects them, the same on every machine
// whatever its locale: letter case is ignored, accented letters sort with their base letter,
// and Æ, Ø, Å follow Z (Ä with Æ, Ö with Ø, Ü with Y).
namespace Collation {

// A byte string whose memcmp order is the Danish text order. Texts that differ only in
// letter case get equal keys, so a tie-break decides between them.
QByteArray sortKey(QStringView text);

// The order of a field whose digits are numbers, as catalogue numbers are: a run of digits
// sorts by its value (2 before 10, 12 before 12a before 100), texts around it as sortKey
// does, numbers before letters ("1001" before "D4"), blanks ignored. Texts that differ only
// in letter case, blanks or leading zeros get keys that differ only after the order.
QByteArray naturalSortKey(QStringView text);

// How an order field's values are compared.
enum class Order
{
    Number,
    Text,    // sortKey
    Natural, // naturalSortKey
};

// Whole-value equality ignoring letter case for every letter (æ/Æ, ø/Ø, å/Å, ä/Ä, ü/Ü ...).
bool equalsIgnoringCase(QStringView a, QStringView b);

} // namespace Collation
