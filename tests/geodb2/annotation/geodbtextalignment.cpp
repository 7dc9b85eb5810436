// The alignment words of text symbols.
#include "annotation/geodbtextalignment.h"

#include "annotationtesting.h"

using namespace annotest;

namespace {

TEST(TextAlignment, WordsOfTheSymbolsAlignments)
{
    // Codes 0 to 3 have words on both axes. The last case lies outside the range on either side, 4
    // and -1, and must leave the strings as they were.
    const struct {
        LONG horizontal, vertical;
        const char* expectedHorizontal;
        const char* expectedVertical;
    } cases[] = {{0, 0, "left", "top"},
                 {1, 1, "center", "center"},
                 {2, 2, "right", "baseline"},
                 {3, 3, "full", "bottom"},
                 {4, -1, "kept", "kept"}};
    for (const auto& c : cases) {
        com::Ptr<ITextSymbol> symbol = textSymbol(10.0, false, c.horizontal, c.vertical);
        // Filled beforehand so that an untouched string can be told from one set to empty.
        std::string horizontal = "kept", vertical = "kept";
        textAlignmentNames(symbol, horizontal, vertical);
        EXPECT_EQ(horizontal, c.expectedHorizontal);
        EXPECT_EQ(vertical, c.expectedVertical);
    }
    std::string h, v;
    // A null symbol is reported by an exception, not by unchanged strings.
    EXPECT_THROW(textAlignmentNames(nullptr, h, v), com::ComError);
}

}  // namespace
