/*
 * Judges a text by its first letter, ignoring case.
 */
#include "core/geodbyesvalue.h"

#include <cctype>

extern "C" {

bool gdbStringHoldsYesValue(std::string text)
{
    // An empty text becomes one blank, which answers false.
    text.resize(1, ' ');
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text == "y" || text == "t";
}

}  // extern "C"
