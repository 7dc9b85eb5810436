// Every geodatabase interface of the object model in one include.
#pragma once

#include "arcobjects/dataset.h"
#include "arcobjects/domain.h"
#include "arcobjects/esrienums.h"
#include "arcobjects/esrisystem.h"
#include "arcobjects/fdoerrors.h"
#include "arcobjects/fields.h"
#include "arcobjects/queryfilter.h"
#include "arcobjects/relationship.h"
#include "arcobjects/row.h"
#include "arcobjects/table.h"
#include "arcobjects/workspace.h"
