// GeodbTextureDirectory: the directory of one multipatch write's texture
// images, inside the host's temporary directory.  It is made private to
// the owner (mkdtemp, 0700) so that no other user can place or swap files
// in it, and it is removed with its contents when the object ends, on
// every path out of the write.
#pragma once

#include <string>

class GeodbTextureDirectory {
public:
    GeodbTextureDirectory();
    ~GeodbTextureDirectory();
    GeodbTextureDirectory(const GeodbTextureDirectory&) = delete;
    GeodbTextureDirectory& operator=(const GeodbTextureDirectory&) = delete;

    // Empty when no directory could be made.
    const std::string& path() const { return path_; }

private:
    std::string path_;
};
