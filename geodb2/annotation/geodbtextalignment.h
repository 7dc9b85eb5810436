// The words of a text symbol's alignments, as classic annotation reads them
// and as Pro annotation reads and writes them.
#pragma once

#include "com/ptr.h"

#include <array>
#include <string>

struct ITextSymbol;

// Horizontal left, center, right, full; vertical top, center, baseline,
// bottom.  A value outside 0 to 3 leaves its word unchanged; a null symbol
// throws E_POINTER.
void textAlignmentNames(com::Ptr<ITextSymbol> symbol, std::string& horizontal, std::string& vertical);

// Pro annotation's alignment words, each at its code.
using AlignmentWords = std::array<const char*, 4>;
inline constexpr AlignmentWords kProHorizontalAlignments = {"left", "right", "center", "justify"};
inline constexpr AlignmentWords kProVerticalAlignments = {"top", "center", "baseline", "bottom"};

// The word of a code; empty for a code outside 0 to 3.
const char* alignmentWord(const AlignmentWords& words, LONG code);
// The code of a word in any letter case; `otherwise` for another word.
LONG alignmentCode(const AlignmentWords& words, const std::string& word, LONG otherwise);
