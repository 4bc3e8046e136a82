#include "command_file_folder.h"

#include <unistd.h>

#include <fstream>
#include <iterator>

#include "tcp_peer.h"
#include "batch/settings_file.h"
#include "resources/interface_strings.h"

namespace vantrel::test {

namespace fs = std::filesystem;

CommandFileFolder::CommandFileFolder() {
  dir_ = fs::temp_directory_path() / ("vantrel-cf-" + std::to_string(getpid()));
  fs::create_directories(dir_);
  old_ = fs::current_path();
  fs::current_path(dir_);
  LoadInterfaceStrings((dir_ / "libvantrel.so").string());
  LoadBatchSettingsPath((dir_ / "libvantrel.so").string());
}

CommandFileFolder::~CommandFileFolder() {
  fs::current_path(old_);
  LoadInterfaceStrings("");
  LoadBatchSettingsPath("");
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

void CommandFileFolder::Write(const std::string &name, const std::string &bytes) {
  std::ofstream(dir_ / name, std::ios::binary) << bytes;
}

std::string CommandFileFolder::Read(const std::string &name) const {
  std::ifstream in(dir_ / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ServeAsScale(PeerConnection &scale) {
  std::string wire;
  for (;;) {
    std::string piece = scale.ReadLine();
    if (piece.empty()) return wire;
    wire += piece;
    // A command-file text ends its lines with LF only, so the command that
    // follows it shares the piece: the command is what follows the last LF
    // before the closing CR LF.
    std::string_view line(piece);
    if (line.ends_with("\r\n")) line.remove_suffix(2);
    std::size_t lf = line.rfind('\n');
    if (lf != std::string_view::npos) line.remove_prefix(lf + 1);
    if (line.starts_with("UPL\t") && line != "UPL\tEND\t") {
      std::string code(line.substr(4));
      scale.Write("END\t" + code + "\r\n");
    }
  }
}

}  // namespace vantrel::test
