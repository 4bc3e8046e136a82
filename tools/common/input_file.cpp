/*
 * Reads an input file whole into memory and turns its bytes into UTF-8 text. ReadInputFile takes
 * the bytes under a size limit; TextAsUtf8 then checks them, or converts them when another
 * encoding is named. A byte that does not fit the encoding is reported with the path and its line.
 */
#include "input_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "errors.h"
#include "text_encoding.h"

namespace vantrel::common {

namespace {

struct FileCloser {
  void operator()(std::FILE *f) const { std::fclose(f); }
};

std::string TooLarge(const std::string &path, std::size_t maxBytes) {
  return path + ": the file is larger than " + std::to_string(maxBytes >> 20) +
         " MiB; split it into smaller files";
}

std::string LineOf(std::string_view text, std::size_t at) {
  return std::to_string(1 + std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

bool IsUtf8Name(const std::string &name) {
  std::string upper;
  for (char c : name)
    upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  return upper == "UTF-8" || upper == "UTF8";
}

}  // namespace

std::string ReadInputFile(const std::string &path, std::size_t maxBytes) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    throw InputError(path + ": cannot open the file for reading (" + SystemText(errno) + ")");
  }
  struct stat info {};
  // Asked of the open file and not of the path, so the answer holds for the very file read below.
  if (fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode)) {
    throw InputError(path + ": not a regular file; give a CSV or JSON file");
  }
  // Checked before the reserve, which would otherwise ask for as much memory as the file's size.
  if (static_cast<std::uintmax_t>(info.st_size) > maxBytes)
    throw InputError(TooLarge(path, maxBytes));
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  char chunk[1 << 16];
  for (;;) {
    const std::size_t n = std::fread(chunk, 1, sizeof chunk, file.get());
    if (bytes.size() + n > maxBytes) throw InputError(TooLarge(path, maxBytes));
    bytes.append(chunk, n);
    // A short read means the end or an error; ferror below tells the two apart.
    if (n < sizeof chunk) break;
  }
  if (std::ferror(file.get())) throw InputError(path + ": reading the file failed");
  return bytes;
}

std::string TextAsUtf8(std::string bytes, const std::string &encoding, const std::string &path) {
  if (IsUtf8Name(encoding)) {
    // The mark holds no line break, so removing it leaves the line numbers right.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    const std::size_t valid = ValidUtf8Prefix(bytes);
    if (valid != bytes.size()) {
      throw InputError(path + ":" + LineOf(bytes, valid) +
                       ": the file is not UTF-8; if it was saved as GBK, add --input-encoding GBK");
    }
    return bytes;
  }
  const TextEncoding from(encoding);
  std::size_t stopped = 0;
  std::optional<std::string> text = Convert(bytes, encoding.c_str(), "UTF-8", &stopped);
  if (!text) {
    // Counted in the bytes as saved, because stopped is used as an offset into them and not into
    // the converted text.
    throw InputError(path + ":" + LineOf(bytes, stopped) + ": the file is not " + from.Name() +
                     "; give the encoding it was saved in with --input-encoding");
  }
  // A BOM written in the file's own encoding (GB18030 has one) comes out as
  // the UTF-8 one.
  if (text->compare(0, 3, "\xEF\xBB\xBF") == 0) text->erase(0, 3);
  return *text;
}

}  // namespace vantrel::common
