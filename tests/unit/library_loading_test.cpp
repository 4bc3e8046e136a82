// Run-time loading never takes a library from the current folder: a file
// planted there under the name looked for is not loaded, by bare name or
// by a relative path, while the same file named by its absolute path is.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/dynamic_library.h"
#include "platform/window_plugin.h"
#include "scratch_folder.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

class InCurrentFolder {
 public:
  explicit InCurrentFolder(const std::string &folder) : before_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~InCurrentFolder() {
    std::error_code ignored;
    fs::current_path(before_, ignored);
  }

 private:
  fs::path before_;
};

TEST(LibraryLoading, APlantedLibraryInTheCurrentFolderIsNotLoaded) {
  ScratchFolder dir;
  ASSERT_TRUE(dir.Ok());
  const std::string name = "planted-" + fs::path(VANTREL_SO_PATH).filename().string();
  const std::string planted = dir.Path(name);
  fs::copy_file(VANTREL_SO_PATH, planted);
  InCurrentFolder here(dir.Path(""));
  EXPECT_EQ(platform::DynamicLibrary::Open(name), nullptr);
  EXPECT_EQ(platform::DynamicLibrary::Open("./" + name), nullptr);
  EXPECT_EQ(platform::LoadPluginSymbol(name, "KQ_Connect"), nullptr);
  EXPECT_EQ(platform::LoadPluginSymbol("./" + name, "KQ_Connect"), nullptr);
  auto byPath = platform::DynamicLibrary::Open(planted);
  ASSERT_NE(byPath, nullptr);
  EXPECT_NE(byPath->Symbol("KQ_Connect"), nullptr);
}

}  // namespace
}  // namespace vantrel::test
