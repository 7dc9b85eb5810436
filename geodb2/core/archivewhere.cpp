/*
 * Builds the archive where clause in one pass over the words, using the position within each group
 * of four to decide how a word is treated. Field keywords are checked, date-times become literals
 * of the workspace's dialect, and the other words are copied after their outer quotes are removed.
 * The text grows in a local string, and the caller's clauses are assigned only after the last word
 * has passed, so an early return leaves them unchanged.
 */
#include "core/archivewhere.h"

#include "core/geodbmessages.h"
#include "core/commonsettings.h"
#include "core/dateconversion.h"
#include "core/numberedmessages.h"
#include "core/superstring.h"
#include "orx/iorxstring.h"

#include "wyn/datetime.h"

#include <string_view>

namespace {

std::string withoutOuterQuotes(std::string_view word)
{
    // Whole runs of quotes go from both ends, while quotes inside the word stay.
    while (!word.empty() && word.front() == '"')
        word.remove_prefix(1);
    while (!word.empty() && word.back() == '"')
        word.remove_suffix(1);
    return std::string(word);
}

bool isArchiveField(const std::string& word)
{
    // The comparison is exact, so a field name in lower case is refused.
    return word == "GDB_FROM_DATE" || word == "GDB_TO_DATE";
}

// 0 with the literal in `word`, or the message number logged.
uint32_t dateLiteral(IORXLogFile* log, const GeodbCommonSettings& settings, std::string& word)
{
    wyn::ex::datetime::DateTimeParts parts;
    const wyn::ex::UString text = wyn::ex::UString::lossyFrom(word, wyn::ex::Encoding::Default);
    if (!wyn::ex::datetime::cast_to_type(text, wyn::ex::datetime::DateAndTime, parts))
        return logNumberedMessage(log, kORXError, kArchiveDateTime, word);
    std::string literal;
    appendDateLiteral(log, static_cast<uint32_t>(settings.formatType), settings.dbmsKind, parts, literal);
    // A workspace without a date dialect gives no literal; a clause with
    // the date left out would be run malformed, so the sentence is refused.
    if (literal.empty())
        return logNumberedMessage(log, kORXError, kArchiveDateTime, word);
    word = literal;
    return 0;
}

}  // namespace

uint32_t parseArchiveWhere(IORXLogFile* log, const GeodbCommonSettings& settings,
                           const IORXStringArray& words, SuperString& whereClause,
                           SuperString& archiveWhereClause)
{
    const uint32_t n = words.count();
    // Three words make one condition and each further one adds four, so 3, 7 and 11 pass while 0
    // and 4 are refused.
    if (n % 4 != 3)
        return logNumberedMessage(log, kORXError, kArchiveWordCount);

    std::string clause;
    for (uint32_t i = 0; i < n; ++i) {
        std::string word = withoutOuterQuotes(words.getElementText(i));
        if (i % 4 == 0 && !isArchiveField(word))
            return logNumberedMessage(log, kORXError, kArchiveFieldKeyword, word);
        if (i % 4 == 2)
            if (const uint32_t status = dateLiteral(log, settings, word))
                return status;
        clause += ' ';
        clause += word;
    }
    CharRange range;
    // Every word was added with a space before it, so the text starts with one that has to go.
    trimCharRange(clause, range, 3, ' ');
    archiveWhereClause = clause.substr(range.offset, range.length);
    joinWhereClauses(whereClause, archiveWhereClause);
    return 0;
}

// With both flags and a space as the character, " a b " gives offset 1 and length 3. The range
// points into the caller's text, which must outlive it.
CharRange& trimCharRange(const std::string& text, CharRange& out, uint32_t flags, char character)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    if (flags & 1)
        while (begin < end && text[begin] == character)
            ++begin;
    if (flags & 2)
        while (end > begin && text[end - 1] == character)
            --end;
    out.text = &text;
    out.offset = begin;
    out.length = end - begin;
    return out;
}

void joinWhereClauses(SuperString& whereClause, const SuperString& archiveWhereClause)
{
    // Joined as toolkit strings: a where clause from a constraint feature
    // may hold characters the system encoding has not.
    const wyn::ex::UString archive = archiveWhereClause.ustring();
    if (archive.empty())
        return;
    const wyn::ex::UString current = whereClause.ustring();
    if (current.empty())
        whereClause = archive;
    else
        whereClause = current + wyn::ex::UString(" AND ") + archive;
}
