#include "ui/interface_strings.h"

#include <array>
#include <exception>
#include <fstream>
#include <iterator>

#include "platform/file_read.h"
#include "ui/utf.h"

namespace vantrel {

namespace {

constexpr std::array<const char16_t *, kInterfaceStringSlots> kDefaults = {
    u"Download PLU",
    u"Upload PLU",
    u"Upload Report",
    u"Download TC1",
    u"Upload TC1",
    u"Download Print Format",
    u"Upload Print Format",
    u"Download Font",
    u"Download Bitmap",
    u"Address",
    u"Name",
    u"Progress",
    u"Operation still in progress",
    u"Done",
    u"Netowrk error",
    u"Download file",
    u"Upload file",
    u"Device searching...",
    u"Connecting...",
    u"Connected",
    u"Error",
    u"Searching...",
    u"Device searching finish",
};

struct Store {
  std::array<std::u16string, kInterfaceStringSlots> slots;
  int count = 0;

  Store() { Reset(); }
  void Reset() {
    for (int i = 0; i < kInterfaceStringSlots; ++i) slots[i] = kDefaults[i];
    count = 0;
  }
};

Store &TheInterfaceStrings() {
  static Store store;
  return store;
}

// The file as a text stream reads it: the byte-order mark dropped and each
// CR LF turned into LF, so both line-end styles give the same strings.
// False when the file cannot be read at all: a folder of that name opens
// on Linux but fails its first read, which counts as a file not opened. The
// read goes straight to the stream's buffer, so a failure shows as the
// buffer's exception, never in the stream's state.
bool ReadTextFile(std::ifstream &in, std::u16string &out) {
  std::string bytes;
  try {
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::exception &) {
    return false;
  }
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text.push_back(bytes[i]);
  }
  out = Utf8ToUtf16(text);
  return true;
}

}  // namespace

std::string SiblingPath(std::string_view libraryPath, std::string_view ext) {
  std::string_view base = libraryPath;
  // Strip trailing version numbers (".1", ".1.0.0") that follow ".so".
  std::string_view probe = base;
  for (;;) {
    std::size_t dot = probe.rfind('.');
    if (dot == std::string_view::npos) break;
    std::string_view tail = probe.substr(dot + 1);
    bool digits = !tail.empty() && tail.find_first_not_of("0123456789") == std::string_view::npos;
    if (!digits) break;
    probe = probe.substr(0, dot);
  }
  if (probe.ends_with(".so")) {
    base = probe.substr(0, probe.size() - 3);
  } else {
    std::size_t slash = base.find_last_of('/');
    std::size_t dot = base.rfind('.');
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
      base = base.substr(0, dot);
    }
  }
  std::string out(base);
  out.append(ext);
  return out;
}

void LoadInterfaceStrings(std::string_view libraryPath) {
  Store &store = TheInterfaceStrings();
  store.Reset();
  if (libraryPath.empty()) return;
  std::string path = SiblingPath(libraryPath, ".lang");
  if (!platform::ReadableRegularFile(path)) return;
  std::ifstream in(path, std::ios::binary);
  std::u16string text;
  if (!in || !ReadTextFile(in, text)) return;
  store.count = kInterfaceStringSlots;
  std::size_t pos = 0;
  for (int slot = 0; slot < kInterfaceStringSlots && pos < text.size(); ++slot) {
    // One read takes up to 259 units or up to and including the next LF;
    // the rest of a longer line becomes the next slot's read.
    std::size_t take = 0;
    while (take < kInterfaceStringMaxUnits && pos + take < text.size()) {
      if (text[pos + take++] == u'\n') break;
    }
    std::u16string line = text.substr(pos, take);
    pos += take;
    if (!line.empty() && line.back() == u'\n') line.pop_back();
    store.slots[slot] = std::move(line);
  }
}

const std::u16string &InterfaceStringUnits(int slot) {
  static const std::u16string empty;
  if (slot < 1 || slot > kInterfaceStringSlots) return empty;
  return TheInterfaceStrings().slots[slot - 1];
}

std::string InterfaceStringUtf8(int slot) { return Utf16ToUtf8(InterfaceStringUnits(slot)); }

int InterfaceStringCount() { return TheInterfaceStrings().count; }


}  // namespace vantrel
