// The device list window: connects the scales of a list text and searches
// the network for more on a worker thread of its own, one row per scale,
// closing by the "AutoClose=" rule. Any view of the window frame runs it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "ui/device_search_model.h"
#include "ui/device_search_worker.h"
#include "ui/queued_dialog.h"

namespace vantrel {

struct DeviceSearchSetup {
  DeviceSearchTask task;
  int32_t closeRule = 0;
  // Links already in the device list when the window opens.
  int devicesAtStart = 0;
  // connect, addDevice and search; the dialog supplies post and
  // deviceCount, and guards addDevice so that only the worker touches the
  // device list while the search runs.
  DeviceSearchPorts ports;
};

class DeviceSearchDialog : public QueuedDialog<SearchEvent> {
 public:
  explicit DeviceSearchDialog(DeviceSearchSetup setup);
  // Ends the search and joins the worker.
  ~DeviceSearchDialog() override;
  DeviceSearchDialog(const DeviceSearchDialog &) = delete;
  DeviceSearchDialog &operator=(const DeviceSearchDialog &) = delete;

  void Open(View &view) override;
  void Pump(View &view) override;
  void Cancel(View &view) override;

  // Asks the worker to stop and waits until it has ended.
  void EndSearch();
  const DeviceSearchModel &Model() const { return model_; }

 private:
  void Handle(View &view, const SearchEvent &event);
  void ShowRows(View &view, const std::vector<SearchRow> &before);
  int DeviceCount();

  DeviceSearchSetup setup_;
  DeviceSearchModel model_;
  std::mutex devicesMutex_;
  int deviceCount_;
  std::atomic<bool> cancel_{false};
  std::thread worker_;
  bool ended_ = false;
};

// The window as Vantrel_TxList runs it: links by KQ_Connect_NoCheck for the
// named scales and by KQ_Connect for the searched ones (5000 ms, 5000 ms,
// 1024 bytes), the UDP search, and the process-wide device list.
DeviceSearchSetup NetworkSearchSetup(const std::string &listText, int32_t searchTimeMs,
                                     int32_t closeRule);

// Vantrel_TxList's window: shown with the view the frame picks for
// parentWindow (its owner; null for none), returning once it has closed
// and its worker has ended.
void RunDeviceSearchWindow(const std::string &listText, int32_t searchTimeMs, int32_t closeRule,
                           void *parentWindow);

}  // namespace vantrel
