#pragma once
// The whole toolkit.
#include "wyn/datetime.h"
#include "wyn/doubletostring.h"
#include "wyn/encoding.h"
#include "wyn/escapedtext.h"
#include "wyn/exceptions.h"
#include "wyn/uregex.h"
#include "wyn/ustring.h"
#include "wyn/ustringarray.h"
