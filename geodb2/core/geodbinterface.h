// The base of the plug-in's own interfaces (datasets, cursors, features,
// fields, geometry converters, the proxy manager, domains and write
// contexts).  An object behind one is made by a factory, used through a
// pointer and deleted through it, never copied: this base holds the virtual
// destructor, which is slot 0 of every interface built on it, and forbids
// copying.  It adds no other slot, so an interface's own slots follow in
// the order it declares them.
#pragma once

class GeodbInterface {
public:
    GeodbInterface(const GeodbInterface&) = delete;
    GeodbInterface& operator=(const GeodbInterface&) = delete;
    virtual ~GeodbInterface() = default;

protected:
    GeodbInterface() = default;
};
