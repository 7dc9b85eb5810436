/*
 * Rewrites where clauses and statements into text for SQLite, refusing text that is not well
 * nested. Translator makes one pass from left to right: it copies most text as it stands, turns
 * date literals and current-time words into numbers, and gives quoted and bracketed names one
 * form. For where clauses, balanceOrChain then regroups long OR chains, using NestingScan to find
 * the ORs outside quotes and parentheses. That step has to follow the translation, since the scan
 * knows single and double quotes but not brackets.
 */
#include "arcobjects/engine/sqldialect.h"

#include "arcobjects/engine/datevalue.h"
#include "arcobjects/engine/engineerror.h"

#include <cctype>
#include <cstdio>

namespace aoengine {

namespace {

// The cast matters because the text is UTF-8: a byte above 127 may be a negative char, which the
// ctype functions do not accept.
bool isIdentStart(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool isIdentChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool equalsWord(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string formatNumber(double value)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

// Walks the text once, copying it to the output with the dialect's
// literals rewritten.
class Translator {
public:
    // Holds a view of the text, so the text must outlive the translator. An instance serves one
    // run, as run moves its output away and leaves the position at the end.
    Translator(std::string_view text, bool statement) : in_(text), statement_(statement) {}

    // On success out receives the whole translation; on failure out is untouched and error says
    // why. Each branch moves pos_ past what it consumed, which is what ends the loop.
    bool run(std::string& out, std::string& error)
    {
        while (pos_ < in_.size()) {
            char c = in_[pos_];
            if (c == '\'') {
                if (!copyStringLiteral())
                    return failWith(error, "a text literal is not closed");
            } else if (c == '"') {
                if (!copyQuotedName('"', '"'))
                    return failWith(error, "a quoted name is not closed");
            } else if (c == '[') {
                if (!copyQuotedName('[', ']'))
                    return failWith(error, "a bracketed name is not closed");
            } else if (c == '-' && next(1) == '-') {
                copyLineComment();
            } else if (c == '/' && next(1) == '*') {
                if (!copyBlockComment())
                    return failWith(error, "a comment is not closed");
            } else if (c == '(') {
                ++depth_;
                out_.push_back(c);
                ++pos_;
            } else if (c == ')') {
                // Checked at each closing parenthesis, not just as a total at the end: "a) OR (b"
                // has equal counts, yet would close a parenthesis that a caller put around the
                // clause.
                if (--depth_ < 0)
                    return failWith(error, "a closing parenthesis has no opening one");
                out_.push_back(c);
                ++pos_;
            } else if (c == ';') {
                // A where clause may hold no semicolon outside quotes and comments. A statement
                // may end in one, which is dropped, with nothing but white space after it.
                if (!statement_ || !onlySpaceAfter(pos_ + 1))
                    return failWith(error, "the text holds more than one statement");
                ++pos_;
            } else if (isIdentStart(c)) {
                if (!word(error))
                    return false;
            } else if (std::isdigit(static_cast<unsigned char>(c))) {
                // Letters that follow a digit are taken along with it, so the tail of 1e5 or 0x1F
                // is not looked up as a word.
                while (pos_ < in_.size() && (isIdentChar(in_[pos_]) || in_[pos_] == '.'))
                    out_.push_back(in_[pos_++]);
            } else {
                out_.push_back(c);
                ++pos_;
            }
        }
        if (depth_ != 0)
            return failWith(error, "an opening parenthesis is not closed");
        out = std::move(out_);
        return true;
    }

private:
    char next(size_t ahead) const { return pos_ + ahead < in_.size() ? in_[pos_ + ahead] : '\0'; }

    bool failWith(std::string& error, const char* text)
    {
        error = text;
        return false;
    }

    bool onlySpaceAfter(size_t from) const
    {
        for (size_t i = from; i < in_.size(); ++i)
            if (!std::isspace(static_cast<unsigned char>(in_[i])))
                return false;
        return true;
    }

    // Reads a literal starting at pos_ (a quote) into text; pos_ moves past it.
    bool readStringLiteral(std::string& text)
    {
        size_t i = pos_ + 1;
        while (i < in_.size()) {
            if (in_[i] == '\'') {
                // A doubled quote stands for one quote inside the literal: 'it''s' yields the text
                // it's. On an unclosed literal pos_ stays where it was.
                if (i + 1 < in_.size() && in_[i + 1] == '\'') {
                    text.push_back('\'');
                    i += 2;
                    continue;
                }
                pos_ = i + 1;
                return true;
            }
            text.push_back(in_[i++]);
        }
        return false;
    }

    bool copyStringLiteral()
    {
        size_t start = pos_;
        std::string text;
        if (!readStringLiteral(text))
            return false;
        // Copies the source characters, not the decoded text, so doubled quotes stay doubled and
        // the literal remains valid.
        out_.append(in_.substr(start, pos_ - start));
        return true;
    }

    // Gives names the double-quoted form whichever way they were written: [my field] becomes "my
    // field", and [a"b] becomes "a""b". Doubling the closing character escapes it only between
    // double quotes; in brackets the first ] ends the name.
    bool copyQuotedName(char open, char close)
    {
        size_t i = pos_ + 1;
        std::string name;
        while (i < in_.size()) {
            if (in_[i] == close) {
                if (open == close && i + 1 < in_.size() && in_[i + 1] == close) {
                    name.push_back(close);
                    i += 2;
                    continue;
                }
                out_.append(quoteIdentifier(std::string_view(name)));
                pos_ = i + 1;
                return true;
            }
            name.push_back(in_[i++]);
        }
        return false;
    }

    // Stops before the line break, which run then copies, so the text on the next line does not
    // become part of the comment.
    void copyLineComment()
    {
        while (pos_ < in_.size() && in_[pos_] != '\n')
            out_.push_back(in_[pos_++]);
    }

    bool copyBlockComment()
    {
        size_t end = in_.find("*/", pos_ + 2);
        if (end == std::string_view::npos)
            return false;
        out_.append(in_.substr(pos_, end + 2 - pos_));
        pos_ = end + 2;
        return true;
    }

    size_t skipSpace(size_t from) const
    {
        while (from < in_.size() && std::isspace(static_cast<unsigned char>(in_[from])))
            ++from;
        return from;
    }

    // Takes a whole identifier before comparing it, so a name such as date_added is not mistaken
    // for the word date.
    bool word(std::string& error)
    {
        size_t start = pos_;
        while (pos_ < in_.size() && isIdentChar(in_[pos_]))
            ++pos_;
        std::string_view w = in_.substr(start, pos_ - start);
        // N'text': a text literal of national characters; all text is Unicode here.
        if ((w == "N" || w == "n") && pos_ < in_.size() && in_[pos_] == '\'') {
            size_t literalStart = pos_;
            std::string text;
            if (!readStringLiteral(text))
                return failWith(error, "a text literal is not closed");
            out_.append(in_.substr(literalStart, pos_ - literalStart));
            return true;
        }
        if (equalsWord(w, "date") || equalsWord(w, "timestamp")) {
            size_t quote = skipSpace(pos_);
            // Only a quote after the word makes it a date literal. Otherwise nothing has been
            // consumed beyond the word, and a column named date is copied as it stands.
            if (quote < in_.size() && in_[quote] == '\'') {
                pos_ = quote;
                std::string text;
                if (!readStringLiteral(text))
                    return failWith(error, "a date literal is not closed");
                std::optional<double> day = parseDateLiteral(text);
                if (!day) {
                    error = "'" + text + "' is no date";
                    return false;
                }
                out_.append(formatNumber(*day));
                return true;
            }
        }
        if (equalsWord(w, "current_timestamp")) {
            // The outer parentheses keep the subtraction whole inside a larger expression such as
            // 2 * current_timestamp.
            out_.append("(julianday('now','localtime') - 2415018.5)");
            return true;
        }
        if (equalsWord(w, "current_date")) {
            // A Julian day at midnight ends in .5, so taking off 2415018.5 leaves a whole number
            // for the start of the local day.
            out_.append("(julianday('now','localtime','start of day') - 2415018.5)");
            return true;
        }
        out_.append(w);
        return true;
    }

    std::string_view in_;
    bool statement_;
    size_t pos_ = 0;
    int depth_ = 0;
    std::string out_;
};

// Follows quotes and parentheses through a clause one character at a
// time, so that a caller sees which characters stand outside quotes.
class NestingScan {
public:
    // Takes the next character; false when it is inside a quote or is one.
    bool step(char c)
    {
        if (quote_) {
            if (c == quote_)
                quote_ = 0;  // a doubled quote closes and reopens: the same
            return false;
        }
        if (c == '\'' || c == '"') {
            quote_ = c;
            return false;
        }
        if (c == '(')
            ++depth_;
        else if (c == ')')
            --depth_;
        return true;
    }
    // Parentheses open after the characters taken so far.
    int depth() const { return depth_; }

private:
    // Zero outside quotes, else the character that opened the quote, so a double quote inside a
    // text literal does not end it.
    char quote_ = 0;
    int depth_ = 0;
};

// Whether sql holds the word OR at i.
bool isOrAt(std::string_view sql, size_t i)
{
    return (sql[i] == 'O' || sql[i] == 'o') && i + 1 < sql.size() &&
           (sql[i + 1] == 'R' || sql[i + 1] == 'r') && (i == 0 || !isIdentChar(sql[i - 1])) &&
           (i + 2 == sql.size() || !isIdentChar(sql[i + 2]));
}

// The terms of the OR chain at the top level of a clause: outside quotes
// and parentheses.  One term when there is no such OR.
std::vector<std::string_view> topLevelOrTerms(std::string_view sql)
{
    std::vector<std::string_view> terms;
    size_t start = 0;
    NestingScan scan;
    for (size_t i = 0; i < sql.size(); ++i) {
        // The scan must see the character before the depth is asked for, hence the order of the
        // tests. From "A=1 OR B=2" come the terms "A=1 " and " B=2".
        if (scan.step(sql[i]) && scan.depth() == 0 && isOrAt(sql, i)) {
            terms.push_back(sql.substr(start, i - start));
            start = i + 2;
            // Skips the R. The scan never sees it, which does no harm because it is neither quote
            // nor parenthesis.
            ++i;
        }
    }
    terms.push_back(sql.substr(start));
    return terms;
}

// Needs a count of at least one. Halving keeps the terms in order: three terms a, b, c give ((a)
// OR ((b) OR (c))), and 1000 terms nest about ten levels deep. The parentheses around a term keep
// its own operators together.
std::string balancedOr(const std::vector<std::string_view>& terms, size_t first, size_t count)
{
    if (count == 1)
        return "(" + std::string(terms[first]) + ")";
    const size_t half = count / 2;
    return "(" + balancedOr(terms, first, half) + " OR " + balancedOr(terms, first + half, count - half) +
           ")";
}

// Long OR chains (batches of deletes name thousands of rows) would nest
// deeper than SQLite parses; the same terms grouped as a balanced tree
// select the same rows at a depth of their logarithm.
constexpr size_t kLongOrChain = 64;

// Whether the whole text is one parenthesised expression.
bool isParenthesised(std::string_view sql)
{
    if (sql.size() < 2 || sql.front() != '(' || sql.back() != ')')
        return false;
    NestingScan scan;
    for (size_t i = 0; i + 1 < sql.size(); ++i)
        if (scan.step(sql[i]) && sql[i] == ')' && scan.depth() == 0)
            return false;
    return true;
}

// Outer parentheses are peeled off only to look for the chain, since an OR within them would not
// be at the top level. With fewer than kLongOrChain terms sql keeps its text, parentheses
// included.
void balanceOrChain(std::string& sql)
{
    std::string_view body(sql);
    while (isParenthesised(body))
        body = body.substr(1, body.size() - 2);
    const std::vector<std::string_view> terms = topLevelOrTerms(body);
    if (terms.size() < kLongOrChain)
        return;
    // The terms are views into sql, so the new text has to be complete before it replaces the old,
    // as it is here.
    sql = balancedOr(terms, 0, terms.size());
}

}  // namespace

// On failure sql is left as it was and error holds the reason.
bool translateWhereClause(std::u16string_view clause, std::string& sql, std::string& error)
{
    std::string text = utf8(clause);
    if (!Translator(text, false).run(sql, error))
        return false;
    balanceOrChain(sql);
    return true;
}

// Differs from a where clause in allowing one closing semicolon and in leaving OR chains as they
// are.
bool translateStatement(std::u16string_view statement, std::string& sql, std::string& error)
{
    std::string text = utf8(statement);
    return Translator(text, true).run(sql, error);
}

// Doubling each inner quote keeps the name a single identifier: a"b becomes "a""b". An empty name
// gives a pair of quotes.
std::string quoteIdentifier(std::string_view name)
{
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

std::string quoteIdentifier(std::u16string_view name)
{
    return quoteIdentifier(std::string_view(utf8(name)));
}

}  // namespace aoengine
