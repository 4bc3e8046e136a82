/*
 * Moves table records between a scale's layout, with texts in its code page, and the neutral form,
 * with texts as UTF-8 in wider slots behind the record. NeutralLayout works out both field lists,
 * which run in the same order, so one index finds a text in either. FromScale leads into the
 * neutral form; ToScale leads out of it and stops at the first field it must refuse. A converter
 * refers to its layout without owning it, so the layout has to outlive it.
 */
#include "code_page.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "store/record_pack.h"
#include "text_encoding.h"
#include "wire_values.h"

namespace vantrel::fleet {
namespace {

// Any code page's text as UTF-8 takes at most four bytes for each of its own.
constexpr std::size_t kUtf8Growth = 4;

bool IsUtf8Name(const std::string &key) { return key == "UTF-8" || key == "UTF8"; }

// Other fields keep their offsets, and the texts' old places stay as gaps. A 100-byte record with
// texts of 20 and 10 bytes gets slots at 100 and 180, and a size of 220.
common::TableFields NeutralFields(const common::TableFields &scale) {
  std::vector<common::Field> fields = scale.Fields();
  std::size_t end = scale.RecordSize();
  for (common::Field &f : fields) {
    if (!f.IsText()) continue;
    f.offset = end;
    f.width *= kUtf8Growth;
    end += f.width;
  }
  return common::TableFields(scale.Table(), end, std::move(fields));
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string CodePageKey(const std::string &codePage) {
  std::string key = codePage;
  // Taking unsigned char keeps bytes above 0x7F from reaching std::toupper as negative values,
  // which would be undefined.
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return key;
}

std::string CheckedCodePage(const std::string &codePage) {
  const bool known = !codePage.empty() && codePage.size() <= 64 &&
                     common::Convert("A", "UTF-8", codePage.c_str()).has_value() &&
                     common::Convert("A", codePage.c_str(), "UTF-8").has_value();
  if (!known) {
    throw std::invalid_argument(
        "code page \"" + codePage +
        "\": use a name iconv knows (iconv -l), such as GBK, GB18030, UTF-8 or ISO-8859-1");
  }
  return codePage;
}

// scale_ is declared before neutral_, so it is ready when NeutralFields reads it.
NeutralLayout::NeutralLayout(const std::string &table)
    : scale_(common::FieldsOf(table)), neutral_(NeutralFields(scale_)) {}

std::string NeutralLayout::Fresh(int (*init)(void *record)) const {
  std::string bytes(scale_.RecordSize(), '\0');
  init(bytes.data());
  // A default text is ASCII, the same in every code page.
  return FromScale(bytes, "UTF-8");
}

std::string NeutralLayout::FromScale(const std::string &bytes, const std::string &codePage) const {
  std::string out(Size(), '\0');
  std::memcpy(out.data(), bytes.data(), std::min(bytes.size(), scale_.RecordSize()));
  const bool utf8 = IsUtf8Name(CodePageKey(codePage));
  for (std::size_t i = 0; i < scale_.Fields().size(); ++i) {
    const common::Field &from = scale_.Fields()[i];
    if (!from.IsText()) continue;
    const common::Field &to = neutral_.Fields()[i];
    const std::string_view text(bytes.data() + from.offset,
                                strnlen(bytes.data() + from.offset, from.width));
    std::optional<std::string> utf8Text = utf8 || IsAscii(text)
                                              ? std::string(text)
                                              : common::Convert(text, codePage.c_str(), "UTF-8");
    // A 20-byte field has an 80-byte slot, so up to 79 bytes of UTF-8 fit before the ending zero.
    // Otherwise the original bytes are kept.
    const std::string kept =
        utf8Text && utf8Text->size() < to.width ? *utf8Text : std::string(text);
    // Clearing the old place also drops stale bytes behind the text's end, and ToScale counts on
    // finding zeros there.
    std::memset(out.data() + from.offset, 0, from.width);
    std::memcpy(out.data() + to.offset, kept.data(), kept.size());
  }
  return out;
}

CodePageConverter::CodePageConverter(const NeutralLayout &layout, std::string codePage)
    : layout_(layout),
      codePage_(CheckedCodePage(codePage)),
      utf8_(IsUtf8Name(CodePageKey(codePage_))) {
  cd_ = iconv_open(codePage_.c_str(), "UTF-8");
  if (cd_ == reinterpret_cast<iconv_t>(-1))
    throw std::invalid_argument("code page \"" + codePage_ + "\": unknown");
  std::string ascii;
  // If bytes 1 to 127 do not come out unchanged, as with UTF-16, even plain ASCII texts must go
  // through iconv.
  for (int c = 1; c < 0x80; ++c) ascii.push_back(static_cast<char>(c));
  asciiSame_ = utf8_ || common::Convert(ascii, "UTF-8", codePage_.c_str()) == ascii;
}

CodePageConverter::~CodePageConverter() { iconv_close(cd_); }

std::optional<std::string> CodePageConverter::Text(std::string_view utf8) {
  if (utf8_ || (asciiSame_ && IsAscii(utf8))) return std::string(utf8);
  // Returns the descriptor to its initial state, since an earlier text that failed may have left
  // it mid-shift.
  iconv(cd_, nullptr, nullptr, nullptr, nullptr);
  // Ten bytes of input get 56 of output; if that were too few, iconv would fail and the text be
  // refused.
  std::string out(utf8.size() * 4 + 16, '\0');
  char *in = const_cast<char *>(utf8.data());
  std::size_t inLeft = utf8.size();
  char *at = out.data();
  std::size_t outLeft = out.size();
  if (iconv(cd_, &in, &inLeft, &at, &outLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
  // A call without input writes the closing shift sequence that a stateful code page such as
  // ISO-2022-JP needs.
  if (iconv(cd_, nullptr, nullptr, &at, &outLeft) == static_cast<std::size_t>(-1))
    return std::nullopt;
  out.resize(out.size() - outLeft);
  return out;
}

std::optional<std::string> CodePageConverter::ToScale(const std::string &packed,
                                                      FieldRefusal &refusal) {
  const common::TableFields &scale = layout_.Scale();
  const common::TableFields &neutral = layout_.Neutral();
  auto bytes = UnpackRecord(packed, layout_.Size());
  if (!bytes) {
    refusal = {"(all)", "the stored record is damaged"};
    return std::nullopt;
  }
  // An empty text is skipped below and no ending zero is written, so both rely on the texts'
  // places being zero here.
  std::string out = bytes->substr(0, scale.RecordSize());
  for (std::size_t i = 0; i < scale.Fields().size(); ++i) {
    const common::Field &to = scale.Fields()[i];
    if (!to.IsText()) continue;
    const common::Field &from = neutral.Fields()[i];
    const char *slot = bytes->data() + from.offset;
    const std::string_view utf8(slot, strnlen(slot, from.width));
    if (utf8.empty()) continue;
    // Validity is checked first because Text hands back UTF-8 for a UTF-8 scale as it stands.
    std::optional<std::string> text = common::IsValidUtf8(utf8) ? Text(utf8) : std::nullopt;
    if (!text) {
      refusal = {to.name, "code page " + codePage_ + " cannot carry the text \"" +
                              std::string(utf8.substr(0, common::ValidUtf8Prefix(utf8))) + "\""};
      return std::nullopt;
    }
    if (text->find('\0') != std::string::npos) {
      refusal = {to.name, "code page " + codePage_ +
                              " writes the text with a zero byte, which would end it"};
      return std::nullopt;
    }
    // The limit applies after conversion: seven Chinese characters take 21 bytes in UTF-8 but 14
    // in GBK, so a 20-byte field, which holds 19, takes them in GBK alone.
    if (text->size() > to.width - 1) {
      refusal = {to.name, "the text is " + std::to_string(text->size()) +
                              " bytes long in code page " + codePage_ +
                              "; the field holds at most " + std::to_string(to.width - 1)};
      return std::nullopt;
    }
    if (const std::string refused = common::TextRefusal(*text, to.type == common::FieldType::Text);
        !refused.empty()) {
      refusal = {to.name, "in code page " + codePage_ + " the text " + refused};
      return std::nullopt;
    }
    std::memcpy(out.data() + to.offset, text->data(), text->size());
  }
  return PackRecord(out);
}

}  // namespace vantrel::fleet
