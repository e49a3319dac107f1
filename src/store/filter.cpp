/*
 * Turns a filter text into a tree of Node values and that tree into an SQL condition. Parser reads
 * the text one token ahead: advance fills m_token, and the descent through parseOr, parseAnd,
 * parseNot and parseOperand gives OR the lowest precedence, then AND, then NOT and parentheses,
 * with one comparison at each leaf. Expression::parse keeps the root, fieldNames walks it, and
 * toSql hands it to SqlWriter. SqlWriter writes SQL text and appends each literal to the caller's
 * parameter vector in the same order as its '?' placeholders. The free functions literal and
 * equals go the other way, making filter text from values.
 */
#include "filter.h"

#include "databaseerror.h"

#include <algorithm>

namespace Filter {

using namespace Qt::Literals::StringLiterals;

// One node of the parsed tree. Field, Text and Number are leaves. Compare holds its operator in
// text and its operands in left and right. And and Or use both children. Not uses only left, and
// its right stays null.
struct Node
{
    enum class Kind
    {
        Field,
        Text,
        Number,
        Compare,
        And,
        Or,
        Not
    };
    Kind kind;
    QString text; // field name, literal text, or comparison operator
    // Set only for Number nodes: a qlonglong when the token had no '.' and fit, else a double.
    QVariant number;
    std::unique_ptr<Node> left;
    std::unique_ptr<Node> right;
};

namespace {

// One lexical token with its text and the 0-based offset where it started, which error messages
// report. Kind::End is the default and marks the end of the input.
struct Token
{
    enum class Kind
    {
        End,
        Identifier,
        Text,
        Number,
        Operator,
        Open,
        Close
    };
    Kind kind = Kind::End;
    QString text;
    qsizetype position = 0;
};

class Parser
{
public:
    // Reads the first token at once, so m_token is always the current lookahead; a bad first
    // character throws from here.
    Parser(const QString &text, const QString &context) : m_text(text), m_context(context)
    {
        advance();
    }

    std::unique_ptr<Node> parseAll()
    {
        auto root = parseOr();
        // Anything left after a complete expression, such as a stray ')', is an error rather than
        // being ignored.
        if (m_token.kind != Token::Kind::End)
            fail(QStringLiteral("unexpected '%1'").arg(m_token.text));
        return root;
    }

private:
    [[noreturn]] void fail(const QString &what) const
    {
        // The position is reported 1-based, so offset 0 shows as position 1. It is the current
        // token's start, so errors raised inside advance point at the token being read.
        throw EFilterError(QStringLiteral("%1: the filter \"%2\" is not valid: %3 at position %4")
                               .arg(m_context, m_text, what)
                               .arg(m_token.position + 1));
    }

    // Keywords are identifiers compared without regard to case, so 'and', 'AND' and 'And' all
    // match.
    bool isKeyword(const char *word) const
    {
        return m_token.kind == Token::Kind::Identifier &&
               m_token.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    // A number begins with a digit, or with '.' followed by a digit: '.5' starts a number, a lone
    // '.' does not. The caller must pass an offset below m_text.size().
    bool startsNumber(qsizetype at) const
    {
        const QChar ch = m_text.at(at);
        return ch.isDigit() ||
               (ch == u'.' && at + 1 < m_text.size() && m_text.at(at + 1).isDigit());
    }

    void advance()
    {
        const qsizetype length = m_text.size();
        // Skips whitespace, then records where the token starts before reading it.
        while (m_pos < length && m_text.at(m_pos).isSpace())
            ++m_pos;
        m_token = Token{};
        m_token.position = m_pos;
        if (m_pos >= length)
            return;
        const QChar ch = m_text.at(m_pos);
        // Quoted text: a doubled quote stands for one quote, so 'it''s' yields it's. Reaching the
        // end before the closing quote throws.
        if (ch == u'\'') {
            QString value;
            ++m_pos;
            for (;;) {
                if (m_pos >= length)
                    fail(QStringLiteral("unterminated text"));
                if (m_text.at(m_pos) == u'\'') {
                    if (m_pos + 1 < length && m_text.at(m_pos + 1) == u'\'') {
                        value.append(u'\'');
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
                value.append(m_text.at(m_pos++));
            }
            m_token.kind = Token::Kind::Text;
            m_token.text = value;
        } else if (ch == u'[') {
            // A bracketed field name may hold spaces and operators. It runs to the first ']' and
            // is trimmed, so [ Unit price ] names Unit price; brackets cannot nest.
            const qsizetype close = m_text.indexOf(u']', m_pos);
            if (close < 0)
                fail(QStringLiteral("missing ']'"));
            m_token.kind = Token::Kind::Identifier;
            m_token.text = m_text.mid(m_pos + 1, close - m_pos - 1).trimmed();
            m_pos = close + 1;
            if (m_token.text.isEmpty())
                fail(QStringLiteral("empty field name"));
        } else if (ch.isDigit() || startsNumber(m_pos) ||
                   (ch == u'-' && m_pos + 1 < length && startsNumber(m_pos + 1))) {
            const qsizetype start = m_pos;
            if (ch == u'-')
                ++m_pos;
            while (m_pos < length && (m_text.at(m_pos).isDigit() || m_text.at(m_pos) == u'.'))
                ++m_pos;
            m_token.kind = Token::Kind::Number;
            m_token.text = m_text.mid(start, m_pos - start);
        } else if (ch.isLetter() || ch == u'_') {
            // A bare identifier starts with a letter or '_' and goes on with letters, digits or
            // '_'. Keywords are lexed the same way and are told apart only by isKeyword.
            const qsizetype start = m_pos;
            while (m_pos < length &&
                   (m_text.at(m_pos).isLetterOrNumber() || m_text.at(m_pos) == u'_'))
                ++m_pos;
            m_token.kind = Token::Kind::Identifier;
            m_token.text = m_text.mid(start, m_pos - start);
        } else if (ch == u'(' || ch == u')') {
            m_token.kind = ch == u'(' ? Token::Kind::Open : Token::Kind::Close;
            m_token.text = ch;
            ++m_pos;
        } else if (ch == u'=' || ch == u'<' || ch == u'>') {
            // Longest match: '<>', '<=' and '>=' become one token. In '=<' the '<' stays a
            // separate token, so the comparison then fails in parseOperand.
            m_token.kind = Token::Kind::Operator;
            m_token.text = ch;
            ++m_pos;
            if (m_pos < length) {
                const QChar next = m_text.at(m_pos);
                if ((ch == u'<' && (next == u'>' || next == u'=')) ||
                    (ch == u'>' && next == u'=')) {
                    m_token.text.append(next);
                    ++m_pos;
                }
            }
        } else {
            // Stores the character so the token holds it; fail reports the token's start, which is
            // this character.
            m_token.text = ch;
            fail(QStringLiteral("unexpected '%1'").arg(ch));
        }
    }

    // Builds an interior node. For a Compare node the caller sets the operator in text afterwards.
    std::unique_ptr<Node> binary(Node::Kind kind, std::unique_ptr<Node> left,
                                 std::unique_ptr<Node> right)
    {
        auto node = std::make_unique<Node>();
        node->kind = kind;
        node->left = std::move(left);
        node->right = std::move(right);
        return node;
    }

    // Left-associative: 'a=1 or b=2 or c=3' becomes Or(Or(a,b),c), a left-leaning chain that
    // SqlWriter::write writes flat.
    std::unique_ptr<Node> parseOr()
    {
        auto left = parseAnd();
        while (isKeyword("or")) {
            advance();
            left = binary(Node::Kind::Or, std::move(left), parseAnd());
        }
        return left;
    }

    std::unique_ptr<Node> parseAnd()
    {
        auto left = parseNot();
        while (isKeyword("and")) {
            advance();
            left = binary(Node::Kind::And, std::move(left), parseNot());
        }
        return left;
    }

    // Counts the NOT and '(' levels that are open. Each caller decrements m_nesting after its
    // sub-parse returns. Input such as a thousand '(' therefore throws at the eleventh level
    // instead of recursing further.
    void enter()
    {
        if (++m_nesting > maxNesting)
            fail(QStringLiteral("nested too deeply"));
    }

    // Parses the tightest-binding forms: NOT, a parenthesised expression, or one comparison of two
    // operands. A comparison is required, so a bare 'x' throws "missing comparison" and 'x and y'
    // throws "unexpected 'and'".
    std::unique_ptr<Node> parseNot()
    {
        if (isKeyword("not")) {
            enter();
            advance();
            auto node = binary(Node::Kind::Not, parseNot(), nullptr);
            --m_nesting;
            return node;
        }
        if (m_token.kind == Token::Kind::Open) {
            enter();
            advance();
            auto inner = parseOr();
            if (m_token.kind != Token::Kind::Close)
                fail(QStringLiteral("missing ')'"));
            advance();
            --m_nesting;
            return inner;
        }
        auto left = parseOperand();
        const bool textOperator = isTextOperator();
        if (m_token.kind != Token::Kind::Operator && !textOperator)
            fail(m_token.kind == Token::Kind::End
                     ? QStringLiteral("missing comparison")
                     : QStringLiteral("unexpected '%1'").arg(m_token.text));
        // The count runs across the whole filter, so it bounds the SQL length and the parameter
        // count however the comparisons are grouped.
        if (++m_comparisons > maxComparisons)
            fail(QStringLiteral("too many comparisons"));
        // Word operators are upper-cased so SqlWriter can match CONTAINS, BEGINS and IS exactly;
        // symbol operators are kept as written.
        const QString op = textOperator ? m_token.text.toUpper() : m_token.text;
        advance();
        // Either side may be a field, a text or a number, so '5 < price' and 'a = b' parse as
        // well.
        auto node = binary(Node::Kind::Compare, std::move(left), parseOperand());
        node->text = op;
        return node;
    }

    bool isTextOperator() const
    {
        return isKeyword("contains") || isKeyword("begins") || isKeyword("is");
    }

    std::unique_ptr<Node> parseOperand()
    {
        auto node = std::make_unique<Node>();
        node->text = m_token.text;
        switch (m_token.kind) {
        case Token::Kind::Identifier:
            // Reserved words are rejected where a value is expected, so 'a = and' throws.
            if (isKeyword("and") || isKeyword("or") || isKeyword("not") || isTextOperator())
                fail(QStringLiteral("unexpected '%1'").arg(m_token.text));
            node->kind = Node::Kind::Field;
            break;
        case Token::Kind::Text:
            node->kind = Node::Kind::Text;
            break;
        case Token::Kind::Number: {
            node->kind = Node::Kind::Number;
            bool ok = false;
            if (!m_token.text.contains(u'.')) {
                const qlonglong value = m_token.text.toLongLong(&ok);
                node->number = value;
            }
            if (!ok) {
                const double value = m_token.text.toDouble(&ok);
                if (!ok)
                    fail(QStringLiteral("bad number '%1'").arg(m_token.text));
                node->number = value;
            }
            break;
        }
        // fail never returns, so nothing falls through into default.
        case Token::Kind::End:
            fail(QStringLiteral("missing value"));
        default:
            fail(QStringLiteral("unexpected '%1'").arg(m_token.text));
        }
        // Consumes the operand token, so the caller next sees the token after it.
        advance();
        return node;
    }

    // SQLite's parser overflows at about a hundred open parentheses and refuses expressions
    // over a thousand deep; an accepted filter stays well below both.
    static constexpr int maxNesting = 10;
    static constexpr int maxComparisons = 500;

    QString m_text;
    QString m_context;
    qsizetype m_pos = 0;
    Token m_token;
    int m_nesting = 0;
    int m_comparisons = 0;
};

// Gathers each distinct field name depth first, left before right. Names that differ only in case
// count once, keeping the first spelling met.
void collectFields(const Node *node, QStringList &names)
{
    if (!node)
        return;
    if (node->kind == Node::Kind::Field && !names.contains(node->text, Qt::CaseInsensitive))
        names.append(node->text);
    collectFields(node->left.get(), names);
    collectFields(node->right.get(), names);
}

// Decides whether write may use LIKE: true when every character is below 0x80.
bool isPlainAscii(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Holds references to the caller's column mapping, context and parameter vector, so it must not
// outlive the toSql call that makes it. Each Text or Number operand it writes appends one value to
// parameters, matching one '?'.
struct SqlWriter
{
    const std::function<QString(const QString &)> &columnFor;
    const QString &context;
    std::vector<QVariant> &parameters;

    QString operand(const Node *node)
    {
        switch (node->kind) {
        case Node::Kind::Field: {
            // columnFor returns the column already quoted. An empty result means the field is
            // unknown and stops the whole conversion with EFilterError.
            const QString column = columnFor(node->text);
            if (column.isEmpty())
                throw EFilterError(QStringLiteral("%1: the filter names the unknown field '%2'")
                                       .arg(context, node->text));
            return column;
        }
        case Node::Kind::Text:
            parameters.emplace_back(node->text);
            return QStringLiteral("?");
        // Only Number nodes reach here; the QVariant keeps its integer or double type.
        default:
            parameters.push_back(node->number);
            return QStringLiteral("?");
        }
    }

    QString write(const Node *node)
    {
        switch (node->kind) {
        case Node::Kind::And:
        case Node::Kind::Or: {
            // A chain of one operator is written flat: SQLite's parser overflows at about a
            // hundred open parentheses. Parameters are appended in text order.
            std::vector<const Node *> rights;
            // Walks down the left spine while the node has the same operator, collecting right
            // children. For Or(Or(a,b),c), rights holds c then b and leftmost is a. Writing
            // leftmost and then rights in reverse gives (a OR b OR c), with parameters in text
            // order. A chain of the other operator inside is written as its own group.
            const Node *leftmost = node;
            for (; leftmost->kind == node->kind; leftmost = leftmost->left.get())
                rights.push_back(leftmost->right.get());
            const QString op = node->kind == Node::Kind::And ? u" AND "_s : u" OR "_s;
            QString sql = u'(' + write(leftmost);
            for (auto it = rights.rbegin(); it != rights.rend(); ++it)
                sql += op + write(*it);
            return sql + u')';
        }
        case Node::Kind::Not:
            return u"(NOT "_s + write(node->left.get()) + u')';
        default:
            break;
        }
        // An empty field counts as blank: '' matches it, whatever the file stored.
        const Node *left = node->left.get();
        const Node *right = node->right.get();
        // Equality against '' is rewritten so that a NULL field counts as empty: name = '' becomes
        // (IFNULL(col, '') = '') and binds no parameter. Only = and <> with a field on one side
        // qualify.
        const bool emptyText = (left->kind == Node::Kind::Text && left->text.isEmpty()) ||
                               (right->kind == Node::Kind::Text && right->text.isEmpty());
        const Node *field = left->kind == Node::Kind::Field ? left : right;
        if (emptyText && field->kind == Node::Kind::Field &&
            (node->text == u"=" || node->text == u"<>")) {
            const QString column = operand(field);
            return node->text == u"=" ? u"(IFNULL("_s + column + u", '') = '')"_s
                                      : u"(IFNULL("_s + column + u", '') <> '')"_s;
        }
        // Writes the left side before the right, so parameters are appended in text order before
        // the operator picks the SQL form.
        const QString lhs = operand(left);
        const QString rhs = operand(right);
        // Texts compared with letter case aside, as the user reads them: "fyr" is in
        // "Fyrtårn", "Æ" begins "æble". An empty field is an empty text. A text of plain
        // ASCII is looked for with SQLite's LIKE, which sets ASCII case aside by itself and
        // spares folding every record's text.
        if (right->kind == Node::Kind::Text && isPlainAscii(right->text) &&
            (node->text == u"CONTAINS" || node->text == u"BEGINS" || node->text == u"IS")) {
            // The right side is a text here, so the last parameter appended is its value. That
            // value is replaced by a LIKE pattern with \, % and _ escaped: name CONTAINS '5%'
            // binds %5\%%. IS gets no wildcard, so LIKE must match the whole text.
            QString pattern = right->text;
            pattern.replace(u'\\', u"\\\\"_s).replace(u'%', u"\\%"_s).replace(u'_', u"\\_"_s);
            if (node->text == u"CONTAINS")
                pattern = u'%' + pattern + u'%';
            else if (node->text == u"BEGINS")
                pattern += u'%';
            parameters.back() = pattern;
            return u"(IFNULL("_s + lhs + u", '') LIKE "_s + rhs + u" ESCAPE '\\')"_s;
        }
        // Reached for a non-ASCII text, or when the right side is not a text: both sides go
        // through albumino_fold. instr is 1-based, so = 1 means the right text begins the left.
        if (node->text == u"CONTAINS")
            return u"(instr(albumino_fold("_s + lhs + u"), albumino_fold("_s + rhs + u")) > 0)"_s;
        if (node->text == u"BEGINS")
            return u"(instr(albumino_fold("_s + lhs + u"), albumino_fold("_s + rhs + u")) = 1)"_s;
        if (node->text == u"IS")
            return u"(albumino_fold("_s + lhs + u") = albumino_fold("_s + rhs + u"))"_s;
        // A field ordered against a number compares as a number, whatever the file stored:
        // "900" comes before "1000", and an empty or wordy text is below and above nothing.
        if ((node->text.startsWith(u'<') || node->text.startsWith(u'>')) && node->text != u"<>" &&
            (left->kind == Node::Kind::Number) != (right->kind == Node::Kind::Number)) {
            // A number stored as one is compared as it is; only a text is read.
            const auto asNumber = [](const Node *side, const QString &sql) {
                // A number literal is used as written. The other side is used as stored when
                // SQLite holds it as an integer or real, and otherwise goes through
                // albumino_number.
                return side->kind == Node::Kind::Number
                           ? sql
                           : u"(CASE WHEN typeof("_s + sql + u") IN ('integer', 'real') THEN "_s +
                                 sql + u" ELSE albumino_number("_s + sql + u") END)"_s;
            };
            // Taken only for <, <=, > or >= when exactly one side is a number literal. IFNULL(...,
            // 0) turns a NULL comparison result into false.
            return u"(IFNULL("_s + asNumber(left, lhs) + u' ' + node->text + u' ' +
                   asNumber(right, rhs) + u", 0))"_s;
        }
        // An empty field differs from every value: IS NOT is the null-safe <>.
        const QString op = node->text == u"<>" ? u"IS NOT"_s : node->text;
        // All remaining cases are written with the operator as is: =, <> as IS NOT, and orderings
        // where both sides or neither side are number literals.
        return u'(' + lhs + u' ' + op + u' ' + rhs + u')';
    }
};

} // namespace

Expression::Expression() = default;
Expression::~Expression() = default;
Expression::Expression(Expression &&) noexcept = default;
Expression &Expression::operator=(Expression &&) noexcept = default;

// A blank or whitespace-only text gives an Expression with no root: isEmpty is true and toSql
// returns an empty string.
Expression Expression::parse(const QString &text, const QString &context)
{
    Expression expression;
    if (text.trimmed().isEmpty())
        return expression;
    // Parser throws on any ill-formed text before the assignment, so no partial tree is stored.
    expression.m_root = Parser(text, context).parseAll();
    return expression;
}

QStringList Expression::fieldNames() const
{
    QStringList names;
    collectFields(m_root.get(), names);
    return names;
}

QString Expression::toSql(const std::function<QString(const QString &)> &columnFor,
                          const QString &context, std::vector<QVariant> &parameters) const
{
    // An empty filter appends nothing to parameters.
    if (!m_root)
        return {};
    SqlWriter writer{columnFor, context, parameters};
    return writer.write(m_root.get());
}

// Quotes a text for the filter language by doubling each quote, the inverse of the lexer's rule:
// it's becomes 'it''s'.
QString literal(const QString &value)
{
    QString quoted = value;
    quoted.replace(u'\'', u"''"_s);
    return u'\'' + quoted + u'\'';
}

QString literal(double value)
{
    // Writes six decimals, then drops trailing zeros and a bare dot. 2.5 gives 2.500000 and then
    // 2.5; 100 gives 100 because the dot stops the trimming; -0.0000001 gives -0.000000, trims to
    // -0 and is returned as 0.
    QString text = QString::number(value, 'f', 6);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text == u"-0" ? u"0"_s : text;
}

QString equals(const QString &fieldName, const QString &value)
{
    // Builds filter text, not SQL. The field name is inserted as given, without brackets, and the
    // value goes through literal.
    return fieldName + u" = "_s + literal(value);
}

} // namespace Filter
