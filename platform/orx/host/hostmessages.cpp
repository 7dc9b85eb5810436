/*
 * Turns a message number and its parameters into a readable line. The texts sit in one
 * process-wide map, built at the first use from the table below and the plug-in's texts.
 * catalogueText looks a number up and setCatalogueText changes it, both holding the same mutex
 * while they touch the map. formatMessage asks catalogueText for the text and puts the parameters
 * in place of `%0' to `%7'; without a text it lists the parameters after the number, so a message
 * is still readable when nobody has written a text for it.
 */
#include "orx/host/hostmessages.h"

#include "orx/host/pluginmessagetexts.h"

#include <map>
#include <mutex>

namespace orxhost {

namespace {

// The map is a function-local static, so it is built at the first call, whatever the order in
// which other static objects of the program are set up. Callers must hold catalogueMutex() before
// they call and for as long as they work on the map: the language guards the construction of the
// statics, but not later lookups and insertions. A new function that reads or changes the
// catalogue has to follow the same rule.
std::map<uint32_t, std::string>& catalogue()
{
    // The digit after a percent sign is the index of a parameter, counted from 0, and the indexes
    // may stand in any order: 402119 names the patch by %1 and the vertex count by %0. Wording can
    // be changed freely, but an index must keep matching the order in which the logging code
    // passes its parameters. HostMappingFile, for instance, passes source, line number and problem
    // for kMsgMappingFileBadLine, which are %0, %1 and %2 there.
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
        {kMsgDatasetNameSplit, "The dataset `%0' does not exist, and its name `%1' holds a `\\', which is a "
                               "character in a path written with `/' but a folder separator to the plug-in; "
                               "nothing is read or written"},
        {kMsgCoordSysUnknown, "The coordinate system `%0' is not known; it has no %1 text"},
        {kMsgCoordSysTextUnknown, "The %0 text `%1' describes no coordinate system the host knows"},
        // Raster datasets.
        {402034, "Cannot create %0 `%1': a dataset of that name exists already"},
        {402095, "Raster dataset `%0': the raster over the whole dataset could not be made (HRESULT %1): %2"},
        {402096,
         "Feature of type `%0' carries no raster geometry; only rasters can be written to a raster dataset"},
        {402097, "Raster dataset `%0': a band refused the block pattern it is read in; writing goes on"},
        {402098, "Raster dataset `%0': a pixel block could not be made"},
        {402099, "Raster dataset `%0': a band of the raster could not deliver its cells"},
        {402100, "Raster dataset `%0': a block of cells could not be written (HRESULT %1): %2"},
        {402101, "Raster dataset `%0': the cells or the nodata mask of a pixel block could not be reached"},
        {402103, "Dataset `%0' is not a raster dataset and takes no raster features"},
        {402104, "Raster of feature type `%0' has no band"},
        {402105, "Cell interpretation %0 has no geodatabase pixel type"},
        {402106,
         "Pixel type of interpretation %0 refused for plane %1 of raster dataset `%2' (HRESULT %3): %4"},
        {402108, "Nodata value of a band of interpretation %0 cannot be written as a mask; the band is "
                 "written without one"},
        {402109, "Raster dataset `%0' has no storage definition"},
        {402119,
         "Multipatch patch %1 has a negative texture vertex count (%0); its texture coordinates are ignored"},
        {402120,
         "Multipatch patch %2 has %0 texture vertices for %1 vertices; its texture coordinates are ignored"},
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
        {402420, "%0: the object needed is missing or of another kind"},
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
        {901814, "The dimension feature class `%0' could not be created (HRESULT %1): %2"},
        {901853, "`%0' given for %1 of `%2' is not a number; the reference scale 1 is used"},
        {402398, "Annotation class `%0': a linked annotation without a text geometry is left out"},
        {402400, "The background of an annotation's text symbol could not be read (HRESULT %0): %1"},
        {402407, "An annotation text geometry of type `%0' cannot be read; only points, polylines, polygons, "
                 "paths and lines are"},
        {402429, "Text placement: %0"},
        {402430, "The text box of an annotation callout could not be measured: %0"},
        // Tables and feature classes being created and written.
        {402019, "Subtype field `%0' of table `%1' has the subtypes %2; the default subtype is %3"},
        {402022, "The setting %0 is needed for `%1'"},
        {402023, "Table `%0': the value `%1' of field `%2' is not a subtype of the table"},
        {402026, "The grid settings of `%0' give no grid size"},
        {402049,
         "%0: the spatial index grids of the geoprocessing environment could not be set (HRESULT %1): %2"},
        {402027, "The value `%0' cannot be written to field `%1' of table `%2'"},
        {402030,
         "Table `%0': the rows to change cannot be selected: set %1 or give the object ID field `%2'"},
        {402031, "Update key columns cannot be given for table `%0', which does not exist yet"},
        {402032, "The update key column `%0' named by %1 is not a field of table `%2'"},
        {402033, "The update key columns named by %0 include the shape field of `%1'"},
        {402035, "Rows buffered for table `%0' were refused when they were stored"},
        {402039, "The spatial index of `%0' could not be dropped (HRESULT %1): %2"},
        {402040, "Load-only mode could not be turned on for `%0' (HRESULT %1): %2"},
        {402041, "The spatial index of `%0' could not be added (HRESULT %1): %2"},
        {402042, "Table `%0' is versioned and can be updated only in an edit session"},
        {402049, "The spatial index grids of `%0' could not be computed (HRESULT %1): %2"},
        {402050, "The spatial domain of `%1' is refused: its %0 bound does not fit the %2 bound"},
        {402056, "Load-only mode could not be turned off for `%0'"},
        {402078, "The first subtype defined for table `%0' is not one of the table's subtypes"},
        {402079, "Datasets of type `%0' cannot be created"},
        {402114, "The attribute `%1' of table `%2' differs from the attribute `%0' only in case"},
        {402115, "The table `%0' cannot be created: its name is not valid (HRESULT %1)"},
        {402117, "The bytes of field `%0' of table `%1' could not be stored (HRESULT %2)"},
        {402128, "%0: creating feature dataset `%1'"},
        {402129, "%0: creating feature class `%1'"},
        {402130, "%0: creating feature class `%1' in feature dataset `%2'"},
        {402144, "%0: the alias `%2' could not be given to `%1' (HRESULT %3): %4"},
        {402146, "%0: the where clause `%2' does not hold the orx_where value `%1'; the feature is skipped"},
        {402197, "Could not %0 `%1' of table `%2' for preserved global IDs (HRESULT %3): %4"},
        {402199, "Aggregate points cannot be written to a knowledge graph; such features are left out"},
        {402395, "A geometry has more vertices than geodb_measures gives measures"},
        {402452, "Deleting the batched rows of table `%0'"},
        {402499, "Field `%0' of table `%1' is of a type that attribute values cannot be written to; it is "
                 "left empty"},
        {901807, "The spatial index of `%0' cannot be rebuilt: its shape field is missing"},
        {901834, "A row could not be inserted into table `%0' (HRESULT %1): %2"},
        {901842, "A %0 buffer could not be created (HRESULT %1)"},
        {901844, "The value of field `%0' of table `%1' was refused (HRESULT %2): %3"},
        {901846, "A field could not be added to the %0 `%1' (HRESULT %2): %3"},
        {901847, "The geometry definition of the shape field was refused (HRESULT %0): %1"},
        {901860, "An insert cursor could not be opened on %0 `%1' (HRESULT %2): %3"},
        {901862, "The feature dataset could not be created (HRESULT %0): %1"},
        {901863, "The feature dataset `%0' could not be opened (HRESULT %1): %2"},
        {901876, "The domain of field `%0' of table `%1' could not be set (HRESULT %2): %3"},
        {901887, "The setting %0 of `%1' is neither yes nor no; %2 is used"},
        {901889, "The grid setting %0 of `%1' is not a size: `%2'"},
        {901890, "The grid size %0 of `%1' was refused (HRESULT %2): %3"},
        {901891, "The grid count of `%0' was refused (HRESULT %1): %2"},
        {901901, "Only points can be written to point class `%0'; the rest of the feature is left out"},
        {901902, "The points of aggregate features are written one row each into `%0'"},
        {901908, "The rows buffered for table `%0' could not be stored (HRESULT %1): %2"},
        {901916, "An update key column could not be looked up (HRESULT %0): %1"},
        {901923, "Annotation class `%0' is created without Z values"},
        {901924, "A feature of dimension %0 of feature type `%1' is written with dimension %2"},
        {901925, "Feature type `%0' holds aggregate points: a multipoint class is created"},
        {901934, "A row of table `%1' failed while %0 it (HRESULT %2): %3"},
        {901935, "Table `%0': the object ID `%1' of field `%2' is not a number"},
        {901936, "Rows of table `%0' could not be selected for changing (HRESULT %1): %2"},
        {901937, "The next row of table `%0' could not be read (HRESULT %1): %2"},
        {901938, "%0 of table `%1' matched no row for `%2'"},
        {901948, "geodb_measures gives more measures than the geometry has vertices"},
        {901950, "The update key value `%0' is not a date"},
        {901955, "A feature could not be created in `%0': its shape lies outside the spatial domain (HRESULT "
                 "%1): %2"},
        {901967, "A row could not be created in table `%0' (HRESULT %1): %2"},
        {901968, "A feature could not be created in `%0' (HRESULT %1): %2"},
        {901969, "A row of table `%0' could not be stored (HRESULT %1): %2"},
        {901980, "The subtypes of %0 `%1' could not be read or added (HRESULT %2): %3"},
        {901981, "The definition of table `%0' has more than one subtype attribute"},
        {901982, "The subtype attribute of table `%0' lists no subtypes"},
        {901983, "The subtype name `%0' is given more than once for table `%1'"},
        {901984, "The subtype code `%0' of table `%1' is not an integer"},
        {901985, "The subtypes defined for table `%0' do not match the table's own; the table's are used"},
        {901986, "An aggregate geometry could not be flattened"},
        {901987, "The default subtype %0 is written to field `%1' of table `%2'"},
        {901988, "The subtype codes of table `%0' do not come in code and name pairs"},
        {901990, "%0: creating table `%1'"},
        {929507, "%0: where clause `%1'"},
        {929512, "%0: the where clause `%2' holds the orx_where value `%1'"},
        {929515,
         "%0: the update key column `%1' is missing from the feature; rows where it is null are chosen"},
    };
    // The initialiser of a static runs once, so the bool is only a means to add the plug-in's
    // texts a single time, and it must stand after `texts', which it fills. emplace leaves an
    // existing key alone: where the table and the plug-in's texts share a number, the table's
    // wording stays. Assigning through texts[number] would turn that precedence around.
    static const bool withPluginTexts = [] {
        for (const auto& [number, text] : pluginMessageTexts())
            texts.emplace(number, text);
        return true;
    }();
    (void)withPluginTexts;
    return texts;
}

// One mutex serves readers and writers alike. It is not recursive, so code that already holds it
// must not call catalogueText, setCatalogueText or formatMessage, each of which would try to lock
// it a second time in the same thread.
std::mutex& catalogueMutex()
{
    static std::mutex m;
    return m;
}

}  // namespace

// An unknown number gives an empty string and not an error, which lets formatMessage decide with a
// single empty() test. A number whose text was set to the empty string looks the same to callers
// as one that was never there.
const std::string& catalogueText(uint32_t number)
{
    // The function returns a reference, so the empty answer needs an object that outlives the
    // call; a plain local string would be gone before the caller could read it.
    static const std::string none;
    // Taken before the first catalogue() call, so it also covers the building of the map.
    std::lock_guard lock(catalogueMutex());
    // find leaves the map as it is, whereas operator[] would add an empty entry for each unknown
    // number that is asked for.
    const auto it = catalogue().find(number);
    return it == catalogue().end() ? none : it->second;
}

// Adds a text or replaces the present one. It wins over the table and over the plug-in's texts,
// because catalogue() has loaded both before it returns and the assignment then overwrites. The
// change holds for the rest of the process and for all users of the catalogue, so a test that sets
// a text affects those that run after it. Setting an empty text switches the number to the plain
// listing in formatMessage.
void setCatalogueText(uint32_t number, std::string text)
{
    std::lock_guard lock(catalogueMutex());
    catalogue()[number] = std::move(text);
}

// Builds the line in one pass from left to right. A parameter is copied into the result and not
// scanned again, so a `%1' inside a file name comes out unchanged. Number 402120 with the
// parameters 5, 4 and 2 gives "Multipatch patch 2 has 5 texture vertices for 4 vertices; its
// texture coordinates are ignored". Parameters that the text does not mention are left out without
// notice.
std::string formatMessage(uint32_t number, const std::vector<std::string>& params)
{
    const std::string& text = catalogueText(number);
    if (text.empty()) {
        std::string out = "Message " + std::to_string(number);
        // Empty parameters at the end are dropped, but those in between are kept so that the
        // positions can still be counted. For number 7 with `a', an empty one, `b' and another
        // empty one, last goes from 4 to 3 and the result is "Message 7: `a', `', `b'". With no
        // parameters, or only empty ones, it is just "Message 7".
        std::size_t last = params.size();
        // The test for last > 0 has to come first: last is unsigned, and for an empty list last -
        // 1 would wrap around to a huge index.
        while (last > 0 && params[last - 1].empty())
            --last;
        for (std::size_t i = 0; i < last; ++i)
            out += (i == 0 ? ": `" : ", `") + params[i] + "'";
        return out;
    }
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A placeholder is a percent sign with exactly one digit from 0 to 7. `%10' is therefore
        // parameter 1 followed by a 0, and a text can use eight parameters at most. `%8', `%%' and
        // a percent sign at the end of the text are no placeholders and are copied as they stand;
        // the length test keeps the last of these from reading past the text.
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '7') {
            const std::size_t k = static_cast<std::size_t>(text[i + 1] - '0');
            // A placeholder without a parameter vanishes from the line: 402104 with an empty list
            // gives "Raster of feature type `' has no band".
            if (k < params.size())
                out += params[k];
            // Steps over the digit, while the loop's own increment steps over the percent sign. It
            // stands outside the test above because the digit must be skipped for a missing
            // parameter too, or it would be left in the line.
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace orxhost
