/*
 * Rewrites a statement in SQLite's dialect into PostgreSQL's. The text is first cut into tokens,
 * which also renumbers the parameters; the select list is then read from those tokens to describe
 * the result's columns. After that the translator takes the tokens over, notes the verb and target
 * table, marks untyped columns of a CREATE TABLE, and writes the tokens out one by one with mapped
 * words replaced. There is no grammar behind it: decisions rest on neighbouring tokens and the
 * depth of parentheses. A conflict clause is gathered apart and added at the end.
 */
#include "arcobjects/engine/pgdialect.h"

#include <cctype>

namespace aoengine {

namespace {

enum class TokenKind { Word, Literal, Quoted, Parameter, Space, Other };

// The text is what gets written out and may differ from the source (folded names, "$n", a single
// blank), while begin and end keep the way back to the original spelling.
struct Token {
    TokenKind kind;
    std::string text;
    // Where the token stands in the statement as written.
    size_t begin = 0;
    size_t end = 0;
};

std::string upperCase(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Bytes from 0x80 up keep UTF-8 letters whole inside a word. Digits count as well, so 1.5 is read
// as the word 1, a dot and the word 5.
bool isWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

// Splits sql into tokens; parameters come out numbered ("$n"), a bare "?"
// taking the number after the highest so far, as SQLite numbers them.
bool tokenize(std::string_view sql, std::vector<Token>& tokens, std::string& error)
{
    int highest = 0;
    size_t i = 0;
    while (i < sql.size()) {
        char c = sql[i];
        size_t start = i;
        if (c == '\'' || c == '"') {
            ++i;
            for (;;) {
                if (i >= sql.size()) {
                    error = c == '\'' ? "a text literal is not closed" : "a quoted name is not closed";
                    return false;
                }
                if (sql[i] == c) {
                    // A doubled quote is a quote inside the text, not its end: 'it''s' stays one
                    // token, its quotes and the doubling kept in the token's text.
                    if (i + 1 < sql.size() && sql[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            std::string text(sql.substr(start, i - start));
            // SQLite's names are blind to case, quoted or not; the server's
            // are folded to lower case unless quoted: quoted names are
            // folded here, so that both kinds meet.
            if (c == '"')
                for (char& k : text)
                    k = static_cast<char>(std::tolower(static_cast<unsigned char>(k)));
            tokens.push_back({c == '\'' ? TokenKind::Literal : TokenKind::Quoted, std::move(text)});
        } else if (c == '?') {
            ++i;
            int number = 0;
            bool numbered = false;
            while (i < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i]))) {
                number = number * 10 + (sql[i] - '0');
                numbered = true;
                ++i;
            }
            // For "?5, ?" the second parameter becomes $6; for "?2 ? ?1" the result is $2 $3 $1.
            if (!numbered)
                number = highest + 1;
            highest = std::max(highest, number);
            tokens.push_back({TokenKind::Parameter, "$" + std::to_string(number)});
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i])))
                ++i;
            tokens.push_back({TokenKind::Space, " "});
        } else if (isWordChar(c)) {
            while (i < sql.size() && isWordChar(sql[i]))
                ++i;
            tokens.push_back({TokenKind::Word, std::string(sql.substr(start, i - start))});
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            while (i < sql.size() && sql[i] != '\n')
                ++i;
            // A comment becomes a blank, so the words around it stay apart. Its line break is left
            // for the next token.
            tokens.push_back({TokenKind::Space, " "});
        } else {
            ++i;
            // Operators are split into single characters; "<=" comes out whole again because
            // nothing is written between tokens.
            tokens.push_back({TokenKind::Other, std::string(1, c)});
        }
        // Every turn reads one token.
        tokens.back().begin = start;
        tokens.back().end = i;
    }
    return true;
}

// A name token as written: quotes taken off, doubled quotes made one.
std::string writtenName(std::string_view sql, const Token& token)
{
    std::string_view text = sql.substr(token.begin, token.end - token.begin);
    if (token.kind != TokenKind::Quoted)
        return std::string(text);
    std::string name;
    // Starts behind the opening quote and stops before the closing one; a doubled quote is added
    // once and its twin skipped, so "A""b" gives A"b in its original case.
    for (size_t k = 1; k + 1 < text.size(); ++k) {
        name += text[k];
        if (text[k] == '"')
            ++k;
    }
    return name;
}

bool isNameToken(const Token& token)
{
    return token.kind == TokenKind::Word || token.kind == TokenKind::Quoted;
}

bool isOther(const Token& token, char c)
{
    return token.kind == TokenKind::Other && token.text[0] == c;
}

// One item of a select list, its blanks left out.
PgResultColumn resultColumn(std::string_view sql, const std::vector<const Token*>& item)
{
    // Words that end an expression and are no alias.
    static const char* const kClosingWords[] = {"END", "NULL", "TRUE", "FALSE", "NOCASE"};
    // The item must hold at least one token; resultColumns passes no empty ones.
    const Token& last = *item.back();
    // Covers both a lone * and t.*, since only the last token is looked at.
    if (isOther(last, '*'))
        return {PgResultColumn::Kind::All, {}};
    const size_t n = item.size();
    if (n >= 2 && isNameToken(last)) {
        const Token& before = *item[n - 2];
        bool closing = false;
        for (const char* word : kClosingWords)
            closing = closing || (last.kind == TokenKind::Word && upperCase(last.text) == word);
        // After AS the last name is an alias whatever it is. Without AS it is one when it follows
        // a name, a literal or a closing parenthesis, as in "count(*) n", unless it is a closing
        // word: "CASE ... END" and "x IS NULL" have no alias.
        const bool aliased =
            (before.kind == TokenKind::Word && upperCase(before.text) == "AS") ||
            (!closing && (isNameToken(before) || before.kind == TokenKind::Literal || isOther(before, ')')));
        if (aliased)
            return {PgResultColumn::Kind::Named, writtenName(sql, last)};
    }
    // A number such as 1.5 reads as words and a dot too.
    bool plain = n % 2 == 1;
    // A column is names at the even places and dots at the odd ones: t.name has three tokens and
    // gives name. The digit test keeps numbers out.
    for (size_t k = 0; plain && k < n; ++k)
        plain = k % 2 == 0
                    ? isNameToken(*item[k]) && !std::isdigit(static_cast<unsigned char>(item[k]->text[0]))
                    : isOther(*item[k], '.');
    if (plain)
        return {PgResultColumn::Kind::Column, writtenName(sql, last)};
    // Any other expression is named by its own source text, blanks inside it included, so the
    // original statement is cut rather than the tokens joined.
    return {PgResultColumn::Kind::Named,
            std::string(sql.substr(item.front()->begin, item.back()->end - item.front()->begin))};
}

// The items of the outermost select list of a SELECT.
std::vector<PgResultColumn> resultColumns(std::string_view sql, const std::vector<Token>& tokens)
{
    static const char* const kListEnds[] = {"FROM",  "WHERE", "GROUP",     "HAVING", "ORDER",
                                            "LIMIT", "UNION", "INTERSECT", "EXCEPT", "WINDOW"};
    std::vector<PgResultColumn> columns;
    size_t i = 0;
    while (i < tokens.size() && tokens[i].kind == TokenKind::Space)
        ++i;
    // Other statements, those starting with WITH among them, get an empty list.
    if (i == tokens.size() || upperCase(tokens[i].text) != "SELECT")
        return columns;
    std::vector<const Token*> item;
    int depth = 0;
    // Runs one step past the last token, so that the end of the statement closes the last item as
    // a list end does.
    for (++i; i <= tokens.size(); ++i) {
        const Token* token = i < tokens.size() ? &tokens[i] : nullptr;
        bool ends = !token || (depth == 0 && isOther(*token, ';'));
        // List ends count only outside parentheses; the FROM of a subselect in the list does not
        // stop it.
        if (token && depth == 0 && token->kind == TokenKind::Word)
            for (const char* word : kListEnds)
                ends = ends || upperCase(token->text) == word;
        // A null token always sets ends, so the comma test never reads through it.
        if (ends || (depth == 0 && isOther(*token, ','))) {
            if (!item.empty())
                columns.push_back(resultColumn(sql, item));
            item.clear();
            if (ends)
                break;
            continue;
        }
        if (token->kind == TokenKind::Space)
            continue;
        // These words belong to the SELECT and not to the first item, and are skipped only before
        // it.
        if (item.empty() && columns.empty() && token->kind == TokenKind::Word &&
            (upperCase(token->text) == "DISTINCT" || upperCase(token->text) == "ALL"))
            continue;
        // Commas inside parentheses separate arguments, not items: "coalesce(a, b) x, c" makes two
        // columns, x and c.
        depth += isOther(*token, '(') ? 1 : isOther(*token, ')') ? -1 : 0;
        item.push_back(token);
    }
    return columns;
}

// Reads tokens in order, skipping blanks, and writes the translation.
class Translator {
public:
    Translator(std::vector<Token> tokens, const PgTableShapeLookup& shapes)
        : tokens_(std::move(tokens)), shapes_(shapes)
    {
    }

    bool run(PgTranslation& out, std::string& error);

private:
    // The index of the next token that is not a blank, from i on.
    size_t next(size_t i) const
    {
        // Gives the token count when only blanks are left. The tests below answer false for such
        // an index, so lookups can be chained without checking each step.
        while (i < tokens_.size() && tokens_[i].kind == TokenKind::Space)
            ++i;
        return i;
    }
    bool wordAt(size_t i, const char* word) const
    {
        return i < tokens_.size() && tokens_[i].kind == TokenKind::Word && upperCase(tokens_[i].text) == word;
    }
    bool otherAt(size_t i, char c) const
    {
        return i < tokens_.size() && tokens_[i].kind == TokenKind::Other && tokens_[i].text[0] == c;
    }
    std::string nameAt(size_t i) const;
    void createTable(size_t open);
    bool columnDefinitions(size_t open, size_t& close);
    void mapWord(size_t& i);
    bool upsert(size_t intoWord, std::string& error);

    std::vector<Token> tokens_;
    const PgTableShapeLookup& shapes_;
    std::string out_;
    // A conflict clause that has to follow the whole statement; run appends it last.
    std::string tail_;
    // Column definitions of a CREATE TABLE lacking a type get one.
    std::vector<size_t> untyped_;
};

// Gives the name as the server would fold it, for comparing and looking up tables. Plain words are
// lowered here, quoted names were lowered by tokenize; anything else, or an index past the end,
// gives an empty name.
std::string Translator::nameAt(size_t i) const
{
    if (i >= tokens_.size())
        return {};
    const Token& token = tokens_[i];
    if (token.kind == TokenKind::Quoted) {
        std::string name;
        for (size_t k = 1; k + 1 < token.text.size(); ++k) {
            name += token.text[k];
            if (token.text[k] == '"')
                ++k;
        }
        return name;
    }
    if (token.kind == TokenKind::Word) {
        std::string name = token.text;
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return name;
    }
    return {};
}

// Marks the column definitions between the parentheses at open that have no
// type: SQLite keeps any value there, the server needs a type (text).
bool Translator::columnDefinitions(size_t open, size_t& close)
{
    // One of these straight after a column name means that the type was left out.
    static const char* const kConstraintWords[] = {"PRIMARY",    "NOT",        "NULL",  "UNIQUE",
                                                   "DEFAULT",    "REFERENCES", "CHECK", "COLLATE",
                                                   "CONSTRAINT", "GENERATED"};
    static const char* const kTableConstraints[] = {"PRIMARY", "UNIQUE", "CHECK", "FOREIGN", "CONSTRAINT"};
    int depth = 0;
    bool atStart = true;
    for (size_t i = open; i < tokens_.size(); ++i) {
        if (otherAt(i, '(')) {
            ++depth;
            continue;
        }
        if (otherAt(i, ')')) {
            if (--depth == 0) {
                close = i;
                return true;
            }
            continue;
        }
        // Depth 1 is the definition list itself. Deeper commas, as in DECIMAL(10,2), start no new
        // column.
        if (depth != 1)
            continue;
        if (otherAt(i, ',')) {
            atStart = true;
            continue;
        }
        if (!atStart || tokens_[i].kind == TokenKind::Space)
            continue;
        atStart = false;
        bool tableConstraint = false;
        for (const char* word : kTableConstraints)
            tableConstraint = tableConstraint || wordAt(i, word);
        // An entry such as PRIMARY KEY(a, b) is no column and must not be given a type.
        if (tableConstraint)
            continue;
        size_t after = next(i + 1);
        bool typed = !(otherAt(after, ',') || otherAt(after, ')'));
        for (const char* word : kConstraintWords)
            typed = typed && !wordAt(after, word);
        // In "(a, b INTEGER, c NOT NULL)" a and c are marked. The indices go in ascending, which
        // run needs as it walks them with a single cursor.
        if (!typed)
            untyped_.push_back(i);
    }
    return false;
}

// Writes the replacement of the word at i. Where it uses up more tokens it leaves i on the last of
// them, and the loop in run steps on from there.
void Translator::mapWord(size_t& i)
{
    const std::string word = upperCase(tokens_[i].text);
    if (word == "INTEGER") {
        size_t primary = next(i + 1), key = next(primary + 1), autoincrement = next(key + 1);
        if (wordAt(primary, "PRIMARY") && wordAt(key, "KEY") && wordAt(autoincrement, "AUTOINCREMENT")) {
            // BY DEFAULT still lets an INSERT give its own id, as SQLite does.
            out_ += "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY";
            i = autoincrement;
            return;
        }
        // SQLite's integers reach 64 bits, while the server's INTEGER holds only 32.
        out_ += "BIGINT";
    } else if (word == "REAL") {
        // The server's REAL has four bytes, SQLite's eight.
        out_ += "DOUBLE PRECISION";
    } else if (word == "BLOB") {
        out_ += "BYTEA";
    } else if (word == "NOCASE" && !out_.empty()) {
        out_ += kPgNoCaseCollation;
    } else if (word == "WITHOUT" && wordAt(next(i + 1), "ROWID")) {
        // Both words are dropped, as the server has no such table option.
        i = next(i + 1);
    } else if (word == "LIKE") {
        // SQLite's LIKE is blind to case and knows no escape character
        // unless one is given.
        out_ += "ILIKE";
        size_t pattern = next(i + 1);
        // The server takes a backslash as escape by default, so an empty one is added: "name LIKE
        // ?" becomes "name ILIKE $1 ESCAPE ''". This is done only for a pattern of one literal or
        // parameter, where the end of the pattern is known; an ESCAPE already written stays.
        if (pattern < tokens_.size() &&
            (tokens_[pattern].kind == TokenKind::Literal || tokens_[pattern].kind == TokenKind::Parameter) &&
            !wordAt(next(pattern + 1), "ESCAPE")) {
            out_ += " " + tokens_[pattern].text + " ESCAPE ''";
            i = pattern;
        }
    } else if (word == "JULIANDAY") {
        // The where clauses' CURRENT_TIMESTAMP and CURRENT_DATE, in days
        // since 1899-12-30 (the Unix epoch is day 25569).
        std::string rest;
        size_t k = i + 1;
        for (; k < tokens_.size() && !otherAt(k, ')'); ++k)
            rest += tokens_[k].text;
        // The arguments are compared as exact text, blanks included; a call spelled otherwise
        // keeps its name and its arguments are written by the following turns.
        if (rest == "('now','localtime'") {
            // 2440587.5 is the Julian day of the Unix epoch, so the result is a Julian day number
            // as SQLite's function gives: 86400 seconds after the epoch make 2440588.5.
            out_ += "(extract(epoch from localtimestamp) / 86400.0 + 2440587.5)";
            i = k;
        } else if (rest == "('now','localtime','start of day'") {
            out_ += "(extract(epoch from current_date::timestamp) / 86400.0 + 2440587.5)";
            i = k;
        } else {
            out_ += tokens_[i].text;
        }
    } else {
        out_ += tokens_[i].text;
    }
}

// INSERT OR REPLACE INTO t [(columns)] VALUES(...): the server's upsert on
// the table's primary key.
bool Translator::upsert(size_t intoWord, std::string& error)
{
    size_t tableAt = next(intoWord + 1);
    std::string table = nameAt(tableAt);
    PgTableShape shape;
    // ON CONFLICT DO UPDATE has to name the columns of a unique key, so an unknown table or one
    // without a key is refused rather than guessed at.
    if (table.empty() || !shapes_ || !shapes_(table, shape) || shape.key.empty()) {
        error = "the key of the table " + table + " is not known";
        return false;
    }
    std::vector<std::string> columns;
    size_t open = next(tableAt + 1);
    if (otherAt(open, '(')) {
        for (size_t k = open + 1; k < tokens_.size() && !otherAt(k, ')'); ++k)
            if (tokens_[k].kind == TokenKind::Word || tokens_[k].kind == TokenKind::Quoted)
                columns.push_back(nameAt(k));
    } else {
        // Without a column list the values fill all the table's columns, as the lookup reports
        // them.
        columns = shape.columns;
    }
    auto quoted = [](const std::string& name) {
        std::string q = "\"";
        for (char c : name) {
            if (c == '"')
                q += '"';
            q += c;
        }
        return q + "\"";
    };
    std::string keys, updates;
    for (const std::string& key : shape.key)
        keys += (keys.empty() ? "" : ", ") + quoted(key);
    for (const std::string& column : columns) {
        bool isKey = false;
        for (const std::string& key : shape.key)
            isKey = isKey || key == column;
        // Key columns already match in the conflicting row and need no update; EXCLUDED stands for
        // the row that was to be inserted.
        if (!isKey)
            updates += (updates.empty() ? "" : ", ") + quoted(column) + " = EXCLUDED." + quoted(column);
    }
    // For key id and columns id and name this gives ON CONFLICT ("id") DO UPDATE SET "name" =
    // EXCLUDED."name". With key columns alone nothing is left to set, and an empty SET would be a
    // syntax error.
    tail_ = " ON CONFLICT (" + keys + ") DO " + (updates.empty() ? "NOTHING" : "UPDATE SET " + updates);
    return true;
}

bool Translator::run(PgTranslation& out, std::string& error)
{
    size_t first = next(0);
    out.verb = first < tokens_.size() ? upperCase(tokens_[first].text) : std::string();
    // Looks at every word because a WITH may lead into an INSERT, UPDATE or DELETE. Literals and
    // quoted names do not count; an unquoted name spelled like one of these verbs does, and then
    // readsOnly is false.
    bool changes = false;
    for (const Token& token : tokens_)
        if (token.kind == TokenKind::Word) {
            std::string word = upperCase(token.text);
            changes = changes || word == "INSERT" || word == "UPDATE" || word == "DELETE" || word == "MERGE";
        }
    out.readsOnly = (out.verb == "SELECT" || out.verb == "VALUES" || out.verb == "WITH") && !changes;
    // An index past the end makes nameAt give an empty target for the verbs not handled here.
    size_t target = tokens_.size();
    if (out.verb == "UPDATE") {
        target = next(first + 1);
    } else if (out.verb == "INSERT" || out.verb == "DELETE") {
        const char* word = out.verb == "INSERT" ? "INTO" : "FROM";
        // Searched for, since words may stand between, as in INSERT OR REPLACE INTO.
        for (size_t i = first + 1; i < tokens_.size(); ++i)
            if (wordAt(i, word)) {
                target = next(i + 1);
                break;
            }
    }
    out.target = nameAt(target);

    size_t close = 0;
    if (out.verb == "CREATE") {
        size_t table = next(first + 1);
        if (wordAt(table, "TABLE")) {
            // Skips IF NOT EXISTS and the table's name up to the first parenthesis.
            size_t i = table;
            while (i < tokens_.size() && !otherAt(i, '('))
                ++i;
            if (i < tokens_.size())
                columnDefinitions(i, close);
        }
    }
    size_t untyped = 0;
    for (size_t i = 0; i < tokens_.size(); ++i) {
        const Token& token = tokens_[i];
        if (token.kind == TokenKind::Word) {
            if (i == first && out.verb == "INSERT") {
                size_t orWord = next(i + 1), action = next(orWord + 1);
                if (wordAt(orWord, "OR") && (wordAt(action, "REPLACE") || wordAt(action, "IGNORE"))) {
                    // IGNORE covers a conflict on any unique key and so needs no table shape,
                    // unlike REPLACE.
                    if (wordAt(action, "IGNORE"))
                        tail_ = " ON CONFLICT DO NOTHING";
                    else if (!upsert(next(action + 1), error))
                        return false;
                    out_ += "INSERT";
                    // Drops OR and the action; the INTO behind them is written by the next turns.
                    i = action;
                    continue;
                }
            }
            mapWord(i);
        } else {
            out_ += token.text;
        }
        // The type goes right after the column's name, before a comma or constraint: "a NOT NULL"
        // becomes "a TEXT NOT NULL".
        if (untyped < untyped_.size() && untyped_[untyped] == i) {
            out_ += " TEXT";
            ++untyped;
        }
    }
    // The conflict clause goes before a closing ";".
    while (!out_.empty() && (out_.back() == ' ' || out_.back() == ';'))
        out_.pop_back();
    out.sql = out_ + tail_;
    return true;
}

}  // namespace

// False comes with error set, for an unclosed quote or an upsert whose key is not known. In the
// latter case out already holds the verb, target and columns, but no new sql.
bool translateForPostgres(std::string_view sql, const PgTableShapeLookup& shapes, PgTranslation& out,
                          std::string& error)
{
    std::vector<Token> tokens;
    if (!tokenize(sql, tokens, error))
        return false;
    // Has to come before the tokens are moved into the translator, which leaves this vector
    // without them.
    out.resultColumns = resultColumns(sql, tokens);
    Translator translator(std::move(tokens), shapes);
    return translator.run(out, error);
}

}  // namespace aoengine
