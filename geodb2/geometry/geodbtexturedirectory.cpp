#include "geometry/geodbtexturedirectory.h"

#include "orx/orxutil.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

GeodbTextureDirectory::GeodbTextureDirectory()
{
    const std::string parent = orxutil::orxTempDir().getLossyConversion(wyn::ex::Encoding::FileNames);
    if (parent.empty())
        return;
    std::string pattern = parent;
    if (pattern.back() != '/')
        pattern += '/';
    pattern += "geodb_textures_XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()))  // made 0700, under a name nobody else holds
        path_ = name.data();
}

GeodbTextureDirectory::~GeodbTextureDirectory()
{
    if (path_.empty())
        return;
    std::error_code ignored;  // a directory that cannot go is left to the host's own clean-up
    std::filesystem::remove_all(path_, ignored);
}
