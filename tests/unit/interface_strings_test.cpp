/*
 * Exercises the loading of translated texts from a .lang file beside the library: 23 numbered
 * slots filled line by line, then further texts found by name. The fixture writes that file into a
 * temporary folder and loads it through the path of a library that is never created, since only
 * the path matters. Loaded texts are shared by the process, so each fixture test loads before it
 * looks anything up, and teardown loads again once the folder is gone. Separate tests cover the
 * path rule, the filling of placeholders and the UTF conversions.
 */
#include "resources/interface_strings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "resources/utf.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

TEST(SiblingPath, ReplacesTheSharedObjectSuffixAndVersions) {
  struct Case {
    const char *library;
    const char *lang;
  } cases[] = {
      {"/opt/lib/libvantrel.so", "/opt/lib/libvantrel.lang"},
      {"/opt/lib/libvantrel.so.1", "/opt/lib/libvantrel.lang"},
      {"/opt/lib/libvantrel.so.1.0.0", "/opt/lib/libvantrel.lang"},
      {"/tmp/x/libother.so", "/tmp/x/libother.lang"},
      {"/usr/bin/host", "/usr/bin/host.lang"},
      {"/a.b/prog", "/a.b/prog.lang"},
      {"/a/Vantrel.dll", "/a/Vantrel.lang"},
      {"/a/lib.so.x", "/a/lib.so.lang"},
  };
  for (const auto &c : cases) EXPECT_EQ(SiblingPath(c.library, ".lang"), c.lang) << c.library;
  EXPECT_EQ(SiblingPath("/opt/lib/libvantrel.so.1", ".ini"), "/opt/lib/libvantrel.ini");
}

class InterfaceStringsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vantrel-lang-XXXXXX";
    // mkdtemp writes the folder's final name over the X characters, so the template must be a
    // writable array.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    library = dir / "libother.so.1";
  }
  void TearDown() override {
    fs::remove_all(dir);
    LoadInterfaceStrings("");
  }
  void WriteLang(const std::string &bytes) {
    // Binary mode keeps the CR and LF bytes exactly as given. The temporary stream closes at the
    // end of the statement, so the file is complete before a test loads it.
    std::ofstream(dir / "libother.lang", std::ios::binary) << bytes;
  }
  fs::path dir, library;
};

TEST_F(InterfaceStringsFile, DefaultsWithoutTheFile) {
  LoadInterfaceStrings(library.string());
  EXPECT_EQ(InterfaceStringCount(), 0);
  EXPECT_EQ(InterfaceStringUtf8(kStrDownloadPlu), "Download PLU");
  EXPECT_EQ(InterfaceStringUtf8(kStrNetworkError), "Netowrk error");
  EXPECT_EQ(InterfaceStringUtf8(kStrSearchFinished), "Device searching finish");
}

TEST_F(InterfaceStringsFile, ThreeTranslatedLines) {
  // The first three bytes are a UTF-8 byte order mark, which must not show up in slot 1.
  WriteLang("\xEF\xBB\xBFPLU herunterladen\nPLU hochladen\n\xE5\xA0\xB1\xE5\x91\x8A\n");
  LoadInterfaceStrings(library.string());
  // The count is 23 although the file has three lines: once a file is loaded, the remaining slots
  // count with their defaults.
  EXPECT_EQ(InterfaceStringCount(), 23);
  EXPECT_EQ(InterfaceStringUtf8(1), "PLU herunterladen");
  EXPECT_EQ(InterfaceStringUtf8(2), "PLU hochladen");
  EXPECT_EQ(InterfaceStringUtf8(3), "\xE5\xA0\xB1\xE5\x91\x8A");
  EXPECT_EQ(InterfaceStringUnits(3).size(), 2u);
  EXPECT_EQ(InterfaceStringUtf8(4), "Download TC1");
  EXPECT_EQ(InterfaceStringUtf8(23), "Device searching finish");
}

TEST_F(InterfaceStringsFile, CrLfGivesTheSameStringsAsLf) {
  // Only a CR right before the LF belongs to the line end; the one inside the fourth line stays.
  // The blank third line sets its slot to an empty text instead of leaving the default.
  WriteLang("one\r\ntwo\r\n\r\nfour\rstill four\n");
  LoadInterfaceStrings(library.string());
  EXPECT_EQ(InterfaceStringUtf8(1), "one");
  EXPECT_EQ(InterfaceStringUtf8(2), "two");
  EXPECT_EQ(InterfaceStringUtf8(3), "");
  EXPECT_EQ(InterfaceStringUtf8(4), "four\rstill four");
  EXPECT_EQ(InterfaceStringUtf8(5), "Upload TC1");
}

TEST_F(InterfaceStringsFile, LongLineSpillsIntoTheNextSlot) {
  WriteLang(std::string(300, 'x') + "\nnext\n");
  LoadInterfaceStrings(library.string());
  // The 300 units are read as 259 and 41, which moves the following line to slot 3.
  EXPECT_EQ(InterfaceStringUtf8(1), std::string(259, 'x'));
  EXPECT_EQ(InterfaceStringUtf8(2), std::string(41, 'x'));
  EXPECT_EQ(InterfaceStringUtf8(3), "next");
}

// A read takes 259 units or up to its LF: after a line of exactly 259
// units the LF alone is the next read, and that slot is empty.
TEST_F(InterfaceStringsFile, ALineOfExactlyTheCutLeavesAnEmptySlot) {
  WriteLang(std::string(259, 'x') + "\r\nnext\n");
  LoadInterfaceStrings(library.string());
  EXPECT_EQ(InterfaceStringUtf8(1), std::string(259, 'x'));
  EXPECT_EQ(InterfaceStringUtf8(2), "");
  EXPECT_EQ(InterfaceStringUtf8(3), "next");
}

TEST_F(InterfaceStringsFile, CutCountsUtf16Units) {
  // Three-byte characters count one unit each.
  std::string line;
  // The line is 780 bytes but 260 units, so a cut by units leaves exactly one character for slot
  // 2.
  for (int i = 0; i < 260; ++i) line += "\xE4\xB8\xAD";
  WriteLang(line + "\n");
  LoadInterfaceStrings(library.string());
  EXPECT_EQ(InterfaceStringUnits(1).size(), 259u);
  EXPECT_EQ(InterfaceStringUtf8(2), "\xE4\xB8\xAD");
}

TEST_F(InterfaceStringsFile, LastLineWithoutLineEndAndMoreThan23Lines) {
  std::string text;
  for (int i = 1; i <= 30; ++i) {
    text += 's';
    text += std::to_string(i);
    text += '\n';
  }
  WriteLang(text);
  LoadInterfaceStrings(library.string());
  EXPECT_EQ(InterfaceStringUtf8(23), "s23");

  WriteLang("only");
  LoadInterfaceStrings(library.string());
  EXPECT_EQ(InterfaceStringUtf8(1), "only");
  // Slot 2 held "s2" after the first load; each load starts again from the defaults.
  EXPECT_EQ(InterfaceStringUtf8(2), "Upload PLU");
}

// The texts beyond the 23 slots come by name after the 23rd line; a name
// among the 23 lines is a slot's text like any other, an unknown name or a
// line without "=" is left alone, and a name missing keeps its default.
TEST_F(InterfaceStringsFile, NamedTextsFollowTheTwentyThreeLines) {
  std::string text = "SummaryDone=too early\r\n";
  for (int i = 2; i <= 23; ++i) text.append("s").append(std::to_string(i)).append("\r\n");
  text += "not a named text\r\nColour=blue\r\n";
  text += "SummaryFailed=%3 fehlgeschlagen, %1 von %2 Waagen fertig\r\n";
  // The name ends at the first "=", so the value starts with "a=b ". The cut applies to the value
  // without its name: 4 units and 255 of the x's make 259.
  text += std::string("ReasonNotConfirmed=a=b ").append(300, 'x').append("\n");
  WriteLang(text);
  LoadInterfaceStrings(library.string());
  EXPECT_EQ(InterfaceStringUtf8(1), "SummaryDone=too early");
  EXPECT_EQ(InterfaceStringUtf8(23), "s23");
  EXPECT_EQ(NamedStringUtf8(NamedString::SummaryDone), "%1 of %2 scales done");
  EXPECT_EQ(NamedStringUtf8(NamedString::SummaryFailed),
            "%3 fehlgeschlagen, %1 von %2 Waagen fertig");
  EXPECT_EQ(NamedStringUtf8(NamedString::ReasonNotConfirmed), std::string("a=b ").append(255, 'x'));
  EXPECT_EQ(NamedStringUtf8(NamedString::ReasonNotConnected), "no connection to the scale");

  LoadInterfaceStrings("");
  EXPECT_EQ(NamedStringUtf8(NamedString::SummaryFailed), "%1 of %2 scales done, %3 failed");
}

// A number picks its value wherever it stands in the text, and %% gives one percent sign. A number
// without a value, such as %4 with three values, gives nothing, while %s, %n or a trailing % is
// copied as it is and never acts as a printf format.
TEST(FillIn, PutsTheValuesInTheirPlacesAndNothingElse) {
  struct Case {
    const char *format;
    const char *filled;
  } cases[] = {
      {"%1 of %2 scales done", "16 of 18 scales done"},
      {"%3 failed, %1 of %2", "2 failed, 16 of 18"},
      {"100%% of %2", "100% of 18"},
      {"%4%9 left out", " left out"},
      {"%s %d %n %", "%s %d %n %"},
      {"", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(FillIn(c.format, {"16", "18", "2"}), c.filled) << c.format;
}

TEST_F(InterfaceStringsFile, AFolderOfThatNameCountsAsNoFile) {
  fs::create_directory(dir / "libother.lang");
  LoadInterfaceStrings(library.string());
  EXPECT_EQ(InterfaceStringCount(), 0);
  EXPECT_EQ(InterfaceStringUtf8(1), "Download PLU");
}

TEST(Utf, InvalidBytesBecomeReplacementCharacters) {
  EXPECT_EQ(Utf8ToUtf16("a\xFF"
                        "b"),
            u"a\uFFFDb");
  // A three-byte character cut after two bytes gives one replacement character for each byte left.
  EXPECT_EQ(Utf8ToUtf16("\xE4\xB8"), u"\uFFFD\uFFFD");
  // This character lies beyond U+FFFF, so it has to survive as a surrogate pair in between. A lone
  // surrogate, as in the next check, becomes U+FFFD.
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16("\xF0\x9F\x98\x80")), "\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace vantrel
