// Polylines (of paths) and polygons (of rings), and multipoints.
#pragma once

#include "arcobjects/engine/geometry/partobjects.h"

#include <optional>
#include <typeinfo>

namespace aoengine {

// The parts as objects: a part handed out is the shape's own, and a part
// added is kept by reference.  After changing a part through its own
// interfaces, GeometriesChanged tells the shape.
template <class Derived, class PartClass, class... Interfaces>
class MultiPartObject : public CurveCollection<Derived, Interfaces...> {
public:
    std::size_t partCount() const { return parts_.size(); }
    geom::Part& partAt(std::size_t i) { return parts_[i]->partData(); }
    IUnknown* partHolder(std::size_t i) { return parts_[i].GetInterfacePtr(); }
    bool addPart(geom::Part part);

    void writeShape(geom::Shape& shape) const;
    void readShape(const geom::Shape& shape);
    // The parts of a shape value given up, taken without a copy.
    void readShape(geom::Shape&& shape);
    void awarenessChanged() { adoptAll(); }
    void spatialReferenceChanged() { adoptAll(); }
    // The parts change through the shape's own interfaces too.
    void contentsChanged();
    void lastPartTouched()
    {
        if (!parts_.empty())
            parts_.back()->touch();
    }
    // The last part when it is of the class's own part kind, read without
    // a call through its interface: a writer appends every segment to it.
    struct LastPart {
        PartClass* part;
        geom::Part* data;
        void touched() { part->touch(); }
    };
    LastPart lastPartInPlace()
    {
        PartClass* last = ownLastPart();
        return {last, last ? &last->partData() : nullptr};
    }
    // Answered from the parts where they are, without a shape value made
    // of them: a row asks for both with every shape it stores.
    bool shapeIsEmpty();
    // The last box is kept with the change counts it was made at: a row
    // asks for it when its shape is put, and the encoding writes it again.
    geom::Box currentBox();
    // The kept box, when neither the shape nor a part changed since.
    const geom::Box* keptBox() const;

    // IGeometryCollection
    HRESULT get_GeometryCount(LONG* count);
    HRESULT get_Geometry(LONG index, IGeometry** part);
    HRESULT AddGeometry(IGeometry* part, VARIANT* before, VARIANT* after);
    HRESULT AddGeometryCollection(IGeometryCollection* parts);
    HRESULT RemoveGeometries(LONG index, LONG count);
    HRESULT GeometriesChanged();

protected:
    // The change counts of the shape and of each part, as what is worked
    // out from them was made at.
    struct Stamp {
        uint64_t version = 0;
        std::vector<std::pair<IEnginePart*, uint64_t>> parts;  // each part and its version
    };
    Stamp stamp() const;
    bool holds(const Stamp& made) const;

    void adoptAll();
    HRESULT insertPart(IGeometry* part, std::size_t at);
    int indexOf(IUnknown* part);

    std::vector<com::Ptr<IEnginePart>> parts_;

private:
    // The exact type alone, by the address of its type information.
    PartClass* ownLastPart()
    {
        if (parts_.empty())
            return nullptr;
        IEnginePart* last = parts_.back().GetInterfacePtr();
        return &typeid(*last) == &typeid(PartClass) ? static_cast<PartClass*>(last) : nullptr;
    }

    struct KeptBox {
        Stamp stamp;
        geom::Box box;
    };
    std::optional<KeptBox> keptBox_;
};

class PolylineObject
    : public MultiPartObject<PolylineObject, PathObject, IPolyline, IPolycurve, IGeometryCollection,
                             ISegmentCollection, IPointCollection, ITopologicalOperator3, IRelationalOperator,
                             ITransform2D, IZAware, IMAware, IPointIDAware, IClone> {
public:
    ~PolylineObject() override;
    esriGeometryType geometryType() const { return esriGeometryPolyline; }
    HRESULT SimplifyNetwork() override;
};

class PolygonObject
    : public MultiPartObject<PolygonObject, RingObject, IPolygon2, IPolycurve, IGeometryCollection,
                             ISegmentCollection, IPointCollection, ITopologicalOperator3, IRelationalOperator,
                             ITransform2D, IZAware, IMAware, IPointIDAware, IClone, IArea> {
public:
    ~PolygonObject() override;
    esriGeometryType geometryType() const { return esriGeometryPolygon; }
    esriGeometryDimension dimension() const { return esriGeometry2Dimension; }

    HRESULT get_ExteriorRingCount(LONG* count) override;
    HRESULT get_InteriorRingCount(IRing* exteriorRing, LONG* count) override;
    HRESULT QueryExteriorRings(IRing** rings) override;
    HRESULT QueryInteriorRings(IRing* exteriorRing, IRing** rings) override;
    HRESULT Close() override;
    HRESULT QueryExteriorRingsEx(LONG count, IRing** rings) override;
    HRESULT QueryInteriorRingsEx(IRing* exteriorRing, LONG count, IRing** rings) override;

    HRESULT get_Area(double* area) override;
    HRESULT get_Centroid(IPoint** centroid) override;
    HRESULT QueryCentroid(IPoint* centroid) override;

private:
    // Exterior rings and, for each, its interior rings; none when the
    // polygon is not simple.
    struct RingTree {
        std::vector<std::size_t> exteriors;
        std::vector<std::vector<std::size_t>> interiors;
    };
    struct KeptTree {
        Stamp stamp;
        RingTree tree;
    };
    std::optional<KeptTree> kept_;
    // The tree of the shape as it is now.  The last one is kept with the
    // change counts it was made at: a reader asks for it with each ring
    // count and each handing out of rings, and working it out asks for the
    // whole simplicity check.
    const RingTree& ringTree();
    HRESULT handOut(const std::vector<std::size_t>& which, std::size_t count, IRing** rings);
};

}  // namespace aoengine
