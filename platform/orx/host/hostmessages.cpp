#include "orx/host/hostmessages.h"

#include <map>
#include <mutex>

namespace orxhost {

namespace {

std::map<uint32_t, std::string>& catalogue()
{
    static std::map<uint32_t, std::string> texts = {
        {kMsgMappingFileUnreadable, "Mapping file `%0' could not be read: %1"},
        {kMsgMappingFileBadLine, "Mapping file `%0', line %1: %2"},
        {kMsgMappingFileBadValue, "Mapping file directive `%0' has the value `%1', which is not %2"},
        {kMsgFeatureFileUnreadable, "Feature file `%0' could not be read: %1"},
        {kMsgFeatureFileBadLine, "Feature file `%0', line %1: %2"},
        {kMsgFeatureFileUnwritable, "Feature file `%0' could not be written: %1"},
        {kMsgPipelineBadDefinition, "Pipeline `%0': factory definition `%1' is not valid: %2"},
        {kMsgPipelineRecordFailed, "Pipeline `%0': features could not be recorded to `%1'"},
        {kMsgPipelineFailed, "Pipeline `%0': %1 failed"},
        {kMsgUnknownFormat, "The host has no format named `%0'"},
    };
    return texts;
}

std::mutex& catalogueMutex()
{
    static std::mutex m;
    return m;
}

} // namespace

const std::string& catalogueText(uint32_t number)
{
    static const std::string none;
    std::lock_guard lock(catalogueMutex());
    const auto it = catalogue().find(number);
    return it == catalogue().end() ? none : it->second;
}

void setCatalogueText(uint32_t number, std::string text)
{
    std::lock_guard lock(catalogueMutex());
    catalogue()[number] = std::move(text);
}

std::string formatMessage(uint32_t number, const std::vector<std::string>& params)
{
    const std::string& text = catalogueText(number);
    if (text.empty()) {
        std::string out = "Message " + std::to_string(number);
        std::size_t last = params.size();
        while (last > 0 && params[last - 1].empty())
            --last;
        for (std::size_t i = 0; i < last; ++i)
            out += (i == 0 ? ": `" : ", `") + params[i] + "'";
        return out;
    }
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '7') {
            const std::size_t k = static_cast<std::size_t>(text[i + 1] - '0');
            if (k < params.size())
                out += params[k];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace orxhost
