/*
 * Answers a yes/no directive from the mapping file, or false without one.
 */
#include "core/directivesource.h"

#include "orx/iorxmappingfile.h"

bool DirectiveSource::fetchYesNo(const std::string& suffix) const
{
    return mapping && mapping->fetchYesNo(keyword.c_str(), formatTypeName.c_str(), suffix.c_str());
}
