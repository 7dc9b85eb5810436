// The host's catalogue gives every number the plug-in logs a text of its own.
#include "orx/host/hostmessages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

namespace orxhost {
namespace {

// The message numbers named anywhere in the plug-in's sources.
std::set<uint32_t> numbersInPluginSources()
{
    // Matches 901600 to 901999 and 402000 to 402499. The word boundaries keep it from picking six
    // digits out of a longer number: 1901793 does not match.
    const std::regex number(R"(\b(9016\d\d|9017\d\d|9018\d\d|9019\d\d|402[0-4]\d\d)\b)");
    std::set<uint32_t> numbers;
    // The sources are scanned as plain text, so a number in a comment or a string counts too and
    // needs a text in the catalogue.
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::string(GEODB_SOURCE_DIR) + "/geodb2")) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h")
            continue;
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        for (std::sregex_iterator it(text.begin(), text.end(), number), end; it != end; ++it)
            numbers.insert(static_cast<uint32_t>(std::stoul(it->str())));
    }
    return numbers;
}

TEST(PluginMessageTexts, EveryNumberThePluginLogsHasAText)
{
    const std::set<uint32_t> numbers = numbersInPluginSources();
    // Guards the loop below, which would pass without checking anything if the scan found no
    // numbers.
    EXPECT_GT(numbers.size(), 100u);
    for (uint32_t n : numbers)
        EXPECT_FALSE(catalogueText(n).empty()) << n;
}

TEST(PluginMessageTexts, ParametersArePutInTheirPlaces)
{
    // Parameters fill the text in the order given: for 901833 the first becomes the HRESULT and
    // the second the reason after the colon.
    struct Case {
        uint32_t number;
        std::vector<std::string> params;
        std::string text;
    } cases[] = {
        {901793, {"Wells"}, "Reading Wells"},
        {901833,
         {"-2147467259", "the shape is empty"},
         "The geometry was refused (HRESULT -2147467259): the shape is empty"},
        {901742, {"Roads"}, "Roads is not available and is not read"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatMessage(c.number, c.params), c.text);
}

}  // namespace
}  // namespace orxhost
