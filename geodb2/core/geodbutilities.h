// Small operations on ArcObjects objects and dataset names that the
// workspace, dataset and cursor code share: storing a metadata document,
// a table's browse name, the first field of a type, and dataset names in
// the owner-qualified lower-case form of enterprise geodatabases.
#pragma once

#include "com/comerror.h"
#include "com/ptr.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

struct IEnumNameMapping;
struct IFields;
struct IMetadata;
struct ITable;
class IORXFeature;
class IORXLogFile;
class IORXString;
class IORXStringArray;
class GeodbCommonSettings;

// The object's interface I; null when it has none (or the object is null).
// A query that fails other than for a missing interface is the caller's
// COM error.
template <class I>
com::Ptr<I> queryOrThrow(IUnknown* object)
{
    com::Ptr<I> result;
    if (!object)
        return result;
    const HRESULT hr = object->QueryInterface(I::iid, reinterpret_cast<void**>(&result));
    if (FAILED(hr) && hr != E_NOINTERFACE)
        throw com::ComError(hr);
    return result;
}

// The object a getter of `object` answers, as interface T (null when it is
// no T).  A null object raises E_POINTER, a failed getter its HRESULT.
template <class T, class I>
com::Ptr<T> answerOrThrow(I* object, HRESULT (I::*get)(IUnknown**))
{
    if (!object)
        throw com::ComError(E_POINTER);
    com::Ptr<IUnknown> answer;
    if (const HRESULT hr = (object->*get)(&answer); FAILED(hr))
        throw com::ComError(hr);
    return com::Ptr<T>(answer);
}

// Declares schema attributes of the feature, each a name and a host type.
void declareSchemaAttributes(IORXFeature& feature,
                             std::initializer_list<std::pair<const char*, const char*>> attributes);

// Stores the XML document as the dataset's metadata; 0, or 1 after a
// located error.
[[nodiscard]] uint32_t writeMetadataXml(com::Ptr<IMetadata> metadata, const IORXString& xml,
                                        IORXLogFile* log);

// The table's browse name in the system encoding.  A table without a
// dataset interface throws std::runtime_error.
std::string gdbGetBrowseName(com::Ptr<ITable> table);

// The position of the first field of the field type, -1 when there is none.
// A null field list or field throws com::ComError(E_POINTER).
int32_t indexOfItemWithCode(com::Ptr<IFields> fields, int32_t fieldType);

// Appends, depth first, the name of every element flagged as conflicting,
// walking each element's children whether it is flagged or not.  A null
// enumeration throws com::ComError(E_POINTER).
void collectEnumeratedNames(com::Ptr<IEnumNameMapping> names, std::vector<std::string>& out);

// "owner.name" for a name without '.' when the owner is not empty.
void prefixOwnerName(std::string& name, const std::string& owner);
// Owner-qualified with the settings' user name, then lower-cased.
void normalizeDatasetName(std::string& name, const GeodbCommonSettings* settings);
// Whether some element of the array names the same dataset.
bool containsNormalizedName(const IORXStringArray& names, const IORXString& name,
                            const GeodbCommonSettings* settings);

// Unicode case conversion through the system encoding (characters it
// cannot hold are replaced).
std::string toLowerCase(const std::string& text);
std::string toUpperCase(const std::string& text);
