/*
 * Wraps the version store's plain records in COM objects that callers read through properties or
 * step through with Next and Reset. An enumeration keeps the list it was built with and a position
 * in it, so stepping asks the server nothing and Reset starts over on the same list. The store is
 * asked again when a version's parent is wanted and when a difference cursor is made. Texts and
 * moments leave through two shared converters, which hand the caller values of its own or fail
 * with error information.
 */
#include "arcobjects/engine/versionobjects.h"

#include "arcobjects/engine/engineerror.h"
#include "com/fault.h"
#include "com/oledate.h"
#include "com/safearray.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace aoengine {

// The length is passed along, so text with an embedded zero is kept whole and empty text gives an
// empty BSTR, not a null one. The caller owns the string and frees it with SysFreeString.
HRESULT textOut(std::string_view text, BSTR* out)
{
    std::u16string wide = utf16(text);
    *out = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    return *out ? S_OK : fail(E_OUTOFMEMORY, "out of memory");
}

// Takes the moment apart by hand and leaves out untouched on failure. On success out is
// initialised without being cleared first, so it must not hold a value that still needs freeing.
HRESULT momentOut(std::string_view moment, VARIANT* out)
{
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int consumed = 0;
    const std::string text(moment);
    // The skipped character takes the "T" or the blank between date and time. %n does not count
    // towards the result, so six means that the date and the time were both read, and consumed is
    // then the index just behind the seconds.
    if (std::sscanf(text.c_str(), "%u-%u-%u%*c%u:%u:%u%n", &year, &month, &day, &hour, &minute, &second,
                    &consumed) < 6)
        return fail(E_UNEXPECTED, "the server's moment " + text + " cannot be read");
    // The fraction of a second to the millisecond a date holds.
    unsigned milliseconds = 0;
    // Indexing a string at its own size gives a zero character, so a moment without a fraction
    // simply fails this test. The scale falls from 100 to 10 to 1 and then to 0, which ends the
    // loop: ".256789" gives 200 + 50 + 6 = 256, and the later digits are dropped, not rounded.
    if (text[static_cast<size_t>(consumed)] == '.')
        for (size_t i = static_cast<size_t>(consumed) + 1, scale = 100;
             scale > 0 && i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
             ++i, scale /= 10)
            milliseconds += static_cast<unsigned>(text[i] - '0') * static_cast<unsigned>(scale);
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(year);
    time.wMonth = static_cast<WORD>(month);
    time.wDay = static_cast<WORD>(day);
    time.wHour = static_cast<WORD>(hour);
    time.wMinute = static_cast<WORD>(minute);
    time.wSecond = static_cast<WORD>(second);
    time.wMilliseconds = static_cast<WORD>(milliseconds);
    // The conversion also turns down fields that are numbers but no real date, such as month 13,
    // which the scan above lets through.
    DATE date = 0;
    if (!SystemTimeToVariantTime(&time, &date))
        return fail(E_UNEXPECTED, "the server's moment " + text + " is out of range");
    VariantInit(out);
    out->vt = VT_DATE;
    out->date = date;
    return S_OK;
}

// VersionInfoObject

HRESULT VersionInfoObject::get_VersionName(BSTR* name)
{
    COM_FAULT_POINT("IVersionInfo::get_VersionName");
    AOE_CHECK_OUT(name);
    return textOut(info_.qualifiedName(), name);
}

HRESULT VersionInfoObject::get_Description(BSTR* description)
{
    COM_FAULT_POINT("IVersionInfo::get_Description");
    AOE_CHECK_OUT(description);
    return textOut(info_.description, description);
}

HRESULT VersionInfoObject::get_Access(esriVersionAccess* access)
{
    COM_FAULT_POINT("IVersionInfo::get_Access");
    AOE_CHECK_OUT(access);
    *access = static_cast<esriVersionAccess>(info_.access);
    return S_OK;
}

HRESULT VersionInfoObject::get_Created(VARIANT* date)
{
    COM_FAULT_POINT("IVersionInfo::get_Created");
    AOE_CHECK_OUT(date);
    return momentOut(info_.created, date);
}

HRESULT VersionInfoObject::get_Parent(IVersionInfo** parent)
{
    COM_FAULT_POINT("IVersionInfo::get_Parent");
    AOE_CHECK_OUT(parent);
    *parent = nullptr;
    // An empty parent name marks the root of the version tree, which answers with success and a
    // null parent, so callers must test the pointer as well as the result.
    if (info_.parentName.empty())
        return S_OK;
    // The parent is looked up by name at the time of the call, so its description is current while
    // this object's own is as old as its record. Where the parent may not be read by this user,
    // the lookup's failure is passed on.
    VersionInfo found;
    if (HRESULT hr = store_->findVersion(info_.parentName, found); FAILED(hr))
        return hr;
    *parent = com::make<VersionInfoObject>(store_, std::move(found)).Detach();
    return S_OK;
}

// Enumerations

HRESULT VersionInfoEnum::Next(IVersionInfo** info)
{
    COM_FAULT_POINT("IEnumVersionInfo::Next");
    AOE_CHECK_OUT(info);
    *info = nullptr;
    // The end is S_FALSE with a null pointer. That is a success code, so a loop that tests with
    // SUCCEEDED would not stop here.
    if (next_ >= versions_.size())
        return S_FALSE;
    *info = com::make<VersionInfoObject>(store_, versions_[next_++]).Detach();
    return S_OK;
}

HRESULT VersionInfoEnum::Reset()
{
    next_ = 0;
    return S_OK;
}

HRESULT TextEnum::Next(BSTR* text)
{
    COM_FAULT_POINT("IEnumBSTR::Next");
    AOE_CHECK_OUT(text);
    *text = nullptr;
    if (next_ >= texts_.size())
        return S_FALSE;
    return textOut(texts_[next_++], text);
}

HRESULT TextEnum::Reset()
{
    next_ = 0;
    return S_OK;
}

HRESULT HistoricalMarkerObject::get_Name(BSTR* name)
{
    COM_FAULT_POINT("IHistoricalMarker::get_Name");
    AOE_CHECK_OUT(name);
    return textOut(marker_.name, name);
}

HRESULT HistoricalMarkerObject::get_TimeStamp(VARIANT* date)
{
    COM_FAULT_POINT("IHistoricalMarker::get_TimeStamp");
    AOE_CHECK_OUT(date);
    return momentOut(marker_.moment, date);
}

HRESULT HistoricalMarkerEnum::Next(IHistoricalMarker** marker)
{
    COM_FAULT_POINT("IEnumHistoricalMarker::Next");
    AOE_CHECK_OUT(marker);
    *marker = nullptr;
    if (next_ >= markers_.size())
        return S_FALSE;
    *marker = com::make<HistoricalMarkerObject>(markers_[next_++]).Detach();
    return S_OK;
}

HRESULT HistoricalMarkerEnum::Reset()
{
    next_ = 0;
    return S_OK;
}

// Conflict classes

HRESULT ConflictClassObject::get_ObjectIDs(VARIANT* ids)
{
    COM_FAULT_POINT("IConflictClass::get_ObjectIDs");
    AOE_CHECK_OUT(ids);
    // A one-dimensional array from index zero whose elements are 32-bit, the type a VT_I4 array
    // requires. With no object IDs it is a valid array of no elements.
    SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(objectIds_.size()));
    if (!array)
        return fail(E_OUTOFMEMORY, "out of memory");
    for (LONG i = 0; i < static_cast<LONG>(objectIds_.size()); ++i) {
        LONG id = static_cast<LONG>(objectIds_[static_cast<size_t>(i)]);
        (void)SafeArrayPutElement(array, &i, &id);  // the index is inside the bounds just made
    }
    // Ownership of the array passes to the caller here, whose VariantClear frees it.
    VariantInit(ids);
    ids->vt = VT_ARRAY | VT_I4;
    ids->parray = array;
    return S_OK;
}

HRESULT ConflictClassObject::get_Name(BSTR* name)
{
    COM_FAULT_POINT("IDataset::get_Name");
    AOE_CHECK_OUT(name);
    return textOut(table_, name);
}

HRESULT ConflictClassObject::get_BrowseName(BSTR* name)
{
    return get_Name(name);
}

HRESULT ConflictClassObject::get_Type(esriDatasetType* type)
{
    AOE_CHECK_OUT(type);
    *type = esriDTTable;
    return S_OK;
}

// The rest of IDataset belongs to the table itself, not to its conflicts.
HRESULT ConflictClassObject::get_FullName(IName**)
{
    return fail(E_NOTIMPL, "a conflict class has no name object");
}
HRESULT ConflictClassObject::put_BrowseName(BSTR)
{
    return fail(E_NOTIMPL, "a conflict class is not renamed");
}
HRESULT ConflictClassObject::get_Category(BSTR* category)
{
    AOE_CHECK_OUT(category);
    return textOut("Conflict Class", category);
}
HRESULT ConflictClassObject::get_Subsets(IEnumDataset**)
{
    return fail(E_NOTIMPL, "a conflict class has no subsets");
}
HRESULT ConflictClassObject::get_Workspace(IWorkspace**)
{
    return fail(E_NOTIMPL, "a conflict class has no workspace");
}
HRESULT ConflictClassObject::get_PropertySet(IPropertySet**)
{
    return fail(E_NOTIMPL, "a conflict class has no properties");
}
// Agrees with Delete below, which refuses: a caller that asks first is spared the error.
HRESULT ConflictClassObject::CanDelete(VARIANT_BOOL* canDelete)
{
    AOE_CHECK_OUT(canDelete);
    *canDelete = VARIANT_FALSE;
    return S_OK;
}
HRESULT ConflictClassObject::Delete()
{
    return fail(E_NOTIMPL, "a conflict class is not deleted");
}
HRESULT ConflictClassObject::CanRename(VARIANT_BOOL* canRename)
{
    AOE_CHECK_OUT(canRename);
    *canRename = VARIANT_FALSE;
    return S_OK;
}
HRESULT ConflictClassObject::Rename(BSTR)
{
    return fail(E_NOTIMPL, "a conflict class is not renamed");
}

// Groups the conflicts by table with a linear search, which keeps the order in which tables first
// appear. Conflicts (roads, 1), (parcels, 4), (roads, 9) become roads {1, 9} and parcels {4}.
ConflictClassEnum::ConflictClassEnum(const std::vector<VersionConflict>& conflicts)
{
    for (const VersionConflict& conflict : conflicts) {
        auto same = [&](const auto& entry) { return entry.first == conflict.table; };
        auto found = std::find_if(tables_.begin(), tables_.end(), same);
        // A table met for the first time gets an empty list at the end. The insert may move the
        // entries, so found is taken from its result before it is used below.
        if (found == tables_.end())
            found = tables_.insert(tables_.end(), {conflict.table, {}});
        found->second.push_back(conflict.objectId);
    }
}

HRESULT ConflictClassEnum::Next(IConflictClass** conflictClass)
{
    COM_FAULT_POINT("IEnumConflictClass::Next");
    AOE_CHECK_OUT(conflictClass);
    *conflictClass = nullptr;
    if (next_ >= tables_.size())
        return S_FALSE;
    const auto& [table, ids] = tables_[next_++];
    *conflictClass = com::make<ConflictClassObject>(table, ids).Detach();
    return S_OK;
}

HRESULT ConflictClassEnum::Reset()
{
    next_ = 0;
    return S_OK;
}

// Differences

namespace {

// Expects a type that create has checked already: a value outside the three would come out as an
// insert.
DifferenceKind kindOf(esriDifferenceType type)
{
    switch (type) {
    case esriDifferenceTypeDeleteNoChange: return DifferenceKind::Delete;
    case esriDifferenceTypeUpdateNoChange: return DifferenceKind::Update;
    case esriDifferenceTypeInsert: break;
    }
    return DifferenceKind::Insert;
}

}  // namespace

// Reads the differences up front and keeps those of the wanted kind, so the cursor needs no store
// afterwards and does not follow later edits. The row maker is kept and called once per step.
HRESULT DifferenceCursorObject::create(VersionStore& store, std::string_view table, int64_t state,
                                       int64_t otherState, esriDifferenceType type,
                                       DifferenceRowMaker makeRow, IDifferenceCursor** out)
{
    AOE_CHECK_OUT(out);
    *out = nullptr;
    // Checked before the store is asked, since the mapping to a kind cannot report a foreign
    // value.
    if (type != esriDifferenceTypeInsert && type != esriDifferenceTypeDeleteNoChange &&
        type != esriDifferenceTypeUpdateNoChange)
        return fail(E_INVALIDARG, "the difference type is not one of insert, update or delete",
                    IVersionedTable::iid);
    std::vector<VersionDifference> all;
    if (HRESULT hr = store.differences(state, otherState, table, all); FAILED(hr))
        return hr;
    std::erase_if(all, [kind = kindOf(type)](const VersionDifference& d) { return d.kind != kind; });
    *out = com::make<DifferenceCursorObject>(std::move(all), std::move(makeRow)).Detach();
    return S_OK;
}

// Clears both results first, so at the end and on failure the caller finds a null row and the ID
// -1. The position moves only once the row has been made.
HRESULT DifferenceCursorObject::Next(LONG* objectId, IRow** row)
{
    COM_FAULT_POINT("IDifferenceCursor::Next");
    AOE_CHECK_OUT(objectId);
    AOE_CHECK_OUT(row);
    *row = nullptr;
    *objectId = -1;
    if (next_ >= differences_.size())
        return S_FALSE;
    const VersionDifference& difference = differences_[next_];
    // Without a row maker the step still succeeds: it gives the object ID and leaves the row null.
    if (makeRow_)
        if (HRESULT hr = makeRow_(difference, row); FAILED(hr))
            return hr;  // asked again, the same difference is tried again
    *objectId = static_cast<LONG>(difference.objectId);
    ++next_;
    return S_OK;
}

}  // namespace aoengine
