// Fonts and bitmaps: files the library does not look into. Each is read as
// bytes, kept as nibble text in a process-wide store and sent as the one
// field of a record line (FNT, or BMP with its slot number).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/transfer.h"
#include "vantrel/vantrel.h"

namespace vantrel {

inline constexpr int kBitmapSlots = 15;
// The data field goes to the link in pieces of this many characters.
inline constexpr std::size_t kPieceSize = 1024;

// Every byte b becomes the two characters 0x40 + (b >> 4), 0x40 + (b & 0x0F).
std::string NibbleText(std::string_view bytes);

struct FontBitmapStore {
  std::string font;
  std::array<std::string, kBitmapSlots> bitmaps;  // slot k at index k - 1
};
FontBitmapStore &TheFontBitmaps();

// The downloads. Font: Started(characters) before "FNT\t" and
// Progress(characters sent - 1) after each piece, nothing with no font.
// Bitmaps: Started(15) after the opening line, Progress(slot - 1) after each
// non-empty slot's line.
bool DownloadFont(CClient &link, const FontBitmapStore &store,
                  TransferObserver *observer = nullptr);
bool DownloadBitmaps(CClient &link, const FontBitmapStore &store,
                     TransferObserver *observer = nullptr);

// Bodies of the window workers: 1 on success, 0 on failure or for a null
// or closed link.
int DownloadFontTable(CClient *link, TransferObserver *observer);
int DownloadBitmapTable(CClient *link, TransferObserver *observer);

// Export bodies. A file that held no byte leaves the store as it was.
int LoadFont(const char *path);
int LoadBitmap(int32_t slot, const char *path);
int ClearFont(CClient *link);
int ClearBitmap(CClient *link, int32_t n);

}  // namespace vantrel
