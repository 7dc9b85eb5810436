/*
 * Presents the fields of a dimension feature as properties and as a shape object. DimensionFeature
 * keeps no copies of these values: its getters read the fields with a fallback and its setters put
 * them back. get_DimensionShape builds a new shape from the coordinate and angle fields, and
 * put_DimensionShape checks a shape and spreads it over the same fields. A shape is thus a
 * snapshot, and changes to it reach the feature only when it is put back.
 */
#include "arcobjects/engine/dimensionobjects.h"

#include "arcobjects/engine/engineerror.h"
#include "arcobjects/fdoerrors.h"
#include "arcobjects/geometryfactory.h"

#include <cmath>

namespace aoengine {

namespace {

// Hands out the shape's own point with an added reference, not a copy, so changes made through it
// do reach the shape. A point that was never set gives null with S_OK, so callers have to test the
// pointer as well as the result.
HRESULT handOut(const com::Ptr<IPoint>& point, IPoint** out)
{
    AOE_CHECK_OUT(out);
    *out = point.GetInterfacePtr();
    if (*out)
        (*out)->AddRef();
    return S_OK;
}

// The point starts out empty; get_DimensionShape relies on this for coordinates that are null.
HRESULT newPoint(IPoint** point)
{
    return CoCreateInstance(CLSID_Point, nullptr, CLSCTX_ALL, IID_IPoint, reinterpret_cast<void**>(point));
}

// A copy of the point, so that the caller's later changes do not reach the
// shape.
HRESULT copyPoint(IPoint* source, com::Ptr<IPoint>& target)
{
    // Cleared first, so that putting null removes the point and a failed clone leaves none instead
    // of the old one.
    target = nullptr;
    if (!source)
        return S_OK;
    com::Ptr<IClone> clone(source);
    com::Ptr<IClone> copy;
    if (HRESULT hr = clone->Clone(&copy); FAILED(hr))
        return hr;
    target = copy;
    return S_OK;
}

}  // namespace

// Defines the getter and setter of one point. DIM_POINT(TextPoint, text_) makes get_TextPoint and
// put_TextPoint over text_, and #Name puts the same name into the fault point. The setter copies
// its point while the getter shares the stored one.
#define DIM_POINT(Name, member)                                                                              \
    HRESULT DimensionShape::get_##Name(IPoint** point)                                                       \
    {                                                                                                        \
        COM_FAULT_POINT("IDimensionShape::get_" #Name);                                                      \
        return handOut(member, point);                                                                       \
    }                                                                                                        \
    HRESULT DimensionShape::put_##Name(IPoint* point)                                                        \
    {                                                                                                        \
        COM_FAULT_POINT("IDimensionShape::put_" #Name);                                                      \
        return copyPoint(point, member);                                                                     \
    }

DIM_POINT(BeginDimensionPoint, begin_)
DIM_POINT(EndDimensionPoint, end_)
DIM_POINT(DimensionLinePoint, line_)
DIM_POINT(TextPoint, text_)
#undef DIM_POINT

HRESULT DimensionShape::get_ExtensionLineAngle(double* radians)
{
    COM_FAULT_POINT("IDimensionShape::get_ExtensionLineAngle");
    AOE_CHECK_OUT(radians);
    *radians = extensionAngle_;
    return S_OK;
}

// The angle is kept as given, neither normalised nor limited to one turn; the same holds for the
// text angle.
HRESULT DimensionShape::put_ExtensionLineAngle(double radians)
{
    COM_FAULT_POINT("IDimensionShape::put_ExtensionLineAngle");
    extensionAngle_ = radians;
    return S_OK;
}

HRESULT DimensionShape::get_TextAngle(double* radians)
{
    COM_FAULT_POINT("IDimensionShape::get_TextAngle");
    AOE_CHECK_OUT(radians);
    *radians = textAngle_;
    return S_OK;
}

HRESULT DimensionShape::put_TextAngle(double radians)
{
    COM_FAULT_POINT("IDimensionShape::put_TextAngle");
    textAngle_ = radians;
    return S_OK;
}

// Falls back to 0, so a caller cannot tell that fallback from a stored 0.
HRESULT DimensionFeature::getLong(const char16_t* field, LONG* value)
{
    AOE_CHECK_OUT(value);
    *value = fields_.longOr(field, 0);
    return S_OK;
}

// The cast selects a 32-bit integer variant whatever the platform's width of LONG.
HRESULT DimensionFeature::putLong(const char16_t* field, LONG value)
{
    return fields_.put(field, com::Variant(static_cast<int32_t>(value)));
}

HRESULT DimensionFeature::get_StyleID(LONG* id)
{
    COM_FAULT_POINT("IDimensionFeature::get_StyleID");
    return getLong(kDimStyleIdField, id);
}

HRESULT DimensionFeature::put_StyleID(LONG id)
{
    COM_FAULT_POINT("IDimensionFeature::put_StyleID");
    // Refuses the -1 that a style outside any list reports. Whether the class has a style with
    // this id is not checked.
    if (id < 0)
        return fail(E_INVALIDARG, "A dimension style id is not negative.", IID_IDimensionFeature);
    return putLong(kDimStyleIdField, id);
}

HRESULT DimensionFeature::get_Length(double* length)
{
    COM_FAULT_POINT("IDimensionFeature::get_Length");
    AOE_CHECK_OUT(length);
    // The straight distance between begin and end, computed from the fields at each call: (1, 2)
    // to (4, 6) gives 3 and 4, hence 5. The custom length, the dimension type and the extension
    // angle play no part, and a coordinate without a value counts as 0.
    const double dx = fields_.realOr(kDimEndXField, 0.0) - fields_.realOr(kDimBeginXField, 0.0);
    const double dy = fields_.realOr(kDimEndYField, 0.0) - fields_.realOr(kDimBeginYField, 0.0);
    *length = std::hypot(dx, dy);
    return S_OK;
}

HRESULT DimensionFeature::get_CustomLength(double* length)
{
    COM_FAULT_POINT("IDimensionFeature::get_CustomLength");
    AOE_CHECK_OUT(length);
    *length = fields_.realOr(kDimCustomLengthField, 0.0);
    return S_OK;
}

// Does not switch the custom length on; that is a separate field, set through put_UseCustomLength,
// and either can change without the other.
HRESULT DimensionFeature::put_CustomLength(double length)
{
    COM_FAULT_POINT("IDimensionFeature::put_CustomLength");
    return fields_.put(kDimCustomLengthField, com::Variant(length));
}

HRESULT DimensionFeature::get_UseCustomLength(VARIANT_BOOL* use)
{
    COM_FAULT_POINT("IDimensionFeature::get_UseCustomLength");
    AOE_CHECK_OUT(use);
    *use = fields_.longOr(kDimUseCustomLengthField, 0) != 0 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT DimensionFeature::put_UseCustomLength(VARIANT_BOOL use)
{
    COM_FAULT_POINT("IDimensionFeature::put_UseCustomLength");
    // VARIANT_TRUE is -1, but the field gets 1. The getter accepts any non-zero number as true.
    return putLong(kDimUseCustomLengthField, use ? 1 : 0);
}

// Defines the getter and setter of one whole-number field. The value is stored without a range
// check, in contrast to put_StyleID.
#define DIM_LONG(Name, field)                                                                                \
    HRESULT DimensionFeature::get_##Name(LONG* value)                                                        \
    {                                                                                                        \
        COM_FAULT_POINT("IDimensionFeature::get_" #Name);                                                    \
        return getLong(field, value);                                                                        \
    }                                                                                                        \
    HRESULT DimensionFeature::put_##Name(LONG value)                                                         \
    {                                                                                                        \
        COM_FAULT_POINT("IDimensionFeature::put_" #Name);                                                    \
        return putLong(field, value);                                                                        \
    }

DIM_LONG(DimensionType, kDimTypeField)
DIM_LONG(DimensionLineDisplay, kDimLineDisplayField)
DIM_LONG(ExtensionLineDisplay, kDimExtensionDisplayField)
DIM_LONG(MarkerDisplay, kDimMarkerDisplayField)
#undef DIM_LONG

HRESULT DimensionFeature::get_DimensionShape(IDimensionShape** shape)
{
    COM_FAULT_POINT("IDimensionFeature::get_DimensionShape");
    AOE_CHECK_OUT(shape);
    *shape = nullptr;
    auto made = com::make<DimensionShape>();
    // Ties a pair of coordinate fields to the setter of its point, so that one loop handles all
    // four points. A member pointer is needed because the setters differ only in name.
    struct Corner {
        const char16_t* x;
        const char16_t* y;
        HRESULT (DimensionShape::*put)(IPoint*);
    };
    const Corner corners[] = {{kDimBeginXField, kDimBeginYField, &DimensionShape::put_BeginDimensionPoint},
                              {kDimEndXField, kDimEndYField, &DimensionShape::put_EndDimensionPoint},
                              {kDimLineXField, kDimLineYField, &DimensionShape::put_DimensionLinePoint},
                              {kDimTextXField, kDimTextYField, &DimensionShape::put_TextPoint}};
    for (const Corner& corner : corners) {
        // The null test below covers all four points: if either coordinate is null the point stays
        // empty, rather than landing on 0 along that axis.
        com::Ptr<IPoint> point;
        if (HRESULT hr = newPoint(&point); FAILED(hr))
            return hr;
        // A text point without coordinates is the empty point.
        if (!fields_.isNull(corner.x) && !fields_.isNull(corner.y))
            point->PutCoords(fields_.realOr(corner.x, 0.0), fields_.realOr(corner.y, 0.0));
        // The coordinates have to be set before this call, because the setter clones the point and
        // later changes to it would not reach the shape.
        if (HRESULT hr = ((*made).*corner.put)(point); FAILED(hr))
            return hr;
    }
    // Without a stored angle the extension lines stand at a right angle, a quarter turn in
    // radians.
    made->put_ExtensionLineAngle(fields_.realOr(kDimExtensionAngleField, 1.5707963267948966));
    made->put_TextAngle(fields_.realOr(kDimTextAngleField, 0.0));
    return made->QueryInterface(IID_IDimensionShape, reinterpret_cast<void**>(shape));
}

HRESULT DimensionFeature::putPoint(IPoint* point, const char16_t* xField, const char16_t* yField)
{
    // Starts as true so that a missing point, or one whose state cannot be read, is treated as
    // empty. Both coordinates are then set to null, which get_DimensionShape turns back into an
    // empty point.
    VARIANT_BOOL empty = VARIANT_TRUE;
    if (point)
        point->get_IsEmpty(&empty);
    if (empty) {
        if (HRESULT hr = fields_.put(xField, com::Variant::null()); FAILED(hr))
            return hr;
        return fields_.put(yField, com::Variant::null());
    }
    double x = 0.0, y = 0.0;
    if (HRESULT hr = point->QueryCoords(&x, &y); FAILED(hr))
        return hr;
    if (HRESULT hr = fields_.put(xField, com::Variant(x)); FAILED(hr))
        return hr;
    return fields_.put(yField, com::Variant(y));
}

HRESULT DimensionFeature::put_DimensionShape(IDimensionShape* shape)
{
    COM_FAULT_POINT("IDimensionFeature::put_DimensionShape");
    if (!shape)
        return fail(E_POINTER, "A dimension feature needs a shape.", IID_IDimensionFeature);
    com::Ptr<IPoint> begin, end, line, text;
    // The results are not tested here: a getter that fails leaves its pointer null. For begin and
    // end the check below refuses that, while line and text count as not given.
    shape->get_BeginDimensionPoint(&begin);
    shape->get_EndDimensionPoint(&end);
    shape->get_DimensionLinePoint(&line);
    shape->get_TextPoint(&text);
    VARIANT_BOOL empty = VARIANT_TRUE;
    // One flag serves both points, which works because the conditions run left to right and
    // begin's answer is tested before end's call overwrites it. The check comes before the first
    // put, so an incomplete shape leaves the fields untouched.
    if (!begin || FAILED(begin->get_IsEmpty(&empty)) || empty || !end || FAILED(end->get_IsEmpty(&empty)) ||
        empty)
        return fail(fdo::E_DIMENSION_SHAPE_INCOMPLETE, "A dimension shape needs a begin and an end point.",
                    IID_IDimensionFeature);
    if (HRESULT hr = putPoint(begin, kDimBeginXField, kDimBeginYField); FAILED(hr))
        return hr;
    if (HRESULT hr = putPoint(end, kDimEndXField, kDimEndYField); FAILED(hr))
        return hr;
    // A missing line point is placed at the end point: with end at (4, 6) the line fields become 4
    // and 6. Only null triggers this; an empty line point stores nulls.
    if (HRESULT hr = putPoint(line ? line : end, kDimLineXField, kDimLineYField); FAILED(hr))
        return hr;
    // The text point is optional, and leaving it out clears a position stored earlier.
    if (HRESULT hr = putPoint(text, kDimTextXField, kDimTextYField); FAILED(hr))
        return hr;
    double extension = 0.0, textAngle = 0.0;
    shape->get_ExtensionLineAngle(&extension);
    shape->get_TextAngle(&textAngle);
    // Both angles are written every time, so the right-angle default of get_DimensionShape no
    // longer applies once a shape has been put.
    if (HRESULT hr = fields_.put(kDimExtensionAngleField, com::Variant(extension)); FAILED(hr))
        return hr;
    return fields_.put(kDimTextAngleField, com::Variant(textAngle));
}

}  // namespace aoengine
