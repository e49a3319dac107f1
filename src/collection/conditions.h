#pragma once
// "Avanceret søgning": conditions on the stamps' fields, of which a listed stamp meets all or
// at least one, and the cases collectors ask for by name (a picture or none, no copies, more
// than one copy).

#include <QList>
#include <QString>
#include <QVariant>

struct Condition
{
    enum class Test
    {
        // on a field's text, letter case aside
        Contains,
        Is,
        BeginsWith,
        IsEmpty,
        // on a field's number: a text that is none meets none of them
        Equal,
        Less,
        Greater,
        Between,
        // on the stamp as a whole
        HasPicture,
        HasNoPicture,
        NoCopies,
        SeveralCopies,
    };

    Test test = Test::Contains;
    QString field; // a stamp field's stored name; none for the tests on the stamp as a whole
    QString text;  // what a text test looks for
    double number = 0;
    double upTo = 0; // the upper end of Between

    static bool onField(Test test) { return test < Test::HasPicture; }
    static bool onNumber(Test test) { return test >= Test::Equal && test <= Test::Between; }
    static bool onText(Test test) { return test <= Test::BeginsWith; }

    friend bool operator==(const Condition &, const Condition &) = default;
};

struct Conditions
{
    QList<Condition> list;
    bool any = false; // at least one of them instead of all

    bool isEmpty() const { return list.isEmpty(); }
    bool usePictures() const;

    // The table engine's filter text that keeps the stamps meeting them; the overview's
    // cursor knows the names kPictureTerm and kCopiesTerm beside the stamp fields.
    QString filterText() const;

    // As a saved list keeps them, and read back; a text that is not such (written by a later
    // version, or damaged) reads as no conditions.
    QString toText() const;
    static Conditions fromText(const QString &text);

    friend bool operator==(const Conditions &, const Conditions &) = default;
};

// The names the filter text uses for whether a stamp has a picture (1 or 0) and for its copies
// of all three conditions together.
inline constexpr char16_t kPictureTerm[] = u"HarBillede";
inline constexpr char16_t kCopiesTerm[] = u"Eksemplarer";
