// What uploads hold, counted against one total for the whole process, so
// that many scales streaming records at once cannot fill the machine even
// though each stays within its own upload's limits.
#pragma once

#include <atomic>
#include <cstddef>
#include <utility>

namespace vantrel {

class UploadCharge {
 public:
  UploadCharge() = default;
  ~UploadCharge() { Release(); }
  UploadCharge(UploadCharge &&other) noexcept : bytes_(std::exchange(other.bytes_, 0)) {}
  UploadCharge &operator=(UploadCharge &&other) noexcept {
    if (this != &other) {
      Release();
      bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
  }
  UploadCharge(const UploadCharge &) = delete;
  UploadCharge &operator=(const UploadCharge &) = delete;

  std::size_t Bytes() const { return bytes_; }
  // Raises this charge to bytes; false, changing nothing, when the process
  // would then hold more than limit.
  bool RaiseTo(std::size_t bytes, std::size_t limit) {
    if (bytes <= bytes_) return true;
    const std::size_t more = bytes - bytes_;
    const std::size_t before = Total().fetch_add(more);
    if (before + more > limit || before + more < before) {
      Total().fetch_sub(more);
      return false;
    }
    bytes_ = bytes;
    return true;
  }
  // Gives back what this charge holds beyond bytes.
  void LowerTo(std::size_t bytes) {
    if (bytes >= bytes_) return;
    Total().fetch_sub(bytes_ - bytes);
    bytes_ = bytes;
  }
  void Release() { Total().fetch_sub(std::exchange(bytes_, 0)); }

  // What every charge of the process holds together.
  static std::size_t Held() { return Total().load(); }

 private:
  static std::atomic<std::size_t> &Total() {
    static std::atomic<std::size_t> total{0};
    return total;
  }
  std::size_t bytes_ = 0;
};

}  // namespace vantrel
