// The list view's custom drawing: a row with an outcome gets its progress
// cell drawn here (a mark, a bar filled by its count, the cell's text on
// it), and a failed row its other cells in the error colour. The texts are
// the list's own; nothing drawn here is written into a cell.
#include <algorithm>

#include "ui/win32/dialog_window.h"
#include "ui/win32/dpi.h"

namespace vantrel::win32 {

namespace {

constexpr int kTextUnits = 260;

struct Palette {
  COLORREF errorText;
  COLORREF errorBack;
};

COLORREF Mix(COLORREF a, COLORREF b, int percentOfB) {
  auto part = [&](int x, int y) { return static_cast<BYTE>(x + (y - x) * percentOfB / 100); };
  return RGB(part(GetRValue(a), GetRValue(b)), part(GetGValue(a), GetGValue(b)),
             part(GetBValue(a), GetBValue(b)));
}

// Windows has no error colour among its system colours; this is the red
// its own messages use. A high-contrast desktop keeps its colours, and the
// mark tells the failed rows there.
Palette PaletteNow() {
  HIGHCONTRASTW contrast{};
  contrast.cbSize = sizeof contrast;
  const bool high = SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
                    (contrast.dwFlags & HCF_HIGHCONTRASTON);
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  if (high) return {GetSysColor(COLOR_WINDOWTEXT), window};
  const COLORREF red = RGB(0xC4, 0x2B, 0x1C);
  return {red, Mix(window, red, 14)};
}

void Fill(HDC dc, const RECT &r, COLORREF colour) {
  SetBkColor(dc, colour);
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

bool Selected(const DialogWindow &w, int row) {
  return SendMessageW(w.list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED) != 0;
}

// A quiet check mark in the grey of inactive text.
void DrawCheck(HDC dc, const RECT &box, int penWidth) {
  const int s = box.right - box.left;
  const POINT points[] = {{box.left + s * 2 / 10, box.top + s * 5 / 10},
                          {box.left + s * 4 / 10, box.top + s * 7 / 10},
                          {box.left + s * 8 / 10, box.top + s * 3 / 10}};
  HPEN pen = CreatePen(PS_SOLID, penWidth, GetSysColor(COLOR_GRAYTEXT));
  HGDIOBJ old = SelectObject(dc, pen);
  Polyline(dc, points, 3);
  SelectObject(dc, old);
  DeleteObject(pen);
}

void DrawBar(HDC dc, const RECT &bar, const RowDraw &r, COLORREF fill) {
  HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_GRAYTEXT));
  FrameRect(dc, &bar, frame);
  DeleteObject(frame);
  RECT inner{bar.left + 1, bar.top + 1, bar.right - 1, bar.bottom - 1};
  if (inner.right <= inner.left) return;
  const int done = std::clamp(r.done, 0, r.total);
  inner.right = inner.left + MulDiv(inner.right - inner.left, done, r.total);
  if (inner.right > inner.left) Fill(dc, inner, fill);
}

void DrawProgressCell(const DialogWindow &w, HDC dc, int row, const RowDraw &r) {
  RECT cell{};
  cell.top = kProgressCell;
  cell.left = LVIR_BOUNDS;
  SendMessageW(w.list, LVM_GETSUBITEMRECT, static_cast<WPARAM>(row),
               reinterpret_cast<LPARAM>(&cell));
  const Palette palette = PaletteNow();
  const bool failed = r.outcome == VANTREL_ROW_FAILED;
  const bool selected = Selected(w, row);
  const bool focused = GetFocus() == w.list;
  const COLORREF back = selected ? GetSysColor(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE)
                        : failed ? palette.errorBack
                                 : GetSysColor(COLOR_WINDOW);
  const COLORREF text = selected && focused ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                        : failed            ? palette.errorText
                                            : GetSysColor(COLOR_WINDOWTEXT);
  const int saved = SaveDC(dc);
  Fill(dc, cell, back);
  const int pad = Scaled(w, 2);
  const int size = MetricAt(SM_CXSMICON, w.dpi);
  const int height = cell.bottom - cell.top;
  const RECT mark{cell.left + pad, cell.top + (height - size) / 2, cell.left + pad + size,
                  cell.top + (height - size) / 2 + size};
  if (failed && w.errorIcon) {
    DrawIconEx(dc, mark.left, mark.top, w.errorIcon, size, size, 0, nullptr, DI_NORMAL);
  } else if (r.outcome == VANTREL_ROW_DONE) {
    DrawCheck(dc, mark, std::max(1, Scaled(w, 2)));
  }
  const RECT bar{mark.right + pad, cell.top + pad, cell.right - pad, cell.bottom - pad - 1};
  if (r.total > 0 && bar.right > bar.left + 2) {
    DrawBar(dc, bar, r,
            failed ? Mix(back, palette.errorText, 30)
                   : Mix(GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_HIGHLIGHT), 35));
  }
  wchar_t shown[kTextUnits] = {};
  LVITEMW item{};
  item.iSubItem = kProgressCell;
  item.pszText = shown;
  item.cchTextMax = kTextUnits;
  SendMessageW(w.list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  RECT place{bar.left + Scaled(w, 4), cell.top, cell.right - pad, cell.bottom};
  SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(w.list, WM_GETFONT, 0, 0)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, text);
  DrawTextW(dc, shown, -1, &place,
            DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  RestoreDC(dc, saved);
}

}  // namespace

LRESULT DrawRow(DialogWindow &w, NMLVCUSTOMDRAW &draw) {
  switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
      return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
      break;
    default:
      return CDRF_DODEFAULT;
  }
  const auto row = static_cast<std::size_t>(draw.nmcd.dwItemSpec);
  static const RowDraw kPlain;
  const RowDraw &r = row < w.rows.size() ? w.rows[row] : kPlain;
  // Every progress cell is drawn here, those without a mark too, so that
  // the texts of a column start at one place.
  if (draw.iSubItem == kProgressCell) {
    DrawProgressCell(w, draw.nmcd.hdc, static_cast<int>(row), r);
    return CDRF_SKIPDEFAULT;
  }
  if (r.outcome != VANTREL_ROW_FAILED || Selected(w, static_cast<int>(row))) {
    return CDRF_DODEFAULT;
  }
  const Palette palette = PaletteNow();
  draw.clrText = palette.errorText;
  draw.clrTextBk = palette.errorBack;
  return CDRF_NEWFONT;
}

// The system's error icon at the size of the window's small icons; the
// system keeps it, so it is never destroyed here.
void LoadRowMarks(DialogWindow &w) {
  const int size = MetricAt(SM_CXSMICON, w.dpi);
  w.errorIcon = static_cast<HICON>(LoadImageW(nullptr, MAKEINTRESOURCEW(32513 /* OIC_HAND */),
                                              IMAGE_ICON, size, size, LR_SHARED));
}

}  // namespace vantrel::win32
