// The texts this host gives the plug-in's message numbers.
#pragma once

namespace orxtranslate {

// Adds the texts to the host's message catalogue.
void addPluginMessageTexts();

} // namespace orxtranslate
