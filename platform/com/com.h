// Everything of the COM and OLE Automation layer.
#pragma once

#include "com/apartment.h"
#include "com/bstr.h"
#include "com/comerror.h"
#include "com/dispatch.h"
#include "com/errorinfo.h"
#include "com/fault.h"
#include "com/guid.h"
#include "com/lcid.h"
#include "com/live.h"
#include "com/object.h"
#include "com/oledate.h"
#include "com/ptr.h"
#include "com/safearray.h"
#include "com/types.h"
#include "com/unknown.h"
#include "com/variant.h"
