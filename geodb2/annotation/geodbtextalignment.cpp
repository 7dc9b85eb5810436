/*
 * Translates alignment codes to words and back, reading the codes from a text symbol or searching
 * a table whose index is the code.
 */
#include "annotation/geodbtextalignment.h"

#include "core/geodbkeywordtables.h"
#include "core/smallstrings.h"

#include "arcobjects/annotation.h"

void textAlignmentNames(com::Ptr<ITextSymbol> symbol, std::string& horizontal, std::string& vertical)
{
    if (!symbol)
        throw com::ComError(E_POINTER);
    // The start value -1 has no word, so a getter that fails without writing leaves the caller's
    // string as it was.
    LONG alignment = -1;
    static_cast<void>(symbol->get_HorizontalAlignment(&alignment));
    std::string word;
    if (horizontalAlignmentName(alignment, word))
        horizontal = word;
    alignment = -1;
    static_cast<void>(symbol->get_VerticalAlignment(&alignment));
    if (verticalAlignmentName(alignment, word))
        vertical = word;
}

const char* alignmentWord(const AlignmentWords& words, LONG code)
{
    return code >= 0 && code < LONG(words.size()) ? words[size_t(code)] : "";
}

LONG alignmentCode(const AlignmentWords& words, const std::string& word, LONG otherwise)
{
    for (size_t code = 0; code < words.size(); ++code)
        if (equalsIgnoreCaseKey(word, words[code]))
            return LONG(code);
    return otherwise;
}
