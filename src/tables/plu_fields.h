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

// A text read as a number the way the template engine reads one: leading
// white space, an optional sign, digits with an optional decimal point and
// exponent, in the classic C form whatever the locale; 0 when the text does
// not start with a number. Hex forms, "inf" and "nan" are not numbers here.
double TextAsNumber(std::string_view text);

// Sets the named field from a value. An unknown name changes nothing. A
// text given for a number field is read as a decimal number (sign,
// fraction, exponent; 0 when it does not start with one) and an integer
// field takes it truncated toward zero, saturated to the 32-bit range (NaN
// gives 0). A number given for a text field is written with six decimals
// ("%f" in the C locale).
// Texts are cut to their field (Index to 23 bytes, the others to 255).
void SetPluField(PluRecord &record, std::string_view name, const TemplateValue &value,
                 TaxFields tax = TaxFields::Set);

// Reads the named field; an unknown name reads as the number 0.
TemplateValue GetPluField(const PluRecord &record, std::string_view name);

}  // namespace vantrel
