#include "resources/interface_strings.h"

#include <array>

#include "platform/file_read.h"
#include "protocol/line_reader.h"
#include "resources/utf.h"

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

constexpr auto kNamedCount = static_cast<std::size_t>(NamedString::Count);

struct NamedDefault {
  const char16_t *name;
  const char16_t *text;
};
constexpr std::array<NamedDefault, kNamedCount> kNamedDefaults = {{
    {u"SummaryDone", u"%1 of %2 scales done"},
    {u"SummaryFailed", u"%1 of %2 scales done, %3 failed"},
    {u"ReasonNotConfirmed", u"the scale did not confirm"},
    {u"ReasonNotConnected", u"no connection to the scale"},
    {u"ReasonUnexpected", u"the scale did not answer as expected"},
}};

struct Store {
  std::array<std::u16string, kInterfaceStringSlots> slots;
  std::array<std::u16string, kNamedCount> named;
  int count = 0;

  Store() { Reset(); }
  void Reset() {
    for (int i = 0; i < kInterfaceStringSlots; ++i) slots[i] = kDefaults[i];
    for (std::size_t i = 0; i < kNamedCount; ++i) named[i] = kNamedDefaults[i].text;
    count = 0;
  }
};

Store &TheInterfaceStrings() {
  static Store store;
  return store;
}

// A "Name=text" line after the slots; any other line there is left alone,
// as it always was. A text is held to a slot's length.
void ReadNamedString(std::u16string_view line, Store &store) {
  const std::size_t equals = line.find(u'=');
  if (equals == std::u16string_view::npos) return;
  for (std::size_t i = 0; i < kNamedCount; ++i) {
    if (line.substr(0, equals) == kNamedDefaults[i].name) {
      store.named[i] = line.substr(equals + 1, kInterfaceStringMaxUnits);
    }
  }
}

// The slots as the strings file gives them: the byte-order mark dropped,
// then line by line (CR LF read as LF), each line in UTF-16 units read as a
// bounded read takes it, up to 259 units or up to and including its LF, so
// that the rest of a longer line, or the LF alone after a line of exactly
// 259 units, is the next slot's read. The LF is not part of a slot.
void FillSlots(std::string_view bytes, Store &store) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  int slot = 0;
  ForEachTextLine(bytes, [&](const TextLine &line) {
    // The lines after the slots, the named texts among them.
    if (slot >= kInterfaceStringSlots) {
      ReadNamedString(Utf8ToUtf16(line.text), store);
      return;
    }
    std::u16string units = Utf8ToUtf16(line.text);
    if (!line.end.empty()) units.push_back(u'\n');
    for (std::size_t at = 0; at < units.size() && slot < kInterfaceStringSlots;
         at += kInterfaceStringMaxUnits) {
      std::u16string piece = units.substr(at, kInterfaceStringMaxUnits);
      if (piece.back() == u'\n') piece.pop_back();
      store.slots[slot++] = std::move(piece);
    }
  });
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
  std::string bytes;
  if (!platform::ReadFileWhole(SiblingPath(libraryPath, ".lang"), bytes)) return;
  store.count = kInterfaceStringSlots;
  FillSlots(bytes, store);
}

const std::u16string &InterfaceStringUnits(int slot) {
  static const std::u16string empty;
  if (slot < 1 || slot > kInterfaceStringSlots) return empty;
  return TheInterfaceStrings().slots[slot - 1];
}

std::string InterfaceStringUtf8(int slot) { return Utf16ToUtf8(InterfaceStringUnits(slot)); }

int InterfaceStringCount() { return TheInterfaceStrings().count; }

std::string NamedStringUtf8(NamedString which) {
  const auto i = static_cast<std::size_t>(which);
  if (i >= kNamedCount) return {};
  return Utf16ToUtf8(TheInterfaceStrings().named[i]);
}

std::string NamedStringKey(NamedString which) {
  const auto i = static_cast<std::size_t>(which);
  if (i >= kNamedCount) return {};
  return Utf16ToUtf8(kNamedDefaults[i].name);
}

std::string FillIn(std::string_view format, std::initializer_list<std::string_view> values) {
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char next = i + 1 < format.size() ? format[i + 1] : '\0';
    if (format[i] != '%' || (next != '%' && (next < '1' || next > '9'))) {
      out += format[i];
      continue;
    }
    ++i;
    if (next == '%') {
      out += '%';
      continue;
    }
    const auto index = static_cast<std::size_t>(next - '1');
    if (index < values.size()) out += *(values.begin() + index);
  }
  return out;
}

}  // namespace vantrel
