// Evaluation of a step list, both ways: towards the scale the steps run
// first to last and take their values from the rest of an input line; from
// the scale they run last to first and write in front of an output line,
// most of them doing the inverse of what they do towards the scale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "batch/template_steps.h"
#include "tables/plu_fields.h"

namespace vantrel {

// The record the "@" step reaches by field name.
class TemplateRecord {
 public:
  virtual ~TemplateRecord() = default;
  virtual void SetField(std::string_view name, const TemplateValue &value) = 0;
  // An unknown name reads as the number 0.
  virtual TemplateValue GetField(std::string_view name) const = 0;
};

class TemplateEngine {
 public:
  TemplateEngine(Dialect dialect, TemplateRecord &record);

  // Runs the steps on one input line; row is the number of records already
  // accepted. False when a step stopped the line.
  bool ToScale(const StepList &steps, std::string_view line, int32_t row);
  // Builds the output line of the record at 0-based position row. False
  // when a step stopped it (output is then not to be used).
  bool FromScale(const StepList &steps, int32_t row, std::string &output);

  const TemplateValue &Current() const { return current_; }
  const std::string &Rest() const { return rest_; }

 private:
  void Reset(int32_t row);
  bool StepToScale(const Step &step);
  bool StepFromScale(const Step &step);

  void SetText(std::string_view text);
  void SetNumber(double x);
  double NumberForArithmetic();
  void TakeSeparated(std::string_view argument);
  void TakeWidth(int32_t n);
  void PutWidth(const Step &step);
  // Where a dialect without a text limit stops filling, as its numbers do.
  static constexpr std::size_t kMaxTextWidth = 4096;
  std::size_t WidthCap(std::size_t textSize) const;
  void Prepend(std::string_view text);
  bool Matches(std::string_view argument) const;
  bool Table(std::string_view argument);
  bool Row(const Step &step, char give, char check);

  Dialect dialect_;
  const DialectLimits &limits_;
  TemplateRecord &record_;
  TemplateValue current_;
  std::string rest_;    // towards the scale
  std::string output_;  // from the scale
  int32_t row_ = 0;
};

}  // namespace vantrel
