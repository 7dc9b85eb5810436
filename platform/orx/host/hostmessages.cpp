#include "orx/host/hostmessages.h"

#include "orx/host/pluginmessagetexts.h"

#include <map>
#include <mutex>

namespace orxhost {

namespace {

std::map<uint32_t, std::string>& catalogue()
{
    static std::map<uint32_t, std::string> texts = {
        {kMsgMappingFileUnreadable, "Mapping file `%0' could not be read: %1"},
        {kMsgMappingFileBadLine, "Mapping file `%0', line %1: %2"},
        {kMsgMappingFileBadValue, "Mapping file directive `%0' has the value `%1', which is not %2"},
        {kMsgFeatureFileUnreadable, "Feature file `%0' could not be read: %1"},
        {kMsgFeatureFileBadLine, "Feature file `%0', line %1: %2"},
        {kMsgFeatureFileUnwritable, "Feature file `%0' could not be written: %1"},
        {kMsgPipelineBadDefinition, "Pipeline `%0': factory definition `%1' is not valid: %2"},
        {kMsgPipelineRecordFailed, "Pipeline `%0': features could not be recorded to `%1'"},
        {kMsgPipelineFailed, "Pipeline `%0': %1 failed"},
        {kMsgUnknownFormat, "The host has no format named `%0'"},
        // Raster datasets.
        {402034, "Cannot create %0 `%1': a dataset of that name exists already"},
        {402095, "Raster dataset `%0': the raster over the whole dataset could not be made (HRESULT %1): %2"},
        {402096, "Feature of type `%0' carries no raster geometry; only rasters can be written to a raster dataset"},
        {402097, "Raster dataset `%0': a band refused the block pattern it is read in; writing goes on"},
        {402098, "Raster dataset `%0': a pixel block could not be made"},
        {402099, "Raster dataset `%0': a band of the raster could not deliver its cells"},
        {402100, "Raster dataset `%0': a block of cells could not be written (HRESULT %1): %2"},
        {402101, "Raster dataset `%0': the cells or the nodata mask of a pixel block could not be reached"},
        {402103, "Dataset `%0' is not a raster dataset and takes no raster features"},
        {402104, "Raster of feature type `%0' has no band"},
        {402105, "Cell interpretation %0 has no geodatabase pixel type"},
        {402106, "Pixel type of interpretation %0 refused for plane %1 of raster dataset `%2' (HRESULT %3): %4"},
        {402108, "Nodata value of a band of interpretation %0 cannot be written as a mask; the band is written without one"},
        {402109, "Raster dataset `%0' has no storage definition"},
        {402131, "Raster dataset `%0': its origin was refused (HRESULT %1): %2"},
        {402132, "A new colour map cannot be loaded from a file"},
        {402133, "The raster's palette does not match the colour map of the raster dataset"},
        {402138, "Raster of `%0' has several alpha bands; the first one gives the nodata mask"},
        {402139, "Raster of `%0' has an alpha band and nodata values; the alpha band is ignored"},
        {402353, "`%0' is not a raster dataset"},
        {402412, "Raster `%0': the nodata masks of its bands disagree; a cell with data in any band is kept"},
        {402416, "Raster `%0': a pixel block could not be read (HRESULT %1): %2"},
        {402417, "Raster `%0': the cells or nodata mask of a pixel block were refused (HRESULT %1): %2"},
        {402418, "Raster `%0': a pixel block could not be made (HRESULT %1): %2"},
        {402419, "Cells of interpretation %0 are not supported here"},
        {402420, "No band or raster dataset where one is needed (%0)"},
        {402421, "Raster `%0': a band's nodata value could not be read (HRESULT %1): %2"},
        {402422, "Raster `%0': the cells of the block at row %1, column %2 could not be reached"},
        {402425, "Band `%1' of raster `%2' has %0 cells, which cannot be read"},
        {402426, "A host band of interpretation %0 could not be made"},
        {402427, "Band `%0' of raster `%1' has cells of fewer than 8 bits; they are read as UINT8"},
        {402433, "The colour map cannot be read"},
        {901740, "Dataset `%0' has no spatial reference; it is read without one"},
        {901775, "Mosaic dataset `%0' is ordered by field `%1' from base value %2"},
        {901776, "Mosaic dataset `%0' is locked to rasters %1"},
        {901783, "Mosaic dataset `%0' is read with method %1, operator %2, %3"},
        {901784, "Mosaic method %0 needs the raster ids to lock to; none were given"},
        {901785, "Mosaic method %0 needs an order field; none was given"},
        {901827, "Writer parameter %0 of `%1' is `%2', which is not an integer"},
        {901848, "Cannot create %0 `%1' (HRESULT %2): %3"},
        {901966, "A dataset or feature of an unexpected kind was met"},
        {901979, "Feature type `%0' has no GEODB_CONFIG_KEYWORD; `%1' is used"},
        {911665, "%0 %1: palette keys of interpretation %2 cannot be written; accepted are %3"},
        {911667, "%0 %1: palette colours of interpretation %2 cannot be written; accepted are %3"},
        {911668, "%0 %1: palette colours of interpretation %2 are written as %3"},
        {911670, "%0 %1: a raster with more than one palette cannot be written"},
        {911675, "%0 %1: palettes can be written only on rasters of one band"},
        // Annotation and dimension reading.
        {901697, "Table `%0': the geometry type of a row's shape could not be read; the row is read without "
                 "geometry"},
        {901721, "The row is not an %0 and cannot be read as one"},
        {901731, "The annotation's text symbol has no font; Arial of 10 points is used"},
        {901737, "Table `%0': an annotation row has no element, text element, text symbol or text geometry"},
        {901745, "Table `%0' has no annotation class extension"},
        {402398, "Annotation class `%0': a linked annotation without a text geometry is left out"},
        {402400, "The background of an annotation's text symbol could not be read (HRESULT %0): %1"},
        {402407, "An annotation text geometry of type `%0' cannot be read; only points, polylines, polygons, "
                 "paths and lines are"},
        {402429, "Text placement: %0"},
        {402430, "The text box of an annotation callout could not be measured: %0"},
    };
    static const bool withPluginTexts = [] {
        for (const auto& [number, text] : pluginMessageTexts())
            texts.emplace(number, text);
        return true;
    }();
    (void)withPluginTexts;
    return texts;
}

std::mutex& catalogueMutex()
{
    static std::mutex m;
    return m;
}

} // namespace

const std::string& catalogueText(uint32_t number)
{
    static const std::string none;
    std::lock_guard lock(catalogueMutex());
    const auto it = catalogue().find(number);
    return it == catalogue().end() ? none : it->second;
}

void setCatalogueText(uint32_t number, std::string text)
{
    std::lock_guard lock(catalogueMutex());
    catalogue()[number] = std::move(text);
}

std::string formatMessage(uint32_t number, const std::vector<std::string>& params)
{
    const std::string& text = catalogueText(number);
    if (text.empty()) {
        std::string out = "Message " + std::to_string(number);
        std::size_t last = params.size();
        while (last > 0 && params[last - 1].empty())
            --last;
        for (std::size_t i = 0; i < last; ++i)
            out += (i == 0 ? ": `" : ", `") + params[i] + "'";
        return out;
    }
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '7') {
            const std::size_t k = static_cast<std::size_t>(text[i + 1] - '0');
            if (k < params.size())
                out += params[k];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace orxhost
