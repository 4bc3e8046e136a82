// A host program that opens a USB link once and ends: exit code 0 when
// there was no device (the usual case), 1 when a link came back.
#include "vantrel/vantrel.h"

int main() {
  KQ_Link *link = KQ_OpenUsb(0x1A2B, 0x0C01, 0x81, 0x02, 100, 64);
  if (!link) return 0;
  KQ_Close(link);
  return 1;
}
