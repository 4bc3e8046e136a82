#include "command_file_folder.h"

#include <unistd.h>

#include <fstream>
#include <iterator>

#include "tcp_peer.h"
#include "ui/interface_strings.h"

namespace vantrel::test {

namespace fs = std::filesystem;

CommandFileFolder::CommandFileFolder() {
  dir_ = fs::temp_directory_path() / ("vantrel-cf-" + std::to_string(getpid()));
  fs::create_directories(dir_);
  old_ = fs::current_path();
  fs::current_path(dir_);
  LoadInterfaceStrings((dir_ / "libvantrel.so").string());
}

CommandFileFolder::~CommandFileFolder() {
  fs::current_path(old_);
  LoadInterfaceStrings("");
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

std::string ServeCommandFileSend(PeerConnection &scale) {
  std::string wire = scale.ReadLine();  // UPL INF
  scale.Write("END\tINF\t\r\n");
  wire += scale.ReadLine();  // UPL END
  wire += scale.ReadLine();  // the command-file text, then UPL TIM
  scale.Write("END\tTIM\t\r\n");
  wire += scale.ReadToEnd();
  return wire;
}

}  // namespace vantrel::test
