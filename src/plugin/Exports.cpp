// Placeholder until the exports land.
#include "marrowby/plugin.h"

extern "C" {
MARROWBY_EXPORT const char* CS_PluginName(void) { return "Marrowby"; }
}
