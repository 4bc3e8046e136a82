// JSON as an array of objects keyed by field name, read as events so that
// numbers keep the digits they were written with, a key given twice is
// seen, and no document tree is built for a large file.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "errors.h"
#include "row_readers.h"

namespace vantrel::common {

namespace {

using Json = nlohmann::json;

// Builds rows from the parser's events. stack_ holds the open arrays and objects and so decides
// what an event means: in a record a value becomes a cell of that row, in a nested record a cell
// of the newest nested row, and directly in an array it is refused. A finished record goes to the
// handler at once, so rows_ holds one at most. A refusal leaves the parse as an InputError.
class JsonRows : public nlohmann::json_sax<Json> {
 public:
  JsonRows(const std::string &text, const std::string &path, const RowHandler &each)
      : text_(text), path_(path), each_(each) {}

  bool null() override { return NotAValue(); }
  bool boolean(bool) override { return NotAValue(); }
  bool number_integer(number_integer_t value) override { return Number(std::to_string(value)); }
  bool number_unsigned(number_unsigned_t value) override { return Number(std::to_string(value)); }
  // The source text is passed on, so 1.50 stays 1.50. An integer too large for 64 bits also
  // arrives here and keeps its digits.
  bool number_float(number_float_t, const string_t &text) override { return Number(text); }
  bool string(string_t &value) override { return Value({std::move(value), Cell::Type::Text}); }
  bool binary(binary_t &) override { return NotAValue(); }

  bool start_object(std::size_t) override {
    if (stack_.empty()) Fail(path_ + ": JSON must be an array of objects");
    switch (stack_.back()) {
      case Level::Records:
        rows_.push_back(Row{0, ++records_, {}, {}});
        break;
      case Level::Nested: {
        auto &list = rows_.back().nested.back().second;
        list.push_back(Row{0, static_cast<int>(list.size() + 1), {}, {}});
        break;
      }
      case Level::Record:
      case Level::NestedRecord:
        // This throws, so the push below is reached from the two array levels alone.
        NotAValue();
    }
    stack_.push_back(stack_.back() == Level::Records ? Level::Record : Level::NestedRecord);
    keys_.emplace_back();
    return true;
  }

  bool key(string_t &name) override {
    // Names are kept per open object, so a nested record may repeat a column name of its parent.
    std::vector<std::string> &seen = keys_.back();
    if (std::find(seen.begin(), seen.end(), name) != seen.end()) {
      Fail(Where() + ": column \"" + Shown(name) + "\" appears twice");
    }
    seen.push_back(name);
    key_ = std::move(name);
    return true;
  }

  bool end_object() override {
    const Level level = stack_.back();
    stack_.pop_back();
    keys_.pop_back();
    // A nested record stays in its parent's row until the parent is handed over here.
    if (level == Level::Record) {
      each_(rows_.back());
      rows_.pop_back();
    }
    return true;
  }

  bool start_array(std::size_t) override {
    if (stack_.empty()) {
      stack_.push_back(Level::Records);
      return true;
    }
    // Arrays nest one level deep: a column of a record may hold one, a column of a nested record
    // may not.
    if (stack_.back() != Level::Record) NotAValue();
    // Added before its contents are known, so even an empty array leaves an entry, and FillRecord
    // refuses the row for it.
    rows_.back().nested.push_back({key_, {}});
    stack_.push_back(Level::Nested);
    return true;
  }

  bool end_array() override {
    stack_.pop_back();
    return true;
  }

  bool parse_error(std::size_t byte, const std::string &token,
                   const nlohmann::detail::exception &e) override {
    // 406 is the JSON library's number overflow, as for 1e999. The syntax is not at fault then, so
    // the message names the column instead of a line.
    if (e.id == 406)
      Fail(Where() + ": column \"" + Shown(key_) + "\": " + Shown(token) + " is out of range");
    // The byte position is all the parser gives; the line is counted here.
    const std::size_t at = std::min(byte, text_.size());
    const auto line = 1 + std::count(text_.begin(), text_.begin() + static_cast<long>(at), '\n');
    Fail(path_ + ":" + std::to_string(line) + ": not valid JSON");
    return false;
  }

 private:
  enum class Level { Records, Record, Nested, NestedRecord };

  [[noreturn]] void Fail(const std::string &message) { throw InputError(message); }

  // Inside the second object under column "a" of record 3 this gives the path followed by ":
  // record 3: a record 2".
  std::string Where() const {
    if (rows_.empty()) return path_;
    std::string at = path_ + ": record " + std::to_string(rows_.back().record);
    if (stack_.back() == Level::NestedRecord || stack_.back() == Level::Nested) {
      const auto &[name, list] = rows_.back().nested.back();
      at += ": " + name;
      if (!list.empty()) at += " record " + std::to_string(list.back().record);
    }
    return at;
  }

  // Does not return; the bool lets the callbacks use it in a return statement.
  bool NotAValue() {
    if (stack_.empty()) Fail(path_ + ": JSON must be an array of objects");
    if (stack_.back() == Level::Records || stack_.back() == Level::Nested) {
      Fail(Where() + ": not an object");
    }
    Fail(Where() + ": column \"" + Shown(key_) + "\": a number or a text is expected");
  }

  bool Number(const std::string &text) { return Value({text, Cell::Type::Number}); }

  bool Value(Cell cell) {
    if (stack_.empty()) Fail(path_ + ": JSON must be an array of objects");
    if (stack_.back() == Level::Records || stack_.back() == Level::Nested) NotAValue();
    Row &row =
        stack_.back() == Level::Record ? rows_.back() : rows_.back().nested.back().second.back();
    row.cells.emplace_back(key_, std::move(cell));
    return true;
  }

  const std::string &text_;
  const std::string &path_;
  const RowHandler &each_;
  std::vector<Level> stack_;
  std::vector<std::vector<std::string>> keys_;  // per open object
  std::vector<Row> rows_;                       // the record being read
  std::string key_;
  int records_ = 0;
};

}  // namespace

void ReadJsonRows(const std::string &text, const std::string &path, const RowHandler &each) {
  JsonRows rows(text, path, each);
  // The result needs no check, since the callbacks either throw or return true.
  Json::sax_parse(text, &rows);
}

}  // namespace vantrel::common
