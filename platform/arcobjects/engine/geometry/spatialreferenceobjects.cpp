/*
 * Holds a coordinate system as one state object: its parsed text, a snapping grid for XY, Z and M,
 * and three tolerances. Setters check their arguments and then write that state, and getters
 * derive domains and resolutions from the grid's origin and units. Defaults for XY depend on the
 * unit in the text, so import the text before asking for default resolution or tolerance;
 * importing does not recompute them. Comparison and assignment reach another object's state
 * through the engine interface. One template serves the unknown, projected and geographic kinds.
 */
#include "arcobjects/engine/geometry/spatialreferenceobjects.h"

#include <cmath>

namespace aoengine {

namespace {

// Z and M share these defaults whatever the coordinate system, unlike XY, whose defaults follow
// its unit. The grid stores the reciprocal of a resolution, so 0.0001 becomes 10000 units.
constexpr double kDefaultZMResolution = 0.0001;
constexpr double kDefaultZMTolerance = 0.001;
constexpr double kDefaultZMFalseOrigin = -100000.0;
// Esri's defaults: 0.1 mm resolution and 1 mm tolerance on the ground;
// for geographic systems in degrees.
constexpr double kGeographicResolution = 1e-9;
constexpr double kGeographicTolerance = 8.983152841195215e-09;

// Maps the interface an object is built on to its kind at compile time. An interface without its
// own branch falls through to Unknown, so a new kind needs a branch here.
template <class K>
constexpr CoordinateSystemKind kindOf()
{
    if constexpr (std::is_same_v<K, IProjectedCoordinateSystem>)
        return CoordinateSystemKind::Projected;
    else if constexpr (std::is_same_v<K, IGeographicCoordinateSystem>)
        return CoordinateSystemKind::Geographic;
    else
        return CoordinateSystemKind::Unknown;
}

// Guards values that are later used as divisors. NaN fails the first comparison and infinity the
// second, so zero, negative, NaN and infinite values are all refused.
bool positive(double v)
{
    return v > 0.0 && std::isfinite(v);
}

// Setters return through this before they write to the state, so a refused call leaves the earlier
// grid or tolerance in place.
HRESULT invalid(std::u16string_view text)
{
    return failWith(E_INVALIDARG, text, ISpatialReference::iid);
}

// The default cell size in the system's own units. A projected system in feet (0.3048 metres) gets
// 0.0001 / 0.3048, about 0.000328 feet. Geographic systems return first because their coordinates
// are degrees and metresPerUnit does not describe them.
double defaultXYResolution(const SpatialReferenceState& s)
{
    if (s.kind == CoordinateSystemKind::Geographic)
        return kGeographicResolution;
    return 0.0001 / s.metresPerUnit();
}

// Follows the same scheme as the resolution, ten times larger for projected systems: in feet it is
// 0.001 / 0.3048, about 0.00328. It reads the unit from the current text, so the result is right
// only for the text held at the time of the call.
double defaultXYTolerance(const SpatialReferenceState& s)
{
    if (s.kind == CoordinateSystemKind::Geographic)
        return kGeographicTolerance;
    return 0.001 / s.metresPerUnit();
}

// The XY domain centred on the coordinate system's horizon.
void domainFromHorizon(SpatialReferenceState& s)
{
    // Units already set together with an XY grid are kept, and otherwise the default is used. This
    // must come before the span, which is divided by these units.
    if (!positive(s.grid.xyUnits) || !s.grid.hasXY)
        s.grid.xyUnits = 1.0 / defaultXYResolution(s);
    // Every horizon here (the globe in degrees, a projection's plane) is
    // centred on the origin.
    const double span = s.domainSpan() / s.grid.xyUnits;
    // Half the span lies on either side of zero: a span of 200 gives false origins of -100, which
    // GetDomain reports as -100 to 100 on both axes.
    s.grid.falseX = -0.5 * span;
    s.grid.falseY = -0.5 * span;
    s.grid.hasXY = true;
}

// The view borrows the keyword from the text passed in, so it must not be used once that text is
// moved from or destroyed. Empty text gives an empty view, which matches no known keyword.
std::u16string_view topKeyword(const wkt::Text& text)
{
    return text.nodes.empty() ? std::u16string_view{} : std::u16string_view(text.nodes.front().keyword);
}

// A plain == is false for two NaNs, which would make a reference with a NaN tolerance unequal to
// its own clone.
bool sameNumber(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Compares exactly, without a margin. The presence flags must agree first, and the numbers of an
// axis count only where it is present, so leftovers of an unset axis cannot make two references
// differ. Tolerances are not part of this; IsEqual adds them.
bool precisionEqual(const SpatialReferenceState& a, const SpatialReferenceState& b)
{
    const SnapGrid& g = a.grid;
    const SnapGrid& h = b.grid;
    return a.highPrecision == b.highPrecision && g.hasXY == h.hasXY && g.hasZ == h.hasZ && g.hasM == h.hasM &&
           (!g.hasXY || (g.falseX == h.falseX && g.falseY == h.falseY && g.xyUnits == h.xyUnits)) &&
           (!g.hasZ || (g.falseZ == h.falseZ && g.zUnits == h.zUnits)) &&
           (!g.hasM || (g.falseM == h.falseM && g.mUnits == h.mUnits));
}

// Gives null both for a null argument and for an object that does not offer the engine interface,
// so callers need one test. The pointer leads into the other object and holds no reference to it:
// it is good only while the caller keeps that object alive.
SpatialReferenceState* stateOf(IUnknown* other)
{
    if (!other)
        return nullptr;
    com::Ptr<IEngineSpatialReference> engine(other);
    return engine ? &engine->referenceState() : nullptr;
}

// Callers work out the value before this checks the pointer, so their expressions must be valid
// even when the pointer is null. That is why the resolution getters test the presence flag before
// dividing.
HRESULT outDouble(double value, double* out)
{
    if (!out)
        return E_POINTER;
    *out = value;
    return S_OK;
}

}  // namespace

// The string is detached from its wrapper, which hands ownership to the caller, who frees it by
// the usual COM rule.
HRESULT LinearUnitObject::get_Name(BSTR* name)
{
    COM_FAULT_POINT("ILinearUnit::get_Name");
    if (!name)
        return E_POINTER;
    *name = com::Bstr(name_).detach();
    return S_OK;
}

// Looks the unit's name up in a fixed table. A name not listed there is not an error: the call
// succeeds with an empty string.
HRESULT LinearUnitObject::get_Abbreviation(BSTR* abbreviation)
{
    COM_FAULT_POINT("IUnit::get_Abbreviation");
    if (!abbreviation)
        return E_POINTER;
    struct Named {
        std::u16string_view name;
        std::u16string_view abbreviation;
    };
    static constexpr Named kAbbreviations[] = {
        {u"Meter", u"m"},          {u"Kilometer", u"km"},    {u"Centimeter", u"cm"}, {u"Millimeter", u"mm"},
        {u"Decimeter", u"dm"},     {u"Foot", u"ft"},         {u"Foot_US", u"ftUS"},  {u"Inch", u"in"},
        {u"Yard", u"yd"},          {u"Statute_Mile", u"mi"}, {u"Mile_US", u"miUS"},  {u"Point", u"pt"},
        {u"Nautical_Mile", u"nm"},
    };
    std::u16string_view found;
    // Whole names are compared, case included, so Foot and Foot_US stay apart. The names in the
    // table are distinct, so going on after a match cannot change the result.
    for (const Named& unit : kAbbreviations)
        if (unit.name == name_)
            found = unit.abbreviation;
    *abbreviation = com::Bstr(std::u16string(found)).detach();
    return S_OK;
}

HRESULT LinearUnitObject::get_MetersPerUnit(double* metresPerUnit)
{
    COM_FAULT_POINT("ILinearUnit::get_MetersPerUnit");
    return outDouble(metres_, metresPerUnit);
}

// Takes the factor from the UNIT node of the projected system's text. Other kinds, empty text, a
// missing UNIT and an unusable number all give 1.0, so the result is a positive finite number that
// callers can divide by.
double SpatialReferenceState::metresPerUnit() const
{
    if (kind != CoordinateSystemKind::Projected || text.nodes.empty())
        return 1.0;
    const wkt::Node* unit = text.nodes.front().child(u"UNIT");
    const double m = unit ? unit->number() : 1.0;
    return positive(m) ? m : 1.0;
}

// The kind is settled here by the template argument and later selects the accepted text and the
// defaults. Clone and Assign copy whole states, but only between objects of the same kind, so it
// stays true.
template <class K>
SpatialReferenceObject<K>::SpatialReferenceObject()
{
    state_.kind = kindOf<K>();
}

template <class K>
HRESULT SpatialReferenceObject<K>::get_Name(BSTR* name)
{
    COM_FAULT_POINT("ISpatialReference::get_Name");
    if (!name)
        return E_POINTER;
    std::u16string text = state_.text.nodes.empty() ? std::u16string() : state_.text.nodes.front().name();
    // Only the unknown kind gets this substitute name; a projected or geographic system without
    // text reports an empty string.
    if (text.empty() && state_.kind == CoordinateSystemKind::Unknown)
        text = u"Unknown";
    *name = com::Bstr(text).detach();
    return S_OK;
}

// Reads the code from the AUTHORITY node of the top element: AUTHORITY["EPSG",4326] gives 4326.
// The output is set to 0 first, so missing text, a missing node or an unusable number all succeed
// with 0.
template <class K>
HRESULT SpatialReferenceObject<K>::get_FactoryCode(LONG* code)
{
    COM_FAULT_POINT("ISpatialReference::get_FactoryCode");
    if (!code)
        return E_POINTER;
    *code = 0;
    if (state_.text.nodes.empty())
        return S_OK;
    if (const wkt::Node* authority = state_.text.nodes.front().child(u"AUTHORITY")) {
        for (const wkt::Item& item : authority->items) {
            // The first item names the authority, so it is skipped, recognised by its address.
            // With no items the loop body does not run, which keeps front() from being called on
            // an empty list.
            if (&item == &authority->items.front())
                continue;
            const std::string digits(item.text.begin(), item.text.end());
            // Text that does not start with a number converts to 0 and fails the range test below.
            // The upper limit matters where long is wider than the 32-bit LONG. If several items
            // qualify, the last one wins.
            const long value = std::strtol(digits.c_str(), nullptr, 10);
            if (value > 0 && value <= 0x7FFFFFFF)
                *code = static_cast<LONG>(value);
        }
    }
    return S_OK;
}

// Stores the grid in its native form: the false origin is the domain's lower corner and xyUnits
// the number of grid steps per coordinate unit. SetDomain and the resolution calls write the same
// fields, so the latest call decides.
template <class K>
HRESULT SpatialReferenceObject<K>::SetFalseOriginAndUnits(double falseX, double falseY, double xyUnits)
{
    COM_FAULT_POINT("ISpatialReference::SetFalseOriginAndUnits");
    if (!std::isfinite(falseX) || !std::isfinite(falseY) || !positive(xyUnits))
        return invalid(u"The XY false origin must be finite and the units positive.");
    state_.grid.falseX = falseX;
    state_.grid.falseY = falseY;
    state_.grid.xyUnits = xyUnits;
    state_.grid.hasXY = true;
    return S_OK;
}

template <class K>
HRESULT SpatialReferenceObject<K>::GetFalseOriginAndUnits(double* falseX, double* falseY, double* xyUnits)
{
    COM_FAULT_POINT("ISpatialReference::GetFalseOriginAndUnits");
    if (!falseX || !falseY || !xyUnits)
        return E_POINTER;
    // An unset grid reads as NaN with S_OK, not as a failure. Callers that need to tell the cases
    // apart can ask HasXYPrecision.
    const bool has = state_.grid.hasXY;
    *falseX = has ? state_.grid.falseX : geom::kNaN;
    *falseY = has ? state_.grid.falseY : geom::kNaN;
    *xyUnits = has ? state_.grid.xyUnits : geom::kNaN;
    return S_OK;
}

template <class K>
HRESULT SpatialReferenceObject<K>::SetZFalseOriginAndUnits(double falseZ, double zUnits)
{
    COM_FAULT_POINT("ISpatialReference::SetZFalseOriginAndUnits");
    if (!std::isfinite(falseZ) || !positive(zUnits))
        return invalid(u"The Z false origin must be finite and the units positive.");
    state_.grid.falseZ = falseZ;
    state_.grid.zUnits = zUnits;
    state_.grid.hasZ = true;
    return S_OK;
}

// Like the XY getter, succeeds with NaN in both outputs when no Z grid is set.
template <class K>
HRESULT SpatialReferenceObject<K>::GetZFalseOriginAndUnits(double* falseZ, double* zUnits)
{
    COM_FAULT_POINT("ISpatialReference::GetZFalseOriginAndUnits");
    if (!falseZ || !zUnits)
        return E_POINTER;
    *falseZ = state_.grid.hasZ ? state_.grid.falseZ : geom::kNaN;
    *zUnits = state_.grid.hasZ ? state_.grid.zUnits : geom::kNaN;
    return S_OK;
}

// M has its own origin, units and flag, so setting it leaves the XY and Z grids alone.
template <class K>
HRESULT SpatialReferenceObject<K>::SetMFalseOriginAndUnits(double falseM, double mUnits)
{
    COM_FAULT_POINT("ISpatialReference::SetMFalseOriginAndUnits");
    if (!std::isfinite(falseM) || !positive(mUnits))
        return invalid(u"The M false origin must be finite and the units positive.");
    state_.grid.falseM = falseM;
    state_.grid.mUnits = mUnits;
    state_.grid.hasM = true;
    return S_OK;
}

template <class K>
HRESULT SpatialReferenceObject<K>::GetMFalseOriginAndUnits(double* falseM, double* mUnits)
{
    COM_FAULT_POINT("ISpatialReference::GetMFalseOriginAndUnits");
    if (!falseM || !mUnits)
        return E_POINTER;
    *falseM = state_.grid.hasM ? state_.grid.falseM : geom::kNaN;
    *mUnits = state_.grid.hasM ? state_.grid.mUnits : geom::kNaN;
    return S_OK;
}

template <class K>
HRESULT SpatialReferenceObject<K>::SetDomain(double xMin, double xMax, double yMin, double yMax)
{
    COM_FAULT_POINT("ISpatialReference::SetDomain");
    // Requiring the maximum to be strictly above the minimum also keeps the division below from
    // dividing by zero.
    if (!std::isfinite(xMin) || !std::isfinite(xMax) || !std::isfinite(yMin) || !std::isfinite(yMax) ||
        !(xMax > xMin) || !(yMax > yMin))
        return invalid(u"The XY domain must be finite with its maximum above its minimum.");
    state_.grid.falseX = xMin;
    state_.grid.falseY = yMin;
    // One scale serves both axes, so the wider extent decides. For X 0 to 100 and Y 0 to 50 the
    // units are domainSpan / 100, and GetDomain then reports Y as 0 to 100: the stored domain is a
    // square that covers the requested one.
    state_.grid.xyUnits = state_.domainSpan() / std::max(xMax - xMin, yMax - yMin);
    state_.grid.hasXY = true;
    return S_OK;
}

template <class K>
HRESULT SpatialReferenceObject<K>::GetDomain(double* xMin, double* xMax, double* yMin, double* yMax)
{
    COM_FAULT_POINT("ISpatialReference::GetDomain");
    if (!xMin || !xMax || !yMin || !yMax)
        return E_POINTER;
    if (!state_.grid.hasXY) {
        *xMin = *xMax = *yMin = *yMax = geom::kNaN;
        return S_OK;
    }
    // Inverts the scaling of SetDomain. The maximum is not stored but computed, so a change of
    // units moves the upper edges while the lower corner stays put.
    const double span = state_.domainSpan() / state_.grid.xyUnits;
    *xMin = state_.grid.falseX;
    *xMax = state_.grid.falseX + span;
    *yMin = state_.grid.falseY;
    *yMax = state_.grid.falseY + span;
    return S_OK;
}

// With a single axis the whole range is used, so apart from rounding GetZDomain returns the limits
// given here. For 0 to 100 the units are domainSpan / 100, and dividing domainSpan by them gives
// 100 again.
template <class K>
HRESULT SpatialReferenceObject<K>::SetZDomain(double zMin, double zMax)
{
    COM_FAULT_POINT("ISpatialReference::SetZDomain");
    if (!std::isfinite(zMin) || !std::isfinite(zMax) || !(zMax > zMin))
        return invalid(u"The Z domain must be finite with its maximum above its minimum.");
    state_.grid.falseZ = zMin;
    state_.grid.zUnits = state_.domainSpan() / (zMax - zMin);
    state_.grid.hasZ = true;
    return S_OK;
}

// The division runs only when a Z grid is present, so units that were not set are not used as a
// divisor.
template <class K>
HRESULT SpatialReferenceObject<K>::GetZDomain(double* zMin, double* zMax)
{
    COM_FAULT_POINT("ISpatialReference::GetZDomain");
    if (!zMin || !zMax)
        return E_POINTER;
    *zMin = state_.grid.hasZ ? state_.grid.falseZ : geom::kNaN;
    *zMax = state_.grid.hasZ ? state_.grid.falseZ + state_.domainSpan() / state_.grid.zUnits : geom::kNaN;
    return S_OK;
}

// Overwrites the units of an earlier M resolution, since domain and resolution are two views of
// the same origin and units.
template <class K>
HRESULT SpatialReferenceObject<K>::SetMDomain(double mMin, double mMax)
{
    COM_FAULT_POINT("ISpatialReference::SetMDomain");
    if (!std::isfinite(mMin) || !std::isfinite(mMax) || !(mMax > mMin))
        return invalid(u"The M domain must be finite with its maximum above its minimum.");
    state_.grid.falseM = mMin;
    state_.grid.mUnits = state_.domainSpan() / (mMax - mMin);
    state_.grid.hasM = true;
    return S_OK;
}

template <class K>
HRESULT SpatialReferenceObject<K>::GetMDomain(double* mMin, double* mMax)
{
    COM_FAULT_POINT("ISpatialReference::GetMDomain");
    if (!mMin || !mMax)
        return E_POINTER;
    *mMin = state_.grid.hasM ? state_.grid.falseM : geom::kNaN;
    *mMax = state_.grid.hasM ? state_.grid.falseM + state_.domainSpan() / state_.grid.mUnits : geom::kNaN;
    return S_OK;
}

template <class K>
HRESULT SpatialReferenceObject<K>::HasXYPrecision(VARIANT_BOOL* has)
{
    COM_FAULT_POINT("ISpatialReference::HasXYPrecision");
    if (!has)
        return E_POINTER;
    *has = state_.grid.hasXY ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

template <class K>
HRESULT SpatialReferenceObject<K>::HasZPrecision(VARIANT_BOOL* has)
{
    COM_FAULT_POINT("ISpatialReference::HasZPrecision");
    if (!has)
        return E_POINTER;
    *has = state_.grid.hasZ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

template <class K>
HRESULT SpatialReferenceObject<K>::HasMPrecision(VARIANT_BOOL* has)
{
    COM_FAULT_POINT("ISpatialReference::HasMPrecision");
    if (!has)
        return E_POINTER;
    *has = state_.grid.hasM ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

template <class K>
HRESULT SpatialReferenceObject<K>::IsPrecisionEqual(ISpatialReference* other, VARIANT_BOOL* equal)
{
    COM_FAULT_POINT("ISpatialReference::IsPrecisionEqual");
    if (!equal)
        return E_POINTER;
    // A null or foreign object counts as not equal rather than as an error. The coordinate system
    // text is not compared, so two different systems with the same grid are equal here.
    const SpatialReferenceState* theirs = stateOf(other);
    *equal = theirs && precisionEqual(state_, *theirs) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

template <class K>
HRESULT SpatialReferenceObject<K>::Changed()
{
    COM_FAULT_POINT("ISpatialReference::Changed");
    return S_OK;
}

// Makes a new unit object on each call, so it is a snapshot that a later import does not change.
// Without a UNIT node the name Meter goes with the factor 1.0 from metresPerUnit.
template <class K>
HRESULT SpatialReferenceObject<K>::get_CoordinateUnit(ILinearUnit** unit)
{
    COM_FAULT_POINT("IProjectedCoordinateSystem::get_CoordinateUnit");
    if (!unit)
        return E_POINTER;
    std::u16string name = u"Meter";
    if (!state_.text.nodes.empty())
        if (const wkt::Node* node = state_.text.nodes.front().child(u"UNIT"))
            name = node->name();
    com::Ptr<ILinearUnit> made = com::make<LinearUnitObject>(name, state_.metresPerUnit());
    *unit = made.Detach();
    return S_OK;
}

// Replaces only the text; grid, tolerances and precision flag stay as they were. Callers who want
// defaults suited to the new unit must set them again afterwards.
template <class K>
HRESULT SpatialReferenceObject<K>::ImportFromESRISpatialReference(BSTR text, LONG* charactersRead)
{
    COM_FAULT_POINT("IESRISpatialReferenceGEN::ImportFromESRISpatialReference");
    const std::u16string_view input = com::bstrView(text);
    // Parsing goes into a local value, so malformed text or text of another kind leaves the
    // current definition untouched.
    wkt::Text parsed;
    if (input.empty()) {
        // Only the unknown kind may be without text; for it, empty input clears the definition.
        if (state_.kind != CoordinateSystemKind::Unknown)
            return failWith(E_INVALIDARG, u"The coordinate system text is empty.",
                            IESRISpatialReferenceGEN::iid);
    } else {
        std::u16string reason;
        if (!wkt::parse(input, parsed, reason))
            return failWith(E_INVALIDARG, u"The coordinate system text is malformed: " + reason,
                            IESRISpatialReferenceGEN::iid);
        const std::u16string_view top = topKeyword(parsed);
        // The top keyword must match the kind fixed at construction: PROJCS for projected, GEOGCS
        // for geographic, LOCAL_CS for unknown. A GEOGCS text given to a projected object is
        // refused rather than changing its kind.
        const bool fits = state_.kind == CoordinateSystemKind::Projected    ? top == u"PROJCS"
                          : state_.kind == CoordinateSystemKind::Geographic ? top == u"GEOGCS"
                                                                            : top == u"LOCAL_CS";
        if (!fits)
            return failWith(E_INVALIDARG,
                            u"The coordinate system text is of another kind (" + std::u16string(top) + u").",
                            IESRISpatialReferenceGEN::iid);
    }
    state_.text = std::move(parsed);
    // The count is optional and is the length of the whole input, not a position reported by the
    // parser. It is capped so that it fits a LONG.
    if (charactersRead)
        *charactersRead = static_cast<LONG>(std::min<std::size_t>(input.size(), 0x7FFFFFFF));
    return S_OK;
}

template <class K>
HRESULT SpatialReferenceObject<K>::ExportToESRISpatialReference(BSTR* text, LONG* characters)
{
    COM_FAULT_POINT("IESRISpatialReferenceGEN::ExportToESRISpatialReference");
    if (!text)
        return E_POINTER;
    // The text is written anew from the parsed nodes, since the imported string itself is not kept
    // in the state by the import.
    const std::u16string written = wkt::write(state_.text);
    *text = com::Bstr(written).detach();
    if (characters)
        *characters = static_cast<LONG>(std::min<std::size_t>(written.size(), 0x7FFFFFFF));
    return S_OK;
}

template <class K>
HRESULT SpatialReferenceObject<K>::get_IsHighPrecision(VARIANT_BOOL* high)
{
    COM_FAULT_POINT("IControlPrecision2::get_IsHighPrecision");
    if (!high)
        return E_POINTER;
    *high = state_.highPrecision ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

template <class K>
HRESULT SpatialReferenceObject<K>::put_IsHighPrecision(VARIANT_BOOL high)
{
    COM_FAULT_POINT("IControlPrecision2::put_IsHighPrecision");
    // Only the flag changes here; origins and units are not rescaled. The flag does count in
    // precisionEqual, so references that differ in nothing else are unequal.
    state_.highPrecision = high != VARIANT_FALSE;
    return S_OK;
}

template <class K>
HRESULT SpatialReferenceObject<K>::ConstructFromHorizon()
{
    COM_FAULT_POINT("ISpatialReferenceResolution::ConstructFromHorizon");
    domainFromHorizon(state_);
    return S_OK;
}

template <class K>
HRESULT SpatialReferenceObject<K>::SetDefaultXYResolution()
{
    COM_FAULT_POINT("ISpatialReferenceResolution::SetDefaultXYResolution");
    // The flag is read first because domainFromHorizon sets it. An existing grid keeps its false
    // origin and only changes scale; without one, the domain is centred on the origin.
    const bool had = state_.grid.hasXY;
    state_.grid.xyUnits = 1.0 / defaultXYResolution(state_);
    if (!had)
        domainFromHorizon(state_);
    return S_OK;
}

template <class K>
HRESULT SpatialReferenceObject<K>::SetDefaultZResolution()
{
    COM_FAULT_POINT("ISpatialReferenceResolution::SetDefaultZResolution");
    // The default origin of -100000 is used only when no Z grid exists, so a caller's own origin
    // survives the change of resolution. It must be tested before hasZ is set below.
    if (!state_.grid.hasZ)
        state_.grid.falseZ = kDefaultZMFalseOrigin;
    state_.grid.zUnits = 1.0 / kDefaultZMResolution;
    state_.grid.hasZ = true;
    return S_OK;
}

template <class K>
HRESULT SpatialReferenceObject<K>::SetDefaultMResolution()
{
    COM_FAULT_POINT("ISpatialReferenceResolution::SetDefaultMResolution");
    if (!state_.grid.hasM)
        state_.grid.falseM = kDefaultZMFalseOrigin;
    state_.grid.mUnits = 1.0 / kDefaultZMResolution;
    state_.grid.hasM = true;
    return S_OK;
}

template <class K>
HRESULT SpatialReferenceObject<K>::get_XYResolution(VARIANT_BOOL, double* resolution)
{
    COM_FAULT_POINT("ISpatialReferenceResolution::get_XYResolution");
    // Resolution is the reciprocal of the units: 10000 units give 0.0001. Without an XY grid the
    // result is NaN.
    return outDouble(state_.grid.hasXY ? 1.0 / state_.grid.xyUnits : geom::kNaN, resolution);
}

template <class K>
HRESULT SpatialReferenceObject<K>::put_XYResolution(VARIANT_BOOL, double resolution)
{
    COM_FAULT_POINT("ISpatialReferenceResolution::put_XYResolution");
    if (!positive(resolution))
        return invalid(u"The XY resolution must be positive.");
    const bool had = state_.grid.hasXY;
    state_.grid.xyUnits = 1.0 / resolution;
    if (!had)
        domainFromHorizon(state_);
    return S_OK;
}

template <class K>
HRESULT SpatialReferenceObject<K>::get_ZResolution(VARIANT_BOOL, double* resolution)
{
    COM_FAULT_POINT("ISpatialReferenceResolution::get_ZResolution");
    return outDouble(state_.grid.hasZ ? 1.0 / state_.grid.zUnits : geom::kNaN, resolution);
}

template <class K>
HRESULT SpatialReferenceObject<K>::put_ZResolution(VARIANT_BOOL, double resolution)
{
    COM_FAULT_POINT("ISpatialReferenceResolution::put_ZResolution");
    if (!positive(resolution))
        return invalid(u"The Z resolution must be positive.");
    // A first resolution also needs an origin to make the grid complete. Giving 0.01 on a fresh
    // object leaves falseZ at -100000 and zUnits at 100; on an existing grid only the units
    // change, and the top of the domain with them.
    if (!state_.grid.hasZ)
        state_.grid.falseZ = kDefaultZMFalseOrigin;
    state_.grid.zUnits = 1.0 / resolution;
    state_.grid.hasZ = true;
    return S_OK;
}

template <class K>
HRESULT SpatialReferenceObject<K>::get_MResolution(double* resolution)
{
    COM_FAULT_POINT("ISpatialReferenceResolution::get_MResolution");
    return outDouble(state_.grid.hasM ? 1.0 / state_.grid.mUnits : geom::kNaN, resolution);
}

template <class K>
HRESULT SpatialReferenceObject<K>::put_MResolution(double resolution)
{
    COM_FAULT_POINT("ISpatialReferenceResolution::put_MResolution");
    if (!positive(resolution))
        return invalid(u"The M resolution must be positive.");
    // As for Z, the origin is filled in only when there was no M grid, before the flag is set.
    if (!state_.grid.hasM)
        state_.grid.falseM = kDefaultZMFalseOrigin;
    state_.grid.mUnits = 1.0 / resolution;
    state_.grid.hasM = true;
    return S_OK;
}

template <class K>
HRESULT SpatialReferenceObject<K>::SetDefaultXYTolerance()
{
    COM_FAULT_POINT("ISpatialReferenceTolerance::SetDefaultXYTolerance");
    // The result is a stored number, not a live link to the unit: importing text with another unit
    // later leaves it unchanged until this is called again.
    state_.xyTolerance = defaultXYTolerance(state_);
    return S_OK;
}

template <class K>
HRESULT SpatialReferenceObject<K>::SetDefaultZTolerance()
{
    COM_FAULT_POINT("ISpatialReferenceTolerance::SetDefaultZTolerance");
    state_.zTolerance = kDefaultZMTolerance;
    return S_OK;
}

template <class K>
HRESULT SpatialReferenceObject<K>::SetDefaultMTolerance()
{
    COM_FAULT_POINT("ISpatialReferenceTolerance::SetDefaultMTolerance");
    state_.mTolerance = kDefaultZMTolerance;
    return S_OK;
}

template <class K>
HRESULT SpatialReferenceObject<K>::get_XYTolerance(double* tolerance)
{
    COM_FAULT_POINT("ISpatialReferenceTolerance::get_XYTolerance");
    return outDouble(state_.xyTolerance, tolerance);
}

// Tolerances are held apart from the grid, so they can be set before or without it and no
// resolution call alters them.
template <class K>
HRESULT SpatialReferenceObject<K>::put_XYTolerance(double tolerance)
{
    COM_FAULT_POINT("ISpatialReferenceTolerance::put_XYTolerance");
    if (!positive(tolerance))
        return invalid(u"The XY tolerance must be positive.");
    state_.xyTolerance = tolerance;
    return S_OK;
}

template <class K>
HRESULT SpatialReferenceObject<K>::get_ZTolerance(double* tolerance)
{
    COM_FAULT_POINT("ISpatialReferenceTolerance::get_ZTolerance");
    return outDouble(state_.zTolerance, tolerance);
}

template <class K>
HRESULT SpatialReferenceObject<K>::put_ZTolerance(double tolerance)
{
    COM_FAULT_POINT("ISpatialReferenceTolerance::put_ZTolerance");
    if (!positive(tolerance))
        return invalid(u"The Z tolerance must be positive.");
    state_.zTolerance = tolerance;
    return S_OK;
}

template <class K>
HRESULT SpatialReferenceObject<K>::get_MTolerance(double* tolerance)
{
    COM_FAULT_POINT("ISpatialReferenceTolerance::get_MTolerance");
    return outDouble(state_.mTolerance, tolerance);
}

template <class K>
HRESULT SpatialReferenceObject<K>::put_MTolerance(double tolerance)
{
    COM_FAULT_POINT("ISpatialReferenceTolerance::put_MTolerance");
    if (!positive(tolerance))
        return invalid(u"The M tolerance must be positive.");
    state_.mTolerance = tolerance;
    return S_OK;
}

template <class K>
HRESULT SpatialReferenceObject<K>::Clone(IClone** copy)
{
    COM_FAULT_POINT("IClone::Clone");
    if (!copy)
        return E_POINTER;
    com::Ptr<SpatialReferenceObject<K>> made = com::make<SpatialReferenceObject<K>>();
    // Copies the whole state, including flags and tolerances, so the copy compares equal under
    // IsEqual and changes independently afterwards.
    made->state_ = state_;
    *copy = static_cast<IClone*>(made.GetInterfacePtr());
    (*copy)->AddRef();
    return S_OK;
}

template <class K>
HRESULT SpatialReferenceObject<K>::Assign(IClone* source)
{
    COM_FAULT_POINT("IClone::Assign");
    const SpatialReferenceState* theirs = stateOf(source);
    // A null source and an object without the engine interface give the same error.
    if (!theirs)
        return E_POINTER;
    // The kind must match because this object's interface is fixed by its template argument;
    // copying another kind would make the state contradict it.
    if (theirs->kind != state_.kind)
        return failWith(E_INVALIDARG, u"The source is another kind of coordinate system.", IClone::iid);
    state_ = *theirs;
    return S_OK;
}

template <class K>
HRESULT SpatialReferenceObject<K>::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    COM_FAULT_POINT("IClone::IsEqual");
    if (!equal)
        return E_POINTER;
    // The null test comes first in the chain and guards every later use. Texts are compared in
    // written form, then the grids exactly, then the tolerances with NaN equal to NaN.
    const SpatialReferenceState* theirs = stateOf(other);
    *equal = theirs && theirs->kind == state_.kind && wkt::write(theirs->text) == wkt::write(state_.text) &&
                     precisionEqual(state_, *theirs) && sameNumber(theirs->xyTolerance, state_.xyTolerance) &&
                     sameNumber(theirs->zTolerance, state_.zTolerance) &&
                     sameNumber(theirs->mTolerance, state_.mTolerance)
                 ? VARIANT_TRUE
                 : VARIANT_FALSE;
    return S_OK;
}

template <class K>
HRESULT SpatialReferenceObject<K>::IsIdentical(IClone* other, VARIANT_BOOL* identical)
{
    COM_FAULT_POINT("IClone::IsIdentical");
    if (!identical)
        return E_POINTER;
    *identical = stateOf(other) == &state_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

template <class K>
SnapGrid SpatialReferenceObject<K>::snapGrid()
{
    // Works on a copy, so later changes to the reference do not reach a grid already handed out.
    // The XY tolerance is filled in here because its setters write the state's field and not the
    // grid's.
    SnapGrid grid = state_.grid;
    grid.xyTolerance = state_.xyTolerance;
    return grid;
}

// The member templates are defined in this source file, so other files can link only against the
// kinds instantiated here. A further kind needs its own line, along with its cases in kindOf and
// in the import's keyword test.
template class SpatialReferenceObject<IUnknownCoordinateSystem>;
template class SpatialReferenceObject<IProjectedCoordinateSystem>;
template class SpatialReferenceObject<IGeographicCoordinateSystem>;

}  // namespace aoengine
