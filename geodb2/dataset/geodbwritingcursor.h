// GeodbWritingCursor: the base of the insert and update cursors.  It keeps
// the table written to, a copy of its description with subtype
// dictionaries of its own (the cursor outlives the table object), and makes
// the writing feature object of the dataset kind for each host feature.
#pragma once

#include "core/geodbmessages.h"

#include "dataset/geodbfields.h"
#include "dataset/igeodbcursor.h"
#include "core/tabledescription.h"

#include "com/ptr.h"

#include <cstdint>
#include <memory>
#include <string>

struct IFeatureClass;
struct ITable;
class GeodbWriterSettings;
class IGeodbFeature;
class IORXFeature;
class IORXLogFile;

class GeodbWritingCursor : public IGeodbCursor {
public:
    GeodbWritingCursor(IORXLogFile* log, int32_t datasetKind, const TableDescription& description,
                       GeodbWriterSettings* settings);
    ~GeodbWritingCursor() override;

    uint32_t readNextFeature(IORXFeature&, bool&, bool&) override { return 1; }
    uint32_t readNextFeatureAndRow(com::Ptr<IRow>&, IORXFeature&, bool&, bool&) override { return 1; }

    // Keeps the table (and its feature class side, null for a plain table).
    [[nodiscard]] virtual uint32_t setTableAndCursor(com::Ptr<ITable> table);
    // The writing feature object of the dataset kind; 901966 and 1 for a
    // kind no writing feature serves.
    [[nodiscard]] virtual uint32_t createFeature(IORXFeature& feature, IGeodbFeature*& out);

    // The object ID of the new row the last writeFeature stored, which the
    // feature's annotation text parts and relationships refer to; false
    // when it stored none (a failed row, or rows changed in place).
    virtual bool storedNewRow(int32_t& oid) const;

    // writeFeature, told the feature's "geodb_type" when the caller read it
    // already (null: it is read).
    [[nodiscard]] uint32_t writeFeatureOfType(IORXFeature& feature, const std::string* type)
    {
        givenRowType_ = type;
        const uint32_t status = writeFeature(feature);
        givenRowType_ = nullptr;
        return status;
    }

    // Brings the feature to the table's dimension (3 with Z, else 2).
    [[nodiscard]] uint32_t conformFeatureDimension(IORXFeature& feature);
    std::string tableBrowseName() const;

    const TableDescription& description() const { return description_; }
    com::Ptr<ITable> table() const;

protected:
    IORXLogFile* log_;
    com::Ptr<ITable> table_;
    com::Ptr<IFeatureClass> featureClass_;
    int32_t datasetKind_;
    TableDescription description_;
    GeodbWritePlan writePlan_;
    std::unique_ptr<GeodbSubtypeCodeNames> subtypeCodes_;
    std::unique_ptr<GeodbSubtypeNameCodes> subtypeNames_;
    GeodbWriterSettings* settings_;
    // The "geodb_type" of the feature writeFeatureOfType writes, if given.
    const std::string* givenRowType_ = nullptr;
};

// Hands the table alone to a writing cursor (the direct path).
[[nodiscard]] uint32_t attachTableToWritingCursor(GeodbWritingCursor& cursor, com::Ptr<ITable> table);
