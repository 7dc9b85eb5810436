/*
 * Wraps a feature's text as it stands in a one-member JSON object, and leaves recognising such
 * lines to the host library.
 */
#include "schemalines.h"

#include "orx/host/featurefile.h"

namespace orxtranslate {

std::string schemaLine(std::string_view featureLine)
{
    std::string line = "{\"schema\":";
    line.append(featureLine);
    line += '}';
    return line;
}

std::optional<std::string_view> schemaOf(std::string_view line)
{
    return orxhost::schemaFeatureOf(line);
}

}  // namespace orxtranslate
