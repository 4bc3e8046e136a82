// The batch settings file beside the library, read afresh by every
// command-file export: defaults first, then the file's lines over them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

struct BatchSettings {
  std::string txFile = "VantrelT.txt";
  std::string txFormat =
      "FILE_PLU#S#DPLU#S#@Number#S#@ItemCode#S#@Name#S#f0.2#@Price#S#@Unit#S#f1#@PS_ShelfDate#S#"
      "f1#@PC_ShelfDate";
  std::string tcpDevice = "192.168.1.101:33581";
  std::string tcpList = "@192.168.1.101";
  int32_t udpSearch = 5000;
  int32_t autoClose = 0;
};

// Applies the lines of a settings text over settings. A line is read up to
// 2047 bytes (a longer one continues as the next line); up to two trailing
// CR or LF bytes are removed, and a zero byte ends it. A line counts only
// when it begins with a key, with case, and holds "="; its value is
// everything after the first "=". Later lines win.
void ApplyBatchSettings(BatchSettings &settings, std::string_view text);

// Defaults, then the file at path when it can be read.
BatchSettings ReadBatchSettings(const std::string &path);
// The same for the settings file beside the library.
BatchSettings ReadBatchSettings();

// The settings file beside the library at libraryPath (".ini" in place of
// the ".so" suffix); empty for an empty path. Set once at load; tests set
// it directly.
void LoadBatchSettingsPath(std::string_view libraryPath);
const std::string &BatchSettingsPath();

}  // namespace vantrel
