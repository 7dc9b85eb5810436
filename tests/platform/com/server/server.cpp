// A library that registers one class when it loads, found by the tests only
// through a class registry file.
#include "testobjects.h"

#include "com/apartment.h"

namespace {

inline constexpr CLSID CLSID_RegisteredCube = com::makeGuid("6D1C0A51-2F0B-4C8E-9E4B-1A2B3C4D5E20");

struct Registration {
    Registration() { com::registerClassOf<comtest::Cube>(CLSID_RegisteredCube); }
};
const Registration registration;

}  // namespace
