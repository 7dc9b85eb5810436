// What one open of the workspace factory needs, passed down its per-kind
// operations.  Private to the factory's source files.
#pragma once

#include "workspace/geodbworkspacefactory.h"

#include "core/orxobsoletestringimp.h"

#include "orx/iorxmappingfile.h"
#include "orx/iorxstring.h"

#include <string>

struct GeodbWorkspaceFactory::OpenRequest {
    IORXMappingFile* mappingFile;
    IORXCoordSysManager* hostObject;
    const IORXString& formatTypeName;
    const IORXString& keyword;
    const IORXStringArray* openParameters;
    GeodbCommonSettings& settings;
    GeodbWorkspace*& workspace;
    std::string datasetName;

    bool isWriter() const noexcept { return openParameters == nullptr; }
    std::string directive(const char* suffix, bool& present) const
    {
        ORXObsoleteStringImp value;
        present = mappingFile &&
                  mappingFile->fetchDirective(keyword.data(), formatTypeName.data(), suffix, value) != 0;
        return value.str();
    }
};
