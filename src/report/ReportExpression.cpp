/*
 * Turns the bracketed expressions of memo texts into immutable trees, evaluates them against an
 * ExprContext, and formats the results as text. Parser reads one token at a time through advance()
 * and builds nodes bottom-up through make(). It keeps only the first error, so parse() returns
 * either a whole tree or null with a message. parseMemoText() splits a memo into literal and
 * expression parts, parsing each expression once; evaluate() walks a tree and asks the context for
 * fields, variables and aggregates. formatValue() and formatFixed() turn the resulting QVariant
 * into text, and the collect functions list what a tree reads.
 */
#include "ReportExpression.h"

#include <QDate>
#include <QDateTime>
#include <cmath>

using namespace Qt::StringLiterals;

namespace report {

namespace {

// One lexical unit: text holds the token's characters with any quotes stripped (or a message for
// an unclosed quote), and number is set only for Number tokens.
struct Token
{
    // String comes from single quotes and becomes a literal value; Quoted comes from double quotes
    // and is accepted only as a field name after an alias.
    enum Kind { End, Number, String, Quoted, Ident, Punct, Bad };
    Kind kind = End;
    QString text;
    double number = 0;
};

bool isIdentStart(QChar c) { return c.isLetter() || c == u'_'; }
// Digits and '#' may follow the first letter, so "Page#" or "MasterData1" forms a single
// identifier.
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'#'; }

class Parser
{
public:
    explicit Parser(const QString &s) : m_s(s) { advance(); }

    // Returns null whenever any error was recorded; the message is written only when error is
    // non-null. Over-long text is refused before expr() runs.
    ExprPtr parse(QString *error)
    {
        ExprPtr e;
        if (m_s.size() > MaxExpressionLength)
            fail(u"表达式太长 (最多 %1 个字符)"_s.arg(MaxExpressionLength));
        else
            e = expr();
        // A valid prefix followed by more input, such as "1 2", is an error rather than a silently
        // truncated tree.
        if (m_error.isEmpty() && m_tok.kind != Token::End)
            fail(u"多余的内容: %1"_s.arg(m_tok.text));
        if (!m_error.isEmpty()) {
            if (error)
                *error = m_error;
            return {};
        }
        return e;
    }

private:
    void fail(const QString &msg)
    {
        // Only the first failure is kept, so messages raised while unwinding after it cannot
        // replace the real cause.
        if (m_error.isEmpty())
            m_error = msg;
    }

    void advance()
    {
        while (m_pos < m_s.size() && m_s.at(m_pos).isSpace())
            ++m_pos;
        m_tok = Token();
        if (m_pos >= m_s.size())
            return;
        const QChar c = m_s.at(m_pos);
        if (c.isDigit() || (c == u'.' && m_pos + 1 < m_s.size() && m_s.at(m_pos + 1).isDigit())) {
            const qsizetype start = m_pos;
            while (m_pos < m_s.size() && (m_s.at(m_pos).isDigit() || m_s.at(m_pos) == u'.'))
                ++m_pos;
            m_tok.text = m_s.mid(start, m_pos - start);
            bool ok = false;
            m_tok.number = m_tok.text.toDouble(&ok);
            m_tok.kind = ok ? Token::Number : Token::Bad;
        } else if (c == u'\'' || c == u'"') {
            const qsizetype start = ++m_pos;
            while (m_pos < m_s.size() && m_s.at(m_pos) != c)
                ++m_pos;
            // An unclosed quote swallows the rest of the input and yields a Bad token, which
            // primary() then reports.
            if (m_pos >= m_s.size()) {
                m_tok.kind = Token::Bad;
                m_tok.text = u"缺少引号"_s;
                return;
            }
            m_tok.text = m_s.mid(start, m_pos - start);
            m_tok.kind = c == u'"' ? Token::Quoted : Token::String;
            ++m_pos;
        } else if (isIdentStart(c)) {
            const qsizetype start = m_pos;
            while (m_pos < m_s.size() && isIdentChar(m_s.at(m_pos)))
                ++m_pos;
            m_tok.text = m_s.mid(start, m_pos - start);
            m_tok.kind = Token::Ident;
        } else if (u"+-*/(),.<>"_s.contains(c)) {
            m_tok.kind = Token::Punct;
            m_tok.text = QString(c);
            ++m_pos;
        } else {
            // Any other character becomes a one-character Bad token and is consumed, so scanning
            // always moves forward.
            m_tok.kind = Token::Bad;
            m_tok.text = QString(c);
            ++m_pos;
        }
    }

    bool isPunct(char16_t c) const { return m_tok.kind == Token::Punct && m_tok.text.at(0) == QChar(c); }
    bool expect(char16_t c)
    {
        if (!isPunct(c)) {
            fail(u"缺少 %1"_s.arg(QChar(c)));
            return false;
        }
        advance();
        return true;
    }

    // Every tree level is a level of recursion when printing; the parser's own
    // recursion (brackets, signs) is counted the same way.
    ExprPtr make(ExprNode n)
    {
        // Height is one more than the tallest child, so in "1+2+3" the leaves have height 1, the
        // inner sum 2 and the outer sum 3; a chain of 100 '+' reaches 101 and is refused.
        for (const ExprPtr &a : n.args)
            n.height = std::max(n.height, a->height + 1);
        if (n.height > MaxExpressionDepth) {
            tooDeep();
            return {};
        }
        return std::make_shared<const ExprNode>(std::move(n));
    }
    void tooDeep() { fail(u"表达式嵌套太深 (最多 %1 层)"_s.arg(MaxExpressionDepth)); }

    // Depth counter whose constructor raises m_depth and whose destructor lowers it on every
    // return path, including early failures.
    struct Level
    {
        Parser &p;
        explicit Level(Parser &parser) : p(parser) { ++p.m_depth; }
        ~Level() { --p.m_depth; }
        bool tooDeep() const
        {
            if (p.m_depth <= MaxExpressionDepth)
                return false;
            p.tooDeep();
            return true;
        }
    };

    ExprPtr expr()
    {
        // Each nested expr() call, from brackets or function arguments, adds a level, so
        // "((((1))))" is limited even though brackets create no node.
        const Level level(*this);
        if (level.tooDeep())
            return {};
        ExprPtr l = term();
        // The loop builds a left-leaning tree, so "8-3-2" evaluates as (8-3)-2 = 3. The operator
        // is copied before advance() replaces the token.
        while (l && (isPunct(u'+') || isPunct(u'-'))) {
            ExprNode n{.kind = ExprNode::Binary, .op = m_tok.text.at(0)};
            advance();
            ExprPtr r = term();
            if (!r)
                return {};
            n.args = {l, r};
            l = make(std::move(n));
        }
        return l;
    }

    // Binds one level tighter than expr(), so "1+2*3" groups the product first.
    ExprPtr term()
    {
        ExprPtr l = unary();
        while (l && (isPunct(u'*') || isPunct(u'/'))) {
            ExprNode n{.kind = ExprNode::Binary, .op = m_tok.text.at(0)};
            advance();
            ExprPtr r = unary();
            if (!r)
                return {};
            n.args = {l, r};
            l = make(std::move(n));
        }
        return l;
    }

    ExprPtr unary()
    {
        // Each leading minus adds one Negate node and one depth level, so "--5" becomes
        // Negate(Negate(5)).
        if (isPunct(u'-')) {
            const Level level(*this);
            if (level.tooDeep())
                return {};
            advance();
            ExprPtr e = unary();
            if (!e)
                return {};
            return make(ExprNode{.kind = ExprNode::Negate, .args = {e}});
        }
        return primary();
    }

    // The field name may be double-quoted or a bare identifier, so B."MemName" and B.MemName give
    // the same node.
    ExprPtr fieldAfterAlias(const QString &alias)
    {
        // current token is '.'
        advance();
        if (m_tok.kind != Token::Quoted && m_tok.kind != Token::Ident) {
            fail(u"%1. 之后应为字段名"_s.arg(alias));
            return {};
        }
        ExprNode n{.kind = ExprNode::Field, .alias = alias, .name = m_tok.text};
        advance();
        return make(std::move(n));
    }

    // An identifier followed by '.' is a field, followed by '(' is a call, and otherwise is a
    // variable name. A double-quoted string outside a field reaches the default branch and is
    // reported as unrecognised.
    ExprPtr primary()
    {
        switch (m_tok.kind) {
        case Token::Number: {
            ExprNode n{.kind = ExprNode::Literal, .value = m_tok.number};
            advance();
            return make(std::move(n));
        }
        case Token::String: {
            ExprNode n{.kind = ExprNode::Literal, .value = m_tok.text};
            advance();
            return make(std::move(n));
        }
        case Token::Ident: {
            const QString name = m_tok.text;
            advance();
            if (isPunct(u'.'))
                return fieldAfterAlias(name);
            if (isPunct(u'(')) {
                advance();
                // Upper-casing here lets evaluate() compare against fixed upper-case names.
                ExprNode n{.kind = ExprNode::Call, .name = name.toUpper()};
                if (!isPunct(u')')) {
                    for (;;) {
                        ExprPtr a = expr();
                        if (!a)
                            return {};
                        n.args.append(a);
                        if (!isPunct(u','))
                            break;
                        advance();
                    }
                }
                if (!expect(u')'))
                    return {};
                return make(std::move(n));
            }
            return make(ExprNode{.kind = ExprNode::Name, .name = name});
        }
        case Token::Punct:
            // Brackets return the inner tree itself, adding no node and no height.
            if (isPunct(u'(')) {
                advance();
                ExprPtr e = expr();
                if (!e || !expect(u')'))
                    return {};
                return e;
            }
            // "<alias.field>" yields exactly the same Field node as the form without angle
            // brackets.
            if (isPunct(u'<')) {
                advance();
                if (m_tok.kind != Token::Ident) {
                    fail(u"< 之后应为数据集名"_s);
                    return {};
                }
                const QString alias = m_tok.text;
                advance();
                if (!isPunct(u'.')) {
                    fail(u"< 之后应为 数据集.\"字段\""_s);
                    return {};
                }
                ExprPtr f = fieldAfterAlias(alias);
                if (!f || !expect(u'>'))
                    return {};
                return f;
            }
            fail(u"意外的符号 %1"_s.arg(m_tok.text));
            return {};
        case Token::End:
            fail(u"表达式不完整"_s);
            return {};
        default:
            fail(u"无法识别: %1"_s.arg(m_tok.text));
            return {};
        }
    }

    // Held by reference, so the string must outlive the Parser; parseExpression() meets this by
    // using a temporary.
    const QString &m_s;
    qsizetype m_pos = 0;
    int m_depth = 0;
    Token m_tok;
    QString m_error;
};

bool isText(const QVariant &v)
{
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QChar;
}

bool isAggregate(const QString &f)
{
    return f == "SUM"_L1 || f == "COUNT"_L1 || f == "AVG"_L1 || f == "MIN"_L1 || f == "MAX"_L1;
}

// True only for a non-empty pattern made entirely of 0, #, comma and dot: "#,##0.00" qualifies,
// "yyyy-MM-dd" does not.
bool isNumericFormat(const QString &f)
{
    if (f.isEmpty())
        return false;
    for (QChar c : f)
        if (c != u'0' && c != u'#' && c != u',' && c != u'.')
            return false;
    return true;
}

bool isDay0(const QDate &d) { return d == QDate(1899, 12, 30); }

// Prints six decimals, then removes trailing zeros and a bare dot: 2.5 gives "2.5", 3.0 gives "3",
// and -0.0000001 becomes "-0" and then "0". Magnitudes of 1e15 and above use 15 significant digits
// instead.
QString plainNumber(double d)
{
    if (!std::isfinite(d))
        return {};
    if (std::abs(d) >= 1e15)
        return QString::number(d, 'g', 15);
    QString s = QString::number(d, 'f', 6);
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.'))
        s.chop(1);
    if (s == "-0"_L1)
        s = u"0"_s;
    return s;
}

} // namespace

ExprPtr parseExpression(const QString &text, QString *error)
{
    return Parser(text).parse(error);
}

// Every failure is an invalid QVariant, which propagates up through Negate and Binary and prints
// as empty text.
QVariant evaluate(const ExprNode &n, ExprContext &ctx)
{
    switch (n.kind) {
    case ExprNode::Literal:
        return n.value;
    case ExprNode::Field:
        return ctx.field(n.alias, n.name);
    case ExprNode::Name:
        return ctx.variable(n.name);
    case ExprNode::Negate: {
        const QVariant v = evaluate(*n.args.at(0), ctx);
        bool ok = false;
        const double d = v.toDouble(&ok);
        // The operand is rejected only when it is invalid, or non-null and not convertible to a
        // number; a null value passes.
        if (!v.isValid() || (!ok && !v.isNull()))
            return {};
        return -d;
    }
    case ExprNode::Binary: {
        const QVariant l = evaluate(*n.args.at(0), ctx);
        const QVariant r = evaluate(*n.args.at(1), ctx);
        if (!l.isValid() || !r.isValid())
            return {};
        // Text joining applies only to '+': 'No. ' + 12 gives "No. 12", with both sides formatted
        // without a pattern.
        if (n.op == u'+' && (isText(l) || isText(r)))
            return QVariant(formatValue(l, {}) + formatValue(r, {}));
        bool okL = false, okR = false;
        // Null operands count as zero, so a null field plus 5 yields 5.
        const double a = l.isNull() ? 0.0 : l.toDouble(&okL);
        const double b = r.isNull() ? 0.0 : r.toDouble(&okR);
        if ((!okL && !l.isNull()) || (!okR && !r.isNull()))
            return {};
        switch (n.op.unicode()) {
        case u'+': return a + b;
        case u'-': return a - b;
        case u'*': return a * b;
        // Division by zero gives an invalid result instead of infinity.
        case u'/': return b == 0 ? QVariant() : QVariant(a / b);
        }
        return {};
    }
    case ExprNode::Call: {
        if (!isAggregate(n.name)) {
            ctx.unknownFunction(n.name);
            return {};
        }
        const ExprNode *arg = nullptr;
        QString band;
        QList<ExprPtr> args = n.args;
        // A trailing bare name becomes the band when there are exactly two arguments, or for
        // COUNT. SUM(F."Price", MasterData1) has one argument and a band, COUNT(MasterData1) has
        // only a band, and SUM(Total) keeps Total as its argument.
        if (!args.isEmpty() && args.last()->kind == ExprNode::Name && (args.size() == 2 || n.name == "COUNT"_L1)) {
            band = args.last()->name;
            args.removeLast();
        }
        if (!args.isEmpty())
            arg = args.first().get();
        // Once the band is removed, at most one argument may remain, and only COUNT may have none.
        if (args.size() > 1 || (!arg && n.name != "COUNT"_L1)) {
            ctx.unknownFunction(n.name);
            return {};
        }
        return ctx.aggregate(n.name, arg, band);
    }
    }
    return {};
}

// Text outside brackets is gathered into literal parts, and each bracketed span becomes one part
// holding its source, tree and any error. "Total: [SUM(x)] yuan" gives the literal "Total: ", an
// expression with source "SUM(x)", and the literal " yuan".
QList<TextPart> parseMemoText(const QString &text)
{
    QList<TextPart> parts;
    QString literal;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c != u'[') {
            literal += c;
            ++i;
            continue;
        }
        // find the matching ']' outside quotes
        int depth = 0;
        QChar quote;
        qsizetype j = i;
        for (; j < text.size(); ++j) {
            const QChar d = text.at(j);
            if (!quote.isNull()) {
                if (d == quote)
                    quote = QChar();
            } else if (d == u'\'' || d == u'"') {
                quote = d;
            } else if (d == u'[') {
                ++depth;
            } else if (d == u']' && --depth == 0) {
                break;
            }
        }
        // With no matching bracket, everything from the '[' on stays literal and scanning stops.
        if (j >= text.size()) {
            literal += text.mid(i);
            break;
        }
        if (!literal.isEmpty())
            parts.append(TextPart{.literal = literal});
        literal.clear();
        TextPart p;
        p.source = text.mid(i + 1, j - i - 1);
        p.expr = parseExpression(p.source, &p.error);
        // Ensures that every expression part without a tree carries a message.
        if (!p.expr && p.error.isEmpty())
            p.error = u"表达式无效"_s;
        parts.append(p);
        i = j + 1;
    }
    if (!literal.isEmpty())
        parts.append(TextPart{.literal = literal});
    return parts;
}

QString formatFixed(double value, int decimals, bool group)
{
    if (!std::isfinite(value))
        return {};
    decimals = std::clamp(decimals, 0, 8);
    const double p = std::pow(10.0, decimals);
    // Go through 15 significant digits first so 2.675 (stored as 2.67499999...) rounds up.
    const double scaled = QString::number(value * p, 'g', 15).toDouble();
    // std::round takes halves away from zero: 2.675 at two decimals is 267.5 after the 15-digit
    // pass, becomes 268, and prints "2.68".
    double r = std::round(scaled);
    if (r == 0)
        r = 0; // no "-0.00"
    QString s = QString::number(r / p, 'f', decimals);
    if (group) {
        const bool neg = s.startsWith(u'-');
        qsizetype dot = s.indexOf(u'.');
        if (dot < 0)
            dot = s.size();
        // Commas are inserted from the right every three digits, which leaves the indices to the
        // left valid; the bound keeps a comma from following the sign. "-1234567.50" becomes
        // "-1,234,567.50", while "-123.00" is unchanged.
        for (qsizetype k = dot - 3; k > (neg ? 1 : 0); k -= 3)
            s.insert(k, u',');
    }
    return s;
}

QString formatValue(const QVariant &v, const QString &format)
{
    if (!v.isValid() || v.isNull())
        return {};
    const int type = v.typeId();
    if (isNumericFormat(format)) {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (ok && type != QMetaType::QDate && type != QMetaType::QDateTime) {
            const qsizetype dot = format.indexOf(u'.');
            // The number of decimals is the count of characters after the dot, and any comma turns
            // grouping on: "#,##0.00" gives 2 grouped decimals and "0" gives none.
            return formatFixed(d, dot < 0 ? 0 : int(format.size() - dot - 1), format.contains(u','));
        }
    }
    // Text is treated as a date only when a non-numeric pattern is given. It is parsed as an ISO
    // date-time, then as an ISO date from its first ten characters, and returned unchanged if both
    // attempts fail.
    if (type == QMetaType::QDate || type == QMetaType::QDateTime
        || (isText(v) && !format.isEmpty() && !isNumericFormat(format))) {
        QDateTime dt;
        if (type == QMetaType::QDate)
            dt = QDateTime(v.toDate(), QTime(0, 0));
        else if (type == QMetaType::QDateTime)
            dt = v.toDateTime();
        else {
            const QString s = v.toString().trimmed();
            dt = QDateTime::fromString(s, Qt::ISODate);
            if (!dt.isValid())
                dt = QDateTime(QDate::fromString(s.left(10), Qt::ISODate), QTime(0, 0));
            if (!dt.isValid())
                return v.toString();
        }
        // Only the day-0 date at midnight is blanked; a day-0 value with a time of day still
        // prints.
        if (isDay0(dt.date()) && dt.time() == QTime(0, 0))
            return {};
        if (!format.isEmpty())
            return dt.toString(format);
        // Without a pattern the time appears only when it is not midnight, so a QDate prints as a
        // date alone.
        return dt.time() == QTime(0, 0) ? dt.date().toString(u"yyyy-MM-dd"_s)
                                        : dt.toString(u"yyyy-MM-dd hh:mm:ss"_s);
    }
    if (type == QMetaType::QTime)
        return v.toTime().toString(format.isEmpty() ? u"hh:mm:ss"_s : format);
    if (type == QMetaType::Double || type == QMetaType::Float)
        return plainNumber(v.toDouble());
    return v.toString();
}

// Walks the tree depth-first, parents before children, and appends to whatever the list already
// holds; duplicates are kept.
void collectFields(const ExprNode &node, QList<std::pair<QString, QString>> *fields)
{
    if (node.kind == ExprNode::Field)
        fields->append({node.alias, node.name});
    for (const ExprPtr &a : node.args)
        collectFields(*a, fields);
}

void collectNames(const ExprNode &node, QStringList *names)
{
    if (node.kind == ExprNode::Name)
        names->append(node.name);
    for (const ExprPtr &a : node.args)
        collectNames(*a, names);
}

} // namespace report
