/*
 * Builds a fixed list of Python version records at library load and hands it out by reference.
 */
#include "workspace/geodbpythonversion.h"

#include "orx/pythonflavours.h"

// Both texts are made from the members major and minor, which works because the struct declares
// those two first.
PythonVersion::PythonVersion(uint32_t majorVersion, uint32_t minorVersion, const char* versionName)
    : major(majorVersion), minor(minorVersion),
      dottedText(std::to_string(major) + "." + std::to_string(minor)),
      compactText(std::to_string(major) + std::to_string(minor)),
      name(wyn::ex::UString::lossyFrom(versionName ? versionName : "", wyn::ex::Encoding::System))
{
    key = name.empty() ? wyn::ex::UString::lossyFrom(compactText, wyn::ex::Encoding::System) : name;
    // A failed lookup clears flavourName, so nothing the call left there passes for a name.
    if (!orxutil::pythonFlavourName(key, flavourName))
        flavourName = wyn::ex::UString();
}

namespace {

// Made when the library loads and kept until it unloads.
const std::vector<PythonVersion> kPythonVersions = {
    PythonVersion(0, 0, nullptr), PythonVersion(2, 7, nullptr), PythonVersion(3, 6, nullptr),
    PythonVersion(3, 7, nullptr), PythonVersion(3, 8, nullptr),
};

}  // namespace

const std::vector<PythonVersion>& pythonVersions()
{
    return kPythonVersions;
}
