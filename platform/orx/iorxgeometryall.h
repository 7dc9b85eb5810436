// The whole host geometry model in one include.
#pragma once

#include "orx/iorxgeometry.h"
#include "orx/iorxgeometry3d.h"
#include "orx/iorxgeometryappearance.h"
#include "orx/iorxgeometryareas.h"
#include "orx/iorxgeometrycollections.h"
#include "orx/iorxgeometrycurves.h"
#include "orx/iorxgeometrykinds.h"
#include "orx/iorxgeometrytext.h"
#include "orx/iorxgeometrytools.h"
#include "orx/iorxvisitor.h"
