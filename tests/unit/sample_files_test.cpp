// The sample settings and interface strings installed with the docs (and
// put beside Vantrel.dll in the Windows build): read as the library reads
// them, each names every setting or text with its built-in value, so that
// the samples change nothing until someone edits them, and their notes are
// never taken for a setting or a text.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>

#include "batch/settings_file.h"
#include "resources/interface_strings.h"

namespace vantrel {
namespace {

const std::string kSamples = VANTREL_SOURCE_DIR "/docs/samples/";

TEST(SampleFiles, TheSettingsSampleGivesEverySettingItsBuiltInValue) {
  const BatchSettings builtIn;
  // Every key must be read from the sample itself: start from values that
  // none of the defaults have.
  BatchSettings other{"x.txt", "FILE_XYZ", "127.0.0.9:1", "@127.0.0.9", 1, 7};
  const BatchSettings read = ReadBatchSettings(kSamples + "Vantrel.ini");
  ASSERT_EQ(read.txFile, builtIn.txFile) << "the sample was not read";
  std::string text;
  {
    std::ifstream in(kSamples + "Vantrel.ini", std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ApplyBatchSettings(other, text);
  EXPECT_EQ(other.txFile, builtIn.txFile);
  EXPECT_EQ(other.txFormat, builtIn.txFormat);
  EXPECT_EQ(other.tcpDevice, builtIn.tcpDevice);
  EXPECT_EQ(other.tcpList, builtIn.tcpList);
  EXPECT_EQ(other.udpSearch, builtIn.udpSearch);
  EXPECT_EQ(other.autoClose, builtIn.autoClose);
}

TEST(SampleFiles, TheInterfaceStringsSampleHoldsTheBuiltInTexts) {
  LoadInterfaceStrings("");
  std::array<std::string, kInterfaceStringSlots> builtIn;
  for (int slot = 1; slot <= kInterfaceStringSlots; ++slot)
    builtIn[slot - 1] = InterfaceStringUtf8(slot);
  // The sample's name as the library would look for it beside Vantrel.dll.
  LoadInterfaceStrings(kSamples + "Vantrel.dll");
  EXPECT_EQ(InterfaceStringCount(), kInterfaceStringSlots) << "the sample was not read";
  for (int slot = 1; slot <= kInterfaceStringSlots; ++slot) {
    EXPECT_EQ(InterfaceStringUtf8(slot), builtIn[slot - 1]) << "text " << slot;
  }
  // The named texts after them: each on a line of its own at its built-in
  // value, and read back as it is.
  std::string sample;
  {
    std::ifstream in(kSamples + "Vantrel.lang", std::ios::binary);
    sample.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  for (int i = 0; i < static_cast<int>(NamedString::Count); ++i) {
    const auto which = static_cast<NamedString>(i);
    const std::string read = NamedStringUtf8(which);
    LoadInterfaceStrings("");
    const std::string line = NamedStringKey(which) + "=" + NamedStringUtf8(which);
    EXPECT_NE(sample.find("\n" + line + "\n"), std::string::npos) << line;
    EXPECT_EQ(read, NamedStringUtf8(which)) << line;
    LoadInterfaceStrings(kSamples + "Vantrel.dll");
  }
  LoadInterfaceStrings("");
}

}  // namespace
}  // namespace vantrel
