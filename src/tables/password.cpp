#include "tables/password.h"

#include "protocol/codec.h"
#include "protocol/transfer.h"

namespace vantrel {

bool SetPassword(CClient &link, int32_t number, int32_t password) {
  if (password > kMaxPassword) return false;
  if (!SendFixedLine(link, CommandLine("DWL", "PAS"))) return false;
  if (!SendFixedLine(link, LineBuilder("PAS").Signed(number).Signed(password).Line())) return false;
  return SendFixedLine(link, CommandLine("END", "PAS"));
}

}  // namespace vantrel
