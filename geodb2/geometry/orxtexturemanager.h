// ORXTextureManager: the texture rasters of the session's resources as
// image files in one directory, and image files back as rasters of the
// resources.  Files are written through the host's own format writers, in
// the first format of the list whose writer takes the raster (a raster that
// stands for an image file of an allowed format is copied instead), under
// legal names unique per format.  Both directions remember their answers
// for the life of the manager, failures included for rasters, so every
// raster is written and every file read at most once.
#pragma once

#include "core/geodbnamefixer.h"
#include "core/orxtvalhashdictionary.h"

#include "orx/iorxtexturemanager.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class IORXFormatWriter;
class IORXLogFile;
class IORXRaster;
class IORXSession;

// Writes rasters as image files for the texture manager: one host writer
// per format, opened at the format's first use and closed at the end.
class TextureFileWriter {
public:
    TextureFileWriter(IORXSession& session, const std::string& directory,
                      const std::vector<std::string>& formats, bool shortNames,
                      const std::string& preferredFormat);
    ~TextureFileWriter();
    TextureFileWriter(const TextureFileWriter&) = delete;
    TextureFileWriter& operator=(const TextureFileWriter&) = delete;

    // Takes the raster.  0 with the file name and the format used; 1 when
    // no format took it.
    [[nodiscard]] uint32_t writeTexture(const std::string& nameHint, IORXRaster* raster,
                                        bool preferRasterName, std::string& fileName,
                                        std::string& formatUsed);
    // The directory with one trailing separator.
    const std::string& directoryPath() const { return directoryPath_; }

private:
    [[nodiscard]] uint32_t copyOwnFile(IORXRaster& raster, const std::string& base, std::string& fileName,
                                       std::string& formatUsed);
    [[nodiscard]] uint32_t writeWithFormat(const std::string& format, IORXRaster* raster,
                                           const std::string& base, std::string& fileName);
    IORXFormatWriter* openWriter(const std::string& format);
    std::string extensionFor(const std::string& format, const IORXRaster& raster) const;
    std::vector<std::string> formatInformation(const std::string& format) const;
    std::string uniqueBaseName(const std::string& format, const std::string& base);
    void rememberBaseName(const std::string& format, const std::string& base);

    IORXSession& session_;
    std::string directoryPath_;
    std::vector<std::string> formats_;
    std::vector<std::string> allowed_;
    std::string preferred_;
    NameFixer nameRule_;
    std::map<std::string, NameFixer> nameRecords_;
    ORXTValHashDictionary<std::string, IORXFormatWriter*> writers_;
    ORXTValHashDictionary<std::string, std::string> extensions_;
};

class ORXTextureManager final : public IORXTextureManager {
public:
    // A preferred format of "Auto", in any case, is none.
    ORXTextureManager(IORXSession& session, const std::string& directory,
                      const std::vector<std::string>& formats, bool shortNames,
                      const std::string& preferredFormat);
    ~ORXTextureManager() override;

    [[nodiscard]] uint32_t getTextureFile(const IORXString& nameHint, uint32_t rasterReference,
                                          IORXString& fileName, bool preferRasterName) override;
    void getDirectory(IORXString& directory) const override;
    [[nodiscard]] uint32_t loadTexture(const IORXString& fileName, uint32_t& rasterReference) override;

private:
    [[nodiscard]] uint32_t readImageFile(const std::string& fileName, uint32_t& rasterReference);

    ORXTValHashDictionary<uint32_t, std::string> written_;  // an empty name records a failure
    ORXTValHashDictionary<std::string, uint32_t> loaded_;
    std::string directory_;
    std::string preferred_;
    IORXSession& session_;
    IORXLogFile* log_;
    TextureFileWriter writer_;
};
