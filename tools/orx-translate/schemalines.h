// Schema lines of a feature file: the reader's schema feature of a feature
// type, written before the features as {"schema": <the feature's object>},
// so that a writer reading the file defines each type as the source had it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orxtranslate {

// The schema line holding a feature line.
std::string schemaLine(std::string_view featureLine);

// The feature object of a schema line; nothing for any other line.
std::optional<std::string_view> schemaOf(std::string_view line);

}  // namespace orxtranslate
