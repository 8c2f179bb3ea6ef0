#include "host/plugin/PluginFiles.h"

#include <filesystem>

namespace marrowby::host {

namespace {

bool isFile(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace

std::string executableFolder() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "./";
  std::string folder = self.parent_path().string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::optional<std::string> findPlugin(const std::string& given, std::string& tried) {
  if (!given.empty()) {
    tried = given;
    if (isFile(given)) return given;
    return std::nullopt;
  }
  const std::string self = executableFolder();
  // Next to the program (a copy), then an install tree (bin/ beside lib/marrowby/), then the build
  // tree (the module sits at the top of the build folder, the program in tools/marrowby/). The
  // install tree comes before the folders above the program, so that an installed program never
  // loads a file that happens to lie in /usr/ or /.
  const std::string candidates[] = {self + kPluginFile, self + "../lib/marrowby/" + kPluginFile,
                                    self + "../lib/" + kPluginFile, self + "../" + kPluginFile,
                                    self + "../../" + kPluginFile};
  tried.clear();
  for (const std::string& candidate : candidates) {
    if (!tried.empty()) tried += ", ";
    tried += candidate;
    if (isFile(candidate)) {
      std::error_code error;
      std::filesystem::path normal = std::filesystem::weakly_canonical(candidate, error);
      return error ? candidate : normal.string();
    }
  }
  return std::nullopt;
}

std::optional<std::string> demoDataFolder() {
  // Only places relative to the program: a copied or installed program never reaches back into
  // the build tree it was built in.
  const std::string self = executableFolder();
  const std::string candidates[] = {self + "../../data/demo/", self + "../share/marrowby/demo/"};
  for (const std::string& candidate : candidates) {
    if (isFile(candidate + kTableFiles[0])) {
      std::error_code error;
      std::filesystem::path normal = std::filesystem::weakly_canonical(candidate, error);
      std::string folder = error ? candidate : normal.string();
      if (folder.back() != '/') folder += '/';
      return folder;
    }
  }
  return std::nullopt;
}

}  // namespace marrowby::host
