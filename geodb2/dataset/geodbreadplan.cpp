/*
 * Gathers once what the rows of a table share, so that later rows need only their values read. The
 * constructor takes the field list of the first row, plans the fields and finds the subtype
 * column; fits then tells whether another row still matches. readValues records the row's subtype
 * code while filling the feature, and the names are fetched on demand.
 */
#include "dataset/geodbreadplan.h"

#include "core/comresult.h"
#include "core/status.h"
#include "core/superstring.h"
#include "dataset/geodbsubtypecode.h"

#include "arcobjects/fields.h"
#include "arcobjects/geodatabase.h"
#include "arcobjects/row.h"
#include "arcobjects/table.h"
#include "com/variant.h"

GeodbReadPlan::GeodbReadPlan(IORXLogFile* log, GeodbReaderSettings* settings, com::Ptr<IRow> row,
                             com::Ptr<ITable> table, std::string featureType)
    : fields_(log, settings), featureType_(std::move(featureType)), subtypes_(table), objectClass_(table)
{
    noteComResult(row->get_Fields(&fieldList_), log);
    fields_.setFields(fieldList_, subtypes_);
    fields_.planFields(featureType_, plan_);
    VARIANT_BOOL has = VARIANT_FALSE;
    if (subtypes_)
        noteComResult(subtypes_->get_HasSubtype(&has), log);
    hasSubtypes_ = has != VARIANT_FALSE;
    // Without subtypes the column index stays -1; readValues tests the same flag and never uses
    // it.
    if (!hasSubtypes_)
        return;
    com::Bstr name;
    noteComResult(subtypes_->get_SubtypeFieldName(name.out()), log);
    noteComResult(fieldList_->FindField(name.get(), &subtypeIndex_), log);
}

GeodbReadPlan::~GeodbReadPlan() = default;

bool GeodbReadPlan::fits(IRow& row) const
{
    com::Ptr<IFields> fields;
    // A failure leaves the fields null: the row does not fit the plan.
    (void)row.get_Fields(&fields);
    return fields && fields == fieldList_;
}

int32_t GeodbReadPlan::readSubtypeCode(IRow& row) const
{
    com::Variant value;
    // A failure leaves the value empty, which reads as no subtype code.
    (void)row.get_Value(subtypeIndex_, value.out());
    return subtypeCodeOf(value);
}

uint32_t GeodbReadPlan::readValues(const com::Ptr<IRow>& row, IORXFeature& feature)
{
    subtypeCode_ = hasSubtypes_ ? readSubtypeCode(*row) : 0;
    return failedAsOne(fields_.readPlannedValues(feature, com::Ptr<IRowBuffer>(row), subtypeCode_, plan_));
}

// Names are table facts: one had is kept, one that could not be had is
// asked for again at the next row.
const ORXObsoleteStringImp& GeodbReadPlan::subtypeName(int32_t code)
{
    for (const auto& [known, name] : subtypeNames_)
        if (known == code)
            return name;
    com::Bstr name;
    const HRESULT hr = subtypes_->get_SubtypeName(code, name.out());
    ORXObsoleteStringImp text(name.empty() ? std::string() : SuperString(name.get()).stdString());
    if (FAILED(hr)) {
        // The text of a failed call stays outside the cache, and the next failure overwrites it.
        unkept_ = std::move(text);
        return unkept_;
    }
    // Growing the vector can move earlier entries, so use a returned reference before asking for
    // another name.
    return subtypeNames_.emplace_back(code, std::move(text)).second;
}

const std::string& GeodbReadPlan::classAlias()
{
    if (classAlias_)
        return *classAlias_;
    com::Bstr alias;
    const HRESULT hr = objectClass_->get_AliasName(alias.out());
    unkeptAlias_ = SuperString(alias.get()).stdString();
    // Success alone decides what is cached, so even an empty alias is kept and not asked for
    // again.
    if (SUCCEEDED(hr))
        classAlias_ = unkeptAlias_;
    return unkeptAlias_;
}
