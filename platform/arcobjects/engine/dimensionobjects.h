// Dimension features and their shapes.  A dimension feature is a view of a
// row of a dimension class: its properties are the row's dimension fields,
// and its shape is made from them (and written back into them).
#pragma once

#include "arcobjects/dimension.h"
#include "arcobjects/engine/fieldaccess.h"
#include "com/errorinfo.h"
#include "com/object.h"

namespace aoengine {

// Holds the four points and two angles that describe a dimension's geometry. The shape has no link
// to a row; DimensionFeature is the class that takes a shape or hands one out and works on the
// row's fields.
class DimensionShape : public com::Object<DimensionShape, IDimensionShape, ISupportErrorInfo> {
public:
    HRESULT get_BeginDimensionPoint(IPoint** point) override;
    HRESULT put_BeginDimensionPoint(IPoint* point) override;
    HRESULT get_EndDimensionPoint(IPoint** point) override;
    HRESULT put_EndDimensionPoint(IPoint* point) override;
    HRESULT get_DimensionLinePoint(IPoint** point) override;
    HRESULT put_DimensionLinePoint(IPoint* point) override;
    HRESULT get_TextPoint(IPoint** point) override;
    HRESULT put_TextPoint(IPoint* point) override;
    HRESULT get_ExtensionLineAngle(double* radians) override;
    HRESULT put_ExtensionLineAngle(double radians) override;
    HRESULT get_TextAngle(double* radians) override;
    HRESULT put_TextAngle(double radians) override;

private:
    // Each point is a counted reference to a COM object, so the shape shares ownership of it.
    com::Ptr<IPoint> begin_, end_, line_, text_;
    // A new shape starts with extension lines at pi/2 radians, a right angle, and text at angle 0.
    double extensionAngle_ = 1.5707963267948966;
    double textAngle_ = 0.0;
};

// Keeps no copies of the properties as members: its one member is the accessor for the row buffer.
// Length has a getter and no setter, unlike CustomLength.
class DimensionFeature : public com::Object<DimensionFeature, IDimensionFeature, ISupportErrorInfo> {
public:
    explicit DimensionFeature(com::Ptr<IRowBuffer> row) : fields_(std::move(row)) {}

    HRESULT get_StyleID(LONG* id) override;
    HRESULT put_StyleID(LONG id) override;
    HRESULT get_Length(double* length) override;
    HRESULT get_CustomLength(double* length) override;
    HRESULT put_CustomLength(double length) override;
    HRESULT get_UseCustomLength(VARIANT_BOOL* use) override;
    HRESULT put_UseCustomLength(VARIANT_BOOL use) override;
    HRESULT get_DimensionType(LONG* type) override;
    HRESULT put_DimensionType(LONG type) override;
    HRESULT get_DimensionLineDisplay(LONG* display) override;
    HRESULT put_DimensionLineDisplay(LONG display) override;
    HRESULT get_ExtensionLineDisplay(LONG* display) override;
    HRESULT put_ExtensionLineDisplay(LONG display) override;
    HRESULT get_MarkerDisplay(LONG* display) override;
    HRESULT put_MarkerDisplay(LONG display) override;
    HRESULT get_DimensionShape(IDimensionShape** shape) override;
    HRESULT put_DimensionShape(IDimensionShape* shape) override;

private:
    // The integer properties share one signature, so these two helpers take the field's name.
    HRESULT getLong(const char16_t* field, LONG* value);
    HRESULT putLong(const char16_t* field, LONG value);
    // One point goes to two fields, named separately for x and y.
    HRESULT putPoint(IPoint* point, const char16_t* xField, const char16_t* yField);

    // Takes over the row reference given to the constructor.
    FieldAccess fields_;
};

}  // namespace aoengine
