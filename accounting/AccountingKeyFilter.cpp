// The accounting code key filter.
#include <Accounting/AccountingKeyFilter.h>

#include <Plugin/AccountingContext.h>

namespace {

// Decides for each keystroke whether a character may enter an accounting code field; the pane and
// the prompt both install this filter on their User ID and Account ID fields. The length test runs
// first and exempts editing keys and typing over a selection, then the character test applies at
// any length. The accounting mode comes from the global gContext, because the filter's arguments
// carry no record.
enum : SInt16 { kBackspace = 8, kForwardDelete = 127, kLeftArrow = 28, kRightArrow = 29 };

// Characters that a code may not hold, at any length.
constexpr SInt16 kRefusedCharacters[] = {',', '"', '\'', ':', ';', '/', '\\', '|', '{', '}', '[', ']', '>', '<', '?'};

bool isEditingKey(SInt16 c) { return c == kBackspace || c == kForwardDelete || c == kLeftArrow || c == kRightArrow; }

bool isRefused(SInt16 c) {
  for (SInt16 refused : kRefusedCharacters)
    if (c == refused) return true;
  return false;
}

bool isCodeField(SInt32 number) { return number == 122 || number == 126 || number == 501 || number == 503; }

bool accountingOn(const AccountingContext* ctx) {
  return ctx && (ctx->accountingMode == 2 || ctx->accountingMode == 3 || ctx->accountingMode == 9);
}

ControlKeyFilterResult refuse() {
  SysBeep(10);
  return kControlKeyFilterBlockKey;
}

// The field's text length in bytes: password fields keep it under 'pass', others under 'text'.
Size textLength(ControlRef control) {
  Size size = 0;
  if (GetControlDataSize(control, kControlEntireControl, kControlEditTextPasswordTag, &size) == noErr) return size;
  size = 0;
  if (GetControlDataSize(control, kControlEntireControl, kControlEditTextTextTag, &size) == noErr) return size;
  return 0;
}

}  // namespace

ControlKeyFilterResult accountKeyFilter(ControlRef control, SInt16*, SInt16* charCode, EventModifiers*) {
  if (!charCode) return kControlKeyFilterPassKey;
  const SInt16 c = *charCode;

  ControlID id{};
  const bool known = control && GetControlID(control, &id) == noErr;
  // With an unlisted control number, or in mode 1, the limit is 0: even an empty field then meets
  // it, so only editing keys and typing over a selection get past the length test.
  const Size limit = known && isCodeField(id.id) && accountingOn(gContext) ? kAccountCodeFieldLimit : 0;

  ControlEditTextSelectionRec selection{};
  Size got = 0;
  if (control)
    GetControlData(control, kControlEntireControl, kControlEditTextSelectionTag, sizeof selection, &selection, &got);
  // Without a control both ends stay 0, which counts as no selection.
  const bool nothingSelected = selection.selStart == selection.selEnd;
  if (nothingSelected && textLength(control) >= limit && !isEditingKey(c)) return refuse();
  if (isRefused(c)) return refuse();
  return kControlKeyFilterPassKey;
}
