// Records are kept as their bytes with the runs of zeros squeezed out: a
// PLU record is 2,352 bytes, nearly all of them empty text, so an item
// costs about what its values do, and two records are equal exactly when
// their packed forms are.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrel::fleet {

std::string PackRecord(std::string_view bytes);
// nullopt when the packed form does not make exactly size bytes.
std::optional<std::string> UnpackRecord(std::string_view packed, std::size_t size);

}  // namespace vantrel::fleet
