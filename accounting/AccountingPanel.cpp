// The pane built from its nib, Open and Close, and the images' draw handler.
#include <Accounting/AccountingPanel.h>

#include <Accounting/AccountingControls.h>
#include <Accounting/AccountingEvents.h>
#include <Accounting/AccountingKeyFilter.h>
#include <Accounting/AccountingMaps.h>
#include <Accounting/AccountingText.h>
#include <Support/ControlLayout.h>
#include <Support/ImageImportManager.h>
#include <Support/LocalizedControls.h>
#include <Support/PDEHooks.h>
#include <Support/SettingMaps.h>

#include <initializer_list>
#include <new>

namespace {

// The Print button's property naming the bundle whose help book the Help commands open.
constexpr OSType kHelpBundlePropertyTag = PDE_FOUR_CHAR('M', 'B', 'N', 'D');

const EventTypeSpec kCommandEvents[] = {{kEventClassCommand, kEventCommandProcess}};
const EventTypeSpec kHitEvents[] = {{kEventClassControl, kEventControlHit}};
const EventTypeSpec kDrawEvents[] = {{kEventClassControl, kEventControlDraw}};

// Best-rectangle options: both sides pinned (3), and the top as well for the wrapped message (7).
constexpr UInt32 kPinSides = kBestRectPinLeft | kBestRectPinRight;
constexpr UInt32 kPinSidesAndTop = kPinSides | kBestRectPinTop;

// A static text of the pane: its localized text, then its best rectangle.
ControlRef setUpText(AccountingContext* ctx, SInt32 number, CFStringRef key, UInt32 options) {
  ControlRef control = FindAccountingControl(ctx->hostWindow, number);
  if (!control) return nullptr;
  SetLocalizedStaticText(ctx->pluginBundle, key, control);
  SetControlBestRect(control, options, nullptr, nullptr);
  return control;
}

// A button or check box of the pane: its localized title, then its best rectangle.
ControlRef setUpTitled(AccountingContext* ctx, SInt32 number, CFStringRef key) {
  ControlRef control = FindAccountingControl(ctx->hostWindow, number);
  if (!control) return nullptr;
  SetLocalizedControlTitle(ctx->pluginBundle, key, control);
  SetControlBestRect(control, kPinSides, nullptr, nullptr);
  return control;
}

ControlRef setUpPopup(AccountingContext* ctx, SInt32 number, const SettingMap* map, SInt32 value) {
  ControlRef popup = FindAccountingControl(ctx->hostWindow, number);
  if (!popup) return nullptr;
  PopulatePopupButtonFromMap(ctx->pluginBundle, popup, map, kNoJobContext, 0);
  SetPopupButtonToTicketValue(popup, value);
  return popup;
}

// Builds the pane the first time: the nib window's root control moved to the centre of the
// parent user pane and embedded in it, hidden, the nib window disposed of. The pane stays hidden
// while Open fills it, so that its texts, icon and shown controls are not painted one by one,
// half laid out, as each setter runs; Open shows it once it is complete.
OSStatus embedPaneFromNib(AccountingContext* ctx) {
  IBNibRef nib = nullptr;
  if (OSStatus status = CreateNibReferenceWithCFBundle(ctx->pluginBundle, CFSTR("Accounting"), &nib)) return status;
  WindowRef nibWindow = nullptr;
  OSStatus status = CreateWindowFromNib(nib, CFSTR("Window"), &nibWindow);
  if (status != noErr) {
    DisposeNibReference(nib);
    return status;
  }
  if (ControlRef pane = FindAccountingControl(nibWindow, kPaneRootID)) {
    Rect embedder{};
    Rect bounds{};
    GetControlBounds(ctx->embedderControl, &embedder);
    GetControlBounds(pane, &bounds);
    Rect centred = CenteredPaneBounds(embedder, bounds);
    SetControlBounds(pane, &centred);
    SetControlVisibility(pane, false, false);
    EmbedControl(pane, ctx->embedderControl);
  }
  DisposeWindow(nibWindow);
  DisposeNibReference(nib);
  return noErr;
}

// Installs accountingEventHandler for the control hits of the pane's root control, and the one
// key filter of the two default-code fields.
OSStatus installPaneHandlers(AccountingContext* ctx) {
  ctx->panelHandlerUPP = NewEventHandlerUPP(accountingEventHandler);
  OSStatus status = InstallEventHandler(GetControlEventTarget(ctx->panelControl), ctx->panelHandlerUPP, 1, kHitEvents, ctx,
                                        &ctx->panelHandlerRef);
  ctx->keyFilterUPP = NewControlKeyFilterUPP(accountKeyFilter);
  for (ControlRef field : {ctx->defaultUserIDField, ctx->defaultAccountIDField})
    if (field) SetControlData(field, kControlEntireControl, kControlEditTextKeyFilterTag, sizeof ctx->keyFilterUPP, &ctx->keyFilterUPP);
  return status;
}

}  // namespace

// The image manager over the bundle's Resources folder, made once per record.
void ensureAccountingImageManager(AccountingContext* ctx) {
  if (ctx->imageManager || !ctx->pluginBundle) return;
  CFURLRef resources = CFBundleCopyResourcesDirectoryURL(ctx->pluginBundle);
  if (!resources) return;
  FSRef folder{};
  if (CFURLGetFSRef(resources, &folder)) ctx->imageManager = new (std::nothrow) ImageImportManager(folder);
  CFRelease(resources);
}


Rect CenteredPaneBounds(const Rect& embedder, const Rect& pane) noexcept {
  const int embedderWidth = embedder.right - embedder.left;
  const int embedderHeight = embedder.bottom - embedder.top;
  const int width = pane.right - pane.left;
  const int height = pane.bottom - pane.top;
  // Integer division truncates toward zero, as the halving must.
  const SInt16 left = static_cast<SInt16>(embedder.left + (embedderWidth / 2 - width / 2));
  const SInt16 top = static_cast<SInt16>(embedder.top + (embedderHeight / 2 - height / 2));
  return Rect{top, left, static_cast<SInt16>(top + height), static_cast<SInt16>(left + width)};
}

void RemoveAccountingCommandHandler(AccountingContext* ctx) noexcept {
  if (ctx->commandHandlerRef) RemoveEventHandler(ctx->commandHandlerRef);
  ctx->commandHandlerRef = nullptr;
  if (ctx->commandHandlerUPP) DisposeEventHandlerUPP(ctx->commandHandlerUPP);
  ctx->commandHandlerUPP = nullptr;
}

void RemoveAccountingPaneHandlers(AccountingContext* ctx) noexcept {
  // An installation whose control went with its window is gone already; removing it again only
  // answers paramErr.
  if (ctx->panelHandlerRef) RemoveEventHandler(ctx->panelHandlerRef);
  ctx->panelHandlerRef = nullptr;
  if (ctx->panelHandlerUPP) DisposeEventHandlerUPP(ctx->panelHandlerUPP);
  ctx->panelHandlerUPP = nullptr;
  if (ctx->drawHandlerRef) RemoveEventHandler(ctx->drawHandlerRef);
  ctx->drawHandlerRef = nullptr;
  if (ctx->drawHandlerUPP) DisposeEventHandlerUPP(ctx->drawHandlerUPP);
  ctx->drawHandlerUPP = nullptr;
  if (ctx->keyFilterUPP) {
    ControlKeyFilterUPP none = nullptr;
    for (ControlRef field : {ctx->defaultUserIDField, ctx->defaultAccountIDField})
      if (field && IsValidControlHandle(field))
        SetControlData(field, kControlEntireControl, kControlEditTextKeyFilterTag, sizeof none, &none);
    DisposeControlKeyFilterUPP(ctx->keyFilterUPP);
    ctx->keyFilterUPP = nullptr;
  }
}

OSStatus InitializeWindow(AccountingContext* ctx) {
  if (!ctx) return paramErr;
  setUpText(ctx, kPaneSystemLabelID, CFSTR("Accounting System"), kPinSides);
  ctx->noAccountingMessage = setUpText(ctx, kPaneNoAccountingMessageID, CFSTR("No Accounting Message"), kPinSidesAndTop);
  ctx->accountingPopup = setUpPopup(ctx, kPaneAccountingPopupID, AccountingMap, ctx->accountingMode);
  ctx->accountingIcon = FindAccountingControl(ctx->hostWindow, kPaneAccountingIconID);
  if (ctx->accountingIcon && !ctx->drawHandlerRef) {
    ctx->drawHandlerUPP = NewEventHandlerUPP(AccountingDrawEventHandler);
    InstallEventHandler(GetControlEventTarget(ctx->accountingIcon), ctx->drawHandlerUPP, 1, kDrawEvents, ctx,
                        &ctx->drawHandlerRef);
  }
  ctx->promptEveryJobButton = setUpTitled(ctx, kPanePromptEveryJobID, CFSTR("Prompt for Every Job"));
  ctx->maskUserIDCheckBox = setUpTitled(ctx, kPaneMaskUserIDID, CFSTR("Mask User ID"));
  ctx->maskAccountIDCheckBox = setUpTitled(ctx, kPaneMaskAccountIDID, CFSTR("Mask Account ID"));
  ctx->useDefaultCodesButton = setUpTitled(ctx, kPaneUseDefaultCodesID, CFSTR("Use Default Accounting Codes"));
  ctx->defaultUserIDLabel = setUpText(ctx, kPaneDefaultUserIDLabelID, CFSTR("Default User ID:"), kPinSides);
  ctx->defaultUserIDField = FindAccountingControl(ctx->hostWindow, kPaneDefaultUserIDFieldID);
  ctx->defaultAccountIDLabel = setUpText(ctx, kPaneDefaultAccountIDLabelID, CFSTR("Default Account ID:"), kPinSides);
  ctx->defaultAccountIDField = FindAccountingControl(ctx->hostWindow, kPaneDefaultAccountIDFieldID);
  ctx->accountTypeLabel = setUpText(ctx, kPaneAccountTypeLabelID, CFSTR("Default Account Type:"), kPinSides);
  ctx->accountTypePopup = setUpPopup(ctx, kPaneAccountTypePopupID, AccountingTypeMap, ctx->accountType);
  ctx->auxiliaryInterfaceCheckBox = setUpTitled(ctx, kPaneAuxiliaryInterfaceID, CFSTR("Auxiliary Accounting Interface"));
  // The mask boxes show the record's flags from the start, not the nib's.
  if (ctx->maskUserIDCheckBox) SetControl32BitValue(ctx->maskUserIDCheckBox, ctx->maskUserID);
  if (ctx->maskAccountIDCheckBox) SetControl32BitValue(ctx->maskAccountIDCheckBox, ctx->maskAccountID);
  return noErr;
}

OSStatus AccountingDrawEventHandler(EventHandlerCallRef, EventRef event, void* userData) {
  const AccountingContext* ctx = static_cast<const AccountingContext*>(userData);
  if (!ctx || !event || GetEventClass(event) != kEventClassControl || GetEventKind(event) != kEventControlDraw)
    return eventNotHandledErr;
  ControlRef control = nullptr;
  if (GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof control, nullptr, &control) != noErr ||
      !control)
    return eventNotHandledErr;
  if (control == ctx->accountingIcon) {
    DrawImage(ctx->accountingMode == 1 ? CFSTR("Accounting-Off.gif") : CFSTR("Accounting-On.gif"), control, false);
    return noErr;
  }
  if (control == ctx->errorIcon) {
    DrawImage(CFSTR("ErrorIcon.gif"), control, false);
    return noErr;
  }
  return eventNotHandledErr;
}

OSStatus Open(PMPDEContext context) noexcept {
  OSStatus status = SarviPDEOpen(context);
  AccountingContext* ctx = static_cast<AccountingContext*>(context);
  if (!ctx) return kPMInvalidPDEContext;
  // Two Opens without a Close would otherwise leave an installation nobody removes.
  RemoveAccountingCommandHandler(ctx);
  ctx->commandHandlerUPP = NewEventHandlerUPP(accountingEventHandler);
  ctx->hostWindow = GetControlOwner(ctx->embedderControl);
  if (EventTargetRef target = GetWindowEventTarget(ctx->hostWindow))
    InstallEventHandler(target, ctx->commandHandlerUPP, 1, kCommandEvents, ctx, &ctx->commandHandlerRef);

  if (ctx->printButton) {
    CFBundleRef help = nullptr;
    ByteCount got = 0;
    if (GetControlProperty(ctx->printButton, kSarviPDEPropertyCreator, kHelpBundlePropertyTag, sizeof help, &got, &help) ==
            noErr &&
        got == sizeof help)
      ctx->helpBundle = help;
  }
  if (ctx->panelBuilt) return status;

  if (OSStatus nibStatus = embedPaneFromNib(ctx)) return nibStatus;
  ensureAccountingImageManager(ctx);
  ctx->panelControl = FindAccountingControl(ctx->hostWindow, kPaneRootID);
  InitializeWindow(ctx);
  if (ctx->promptForEveryJob == 0) {
    WriteFieldText(ctx->defaultUserIDField, kControlEditTextPasswordTag, ctx->defaultUserID);
    WriteFieldText(ctx->defaultAccountIDField, kControlEditTextPasswordTag, ctx->defaultAccountID);
  }
  if (ctx->auxiliaryInterfaceCheckBox) SetControl32BitValue(ctx->auxiliaryInterfaceCheckBox, ctx->auxiliaryInterface);
  status = installPaneHandlers(ctx);
  setControls(ctx);
  // Shown without a paint of its own: the window's next paint draws the finished pane whole.
  if (ctx->panelControl) SetControlVisibility(ctx->panelControl, true, false);
  ctx->panelBuilt = true;
  return status;
}

OSStatus Close(PMPDEContext context) noexcept {
  OSStatus status = SarviPDEClose(context);
  AccountingContext* ctx = static_cast<AccountingContext*>(context);
  if (!ctx) return kPMInvalidPDEContext;
  RemoveAccountingCommandHandler(ctx);
  return status;
}
