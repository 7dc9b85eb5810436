// Where the connection keywords of one open come from: the reader's open
// parameters (name and value pairs after the first entry), and for a
// keyword they do not name, the mapping file's directive of the keyword.
#pragma once

#include "core/orxtvalhashdictionary.h"

#include <string>

class IORXMappingFile;
class IORXStringArray;

class DirectiveLookup {
public:
    DirectiveLookup(const IORXStringArray* openParameters, IORXMappingFile* mappingFile,
                    std::string formatTypeName, std::string keyword);

    // The value of the keyword (SERVER, USERID, ...); empty when neither the
    // open parameters nor the mapping file give one.
    std::string fetch(const std::string& name) const;

private:
    ORXTValHashDictionary<std::string, std::string> parameters_;
    IORXMappingFile* mappingFile_;
    std::string formatTypeName_;
    std::string keyword_;
};
