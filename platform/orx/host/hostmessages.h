// Numbers of the host's own messages, and the host's message catalogue.
// Texts refer to parameters as %0 to %7.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orxhost {

enum HostMessage : uint32_t {
    kMsgMappingFileUnreadable = 970001,  // %0 file, %1 reason
    kMsgMappingFileBadLine = 970002,     // %0 file, %1 line number, %2 what is wrong
    kMsgMappingFileBadValue = 970003,    // %0 directive, %1 value, %2 what was expected
    kMsgFeatureFileUnreadable = 970010,  // %0 file, %1 reason
    kMsgFeatureFileBadLine = 970011,     // %0 file, %1 line number, %2 what is wrong
    kMsgFeatureFileUnwritable = 970012,  // %0 file, %1 reason
    kMsgPipelineBadDefinition = 970020,  // %0 pipeline, %1 definition, %2 what is wrong
    kMsgPipelineRecordFailed = 970021,   // %0 pipeline, %1 file
    kMsgPipelineFailed = 970022,         // %0 pipeline, %1 operation
    kMsgUnknownFormat = 970030,          // %0 format name
    kMsgDatasetNameSplit = 970031,       // %0 dataset name, %1 the name holding a '\\'
    kMsgCoordSysUnknown = 970040,        // %0 coordinate-system name, %1 flavour
    kMsgCoordSysTextUnknown = 970041,    // %0 flavour, %1 the flavour's text
};

// The catalogue text of a number, or empty when the catalogue has none.
const std::string& catalogueText(uint32_t number);
// Adds or replaces a text.  The plug-in's texts come with the catalogue
// (pluginmessagetexts.cpp).
void setCatalogueText(uint32_t number, std::string text);

// The readable text of a numbered message: the catalogue text with its
// parameters put in, or for an unknown number the number and the
// non-empty parameters.
std::string formatMessage(uint32_t number, const std::vector<std::string>& params);

}  // namespace orxhost
