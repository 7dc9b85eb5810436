// The Python versions the plug-in knows of, each with the host's name of
// its flavour.  The records are made when the library loads.
#pragma once

#include "wyn/ustring.h"

#include <cstdint>
#include <string>
#include <vector>

struct PythonVersion {
    // Made with a name, the record's key is the name, else "<major><minor>";
    // the host's name of the flavour of that key is looked up at once.
    PythonVersion(uint32_t majorVersion, uint32_t minorVersion, const char* versionName);

    uint32_t major;
    uint32_t minor;
    std::string dottedText;   // "2.7"
    std::string compactText;  // "27"
    wyn::ex::UString key;
    wyn::ex::UString name;
    wyn::ex::UString flavourName;  // empty when the host knows no flavour of the key
    uint8_t flag = 1;
};

// 0.0, 2.7, 3.6, 3.7 and 3.8, without names.
const std::vector<PythonVersion>& pythonVersions();
