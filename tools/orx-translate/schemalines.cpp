#include "schemalines.h"

namespace orxtranslate {

namespace {

constexpr std::string_view kBlanks = " \t\r\n";
constexpr std::string_view kSchemaKey = "\"schema\"";

// Drops the blanks at the front; false when `text` then does not start
// with `word`, which is dropped too otherwise.
bool take(std::string_view& text, std::string_view word)
{
    const size_t start = text.find_first_not_of(kBlanks);
    text.remove_prefix(start == std::string_view::npos ? text.size() : start);
    if (!text.starts_with(word))
        return false;
    text.remove_prefix(word.size());
    return true;
}

}  // namespace

std::string schemaLine(std::string_view featureLine)
{
    std::string line = "{\"schema\":";
    line.append(featureLine);
    line += '}';
    return line;
}

std::optional<std::string_view> schemaOf(std::string_view line)
{
    if (!take(line, "{") || !take(line, kSchemaKey) || !take(line, ":"))
        return std::nullopt;
    const size_t end = line.find_last_not_of(kBlanks);
    if (end == std::string_view::npos || line[end] != '}')
        return std::nullopt;
    line = line.substr(0, end);
    const size_t start = line.find_first_not_of(kBlanks);
    const size_t last = line.find_last_not_of(kBlanks);
    return start == std::string_view::npos ? line.substr(0, 0) : line.substr(start, last - start + 1);
}

}  // namespace orxtranslate
