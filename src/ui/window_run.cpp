#include "ui/window_run.h"

#include "links/device_list.h"
#include "ui/gtk_loader.h"
#include "ui/handler_view.h"
#include "resources/interface_strings.h"
#include "ui/plugin_view.h"
#include "ui/unattended_view.h"

namespace vantrel {

std::unique_ptr<View> ChooseView(void *parentWindow, int windowKind) {
  const ProgressHandlerSlot handler = CurrentProgressHandler();
  if (handler.handler) return std::make_unique<HandlerView>(handler);
  if (const VtWindowPlugin *plugin = WindowPlugin()) {
    const auto parent = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(parentWindow));
    auto view = std::make_unique<PluginView>(*plugin, parent, windowKind);
    // A plugin whose window could not be made is dropped here, and the run goes on headless.
    if (view->Created()) return view;
  }
  return std::make_unique<HeadlessView>();
}

int RunTransferWindow(const WindowRunPlan &plan, void *parentWindow, int autoClose,
                      const RowLabeler &labeler) {
  const std::vector<CClient *> &devices = TheDeviceList().Entries();
  TheDeviceList().SetOutcomes({});
  if (devices.empty()) return 0;
  ProgressDialogSetup setup;
  setup.title = InterfaceStringUtf8(plan.titleSlot);
  setup.worker = plan.worker;
  setup.param = plan.param;
  setup.autoClose = autoClose != 0;
  setup.devices = devices;
  setup.labeler = labeler;
  // The view outlives the dialog, whose destruction joins the workers.
  std::unique_ptr<View> view = ChooseView(parentWindow);
  ProgressDialog dialog(std::move(setup));
  view->RunModal(dialog);
  std::vector<DeviceOutcome> outcomes(static_cast<std::size_t>(dialog.RowCount()));
  for (int row = 0; row < dialog.RowCount(); ++row) {
    outcomes[static_cast<std::size_t>(row)] = {dialog.Result(row), dialog.Error(row),
                                               dialog.Unconfirmed(row)};
  }
  TheDeviceList().SetOutcomes(std::move(outcomes));
  return 1;
}

}  // namespace vantrel
