// Texts in a form of no code page, and in each scale's own. The fleet keeps
// a record with its texts as UTF-8, each in a slot of its own past the
// record's layout with room for any code page's bytes as UTF-8, so a text
// that fits a field in one code page is kept whole for the others. Each
// scale gets the record in its own code page; a text that code page cannot
// carry, or that does not fit the field in it, is refused by field.
#pragma once

#include <iconv.h>

#include <optional>
#include <string>
#include <vector>

#include "records.h"

namespace vantrel::fleet {

// What the fleet keeps batches in now; older batches hold their texts in
// the scale's layout, in the code page their scales had then.
constexpr const char *kNeutralTexts = "neutral";

// A table's record with the texts moved out into the slots of UTF-8.
class NeutralLayout {
 public:
  explicit NeutralLayout(const std::string &table);
  const common::TableFields &Scale() const { return scale_; }
  // The same fields, each text at its UTF-8 slot.
  const common::TableFields &Neutral() const { return neutral_; }
  std::size_t Size() const { return neutral_.RecordSize(); }

  // A fresh neutral record: the table's defaults (init), texts in their slots.
  std::string Fresh(int (*init)(void *record)) const;
  // A record in a scale's layout whose texts are in codePage, kept neutral.
  // A text that does not read in codePage keeps its bytes, and is refused
  // when it is sent.
  std::string FromScale(const std::string &bytes, const std::string &codePage) const;

 private:
  common::TableFields scale_;
  common::TableFields neutral_;
};

// The reason a record cannot go to a scale: which field, and why.
struct FieldRefusal {
  std::string field;
  std::string why;
  std::string Text() const { return "field " + field + ": " + why; }
};

// Neutral records to one code page's bytes. Keeps iconv open: one thread.
class CodePageConverter {
 public:
  // A std::invalid_argument for a code page iconv does not know.
  CodePageConverter(const NeutralLayout &layout, std::string codePage);
  ~CodePageConverter();
  CodePageConverter(const CodePageConverter &) = delete;
  CodePageConverter &operator=(const CodePageConverter &) = delete;

  const std::string &CodePage() const { return codePage_; }
  // A packed neutral record, packed in the scale's layout and code page;
  // nullopt with the reason in refusal when it cannot be.
  std::optional<std::string> ToScale(const std::string &packed, FieldRefusal &refusal);

 private:
  std::optional<std::string> Text(std::string_view utf8);

  const NeutralLayout &layout_;
  std::string codePage_;
  bool utf8_ = false;
  bool asciiSame_ = false;  // ASCII texts need no conversion
  iconv_t cd_;
};

// The code page's name as the fleet compares them: "gbk" is "GBK".
std::string CodePageKey(const std::string &codePage);
// Whether iconv converts between UTF-8 and the code page both ways; the
// checked name, or a std::invalid_argument saying what to use.
std::string CheckedCodePage(const std::string &codePage);

}  // namespace vantrel::fleet
