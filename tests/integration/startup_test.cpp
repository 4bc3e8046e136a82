// Load-time start-up of the shared library itself: a copy loaded under
// another name reads the ".lang" file beside it, in a fresh child process.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class StartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vantrel-startup-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }

  // Copies the library as `name` and returns what the probe printed. With a
  // folder, the probe is started in the library's folder, loads it by the
  // relative path "./name" and then moves to that folder.
  std::string Probe(const std::string &name, const std::string &moveTo = "") {
    fs::copy_file(VANTREL_SO_PATH, dir / name);
    std::string command =
        std::string("'") + VANTREL_STARTUP_PROBE + "' '" + (dir / name).string() + "'";
    if (!moveTo.empty()) {
      command = "cd '" + dir.string() + "' && '" + VANTREL_STARTUP_PROBE + "' './" + name + "' '" +
                moveTo + "'";
    }
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) return "popen failed";
    std::string out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, pipe)) out += buf;
    int status = pclose(pipe);
    if (status != 0) out += "exit status " + std::to_string(status);
    return out;
  }
  void WriteLang(const std::string &name, const std::string &bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }

  fs::path dir;
};

TEST_F(StartUp, DefaultsWithoutALangFile) {
  EXPECT_EQ(Probe("libother.so"), "caption:Download PLU\ncaption:Upload PLU\ntemplate:-1\n");
}

TEST_F(StartUp, ThreeTranslatedLinesBesideARenamedCopy) {
  WriteLang("libother.lang", "\xEF\xBB\xBFPLU senden\nPLU holen\nBerichte\n");
  // The copy finds its own file, whatever version suffix it carries.
  EXPECT_EQ(Probe("libother.so.1.0.0"), "caption:PLU senden\ncaption:PLU holen\ntemplate:-1\n");
}

TEST_F(StartUp, CrLfFileAndATemplateLine) {
  WriteLang("libvantrel.lang", "Send\r\nFetch\r\nFILE_PLU#S#DPLU\r\n");
  EXPECT_EQ(Probe("libvantrel.so.1"), "caption:Send\ncaption:Fetch\ntemplate:-3\n");
}

TEST_F(StartUp, LongLineSpillsIntoTheNextSlot) {
  WriteLang("libother.lang", std::string(300, 'x') + "\n");
  EXPECT_EQ(Probe("libother.so"), "caption:" + std::string(259, 'x') +
                                      "\ncaption:" + std::string(41, 'x') + "\ntemplate:-1\n");
}

// The settings file is read long after the load, when the host may have
// moved to another folder: a library loaded by a relative path must still
// find the file beside itself.
TEST_F(StartUp, SettingsBesideALibraryLoadedByARelativePathAfterTheHostMoved) {
  std::ofstream(dir / "items.txt") << "1\tApple\n";
  WriteLang("libother.ini", "TxFile=" + (dir / "items.txt").string() + "\n");
  EXPECT_EQ(Probe("libother.so", "/"),
            "caption:Download PLU\ncaption:Upload PLU\ntemplate:-1\ntxdevice:1\n");
}

TEST_F(StartUp, AnotherLibrarysFileIsNotRead) {
  WriteLang("libvantrel.lang", "not mine\n");
  EXPECT_EQ(Probe("libother.so"), "caption:Download PLU\ncaption:Upload PLU\ntemplate:-1\n");
}

TEST_F(StartUp, AFolderNamedLikeTheLangFileDoesNotStopTheLoad) {
  fs::create_directory(dir / "libother.lang");
  EXPECT_EQ(Probe("libother.so"), "caption:Download PLU\ncaption:Upload PLU\ntemplate:-1\n");
}

}  // namespace
