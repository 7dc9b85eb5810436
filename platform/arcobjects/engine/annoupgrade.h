// Upgrading a classic annotation feature class in place into a Pro
// annotation class: its annotation classes become label classes, its
// symbols CIM text symbols, and every row's text element a CIM text graphic.
#pragma once

#include "arcobjects/workspace.h"

#include <string>

namespace aoengine {

class GeoProcessorResult;

// False, with the reason among the result's messages, when the class does
// not exist, is no classic annotation class, or holds graphics that are no
// texts; nothing is changed then.
bool upgradeAnnotationClass(IFeatureWorkspace* workspace, const std::u16string& name,
                            GeoProcessorResult& result);

}  // namespace aoengine
