// What the reader's and the writer's directive sources share: the mapping
// file they read the directives of their keyword from, the log their
// messages go to and the product word those messages name.
#pragma once

#include "wyn/ustring.h"

#include <string>

class IORXLogFile;
class IORXMappingFile;

struct DirectiveSource {
    IORXLogFile* log = nullptr;
    IORXMappingFile* mapping = nullptr;
    std::string keyword;
    std::string formatTypeName;
    wyn::ex::UString displayName;

    // The mapping file's own yes/no rule.
    bool fetchYesNo(const std::string& suffix) const;
};
