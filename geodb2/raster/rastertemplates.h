// The templates of a raster type, as the reader lists them and the mosaic
// writer enables one.
#pragma once

#include "arcobjects/rastertype.h"
#include "com/bstr.h"
#include "com/comerror.h"
#include "com/ptr.h"

// Walks the raster type's templates with their names until visit answers
// true; false when the type offers no template list.  A failing call
// throws.
template <class Visit>
bool forEachRasterTemplate(IRasterTypeObject& type, Visit visit)
{
    com::Ptr<IRasterTypeTemplateList> templates;
    com::check(type.get_Templates(&templates));
    if (!templates)
        return false;
    LONG count = 0;
    com::check(templates->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        com::Ptr<IRasterTypeTemplate> item;
        com::check(templates->get_Element(i, &item));
        com::Bstr name;
        com::check(item->get_Name(name.out()));
        if (visit(*item, name.get()))
            break;
    }
    return true;
}
