/*
 * Opens the font file of a style on first request and answers size questions from numbers kept in
 * font units. Loading copies the vertical metrics and widths into an Impl and caches the face, so
 * later requests for that style share one object. Metrics are worked out from the copied numbers
 * without locking, while advances are loaded from FreeType one glyph at a time under the shared
 * lock. Pixel results pass through a single scaling step that rounds to the nearest whole pixel.
 */
#include "win/fontface.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <array>
#include <cmath>
#include <mutex>

namespace win {

namespace {

constexpr const char* kFontFolder = "/usr/share/fonts/truetype/liberation2";
constexpr std::array<const char*, 4> kStyleFiles{"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf",
                                                 "LiberationSans-Italic.ttf",
                                                 "LiberationSans-BoldItalic.ttf"};

// FreeType faces are not safe to use from two threads at once; one lock
// serves the library and every face.
std::mutex& faceMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Working in double keeps the product from overflowing before the division. For example, 1139
// units at 16 pixels with 2048 units per em is 8.898, which gives 9.
int32_t scaled(long units, int32_t emPixels, int32_t unitsPerEm)
{
    return static_cast<int32_t>(std::lround(static_cast<double>(units) * emPixels / unitsPerEm));
}

}  // namespace

struct FontFace::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    long winAscent = 0;
    long winDescent = 0;
    long lineGap = 0;
    long averageWidth = 0;
    long maxAdvance = 0;

    ~Impl()
    {
        // The face belongs to the library, so it is closed first. The null checks let an Impl from
        // a load that stopped half way be destroyed too.
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

FontFace::FontFace(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl)), unitsPerEm_(impl_->face->units_per_EM)
{
}

FontFace::~FontFace() = default;

const char* FontFace::fontFolder()
{
    return kFontFolder;
}

std::shared_ptr<const FontFace> FontFace::of(bool bold, bool italic)
{
    static std::array<std::shared_ptr<const FontFace>, 4> faces;
    // Bold adds 1 and italic adds 2, so the order of kStyleFiles must match: bold italic is 3.
    const size_t style = (bold ? 1u : 0u) + (italic ? 2u : 0u);
    std::lock_guard lock(faceMutex());
    if (faces[style])
        return faces[style];
    auto impl = std::make_unique<Impl>();
    if (FT_Init_FreeType(&impl->library) != 0)
        return nullptr;
    const std::string path = std::string(kFontFolder) + "/" + kStyleFiles[style];
    // A failed load leaves the cache slot null, so the next request tries again.
    if (FT_New_Face(impl->library, path.c_str(), 0, &impl->face) != 0 || impl->face->units_per_EM == 0)
        return nullptr;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(impl->face, FT_SFNT_OS2));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(impl->face, FT_SFNT_HHEA));
    if (!os2 || !hhea)
        return nullptr;
    impl->winAscent = os2->usWinAscent;
    impl->winDescent = os2->usWinDescent;
    impl->averageWidth = os2->xAvgCharWidth;
    impl->maxAdvance = hhea->advance_Width_Max;
    // The line gap beyond what the Windows ascent and descent already hold.
    const long typoHeight = hhea->Ascender - hhea->Descender + hhea->Line_Gap;
    impl->lineGap = std::max(0L, typoHeight - (impl->winAscent + impl->winDescent));
    faces[style] = std::shared_ptr<const FontFace>(new FontFace(std::move(impl)));
    return faces[style];
}

FaceMetrics FontFace::metrics(int32_t emPixels) const
{
    FaceMetrics m;
    m.ascent = scaled(impl_->winAscent, emPixels, unitsPerEm_);
    m.descent = scaled(impl_->winDescent, emPixels, unitsPerEm_);
    // Adding the rounded parts keeps height equal to ascent plus descent; rounding the unscaled
    // sum could differ by a pixel.
    m.height = m.ascent + m.descent;
    m.internalLeading = m.height - emPixels;
    m.externalLeading = scaled(impl_->lineGap, emPixels, unitsPerEm_);
    m.averageCharWidth = scaled(impl_->averageWidth, emPixels, unitsPerEm_);
    m.maxCharWidth = scaled(impl_->maxAdvance, emPixels, unitsPerEm_);
    return m;
}

int32_t FontFace::advanceUnits(char32_t character) const
{
    // Loading overwrites the face's one glyph slot, so the lock must last until the advance is
    // read.
    std::lock_guard lock(faceMutex());
    if (FT_Load_Char(impl_->face, character, FT_LOAD_NO_SCALE) != 0)
        return 0;
    return static_cast<int32_t>(impl_->face->glyph->advance.x);
}

int32_t FontFace::textWidth(std::u16string_view text, int32_t emPixels) const
{
    long units = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // The pair D83D DE00 becomes 1F600. An unpaired surrogate is looked up as it stands.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        // This call takes the face lock itself, so holding that lock around the loop would
        // deadlock.
        units += advanceUnits(c);
    }
    return scaled(units, emPixels, unitsPerEm_);
}

int32_t FontFace::emForCellHeight(int32_t cellPixels) const
{
    // With 2048 units per em and 2560 units of ascent plus descent, a 20-pixel cell gives an em of
    // 16.
    return scaled(cellPixels, unitsPerEm_, static_cast<int32_t>(impl_->winAscent + impl_->winDescent));
}

}  // namespace win
