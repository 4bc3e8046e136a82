// The steps in which the command-file dialect of the step language differs
// from the string mode, towards the scale. The step engine hands each step
// here first when it runs this dialect; a step not handled here is
// evaluated as in the string mode.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "tables/plu_fields.h"

namespace vantrel {

using FieldSetter = std::function<void(std::string_view name, const TemplateValue &value)>;

// The step's answer (false: stop) when the dialect has its own rule for it,
// nothing when the common rule applies.
std::optional<bool> CommandFileStepToScale(char command, std::string_view argument,
                                           TemplateValue &current, const FieldSetter &setField);

// The PLU fields this dialect's "@" step sets: names with their exact case,
// TaxType and TaxRate left out.
enum class CommandFileField { None, Text, Number };
CommandFileField CommandFileFieldKind(std::string_view name);

}  // namespace vantrel
