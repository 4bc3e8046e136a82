// PLU fields reached by name, for the template engine of the batch
// front-ends. Names are compared without regard to case.
#pragma once

#include <string>
#include <string_view>

#include "vantrel/vantrel.h"

namespace vantrel {

// A value of the template engine: a number or a text.
struct TemplateValue {
  bool isText = false;
  double number = 0.0;
  std::string text;
};

// How the setting side treats TaxType and TaxRate: the string mode sets
// them like the other integers; the command-file dialect leaves them alone.
enum class TaxFields { Set, Ignore };

// Sets the named field from a value. An unknown name changes nothing. A
// text given for a number field is read as a decimal number (sign,
// fraction, exponent; 0 when it does not start with one).
void SetPluField(PluRecord &record, std::string_view name, const TemplateValue &value,
                 TaxFields tax = TaxFields::Set);

// Reads the named field; an unknown name reads as the number 0.
TemplateValue GetPluField(const PluRecord &record, std::string_view name);

}  // namespace vantrel
