/*
 * Turns font and bitmap files into nibble text held in one process-wide store, and sends that text
 * to a scale. Loading only fills the store; a later download opens with a DWL line, streams each
 * non-empty text in pieces and finishes with EndDownload. The clears speak to the scale alone and
 * leave the store as it is.
 */
#include "tables/font_bitmap.h"

#include "platform/file_read.h"
#include "protocol/codec.h"

namespace vantrel {

namespace {

constexpr std::string_view kFontCode = "FNT";
constexpr std::string_view kBitmapCode = "BMP";

int LoadInto(std::string &store, const char *path) {
  std::string bytes;
  if (!path || !platform::ReadFileWhole(path, bytes)) return 0;
  if (!bytes.empty()) store = NibbleText(bytes);
  return 1;
}

// One record line in pieces: the head (code, and the slot for a bitmap),
// the data 1024 characters per call, then the closing TAB and CR LF.
template <typename OnPiece>
bool SendPieces(CClient &link, std::string_view head, std::string_view data, OnPiece onPiece) {
  if (!link.SendLine(head)) return false;
  for (std::size_t sent = 0; sent < data.size();) {
    // substr stops at the end of the data, so 2500 characters go out as 1024, 1024 and 452.
    std::string_view piece = data.substr(sent, kPieceSize);
    if (!link.SendLine(piece)) return false;
    sent += piece.size();
    // The callback gets the running total, not the piece's size, and only after the piece was
    // sent.
    onPiece(sent);
  }
  return link.SendLine("\t\r\n");
}

// Observers count in 32 bits; a longer text reports INT32_MAX instead of wrapping to a negative
// number.
int32_t Clamp32(std::size_t n) { return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n); }

}  // namespace

std::string NibbleText(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    // 0xA7 becomes 0x4A 0x47, "JG". Output stays within 0x40 to 0x4F, so the data can't contain
    // the TAB, CR or LF that closes its line.
    text.push_back(static_cast<char>(0x40 + (b >> 4)));
    text.push_back(static_cast<char>(0x40 + (b & 0x0F)));
  }
  return text;
}

FontBitmapStore &TheFontBitmaps() {
  static FontBitmapStore store;
  return store;
}

bool DownloadFont(CClient &link, const FontBitmapStore &store, TransferObserver *observer) {
  if (!SendFixedLine(link, CommandLine("DWL", kFontCode))) return false;
  const std::string &font = store.font;
  if (!font.empty()) {
    if (observer) observer->Started(Clamp32(font.size()));
    // A font of 1500 characters reports Started(1500), Progress(1023) and Progress(1499).
    bool sent = SendPieces(link, LineBuilder(kFontCode).Line(), font, [&](std::size_t done) {
      if (observer) observer->Progress(Clamp32(done - 1));
    });
    if (!sent) return false;
  }
  return EndDownload(link, kFontCode);
}

bool DownloadBitmaps(CClient &link, const FontBitmapStore &store, TransferObserver *observer) {
  if (!SendFixedLine(link, CommandLine("DWL", kBitmapCode))) return false;
  if (observer) observer->Started(kBitmapSlots);
  for (int32_t slot = 1; slot <= kBitmapSlots; ++slot) {
    const std::string &data = store.bitmaps[static_cast<std::size_t>(slot - 1)];
    if (data.empty()) continue;
    // The string owns the head, which must outlast the temporary builder.
    std::string head = LineBuilder(kBitmapCode).Signed(slot).Take();
    if (!SendPieces(link, head, data, [](std::size_t) {})) return false;
    if (observer) observer->Progress(slot - 1);
  }
  return EndDownload(link, kBitmapCode);
}

int DownloadFontTable(CClient *link, TransferObserver *observer) {
  if (!Usable(link)) return 0;
  return DownloadFont(*link, TheFontBitmaps(), observer) ? 1 : 0;
}

int DownloadBitmapTable(CClient *link, TransferObserver *observer) {
  if (!Usable(link)) return 0;
  return DownloadBitmaps(*link, TheFontBitmaps(), observer) ? 1 : 0;
}

int LoadFont(const char *path) { return LoadInto(TheFontBitmaps().font, path); }

int LoadBitmap(int32_t slot, const char *path) {
  // Checked before the file is touched.
  if (slot < 1 || slot > kBitmapSlots) return 0;
  return LoadInto(TheFontBitmaps().bitmaps[static_cast<std::size_t>(slot - 1)], path);
}

int ClearFont(CClient *link) {
  if (!Usable(link)) return 0;
  // The font clear carries no count.
  if (!SendFixedLine(*link, CommandLine("CLR", kFontCode))) return 0;
  // The result is 1 only when the closing line was sent and ConfirmIfAsked then succeeded.
  return SendFixedLine(*link, "CLR\tEND\t") && ConfirmIfAsked(*link) ? 1 : 0;
}

int ClearBitmap(CClient *link, int32_t n) {
  if (!Usable(link)) return 0;
  return ClearTable(*link, kBitmapCode, n) ? 1 : 0;
}

}  // namespace vantrel
