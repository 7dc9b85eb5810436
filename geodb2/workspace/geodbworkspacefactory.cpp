#include "workspace/geodbworkspacefactory.h"

#include "core/geodbformattypes.h"
#include "core/geodbpathfunctions.h"

#include <cctype>

namespace {

std::string lowerAscii(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

uint32_t GeodbWorkspaceFactory::workspaceTypeOf(uint32_t formatType, const std::string& datasetName)
{
    const std::string extension = lowerAscii(fileExtension(datasetName));
    if (formatType == kFormatMdb && extension == "gdb")
        return kFormatFile;
    if (formatType == kFormatFile && extension == "mdb")
        return kFormatMdb;
    return formatType;
}

std::string GeodbWorkspaceFactory::fixDatasetExtension(uint32_t category, const std::string& datasetName)
{
    const char* expected = category == kWorkspacePersonal ? "mdb"
                           : category == kWorkspaceMobile ? "geodatabase"
                                                          : "gdb";
    const std::string extension = fileExtension(datasetName);
    if (lowerAscii(extension) == expected)
        return datasetName;
    // The extension is the text after the last '.' of the last component,
    // so it is the tail of the name; the dot before it stays.
    std::string fixed = datasetName.substr(0, datasetName.size() - extension.size());
    if (fixed.empty() || fixed.back() != '.')
        fixed += '.';
    fixed += expected;
    return fixed;
}
