/*
 * Turns a list of conditions into the table engine's filter text, and into and out of a compact
 * JSON text for saved lists. filterOf builds one clause per condition. filterText parenthesises
 * each clause and joins them with OR or AND, depending on `any`. toText and fromText both use
 * kTestNames, so a test is saved by its name rather than its enum number. fromText gives empty
 * Conditions as soon as one entry cannot be read.
 */
#include "conditions.h"

#include "store/filter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

namespace {

// The tests by the names a saved list keeps: never renumbered, so that lists keep meaning
// what they meant.
constexpr std::pair<Condition::Test, const char16_t *> kTestNames[] = {
    {Condition::Test::Contains, u"contains"},
    {Condition::Test::Is, u"is"},
    {Condition::Test::BeginsWith, u"begins"},
    {Condition::Test::IsEmpty, u"empty"},
    {Condition::Test::Equal, u"="},
    {Condition::Test::Less, u"<"},
    {Condition::Test::Greater, u">"},
    {Condition::Test::Between, u"between"},
    {Condition::Test::HasPicture, u"picture"},
    {Condition::Test::HasNoPicture, u"no picture"},
    {Condition::Test::NoCopies, u"no copies"},
    {Condition::Test::SeveralCopies, u"several copies"},
};

// A field's name as the filter reads it, whatever letters it holds.
QString field(const QString &name)
{
    return u'[' + name + u']';
}

// Both literals are made up front, even for tests that use neither. Filter::literal decides how
// each is quoted.
QString filterOf(const Condition &condition)
{
    using Test = Condition::Test;
    const QString name = field(condition.field);
    const QString text = Filter::literal(condition.text);
    const QString number = Filter::literal(condition.number);
    switch (condition.test) {
    case Test::Contains:
        return name + u" CONTAINS "_s + text;
    case Test::Is:
        return name + u" IS "_s + text;
    case Test::BeginsWith:
        return name + u" BEGINS "_s + text;
    case Test::IsEmpty:
        // Compares with the empty text itself, not with the condition's text.
        return name + u" = ''"_s;
    // Equal as the two ends of a range, so that it compares as numbers too, "12.0" as 12.
    case Test::Equal:
        return name + u" >= "_s + number + u" AND "_s + name + u" <= "_s + number;
    case Test::Less:
        return name + u" < "_s + number;
    case Test::Greater:
        return name + u" > "_s + number;
    case Test::Between:
        // `number` is the lower end and `upTo` the upper end. With number 5 and upTo 3, no value
        // is both >= 5 and <= 3, so nothing matches.
        return name + u" >= "_s + number + u" AND "_s + name + u" <= "_s +
               Filter::literal(condition.upTo);
    case Test::HasPicture:
        // The whole-stamp tests ignore `field` and name the cursor's own terms from the header.
        return QString::fromUtf16(kPictureTerm) + u" = 1"_s;
    case Test::HasNoPicture:
        return QString::fromUtf16(kPictureTerm) + u" = 0"_s;
    case Test::NoCopies:
        return QString::fromUtf16(kCopiesTerm) + u" = 0"_s;
    case Test::SeveralCopies:
        // A stamp with exactly one copy meets neither NoCopies nor SeveralCopies.
        return QString::fromUtf16(kCopiesTerm) + u" > 1"_s;
    }
    // Reached only for a Test outside the listed ones; filterText then wraps this as "()".
    return {};
}

} // namespace

bool Conditions::usePictures() const
{
    // False on an empty list; true once any condition is HasPicture or HasNoPicture.
    return std::any_of(list.begin(), list.end(), [](const Condition &condition) {
        return condition.test == Condition::Test::HasPicture ||
               condition.test == Condition::Test::HasNoPicture;
    });
}

QString Conditions::filterText() const
{
    // Parentheses keep the inner AND of an Equal or Between clause bound when the clauses are
    // joined by OR. For example: "([a] >= 1 AND [a] <= 5) OR ([b] CONTAINS …)". An empty list
    // gives an empty text.
    QStringList parts;
    for (const Condition &condition : list)
        parts.append(u'(' + filterOf(condition) + u')');
    return parts.join(any ? u" OR "_s : u" AND "_s);
}

QString Conditions::toText() const
{
    QJsonArray conditions;
    for (const Condition &condition : list) {
        QJsonObject object;
        for (const auto &[test, name] : kTestNames)
            if (test == condition.test)
                object[u"test"_s] = QString::fromUtf16(name);
        // Only what the test reads is written: Contains gets test, field and text; NoCopies gets
        // the test alone.
        if (Condition::onField(condition.test))
            object[u"field"_s] = condition.field;
        if (Condition::onText(condition.test))
            object[u"text"_s] = condition.text;
        if (Condition::onNumber(condition.test))
            object[u"number"_s] = condition.number;
        if (condition.test == Condition::Test::Between)
            object[u"upTo"_s] = condition.upTo;
        conditions.append(object);
    }
    const QJsonObject whole{{u"join"_s, any ? u"any"_s : u"all"_s}, {u"conditions"_s, conditions}};
    return QString::fromUtf8(QJsonDocument(whole).toJson(QJsonDocument::Compact));
}

Conditions Conditions::fromText(const QString &text)
{
    // A text that is not a JSON object reads as an empty object: join reads as "all", and there
    // are no conditions.
    const QJsonObject whole = QJsonDocument::fromJson(text.toUtf8()).object();
    Conditions read;
    // Any value but "any", a missing one included, means all.
    read.any = whole.value(u"join"_s).toString() == u"any";
    for (const QJsonValue &entry : whole.value(u"conditions"_s).toArray()) {
        const QJsonObject object = entry.toObject();
        Condition condition;
        bool known = false;
        for (const auto &[test, name] : kTestNames)
            if (object.value(u"test"_s).toString() == QStringView(name)) {
                condition.test = test;
                known = true;
            }
        condition.field = object.value(u"field"_s).toString();
        // One unknown test name, or a field test without a field, discards the whole list rather
        // than keeping part of it.
        if (!known || (Condition::onField(condition.test) && condition.field.isEmpty()))
            return {};
        // Missing keys read as an empty text or 0, the same as a fresh Condition's fields.
        condition.text = object.value(u"text"_s).toString();
        condition.number = object.value(u"number"_s).toDouble();
        condition.upTo = object.value(u"upTo"_s).toDouble();
        read.list.append(condition);
    }
    return read;
}
