#include "ui/device_search_dialog.h"

#include "tables/link_lifecycle.h"
#include "links/device_list.h"
#include "ui/progress_dialog.h"
#include "ui/window_run.h"

namespace vantrel {

DeviceSearchDialog::DeviceSearchDialog(DeviceSearchSetup setup)
    : setup_(std::move(setup)),
      model_(setup_.closeRule, static_cast<std::size_t>(setup_.devicesAtStart)),
      deviceCount_(setup_.devicesAtStart) {
  DeviceSearchPorts &ports = setup_.ports;
  // The caller's function is copied first because the wrapper replaces it under the same name.
  // Adding and counting happen under one lock, so DeviceCount cannot miss a link that is already
  // in the list.
  auto add = ports.addDevice;
  ports.addDevice = [this, add](CClient *link) {
    std::lock_guard<std::mutex> lock(devicesMutex_);
    add(link);
    ++deviceCount_;
  };
  ports.deviceCount = [this] { return DeviceCount(); };
  ports.post = [this](const SearchEvent &e) { queue_.Post(e); };
}

DeviceSearchDialog::~DeviceSearchDialog() { EndSearch(); }

int DeviceSearchDialog::DeviceCount() {
  std::lock_guard<std::mutex> lock(devicesMutex_);
  return deviceCount_;
}

void DeviceSearchDialog::Open(View &view) {
  view.SetCaption(model_.Caption());
  AddRowColumns(view);
  view.SetCloseEnabled(false);
  // Started last, so the caption, the columns and the disabled Close are in place before the
  // worker can post.
  worker_ = std::thread([this] { RunDeviceSearch(setup_.task, setup_.ports, cancel_); });
}

void DeviceSearchDialog::Pump(View &view) {
  while (auto event = queue_.TryTake()) {
    // Events left over after the end are taken and dropped, so the view gets no cell updates after
    // EndDialog.
    if (ended_) continue;
    Handle(view, *event);
  }
}

void DeviceSearchDialog::Cancel(View &view) {
  cancel_.store(true);
  if (ended_) return;
  ended_ = true;
  view.EndDialog(kDialogResultClosed);
}

void DeviceSearchDialog::EndSearch() {
  cancel_.store(true);
  // A dialog that was never opened, or whose worker is already joined, has nothing to wait for, so
  // the destructor may repeat this call.
  if (worker_.joinable()) worker_.join();
}

void DeviceSearchDialog::Handle(View &view, const SearchEvent &event) {
  // A copy, because Apply changes the rows in place and ShowRows needs the earlier state to
  // compare with.
  std::vector<SearchRow> before = model_.Rows();
  // The count includes links listed before the window opened. With closeRule 0, one such link and
  // no scale found, Done arrives with a count of 1 and closes the window.
  bool close = model_.Apply(event, static_cast<std::size_t>(DeviceCount()));
  ShowRows(view, before);
  if (event.kind != SearchEvent::Kind::Done) return;
  view.Finished();
  if (close) {
    ended_ = true;
    view.EndDialog(kDialogResultClosed);
    return;
  }
  view.SetCaption(model_.Caption());
  view.SetCloseEnabled(true);
}

// Only what changed goes to the view; a new row starts with its address.
void DeviceSearchDialog::ShowRows(View &view, const std::vector<SearchRow> &before) {
  const std::vector<SearchRow> &rows = model_.Rows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int row = static_cast<int>(i);
    bool fresh = i >= before.size();
    if (fresh || rows[i].address != before[i].address) view.SetCell(row, 0, rows[i].address);
    if (fresh || rows[i].progress != before[i].progress) view.SetCell(row, 2, rows[i].progress);
    if (rows[i].hasLink && (fresh || !before[i].hasLink)) {
      view.SetRowState(row, rows[i].state);
      if (rows[i].state.status == RowStatus::Failed) view.ShowRow(row);
    }
  }
}

DeviceSearchSetup NetworkSearchSetup(const std::string &listText, int32_t searchTimeMs,
                                     int32_t closeRule) {
  DeviceSearchSetup setup;
  setup.task = {searchTimeMs, listText};
  setup.closeRule = closeRule;
  setup.devicesAtStart = TheDeviceList().Count();
  setup.ports.connect = [](const std::string &address, bool require) -> CClient * {
    TcpSettings settings;  // 5000 ms, 5000 ms, 1024 bytes
    // release gives up ownership here; the raw pointer then travels in the Device event and to
    // addDevice.
    return OpenTcpLink(address.c_str(), settings,
                       require ? ConnectCheck::Required : ConnectCheck::NoCheck)
        .release();
  };
  setup.ports.addDevice = [](CClient *link) { TheDeviceList().AddUnchecked(link); };
  return setup;
}

void RunDeviceSearchWindow(const std::string &listText, int32_t searchTimeMs, int32_t closeRule,
                           void *parentWindow) {
  // The view outlives the dialog, whose destruction joins the worker.
  std::unique_ptr<View> view = ChooseView(parentWindow, VANTREL_WINDOW_KIND_DEVICE_LIST);
  DeviceSearchDialog dialog(NetworkSearchSetup(listText, searchTimeMs, closeRule));
  view->RunModal(dialog);
  dialog.EndSearch();
}

}  // namespace vantrel
