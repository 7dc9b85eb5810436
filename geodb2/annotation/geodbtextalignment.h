// The words of a text symbol's alignments, as classic annotation reads them.
#pragma once

#include "com/ptr.h"

#include <string>

struct ITextSymbol;

// Horizontal left, center, right, full; vertical top, center, baseline,
// bottom.  A value outside 0 to 3 leaves its word unchanged; a null symbol
// throws E_POINTER.
void textAlignmentNames(com::Ptr<ITextSymbol> symbol, std::string& horizontal, std::string& vertical);
