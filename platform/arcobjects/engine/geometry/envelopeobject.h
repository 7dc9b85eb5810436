// The envelope class.
#pragma once

#include "arcobjects/engine/geometry/geometrybase.h"

namespace aoengine {

// Envelope geometry whose own state is a single box. The edge accessors are thin forwards to get
// and put, which hold the shared pointer check and change notification; operations that involve
// several edges at once are defined out of line. The class hands itself to GeometryObject as a
// template argument, and its type, dimension and shape functions are public and not marked
// override.
class EnvelopeObject
    : public GeometryObject<EnvelopeObject, IEnvelope, IZAware, IMAware, IClone, IArea, IRelationalOperator> {
public:
    // The edge is passed by value and the full interface method name goes along for the fault
    // point.
    HRESULT get_XMin(double* v) override { return get("IEnvelope::get_XMin", box_.xmin, v); }
    // The edge is passed by reference, so put writes straight into box_. This must stay a member
    // of box_, not a copy, or the write would be lost.
    HRESULT put_XMin(double v) override { return put("IEnvelope::put_XMin", box_.xmin, v); }
    HRESULT get_YMin(double* v) override { return get("IEnvelope::get_YMin", box_.ymin, v); }
    HRESULT put_YMin(double v) override { return put("IEnvelope::put_YMin", box_.ymin, v); }
    HRESULT get_XMax(double* v) override { return get("IEnvelope::get_XMax", box_.xmax, v); }
    HRESULT put_XMax(double v) override { return put("IEnvelope::put_XMax", box_.xmax, v); }
    HRESULT get_YMax(double* v) override { return get("IEnvelope::get_YMax", box_.ymax, v); }
    HRESULT put_YMax(double v) override { return put("IEnvelope::put_YMax", box_.ymax, v); }
    // Z and M edges live in the same box but take no part in width, height, area or Expand.
    HRESULT get_ZMin(double* v) override { return get("IEnvelope::get_ZMin", box_.zmin, v); }
    HRESULT put_ZMin(double v) override { return put("IEnvelope::put_ZMin", box_.zmin, v); }
    HRESULT get_ZMax(double* v) override { return get("IEnvelope::get_ZMax", box_.zmax, v); }
    HRESULT put_ZMax(double v) override { return put("IEnvelope::put_ZMax", box_.zmax, v); }
    HRESULT get_MMin(double* v) override { return get("IEnvelope::get_MMin", box_.mmin, v); }
    HRESULT put_MMin(double v) override { return put("IEnvelope::put_MMin", box_.mmin, v); }
    HRESULT get_MMax(double* v) override { return get("IEnvelope::get_MMax", box_.mmax, v); }
    HRESULT put_MMax(double v) override { return put("IEnvelope::put_MMax", box_.mmax, v); }
    HRESULT get_Width(double* width) override;
    HRESULT get_Height(double* height) override;
    HRESULT QueryCoords(double* xMin, double* yMin, double* xMax, double* yMax) override;
    HRESULT PutCoords(double xMin, double yMin, double xMax, double yMax) override;
    HRESULT QueryWKSCoords(WKSEnvelope* coords) override;
    HRESULT PutWKSCoords(WKSEnvelope* coords) override;
    HRESULT Union(IEnvelope* other) override;
    HRESULT Intersect(IEnvelope* other) override;
    HRESULT Expand(double dx, double dy, VARIANT_BOOL asRatio) override;

    HRESULT get_Area(double* area) override;
    HRESULT get_Centroid(IPoint** centroid) override;
    HRESULT QueryCentroid(IPoint* centroid) override;

    esriGeometryType geometryType() const { return esriGeometryEnvelope; }
    // Stays two-dimensional whatever the Z and M ranges hold.
    esriGeometryDimension dimension() const { return esriGeometry2Dimension; }
    // Fills in just the box; other members of the shape stay as the caller left them.
    void writeShape(geom::Shape& shape) const { shape.box = box_; }
    // Replaces x, y, Z and M ranges together and does not call changed() itself.
    void readShape(const geom::Shape& shape) { box_ = shape.box; }

private:
    HRESULT get(const char* name, double value, double* out);
    HRESULT put(const char* name, double& field, double value);
    // Returns false, with box untouched, when the other envelope's shape can't be exported.
    bool otherBox(IEnvelope* other, geom::Box& box);

    // Holds the x, y, Z and M ranges. Ask isEmpty() before doing arithmetic on the edges, as they
    // can be NaN.
    geom::Box box_;
};

}  // namespace aoengine
