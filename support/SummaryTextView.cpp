// The summary text view over the YASTControl kit, and tab panes switched by the tab's value.
#include <Support/SummaryTextView.h>

namespace {

// Sets up a YASTControl text view and replaces its text, and switches the panes of a tab control.
// Setup attaches the kit before setting any tag, then clears the text through the update function.
// The tab functions take panes as references or as control IDs looked up in the tab's window.
OSStatus setBoolean(ControlRef control, ResType tag, Boolean value) {
  return SetControlData(control, kControlEntireControl, tag, sizeof(value), &value);
}

}  // namespace

extern "C" {

OSStatus SetupTextViewControl(ControlRef control, SInt16 fontSize) {
  OSStatus status = YASTControlAttachToExistingControl(control);
  if (status != noErr) return status;
  setBoolean(control, kYASTControlFocusRingTag, false);
  // The size is passed as 16.16 fixed point, so 12 becomes 0x000C0000; the shift is done unsigned
  // because the size may be negative.
  SInt32 fixedSize = static_cast<SInt32>(static_cast<UInt32>(static_cast<SInt32>(fontSize)) << 16);
  SetControlData(control, kControlEntireControl, kYASTControlFontSizeTag, sizeof(fixedSize), &fixedSize);
  status = setBoolean(control, kYASTControlAttributeTag, false);
  UpdateSummaryTextView(control, CFSTR(""));
  return status;
}

OSStatus UpdateSummaryTextView(ControlRef control, CFStringRef text) {
  if (!text) return paramErr;
  OSStatus status = setBoolean(control, kYASTControlRedrawTag, false);
  if (status != noErr) return status;
  status = SetControlData(control, kControlEntireControl, kYASTControlTextTag, sizeof(text), &text);
  // Redrawing is turned back on even when setting the text failed, so an error does not leave it
  // off.
  setBoolean(control, kYASTControlRedrawTag, true);
  return status;
}

void UpdateTabControl(ControlRef tabControl, SInt32 paneCount, ControlRef* panes) {
  if (!tabControl) return;
  // Tab values count from 1: value 2 picks panes[1], and value 0 gives -1, which hides every pane.
  SInt32 selected = GetControl32BitValue(tabControl) - 1;
  if (panes) {
    for (SInt32 i = 0; i < paneCount; ++i) {
      ControlRef pane = panes[i];
      if (!pane) continue;
      if (i != selected) {
        SetControlVisibility(pane, false, false);
        DisableControl(pane);
        DeactivateControl(pane);
      } else {
        ActivateControl(pane);
        SetControlVisibility(pane, true, true);
        EnableControl(pane);
      }
    }
  }
  Draw1Control(tabControl);
}

void selectItemOfTabControl(ControlRef tabControl, int item, const UInt16* paneIDs) {
  if (!tabControl || !paneIDs) return;
  ControlID tabID{};
  if (GetControlID(tabControl, &tabID) != noErr) return;
  WindowRef window = GetControlOwner(tabControl);
  ControlRef chosen = nullptr;
  // Element 0 holds the count and the IDs follow it, so k and item both count from 1.
  for (int k = 1; k <= paneIDs[0]; ++k) {
    ControlID paneID{tabID.signature, static_cast<SInt32>(paneIDs[k])};
    ControlRef pane = nullptr;
    if (GetControlByID(window, &paneID, &pane) != noErr || !pane) continue;
    if (k != item) {
      SetControlVisibility(pane, false, false);
      DisableControl(pane);
    } else {
      chosen = pane;
    }
  }
  // The chosen pane appears only after the others are hidden; an item outside the list shows none.
  if (chosen) {
    EnableControl(chosen);
    SetControlVisibility(chosen, true, true);
  }
}

}  // extern "C"
