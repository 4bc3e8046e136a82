/*
 * Keeps two barcode records and their wire text side by side, so that one fixture serves both
 * directions. Staging and the upload check build the same records, and the download and answer
 * texts share the same record lines, so a changed field needs the matching change in those lines.
 */
#include "barcode_sample.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vantrel::test {

namespace {

std::vector<BarcodeRecord> Samples() {
  BarcodeRecord first{};
  KQ_InitBarcode(&first);
  first.Number = 1;
  std::strcpy(first.Name, "EAN13 weight");
  first.Param1 = 13;
  first.Param2 = -2;
  BarcodeRecord second{};
  KQ_InitBarcode(&second);
  second.Number = 42;
  std::strcpy(second.Name, "two\r\nlines");
  second.Param4 = 7;
  std::strcpy(second.Pattern, "FFNNNNNWWWWWC");
  return {first, second};
}

// The first pattern is the one KQ_InitBarcode leaves. The CR LF inside the second name travels as
// one vertical tab, since CR LF ends a line.
const char kRecordLines[] = "BAR\t1\tEAN13 weight\t13\t-2\t0\t0\tA000A000A000A000A000A000\t\r\n"
                            "BAR\t42\ttwo\vlines\t0\t0\t0\t7\tFFNNNNNWWWWWC\t\r\n";

}  // namespace

void StageSampleBarcodes() {
  ASSERT_EQ(KQ_SetFirstBarcode(), 1);
  for (const BarcodeRecord &record : Samples()) ASSERT_EQ(KQ_SetNextBarcode(&record), 1);
}

std::string SampleBarcodeDownload() {
  return std::string("DWL\tBAR\t\r\n") + kRecordLines + "END\tBAR\t\r\n";
}

std::string SampleBarcodeAnswer() { return std::string(kRecordLines) + "END\t\r\n"; }

void ExpectSampleBarcodesUploaded(KQ_Link *link) {
  const std::vector<BarcodeRecord> expected = Samples();
  ASSERT_EQ(KQ_GetFirstBarcode(link), static_cast<int>(expected.size()));
  for (const BarcodeRecord &want : expected) {
    BarcodeRecord got{};
    ASSERT_EQ(KQ_GetNextBarcode(link, &got), 1);
    // Compares whole structs, bytes after each string's end included, so both sides start zeroed.
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "record " << want.Number;
  }
  BarcodeRecord extra{};
  EXPECT_EQ(KQ_GetNextBarcode(link, &extra), 0);
}

}  // namespace vantrel::test
