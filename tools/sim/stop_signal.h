// One-shot stop flag that every poll loop of the simulator can wait on: a
// pipe whose read end becomes readable for good once Trigger is called.
#pragma once

namespace vantrel::sim {

class StopSignal {
 public:
  StopSignal();
  ~StopSignal();
  StopSignal(const StopSignal &) = delete;
  StopSignal &operator=(const StopSignal &) = delete;

  void Trigger();
  // Include this descriptor (POLLIN) in a poll to wake up on stop.
  int Fd() const { return fds_[0]; }
  // Waits up to ms milliseconds; true when stop was triggered meanwhile.
  bool WaitFor(int ms) const;

 private:
  int fds_[2] = {-1, -1};
};

}  // namespace vantrel::sim
