// GeodbReadPlan: what reading the rows of one table needs and what stays
// the same from row to row: the fields read and the names they are read
// into, the subtype field, the subtype names and the class alias.  A search
// cursor makes it at its first row and hands it to the feature object of
// every row, so that a row costs its values only.
#pragma once

#include "dataset/geodbfields.h"

#include "core/orxobsoletestringimp.h"

#include "com/ptr.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct IFields;
struct IObjectClass;
struct IRow;
struct ISubtypes;
struct ITable;
class GeodbReaderSettings;
class IORXFeature;
class IORXLogFile;

class GeodbReadPlan {
public:
    // The plan for rows of the row's field list in the table, read into
    // features of the type.
    GeodbReadPlan(IORXLogFile* log, GeodbReaderSettings* settings, com::Ptr<IRow> row, com::Ptr<ITable> table,
                  std::string featureType);
    ~GeodbReadPlan();
    GeodbReadPlan(const GeodbReadPlan&) = delete;
    GeodbReadPlan& operator=(const GeodbReadPlan&) = delete;

    // Whether the plan serves rows with this field list, read as this type.
    bool fits(IRow& row) const;
    // Compared in one pass: asked for every row.
    bool fits(const char* featureType) const { return std::strcmp(featureType_.c_str(), featureType) == 0; }

    // The row's planned values; the row's subtype code is kept for the
    // subtype name.
    [[nodiscard]] uint32_t readValues(const com::Ptr<IRow>& row, IORXFeature& feature);
    bool hasSubtypes() const { return hasSubtypes_; }
    int32_t subtypeCode() const { return subtypeCode_; }
    // The name of the subtype; empty when it has none.
    const ORXObsoleteStringImp& subtypeName(int32_t code);
    const std::string& classAlias();

private:
    int32_t readSubtypeCode(IRow& row) const;

    GeodbFields fields_;
    std::string featureType_;
    com::Ptr<IFields> fieldList_;
    com::Ptr<ISubtypes> subtypes_;
    com::Ptr<IObjectClass> objectClass_;
    std::vector<GeodbFieldPlan> plan_;
    bool hasSubtypes_ = false;
    LONG subtypeIndex_ = -1;
    int32_t subtypeCode_ = 0;
    std::vector<std::pair<int32_t, ORXObsoleteStringImp>> subtypeNames_;
    ORXObsoleteStringImp unkept_;
    std::optional<std::string> classAlias_;
    std::string unkeptAlias_;
};
