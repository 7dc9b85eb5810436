// The texts the host's message catalogue gives the numbers of the
// geodatabase plug-in.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

namespace orxhost {

std::span<const std::pair<uint32_t, const char*>> pluginMessageTexts();

}  // namespace orxhost
