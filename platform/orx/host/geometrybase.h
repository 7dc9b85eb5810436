// The part every host geometry class shares: destroy() that respects the
// owner mark, the type-class answers and the bounding boxes.
#pragma once

#include "orx/host/geometrycore.h"

namespace orxhost {

template <class Interface>
class GeometryBase : public Interface, public GeometryObject {
public:
    int isOfKind(int code) const override { return typeClassAnswer(*this, code); }
    int isCollectionCandidate() const override { return 0; }
    bool hasVertexValues(const char*) const override { return false; }
    int getBoundingBox(double& minX, double& maxX, double& minY, double& maxY) const override
    {
        return reportBox(box(), minX, maxX, minY, maxY);
    }
    int getBoundingBox3D(double& minX, double& maxX, double& minY, double& maxY, double& minZ,
                         double& maxZ) const override
    {
        return reportBox3D(box(), minX, maxX, minY, maxY, minZ, maxZ);
    }
    // A geometry that belongs to another one ends with its owner.
    void destroy() override
    {
        if (!owned())
            delete this;
    }

    // The box of the finite coordinates.
    virtual Box box() const = 0;

protected:
    GeometryBase() = default;
    GeometryBase(const GeometryBase&) = default;
    // The answer of castTo for the host's private code.
    void* hostSelf() { return static_cast<GeometryObject*>(this); }
    // The answer of castTo for the host's private code and for the class's
    // own kind, seen through its interface; null for any other kind.
    void* castToOwn(int kind, int ownKind)
    {
        if (kind == kHostGeometryObject)
            return hostSelf();
        return kind == ownKind ? static_cast<Interface*>(this) : nullptr;
    }
};

}  // namespace orxhost
