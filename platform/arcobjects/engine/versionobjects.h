// The small objects an enterprise workspace hands out about its versions:
// version descriptions and their enumeration, historical markers, the
// tables in conflict after a reconcile, name lists, and the cursor over the
// rows of one table that differ between two states.
#pragma once

#include "arcobjects/dataset.h"
#include "arcobjects/engine/versionstore.h"
#include "arcobjects/version.h"
#include "com/errorinfo.h"
#include "com/object.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace aoengine {

HRESULT textOut(std::string_view text, BSTR* out);
// A UTC timestamp ("2026-01-02T03:04:05.000006Z", or with a blank for the
// "T") as a date.
HRESULT momentOut(std::string_view moment, VARIANT* out);

class VersionInfoObject final : public com::Object<VersionInfoObject, IVersionInfo, ISupportErrorInfo> {
public:
    VersionInfoObject(std::shared_ptr<VersionStore> store, VersionInfo info)
        : store_(std::move(store)), info_(std::move(info))
    {
    }

    HRESULT get_VersionName(BSTR* name) override;
    HRESULT get_Description(BSTR* description) override;
    HRESULT get_Access(esriVersionAccess* access) override;
    HRESULT get_Created(VARIANT* date) override;
    HRESULT get_Parent(IVersionInfo** parent) override;

private:
    std::shared_ptr<VersionStore> store_;
    VersionInfo info_;
};

class VersionInfoEnum final : public com::Object<VersionInfoEnum, IEnumVersionInfo> {
public:
    VersionInfoEnum(std::shared_ptr<VersionStore> store, std::vector<VersionInfo> versions)
        : store_(std::move(store)), versions_(std::move(versions))
    {
    }
    HRESULT Next(IVersionInfo** info) override;
    HRESULT Reset() override;

private:
    std::shared_ptr<VersionStore> store_;
    std::vector<VersionInfo> versions_;
    size_t next_ = 0;
};

class TextEnum final : public com::Object<TextEnum, IEnumBSTR> {
public:
    explicit TextEnum(std::vector<std::string> texts) : texts_(std::move(texts)) {}
    HRESULT Next(BSTR* text) override;
    HRESULT Reset() override;

private:
    std::vector<std::string> texts_;
    size_t next_ = 0;
};

class HistoricalMarkerObject final
    : public com::Object<HistoricalMarkerObject, IHistoricalMarker, ISupportErrorInfo> {
public:
    explicit HistoricalMarkerObject(HistoricalMarker marker) : marker_(std::move(marker)) {}
    HRESULT get_Name(BSTR* name) override;
    HRESULT get_TimeStamp(VARIANT* date) override;

private:
    HistoricalMarker marker_;
};

class HistoricalMarkerEnum final : public com::Object<HistoricalMarkerEnum, IEnumHistoricalMarker> {
public:
    explicit HistoricalMarkerEnum(std::vector<HistoricalMarker> markers) : markers_(std::move(markers)) {}
    HRESULT Next(IHistoricalMarker** marker) override;
    HRESULT Reset() override;

private:
    std::vector<HistoricalMarker> markers_;
    size_t next_ = 0;
};

// One table with rows in conflict; it names itself through IDataset.
class ConflictClassObject final
    : public com::Object<ConflictClassObject, IConflictClass, IDataset, ISupportErrorInfo> {
public:
    ConflictClassObject(std::string table, std::vector<int64_t> objectIds)
        : table_(std::move(table)), objectIds_(std::move(objectIds))
    {
    }
    HRESULT get_ObjectIDs(VARIANT* ids) override;

    HRESULT get_Name(BSTR* name) override;
    HRESULT get_FullName(IName** name) override;
    HRESULT get_BrowseName(BSTR* name) override;
    HRESULT put_BrowseName(BSTR name) override;
    HRESULT get_Type(esriDatasetType* type) override;
    HRESULT get_Category(BSTR* category) override;
    HRESULT get_Subsets(IEnumDataset** subsets) override;
    HRESULT get_Workspace(IWorkspace** workspace) override;
    HRESULT get_PropertySet(IPropertySet** properties) override;
    HRESULT CanDelete(VARIANT_BOOL* canDelete) override;
    HRESULT Delete() override;
    HRESULT CanRename(VARIANT_BOOL* canRename) override;
    HRESULT Rename(BSTR name) override;

private:
    std::string table_;
    std::vector<int64_t> objectIds_;
};

class ConflictClassEnum final : public com::Object<ConflictClassEnum, IEnumConflictClass> {
public:
    // One class per table, in the order the conflicts name them.
    explicit ConflictClassEnum(const std::vector<VersionConflict>& conflicts);
    HRESULT Next(IConflictClass** conflictClass) override;
    HRESULT Reset() override;

private:
    std::vector<std::pair<std::string, std::vector<int64_t>>> tables_;
    size_t next_ = 0;
};

// Makes the row object of a difference (the row as the version sees it);
// a table whose rows are no objects yet makes none.
using DifferenceRowMaker = std::function<HRESULT(const VersionDifference& difference, IRow** row)>;

// The differences of one kind between a table at a state and at another:
// the rows inserted, updated or deleted at the first, by object ID.
class DifferenceCursorObject final
    : public com::Object<DifferenceCursorObject, IDifferenceCursor, ISupportErrorInfo> {
public:
    static HRESULT create(VersionStore& store, std::string_view table, int64_t state, int64_t otherState,
                          esriDifferenceType type, DifferenceRowMaker makeRow, IDifferenceCursor** out);

    DifferenceCursorObject(std::vector<VersionDifference> differences, DifferenceRowMaker makeRow)
        : differences_(std::move(differences)), makeRow_(std::move(makeRow))
    {
    }
    HRESULT Next(LONG* objectId, IRow** row) override;

private:
    std::vector<VersionDifference> differences_;
    DifferenceRowMaker makeRow_;
    size_t next_ = 0;
};

}  // namespace aoengine
