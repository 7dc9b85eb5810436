/*
 * Turns raster resources of the session into texture files, and image files into raster resources.
 * For writing, TextureFileWriter first tries to copy the raster's own image file, then tries the
 * formats in turn through host writers that it opens once and keeps. For loading, the generic
 * reader supplies a raster that is handed to the session's resources. ORXTextureManager remembers
 * writing results by raster reference, failures included, but loads by file name only when they
 * succeed. Rasters change owner along these paths, so each exit has to destroy exactly what it
 * still holds.
 */
#include "geometry/orxtexturemanager.h"

#include "core/geodbmessages.h"
#include "core/numberedmessages.h"
#include "core/orxobsoletestringimp.h"
#include "core/stringutilities.h"

#include "orx/iorxfeature.h"
#include "orx/iorxformat.h"
#include "orx/iorxgeometryappearance.h"
#include "orx/iorxlogfile.h"
#include "orx/iorxraster.h"
#include "orx/iorxrasterband.h"
#include "orx/iorxsession.h"
#include "orx/iorxstring.h"
#include "orx/orxcellinterpretation.h"
#include "orx/orxpluginutil.h"

#include "wyn/exceptions.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace {

constexpr const char* kFormatInfoProperty = "orx_session_prop_format_info";
constexpr const char* kGenericReader = "GENERIC";
constexpr const char* kDefaultBaseName = "txtr_1";
constexpr uint32_t kQuietMessageMode = 1;
constexpr uint32_t kMaxNameLength = 255;
constexpr uint32_t kMaxShortNameLength = 8;
constexpr uint32_t kAllNameRules = 127;
constexpr uint32_t kDictionarySize = 16;
constexpr char kSeparator = '/';
constexpr uint32_t kInMemoryStorage = 1;

// The log file's message mode, quiet while host readers and writers run and
// restored on every path.
class QuietMessages {
public:
    // The old mode is saved in the initializer list, before the body changes it. A null log is
    // allowed and makes the whole object do nothing.
    explicit QuietMessages(IORXLogFile* log) : log_(log), saved_(log ? log->getMessageMode() : 0)
    {
        if (log_)
            log_->setMessageMode(kQuietMessageMode);
    }
    ~QuietMessages() { restore(); }
    // Clearing log_ turns a second call into a no-op. Callers can therefore restore early, to log
    // their own warnings in the normal mode, and the destructor then changes nothing.
    void restore()
    {
        if (log_)
            log_->setMessageMode(saved_);
        log_ = nullptr;
    }

private:
    IORXLogFile* log_;
    int32_t saved_;
};

bool equalsIgnoringCase(const std::string& a, const char* b)
{
    // The lengths are compared first, because std::equal would otherwise read past the end of a
    // shorter second string. The casts keep negative char values away from tolower, which does not
    // accept them.
    const std::string other(b);
    return a.size() == other.size() && std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The first ".<letters and digits>" of a FILE_EXTENSIONS value.
std::string firstExtension(const std::string& value)
{
    // A dot with no letter or digit after it is skipped: "*.*;*.tif" gives ".tif", and
    // "*.jpg;*.jpeg" gives ".jpg". The dot is part of the result.
    for (std::size_t dot = value.find('.'); dot != std::string::npos; dot = value.find('.', dot + 1)) {
        std::size_t end = dot + 1;
        while (end < value.size() && std::isalnum(static_cast<unsigned char>(value[end])))
            ++end;
        if (end > dot + 1)
            return value.substr(dot, end - dot);
    }
    return {};
}

// Only letters and digits make a file extension that is copied over from
// a raster's own name: anything else could lead out of the directory.
bool isPlainExtension(const std::string& extension)
{
    return !extension.empty() && std::all_of(extension.begin(), extension.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0;
    });
}

bool hasAlphaBand(const IORXRaster& raster)
{
    for (uint32_t b = 0; b < raster.getBandCount(); ++b) {
        const IORXRasterBand* band = raster.getBand(b);
        // A missing band is treated as plain UINT8, so it never counts as alpha.
        const ORX_Interpretation interpretation =
            band ? band->getProperties().getInterpretation() : ORX_Interpretation::UINT8;
        if (interpretation == ORX_Interpretation::ALPHA8 || interpretation == ORX_Interpretation::ALPHA16)
            return true;
    }
    return false;
}

bool ensureDirectory(const std::string& path)
{
    std::error_code error;
    // The existing directory is tested first because create_directories returns false when it had
    // nothing to create. The error code overloads report failure through the result instead of
    // throwing.
    return std::filesystem::is_directory(path, error) || std::filesystem::create_directories(path, error);
}

}  // namespace

// --- TextureFileWriter -------------------------------------------------------

TextureFileWriter::TextureFileWriter(IORXSession& session, const std::string& directory,
                                     const std::vector<std::string>& formats, bool shortNames,
                                     const std::string& preferredFormat)
    : session_(session), formats_(formats), writers_(orxHashString, kDictionarySize, orxEqualString),
      extensions_(orxHashString, kDictionarySize, orxEqualString)
{
    // Without a directory nothing is written (never into the root).
    directoryPath_ = directory;
    // Trailing separators of either kind are cut and one is put back: "out//" becomes "out/". A
    // bare "/" becomes empty, which copyOwnFile and openWriter take as a reason to refuse.
    while (!directoryPath_.empty() && (directoryPath_.back() == '/' || directoryPath_.back() == '\\'))
        directoryPath_.pop_back();
    if (!directoryPath_.empty())
        directoryPath_ += kSeparator;
    allowed_ = formats_;
    // allowed_ keeps the list as the caller gave it. A preferred format outside that list is
    // ignored here, so it can never widen what may be written.
    if (!preferredFormat.empty() &&
        std::find(allowed_.begin(), allowed_.end(), preferredFormat) != allowed_.end())
        preferred_ = preferredFormat;
    // The preferred format is tried first and also keeps its old place: A, B with B preferred
    // becomes B, A, B.
    if (!preferred_.empty() && (formats_.empty() || formats_.front() != preferred_))
        formats_.insert(formats_.begin(), preferred_);
    nameRule_.caseMode = kCaseUnchanged;
    nameRule_.maximumLength = shortNames ? kMaxShortNameLength : kMaxNameLength;
    nameRule_.caseSensitive = true;
    nameRule_.replacement = u'_';
    nameRule_.forbidden = {U'<', U'>', U':', U'"', U'/', U'\\', U'|', U'*', U'?'};
}

TextureFileWriter::~TextureFileWriter()
{
    // The cached writers are closed and given back to the session here, so the session must
    // outlive this object.
    writers_.forEach([&](const std::string&, IORXFormatWriter* writer) {
        (void)writer->close();  // the files are complete after each write
        session_.destroyWriter(writer);
    });
}

// Takes over the raster and destroys it on each path, so the caller must not use it afterwards; it
// must not be null. Status 0 comes with a file name and the format used, any other status with an
// empty file name.
uint32_t TextureFileWriter::writeTexture(const std::string& nameHint, IORXRaster* raster,
                                         bool preferRasterName, std::string& fileName,
                                         std::string& formatUsed)
{
    fileName.clear();
    formatUsed.clear();
    const std::string rasterBase =
        std::filesystem::path(raster->getName() ? raster->getName() : "").stem().string();
    std::string base = preferRasterName ? rasterBase : nameHint;
    // The two sources of a name stand in for each other. With the hint "wall" and a raster named
    // "maps/brick.tif" the base is "wall", or "brick" when the raster name is preferred; if both
    // are empty the default name is used.
    if (base.empty())
        base = preferRasterName ? nameHint : rasterBase;
    if (base.empty())
        base = kDefaultBaseName;
    if (copyOwnFile(*raster, base, fileName, formatUsed) == 0) {
        raster->destroy();
        return 0;
    }
    uint32_t status = 1;
    for (const std::string& format : formats_) {
        // Each attempt gets its own clone, because writeWithFormat uses up the raster it is given
        // and a later format still needs the original.
        IORXGeometry* copy = raster->clone();
        auto* copied = copy ? static_cast<IORXRaster*>(copy->castTo(kORXRaster)) : nullptr;
        if (!copied) {
            if (copy)
                copy->destroy();
            break;
        }
        status = writeWithFormat(format, copied, base, fileName);
        // Status 1 means that this format did not work and the next may be tried. Success, or any
        // other error number, ends the loop and is returned.
        if (status != 1) {
            if (status == 0)
                formatUsed = format;
            break;
        }
    }
    raster->destroy();
    if (status != 0)
        fileName.clear();
    return status;
}

// A raster that stands for an image file of an allowed format is copied
// as it is.
uint32_t TextureFileWriter::copyOwnFile(IORXRaster& raster, const std::string& base, std::string& fileName,
                                        std::string& formatUsed)
{
    // A raster held in memory has no file to copy. Returning 1 here and below sends writeTexture
    // on to the format writers.
    if (raster.storageKind() == kInMemoryStorage || directoryPath_.empty())
        return 1;
    std::string format = raster.getSourceFormat() ? raster.getSourceFormat() : "";
    // Formats are compared by exact name, so these two are first changed to the names used for the
    // comparison with allowed_ and preferred_.
    if (format == "PNG")
        format = "PNGRASTER";
    else if (format == "GIF")
        format = "GIFRASTER";
    const std::string source = raster.getName() ? raster.getName() : "";
    std::string extension = std::filesystem::path(source).extension().string();
    if (!extension.empty())
        extension.erase(0, 1);  // the dot
    // With a preferred format, only files already in that format are copied; others go through a
    // writer for conversion. ensureDirectory stands last so that no directory is created for a
    // raster that fails the other tests.
    if (std::find(allowed_.begin(), allowed_.end(), format) == allowed_.end() ||
        (!preferred_.empty() && preferred_ != format) || !isPlainExtension(extension) ||
        !ensureDirectory(directoryPath_))
        return 1;
    const std::string unique = uniqueBaseName(format, base);
    const std::string name = unique + "." + extension;
    std::error_code error;
    if (!std::filesystem::copy_file(source, directoryPath_ + name,
                                    std::filesystem::copy_options::overwrite_existing, error))
        return 1;
    // The name is recorded only after the copy succeeded, so a failed attempt does not use it up.
    rememberBaseName(format, unique);
    fileName = name;
    formatUsed = format;
    return 0;
}

uint32_t TextureFileWriter::writeWithFormat(const std::string& format, IORXRaster* raster,
                                            const std::string& base, std::string& fileName)
{
    IORXFormatWriter* writer = openWriter(format);
    if (!writer) {
        raster->destroy();
        return 1;
    }
    // This must follow openWriter, which fills extensions_ when it first opens the format.
    const std::string extension = extensionFor(format, *raster);
    IORXFeature* feature = session_.createFeature();
    if (!feature) {
        raster->destroy();
        return 1;
    }
    // From here on the raster is left to the feature, so the later paths do not destroy it
    // separately.
    feature->setGeometry(raster);
    const std::string unique = uniqueBaseName(format, base);
    feature->setFeatureType(unique.c_str());
    const uint32_t status = writer->write(*feature);
    session_.destroyFeature(feature);
    if (status == 0) {
        rememberBaseName(format, unique);
        // The reported name is put together from the feature type set above and the format's
        // extension, so it relies on the writer naming its file in that way.
        fileName = unique + extension;
    }
    return status;
}

// The format's cached writer, or a new one opened on the directory; null
// when the session has none, it does not open, or the format is no raster
// format.
IORXFormatWriter* TextureFileWriter::openWriter(const std::string& format)
{
    // Only writers that passed the checks below are cached. A format that failed is therefore
    // tried afresh for the next texture.
    if (IORXFormatWriter* const* cached = writers_.lookup(format))
        return *cached;
    if (directoryPath_.empty())
        return nullptr;
    IORXFormatWriter* writer = session_.createWriter(format.c_str(), 0);
    if (!writer)
        return nullptr;
    IORXStringArray* noParameters = session_.createStringArray();
    const bool opened = noParameters && writer->open(directoryPath_.c_str(), *noParameters) == 0;
    if (noParameters)
        session_.destroyStringArray(noParameters);
    const std::vector<std::string> information = formatInformation(format);
    if (!opened || std::find(information.begin(), information.end(), "RASTER") == information.end()) {
        // Only a writer that did open is closed, but it is destroyed in either case, since it has
        // not reached the cache.
        if (opened)
            (void)writer->close();  // nothing was written through it
        session_.destroyWriter(writer);
        return nullptr;
    }
    std::string extension;
    // The list holds a name followed by its value, so the extensions stand one place after the
    // match.
    auto found = std::find(information.begin(), information.end(), "FILE_EXTENSIONS");
    if (found != information.end() && found + 1 != information.end())  // a missing value means no extension
        extension = firstExtension(*(found + 1));
    writers_.set(format, writer);
    extensions_.set(format, extension);
    return writer;
}

std::string TextureFileWriter::extensionFor(const std::string& format, const IORXRaster& raster) const
{
    // This format's extension depends on the raster and not on the format alone, so the cached
    // value is bypassed.
    if (format == "SGI")
        return hasAlphaBand(raster) ? ".rgba" : ".rgb";
    const std::string* extension = extensions_.lookup(format);
    return extension ? *extension : std::string();
}

std::vector<std::string> TextureFileWriter::formatInformation(const std::string& format) const
{
    std::vector<std::string> information;
    IORXStringArray* values = session_.createStringArray();
    if (!values)
        return information;
    values->append("FORMAT_NAME");
    values->append(format.c_str());
    // The same array carries the request in and the answer out. If the property is not available
    // the list stays empty, and openWriter then rejects the format.
    if (session_.getProperty(kFormatInfoProperty, *values))
        for (uint32_t i = 0; i < values->count(); ++i)
            information.emplace_back(values->getElementText(i));
    session_.destroyStringArray(values);
    return information;
}

std::string TextureFileWriter::uniqueBaseName(const std::string& format, const std::string& base)
{
    // Each format has its own record of used names, created from nameRule_ on first use.
    // try_emplace leaves an existing record, and the names in it, untouched.
    auto record = nameRecords_.try_emplace(format, nameRule_).first;
    wyn::ex::UString name;
    try {
        name = wyn::ex::UString(base, wyn::ex::Encoding::FileNames);
    } catch (const wyn::ex::TranscodingException&) {
        // A name that cannot be converted strictly still yields a usable one: it is widened
        // instead and marked with a suffix.
        name = widen(base, wyn::ex::Encoding::FileNames) + wyn::ex::UString(u"__invalid__");
    }
    return narrow(legalizeName(record->second, name, kAllNameRules), wyn::ex::Encoding::FileNames);
}

void TextureFileWriter::rememberBaseName(const std::string& format, const std::string& base)
{
    auto record = nameRecords_.try_emplace(format, nameRule_).first;
    // The name is stored in its wide form, the same form that uniqueBaseName passes to
    // legalizeName with this record.
    record->second.used.insert(widen(base, wyn::ex::Encoding::FileNames), 1);
}

// --- ORXTextureManager -------------------------------------------------------

namespace {

// "Auto" in any mix of upper and lower case means no preference, which also turns off the warning
// about a format that was not preferred.
std::string preferredOrNone(const std::string& preferred)
{
    return equalsIgnoringCase(preferred, "Auto") ? std::string() : preferred;
}

}  // namespace

// Members are initialized in the order of their declaration, not of this list, so preferred_ must
// be declared before writer_, which is built from it.
ORXTextureManager::ORXTextureManager(IORXSession& session, const std::string& directory,
                                     const std::vector<std::string>& formats, bool shortNames,
                                     const std::string& preferredFormat)
    : written_(orxHashUInt32, kDictionarySize, orxEqualUInt32),
      loaded_(orxHashString, kDictionarySize, orxEqualString), directory_(directory),
      preferred_(preferredOrNone(preferredFormat)), session_(session), log_(session.getLogFile()),
      writer_(session, directory, formats, shortNames, preferred_)
{
}

ORXTextureManager::~ORXTextureManager()
{
    const QuietMessages quiet(log_);  // the writers close quietly
}

uint32_t ORXTextureManager::getTextureFile(const IORXString&, uint32_t rasterReference, IORXString& fileName,
                                           bool preferRasterName)
{
    // An empty name records an earlier failure, so a raster that could not be written is neither
    // tried nor warned about again.
    if (const std::string* known = written_.lookup(rasterReference)) {
        if (known->empty())
            return 1;
        fileName.assign(known->c_str());
        return 0;
    }
    fileName.assign("");
    QuietMessages quiet(log_);
    IORXResources* resources = session_.getResources();
    IORXRaster* raster = resources ? resources->getRaster(static_cast<int32_t>(rasterReference)) : nullptr;
    std::string name;
    std::string format;
    uint32_t status = 1;
    if (raster) {
        // writeTexture destroys the raster, so only its reference number may be used from here on.
        status = writer_.writeTexture(std::string(), raster, preferRasterName, name, format);
        // The normal message mode must be back before the warnings below, or they would be logged
        // in the quiet mode.
        quiet.restore();
        // preferred_ is the caller's wish even if the writer ignored it as not allowed; in that
        // case each newly written texture gives this warning.
        if (status == 0 && !preferred_.empty() && preferred_ != format)
            logNumberedMessage(log_, kORXWarning, kTextureFormatNotPreferred, preferred_, name);
        if (status != 0)
            logNumberedMessage(log_, kORXWarning, kTextureRasterNotWritten, std::to_string(rasterReference));
    }
    written_.set(rasterReference, status == 0 ? name : std::string());
    if (status == 0)
        fileName.assign(name.c_str());
    return status == 0 ? 0 : 1;
}

// Returns the directory as it was given, without the trimming done by the writer: "out//" stays
// "out//".
void ORXTextureManager::getDirectory(IORXString& directory) const
{
    directory.assign(directory_.c_str());
}

uint32_t ORXTextureManager::loadTexture(const IORXString& fileName, uint32_t& rasterReference)
{
    const std::string name(fileName.data(), fileName.length());
    if (const uint32_t* known = loaded_.lookup(name)) {
        rasterReference = *known;
        return 0;
    }
    // Only a successful load is remembered, so a file that failed is read again on the next
    // request.
    if (readImageFile(name, rasterReference))
        return 1;
    loaded_.set(name, rasterReference);
    return 0;
}

uint32_t ORXTextureManager::readImageFile(const std::string& name, uint32_t& rasterReference)
{
    QuietMessages quiet(log_);
    wyn::ex::UString setting;
    wyn::ex::Encoding encoding = wyn::ex::Encoding::FileNames;
    // An encoding name that is not recognized falls back to the file name encoding instead of
    // failing the load.
    if (MappingFile::fetch("ORX_NAMES_ENCODING", setting))
        encoding = wyn::ex::Encoding::byName(narrow(setting, wyn::ex::Encoding::FileNames))
                       .value_or(wyn::ex::Encoding::FileNames);
    encoding = encoding.resolved();
    // The conversion is done only to see whether it throws, and its result is dropped. A name that
    // the chosen encoding cannot hold is refused before any reader is created.
    if (encoding.code() != wyn::ex::Encoding::Default) {
        try {
            (void)wyn::ex::UString(name, wyn::ex::Encoding::FileNames).getAsEncoding(encoding);
        } catch (const wyn::ex::TranscodingException&) {
            quiet.restore();
            logNumberedMessage(log_, kORXWarning, kTextureNameNotEncodable, name,
                               std::string(encoding.name()));
            return 1;
        }
    }
    IORXFormatReader* reader = session_.createReader(kGenericReader, 0, 0);
    if (!reader) {
        logNumberedMessage(log_, kORXError, kFormatReaderMissing, kGenericReader);
        quiet.restore();
        logNumberedMessage(log_, kORXWarning, kTextureReaderMissing, kGenericReader, name);
        return 1;
    }
    IORXStringArray* noParameters = session_.createStringArray();
    IORXFeature* feature = session_.createFeature();
    IORXGeometry* geometry = nullptr;
    uint32_t endOfData = 0;
    // Each step runs only if the one before it succeeded. Detaching takes the geometry from the
    // feature, so it survives destroyFeature below. Being a raster is tested last, so geometry can
    // be set although read is false.
    const bool read = noParameters && feature && reader->open(name.c_str(), *noParameters) == 0 &&
                      reader->read(*feature, endOfData) == 0 && endOfData == 0 &&
                      (geometry = feature->detachGeometry()) != nullptr && geometry->castTo(kORXRaster);
    if (noParameters)
        session_.destroyStringArray(noParameters);
    if (read)
        (void)reader->close();  // the raster is complete
    session_.destroyReader(reader);
    if (feature)
        session_.destroyFeature(feature);
    quiet.restore();
    if (!read) {
        // This is the case of a geometry that was detached but is no raster; nothing else holds it
        // any more.
        if (geometry)
            geometry->destroy();
        logNumberedMessage(log_, kORXWarning, kTextureFileNotRead, name);
        return 1;
    }
    IORXResources* resources = session_.getResources();
    int32_t reference = 0;
    // On success the resources keep the raster and it must not be destroyed here. On failure, or
    // without resources, it still belongs to this function.
    if (!resources || resources->addRaster(geometry, reference) != 0) {
        geometry->destroy();
        logNumberedMessage(log_, kORXWarning, kTextureRasterNotKept, name);
        return 1;
    }
    rasterReference = static_cast<uint32_t>(reference);
    return 0;
}
