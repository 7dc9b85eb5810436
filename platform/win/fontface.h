// The faces text is measured with: the Arial-metric sans-serif font in its
// four styles, read with FreeType.  Every face name resolves to it, as a
// system with one font installed would; sizes are em heights in pixels and
// results are whole pixels, as GDI gives them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace win {

struct FaceMetrics {
    int32_t height = 0;  // ascent + descent
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t internalLeading = 0;  // height - em
    int32_t externalLeading = 0;  // line gap beyond the height
    int32_t averageCharWidth = 0;
    int32_t maxCharWidth = 0;
};

class FontFace {
public:
    // The face of a style, opened once per process; null when the font file
    // cannot be read.
    static std::shared_ptr<const FontFace> of(bool bold, bool italic);
    // The folder holding the font files.
    static const char* fontFolder();

    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    int32_t unitsPerEm() const { return unitsPerEm_; }
    FaceMetrics metrics(int32_t emPixels) const;
    // Unscaled advance of one character in font units; a character the font
    // lacks advances by its missing-glyph width.
    int32_t advanceUnits(char32_t character) const;
    // Width in pixels of a UTF-16 text at an em height: the sum of the
    // unscaled advances, scaled once and rounded (no kerning, as GDI's
    // extent measurement has none).
    int32_t textWidth(std::u16string_view text, int32_t emPixels) const;
    // Em height of a cell height (ascent + descent) in pixels.
    int32_t emForCellHeight(int32_t cellPixels) const;

private:
    struct Impl;
    explicit FontFace(std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> impl_;
    int32_t unitsPerEm_ = 0;
};

}  // namespace win
