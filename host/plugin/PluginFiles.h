#pragma once
// Where a host finds the plug-in file and the demo tables: given paths, else places relative to
// the running program in a build tree or an install tree.

#include <optional>
#include <string>

namespace marrowby::host {

// The file name of the plug-in.
inline constexpr const char* kPluginFile = "ProcessorMarrowby.so";
// The six table files of a data folder, in the order the plug-in loads them.
inline constexpr const char* kTableFiles[] = {"ValidationLists.csv.enc", "Lists.csv.enc",
                                              "RuleDefs.csv.enc",        "TriggerAndRulesToHrg.csv.enc",
                                              "Combination.csv.enc",     "Code.csv.enc"};

// The plug-in file: given when not empty, else "ProcessorMarrowby.so" next to this program or in
// the build or install tree around it. Nothing when none exists; tried lists the paths looked at.
std::optional<std::string> findPlugin(const std::string& given, std::string& tried);

// The folder of this program's executable, ending with '/'.
std::string executableFolder();

// The demo data folder of the build (or install) tree, ending with '/'; nothing when absent.
std::optional<std::string> demoDataFolder();

}  // namespace marrowby::host
