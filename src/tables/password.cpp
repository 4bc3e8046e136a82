/*
 * Sends one numbered password to the scale as a single record line, after checking its upper
 * limit.
 */
#include "tables/password.h"

#include "protocol/codec.h"
#include "protocol/transfer.h"

namespace vantrel {

bool DownloadPassword(CClient &link, int32_t number, int32_t password) {
  if (password > kMaxPassword) return false;
  return DownloadLine(link, "PAS", LineBuilder("PAS").Signed(number).Signed(password).Line());
}

}  // namespace vantrel
