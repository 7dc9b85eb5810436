/*
 * Answers a keyword from the open parameters first and the mapping file second; the pairs are
 * stored at construction, while the mapping file is only borrowed and must outlive the lookup.
 */
#include "workspace/geodbdirectivelookup.h"

#include "core/orxobsoletestringimp.h"

#include "orx/iorxmappingfile.h"
#include "orx/iorxstring.h"

namespace {
constexpr uint32_t kParameterSlots = 17;
}  // namespace

DirectiveLookup::DirectiveLookup(const IORXStringArray* openParameters, IORXMappingFile* mappingFile,
                                 std::string formatTypeName, std::string keyword)
    : parameters_(orxHashString, kParameterSlots, orxEqualString), mappingFile_(mappingFile),
      formatTypeName_(std::move(formatTypeName)), keyword_(std::move(keyword))
{
    // Entry 0 is not a name; then name, value, name, value...
    if (!openParameters || openParameters->count() < 3)
        return;
    // A name without a value is dropped: with 4 entries only i = 1 runs.
    for (uint32_t i = 1; i + 1 < openParameters->count(); i += 2)
        parameters_.set(openParameters->getElementText(i), openParameters->getElementText(i + 1));
}

std::string DirectiveLookup::fetch(const std::string& name) const
{
    // A name given with an empty value counts as found, so the mapping file is not asked.
    if (const std::string* value = parameters_.lookup(name))
        return *value;
    ORXObsoleteStringImp value;
    const std::string suffix = "_" + name;
    if (!mappingFile_ ||
        mappingFile_->fetchDirective(keyword_.c_str(), formatTypeName_.c_str(), suffix.c_str(), value) == 0)
        return {};
    return value.str();
}
