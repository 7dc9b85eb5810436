/*
 * Works on the value's bytes in the default encoding and converts each piece back to a string as
 * it is appended. The first word picks one of two paths: without the header the whole trimmed text
 * is appended as one statement and the status is only a hint; with it, the next word gives the
 * separator and a loop cuts the rest. Of the non-zero results, only kSqlSeparatorTooLong comes
 * without an appended statement.
 */
#include "core/geodbsqlsplitter.h"

#include "core/geodbmessages.h"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/trim.hpp>

#include <locale>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kHeader = "ORX_SQL_DELIMITER";

// White space as the "C" locale classifies it.
bool isWhite(char c)
{
    // The classic locale is named explicitly so that the split does not change with the process's
    // global locale.
    return std::isspace(c, std::locale::classic());
}

// The next word at or after `pos`; `pos` ends after it.
std::string_view nextWord(std::string_view text, size_t& pos)
{
    while (pos < text.size() && isWhite(text[pos]))
        ++pos;
    const size_t begin = pos;
    while (pos < text.size() && !isWhite(text[pos]))
        ++pos;
    // At the end of the text this is an empty view, which callers read as "no more words". The
    // view points into the caller's buffer and must not outlive it.
    return text.substr(begin, pos - begin);
}

std::string trimmed(std::string_view piece)
{
    return boost::algorithm::trim_copy_if(std::string(piece),
                                          boost::algorithm::is_space(std::locale::classic()));
}

void appendStatement(wyn::ex::UStringArray& statements, const std::string& bytes)
{
    statements.append(wyn::ex::UString::lossyFrom(bytes, wyn::ex::Encoding::Default));
}

}  // namespace

uint32_t splitSqlStatements(const wyn::ex::UString& sql, wyn::ex::UStringArray& statements)
{
    const std::string bytes = sql.getLossyConversion(wyn::ex::Encoding::Default);
    const std::string_view text = bytes;
    size_t pos = 0;

    // The header must match as a whole word, case included. "ORX_SQL_DELIMITER;" without a space
    // is a different word, so it takes this branch and yields kSqlHeaderNotFirst.
    if (nextWord(text, pos) != kHeader) {
        uint32_t status = 0;
        if (text.find(kHeader) != std::string_view::npos)
            status = kSqlHeaderNotFirst;
        else if (text.find(';') != std::string_view::npos)
            status = kSqlMaybeSeveralStatements;
        // Appended even when nothing is left after trimming, so a blank value gives one empty
        // statement.
        appendStatement(statements, trimmed(text));
        return status;
    }

    const std::string_view separator = nextWord(text, pos);
    if (separator.empty())
        return 0;
    // The size counts bytes, so a character that takes two bytes in the default encoding is
    // refused as well.
    if (separator.size() > 1)
        return kSqlSeparatorTooLong;

    // After "ORX_SQL_DELIMITER ;" the rest " a; #b ;c" is cut into " a", " #b " and "c", which
    // appends "a" and "c". Every occurrence of the separator cuts, inside quotes too, so it must
    // be a character that no statement contains.
    while (pos < text.size()) {
        size_t end = text.find(separator[0], pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string statement = trimmed(text.substr(pos, end - pos));
        // A piece that begins with '#' is a comment, dropped whole.
        if (!statement.empty() && statement[0] != '#')
            appendStatement(statements, statement);
        // When no separator was left, end is the text size and this steps past it, which ends the
        // loop.
        pos = end + 1;
    }
    return 0;
}
