#include "platform/output_file.h"

#include "platform/win32/win32.h"

namespace vantrel::platform {

namespace {
HANDLE Raw(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
}  // namespace

// Others may read and write the file meanwhile, as the C runtime's own
// streams let them.
bool OutputFile::Create(const std::string &path) {
  Close();
  const std::wstring wide = win32::FromAnsi(path);
  if (wide.empty()) return false;
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  positionable_ = GetFileType(file) == FILE_TYPE_DISK;
  handle_ = reinterpret_cast<std::intptr_t>(file);
  return true;
}

bool OutputFile::WriteAt(uint64_t offset, std::string_view bytes) {
  if (!IsOpen()) return false;
  while (!bytes.empty()) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const DWORD chunk = bytes.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(Raw(handle_), bytes.data(), chunk, &written, positionable_ ? &at : nullptr) ||
        written == 0) {
      const DWORD error = GetLastError();
      writeError_ = error != 0 ? static_cast<int>(error) : ERROR_DISK_FULL;
      return false;
    }
    bytes.remove_prefix(written);
    offset += written;
  }
  return true;
}

bool OutputFile::Truncate(uint64_t size) {
  if (!IsOpen() || !positionable_) return false;
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(size);
  return SetFilePointerEx(Raw(handle_), at, nullptr, FILE_BEGIN) && SetEndOfFile(Raw(handle_));
}

void OutputFile::Close() {
  if (IsOpen()) CloseHandle(Raw(handle_));
  handle_ = kNone;
  positionable_ = false;
}

}  // namespace vantrel::platform
