// Resource numbers shared by the resource script and the window code.
#pragma once

#define VANTREL_IDD_PROGRESS 101
#define VANTREL_IDD_DEVICE_LIST 102
#define VANTREL_IDC_LIST 1001
// The progress window's status line, added at run time: no resource holds it.
#define VANTREL_IDC_STATUS_LINE 1002
// Window property holding the dialog resource a window was made from.
#define VANTREL_DIALOG_PROP L"Vantrel.DialogResource"
// First of the messages posted to a window from other threads.
#define VANTREL_WM_TRANSFER_PROGRESS (WM_APP + 100)
