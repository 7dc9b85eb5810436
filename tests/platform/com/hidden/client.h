// Entry points of a hidden-visibility library that uses the COM layer.
#pragma once

#include "com/com.h"

#define HIDDENCLIENT_API __attribute__((visibility("default")))

namespace hiddenclient {

// Throws com::ComError(hr) with the given description as error info.
HIDDENCLIENT_API void throwComError(HRESULT hr, const char16_t* description);
// Makes a Bstr from text, catching CAtlException inside the library:
// returns the exception's HRESULT, or S_OK and the text's length.
HIDDENCLIENT_API HRESULT makeBstr(std::u16string_view text, UINT& length);
// Queries object for iid through a com::Ptr made inside the library;
// returns whether the pointer is set (a ComError passes through).
HIDDENCLIENT_API bool query(IUnknown* object, REFIID iid);
// Makes cubes inside the library and drops the references handed in there:
// the objects' memory crosses the boundary both ways.
HIDDENCLIENT_API IUnknown* makeCube(double side);
HIDDENCLIENT_API void release(IUnknown* object);

}  // namespace hiddenclient
