/*
 * Holds what insert and update cursors share while writing rows: the table, a private table
 * description, the log and the settings. A table has to be attached through setTableAndCursor
 * before the cursor has one to return or name. For each feature, createFeature then picks a maker
 * by dataset kind and passes the new object this shared state.
 */
#include "dataset/geodbwritingcursor.h"

#include "dataset/geodbkindmakers.h"
#include "dataset/geodbnonspatialfeature.h"

#include "core/geodbmessages.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/writersettings.h"

#include "arcobjects/geodatabase.h"
#include "orx/iorxfeature.h"
#include "core/geodbutilities.h"

namespace {

// A null source yields an empty dictionary, so the description's two subtype pointers are non-null
// once the constructor has run.
template <class Dictionary>
std::unique_ptr<Dictionary> copyOf(const Dictionary* source, typename Dictionary::HashFunction hash,
                                   typename Dictionary::EqualFunction equal)
{
    auto copy = std::make_unique<Dictionary>(hash, 16, equal);
    if (source)
        source->forEach([&](const auto& key, const auto& value) { copy->set(key, value); });
    return copy;
}

}  // namespace

GeodbWritingCursor::GeodbWritingCursor(IORXLogFile* log, int32_t datasetKind,
                                       const TableDescription& description, GeodbWriterSettings* settings)
    : log_(log), datasetKind_(datasetKind), description_(description),
      subtypeCodes_(copyOf(description.subtypeCodes, orxHashUInt32, orxEqualUInt32)),
      subtypeNames_(copyOf(description.subtypeNames, orxHashString, orxEqualString)), settings_(settings)
{
    // The copied description still points at the caller's dictionaries; redirecting both pointers
    // keeps it valid after those are gone.
    description_.subtypeCodes = subtypeCodes_.get();
    description_.subtypeNames = subtypeNames_.get();
}

GeodbWritingCursor::~GeodbWritingCursor() = default;

// The base leaves the object ID untouched.
bool GeodbWritingCursor::storedNewRow(int32_t&) const
{
    return false;
}

com::Ptr<ITable> GeodbWritingCursor::table() const
{
    return table_;
}

uint32_t GeodbWritingCursor::setTableAndCursor(com::Ptr<ITable> table)
{
    table_ = table;
    featureClass_ = table;
    return 0;
}

uint32_t GeodbWritingCursor::createFeature(IORXFeature&, IGeodbFeature*& out)
{
    // Cleared first, so a kind without a maker leaves the caller a null pointer.
    out = nullptr;
    const auto make = kindMakers(datasetKind_).writingFeature;
    if (!make) {
        logNumberedMessage(log_, kORXError, kUnexpectedObject);
        return 1;
    }
    GeodbNonSpatialFeature* made = make(static_cast<uint32_t>(datasetKind_), log_, description_, settings_);
    // Features made by one cursor share its single write plan, by address.
    made->setWritePlan(&writePlan_);
    out = made;
    return 0;
}

uint32_t GeodbWritingCursor::conformFeatureDimension(IORXFeature& feature)
{
    const int32_t expected = description_.hasZ ? 3 : 2;
    const int32_t dimension = feature.getDimension();
    if (dimension == expected)
        return 0;
    // Without settings the change goes unreported but still happens. The key joins feature type
    // and message, so each type warns once.
    if (settings_) {
        const char* type = feature.getFeatureType();
        logNumberedMessageOnce(settings_->reportedWarnings, onceKey(type ? type : "", kDimensionAdjusted),
                               log_, kORXWarning, kDimensionAdjusted, int64ToString(dimension),
                               type ? type : "", int64ToString(expected));
    }
    feature.setDimension(expected);
    // Runs only after a change to 3, so existing Z values are not shifted. With a default of 5, a
    // 2D feature is raised to 3D, then offset by 5 in Z.
    if (expected == 3)
        feature.offset(0.0, 0.0, settings_ ? settings_->defaultZValue : 0.0);
    return 0;
}

std::string GeodbWritingCursor::tableBrowseName() const
{
    return gdbGetBrowseName(table_);
}

uint32_t attachTableToWritingCursor(GeodbWritingCursor& cursor, com::Ptr<ITable> table)
{
    return cursor.setTableAndCursor(table);
}
