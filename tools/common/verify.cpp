/*
 * Checks records read back from a scale against those that were sent. Values are compared in the
 * form they take on the line rather than as raw bytes, so a difference the line cannot carry does
 * not count. CompareRecords pairs records by key, or by position when the table has no key, and
 * DescribeDifferences turns its result into one line of text for a message.
 */
#include "verify.h"

#include <cstring>
#include <unordered_map>

#include "errors.h"
#include "wire_values.h"

namespace vantrel::common {

namespace {

std::string_view TextBytes(const void *record, const Field &field) {
  const auto *at = static_cast<const char *>(record) + field.offset;
  // A text that fills its field has no terminating zero, so the width bounds the search. The view
  // points into the record and must not outlive it.
  return {at, strnlen(at, field.width)};
}

int32_t IntegerAt(const void *record, const Field &field) {
  int32_t value = 0;
  // Copied out because the record is plain bytes, with no promise that the address is aligned for
  // the type.
  std::memcpy(&value, static_cast<const char *>(record) + field.offset, sizeof value);
  return value;
}

double RealAt(const void *record, const Field &field) {
  double value = 0;
  std::memcpy(&value, static_cast<const char *>(record) + field.offset, sizeof value);
  return value;
}

// The field as the line carries it, and as a user reads it.
struct Carried {
  // Only this form decides equality; shown is for messages.
  std::string wire;
  std::string shown;
};

Carried CarriedValue(const void *record, const Field &field, const TextEncoding &encoding) {
  switch (field.type) {
    case FieldType::Integer:
    case FieldType::Year: {
      const std::string text = std::to_string(IntegerAt(record, field));
      return {text, text};
    }
    case FieldType::Real: {
      // Both sides pass through the wire form, so two doubles that give the same wire text count
      // as equal.
      const WireReal real = RealOnWire(RealAt(record, field));
      const std::string text = WireRealText(real);
      return {text, text};
    }
    case FieldType::Text:
    case FieldType::RawText: {
      const std::string_view bytes = TextBytes(record, field);
      std::string wire = field.type == FieldType::Text ? TextOnWire(bytes) : std::string(bytes);
      // A text that does not convert is shown as its raw bytes, so that a bad character does not
      // stop the comparison.
      const std::string text = encoding.FromScale(bytes).value_or(std::string(bytes));
      // Appended piecewise: GCC 12 at -O3 takes "literal" + std::string
      // for an overlapping copy (-Wrestrict).
      std::string shown = "\"";
      shown.append(Shown(text)) += '"';
      return {std::move(wire), std::move(shown)};
    }
  }
  return {};
}

// A text key ends at its first zero, so leftover bytes behind it do not matter. Other keys are
// taken as their raw bytes, which serves for lookup because both sides have the same layout.
std::string KeyBytes(const void *record, const Field &key) {
  if (key.IsText()) return std::string(TextBytes(record, key));
  return std::string(static_cast<const char *>(record) + key.offset, key.width);
}

std::string KeyName(const void *record, const Field &key, const TextEncoding &encoding) {
  return key.name + " " + CarriedValue(record, key, encoding).shown;
}

}  // namespace

Comparison CompareRecords(const TableFields &fields, const Records &sent, const Records &onScale,
                          const TextEncoding &encoding, std::size_t most) {
  Comparison result;
  const Field *key = fields.Key();
  std::unordered_map<std::string, std::size_t> byKey;
  if (key) {
    // Goes backwards so that the first record of a key wins: if records 0 and 2 share one, 2 is
    // stored first and then replaced by 0. The decrement inside the condition also makes an empty
    // set end at once.
    for (std::size_t i = onScale.Count(); i-- > 0;) byKey[KeyBytes(onScale.At(i), *key)] = i;
  }
  auto note = [&](Difference d) {
    // Counts on after the list is full: with most at 5 and 8 differing records, 5 are listed and
    // differing is 8.
    ++result.differing;
    if (result.differences.size() < most) result.differences.push_back(std::move(d));
  };
  // Only the sent records are walked, so a record found on the scale alone is not counted.
  for (std::size_t i = 0; i < sent.Count(); ++i) {
    const void *mine = sent.At(i);
    const std::string name =
        key ? KeyName(mine, *key, encoding) : "record " + std::to_string(i + 1);
    const void *theirs = nullptr;
    if (key) {
      const auto found = byKey.find(KeyBytes(mine, *key));
      if (found != byKey.end()) theirs = onScale.At(found->second);
    } else if (i < onScale.Count()) {
      theirs = onScale.At(i);
    }
    if (!theirs) {
      // An empty field name marks a record with no counterpart, and DescribeDifferences tests for
      // it.
      note({name, {}, {}, {}});
      continue;
    }
    for (const Field &field : fields.Fields()) {
      const Carried a = CarriedValue(mine, field, encoding);
      const Carried b = CarriedValue(theirs, field, encoding);
      if (a.wire == b.wire) continue;
      note({name, field.name, a.shown, b.shown});
      break;  // one field names the record; the count is of records
    }
  }
  return result;
}

std::string DescribeDifferences(const Comparison &comparison) {
  std::string text;
  for (const Difference &d : comparison.differences) {
    if (!text.empty()) text += "; ";
    if (d.field.empty()) {
      text += d.key + " is not on the scale";
    } else {
      text +=
          d.key + ": " + d.field + " is " + d.onScale + " on the scale, " + d.sent + " was sent";
    }
  }
  // What was counted but not listed: 8 differing with 5 listed gives "and 3 more records differ",
  // and a single one gives "1 more record differs".
  const std::size_t more = comparison.differing - comparison.differences.size();
  if (more > 0) {
    text += "; and " + std::to_string(more) + " more record" + (more == 1 ? "" : "s") + " differ" +
            (more == 1 ? "s" : "");
  }
  return text;
}

}  // namespace vantrel::common
