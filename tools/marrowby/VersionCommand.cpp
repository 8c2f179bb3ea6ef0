// "marrowby --version": this program's version, and the identity of the plug-in it drives.
#include <iostream>

#include "CommandLine.h"
#include "PreparedHost.h"
#include "host/plugin/PluginLibrary.h"

namespace marrowby::cli {

using namespace marrowby::host;

int runVersion(const Arguments& arguments) {
  if (wantsHelp(arguments)) {
    std::cout << "Usage: marrowby --version [--plugin PATH]\n"
                 "\n"
                 "Prints the version of marrowby, then that of the plug-in it loads (default:\n"
                 "next to this program): name, major.minor, description and interface version.\n";
    return kExitOk;
  }
  const std::optional<std::string> given = onlyPluginOption(arguments, "--version");
  if (!given) return kExitUsage;
  // The program's own version stands first, also when the plug-in cannot be loaded.
  std::cout << "marrowby " << MARROWBY_VERSION << std::endl;
  std::optional<PluginLibrary> plugin = loadPlugin(*given);
  if (!plugin) return kExitFailed;
  std::cout << "plug-in: " << plugin->identity() << "\n";
  return kExitOk;
}

}  // namespace marrowby::cli
