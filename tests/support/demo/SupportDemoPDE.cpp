// A small print-dialog extension built from the support library alone, to see through the real
// host what a pane made of its helpers looks like. Its pane comes from a nib: a caption sized to
// its text, a paper popup whose choice goes into the ticket, a finisher popup with an entry that
// depends on an installed feature, an icon drawn centred in a user pane, a code field limited
// to three or four digits whose input-status events are reported on standard error, and a
// button that runs the custom value dialog of the Accounting bundle's "Utilities" nib.
#include <CoreFoundation/CFRef.h>
#include <Printing/PDEInterface.h>
#include <Support/ControlLayout.h>
#include <Support/CustomValueDialog.h>
#include <Support/ImageImportManager.h>
#include <Support/LimitedInput.h>
#include <Support/LocalizedControls.h>
#include <Support/PDEHooks.h>
#include <Support/SettingMaps.h>
#include <Support/TicketAccess.h>
#include <Toolbox/Toolbox.h>

#include <cstdio>
#include <new>

namespace {

#define kDemoBundleID "test.pdehost.supportdemo"
#define kDemoFactoryID "3F687AAB-5349-4307-A8FF-36B1E5EC6FE5"
// The ticket item that holds the paper popup's value, and the client that writes it.
#define kDemoPaperKey CFSTR("test.supportdemo.paper")
#define kDemoClient CFSTR("test.supportdemo")
#define kDemoIconFile CFSTR("Mark.png")

const OSType kDemoSignature = PDE_FOUR_CHAR('D', 'E', 'M', 'O');
enum {
  kRootPaneID = 1,
  kPaperPopupID = 2,
  kFinisherPopupID = 3,
  kCaptionID = 4,
  kIconPaneID = 5,
  kCodeLabelID = 6,
  kCodeFieldID = 7,
  kCustomButtonID = 8,
  kCustomTextID = 9
};
const UInt32 kPaneWidth = 360;
const UInt32 kPaneHeight = 176;
// The bundle whose "Utilities" nib, strings and help book the custom value dialog uses.
#define kAccountingBundleID CFSTR("com.sarvi.print.pde.Accounting_kp240mnc")

// Paper: the printer's own choice first, then two papers of the demo's own.
enum { kPlainPaper = 1201, kHeavyPaper = 1202 };
const SettingMap kPaperMap[] = {
    {CFSTR("PrinterDefault"), kPrinterDefaultTicketValue, 0, nullptr, false},
    {CFSTR("Plain"), kPlainPaper, 0, nullptr, false},
    {CFSTR("Heavy"), kHeavyPaper, 0, nullptr, false},
    {nullptr, 0, 0, nullptr, false},
};

// Finisher: stapling only with the stapler installed, offset stacking only without it.
const SettingMap kFinisherMap[] = {
    {CFSTR("NoFinisher"), 1, 0, nullptr, false},
    {CFSTR("Stapler"), 2, 0, CFSTR("Stapler"), true},
    {CFSTR("OffsetStack"), 3, 0, CFSTR("Stapler"), false},
    {nullptr, 0, 0, nullptr, false},
};

struct DemoContext {
  CFBundleRef bundle = nullptr;  // borrowed: the bundle lives while its code runs
  CFStringRef title = nullptr;   // owned, handed to the host in Prolog
  ControlRef parent = nullptr;   // the host's user pane, borrowed
  PMPrintSession session = nullptr;
  // The demo's settings between a Sync and the pane: ticket key -> CFIndex number.
  CFMutableDictionaryRef settings = nullptr;
  WindowRef nibWindow = nullptr;  // the nib's window, emptied of the pane; disposed at Terminate
  ControlRef root = nullptr;      // the pane, moved into parent
  ControlRef paperPopup = nullptr;
  ControlRef codeField = nullptr;
  ControlRef customText = nullptr;
  ImageImportManager* images = nullptr;
};

// The paper value the settings hold; the printer's default when they hold none.
SInt32 storedPaper(const DemoContext* ctx) {
  CFIndex value = kPrinterDefaultTicketValue;
  if (!GetCFIndexFromCFDictionary(ctx->settings, kDemoPaperKey, &value)) return kPrinterDefaultTicketValue;
  return static_cast<SInt32>(value);
}

ControlRef demoControl(WindowRef window, SInt32 id) {
  ControlID controlID{kDemoSignature, id};
  ControlRef control = nullptr;
  if (GetControlByID(window, &controlID, &control) != noErr) return nullptr;
  return control;
}

// An image manager over the bundle's Resources folder; NULL when the folder cannot be had.
ImageImportManager* makeImageManager(CFBundleRef bundle) {
  CFRef<CFURLRef> resources(CFBundleCopyResourcesDirectoryURL(bundle));
  FSRef folder{};
  if (!resources || !CFURLGetFSRef(resources.get(), &folder)) return nullptr;
  return new (std::nothrow) ImageImportManager(folder);
}

// Names the picture that the icon pane's draw handler shows: the file name as UTF-16 units.
OSStatus nameIcon(ControlRef pane, CFStringRef file) {
  CFIndex length = CFStringGetLength(file);
  UniChar units[64];
  if (length > static_cast<CFIndex>(sizeof units / sizeof units[0])) return paramErr;
  CFStringGetCharacters(file, CFRangeMake(0, length), units);
  return SetControlProperty(pane, kSarviPDEPropertyCreator, kSarviPDEImagePropertyTag,
                            static_cast<ByteCount>(length) * sizeof(UniChar), units);
}

// Reports the code field's input-status events on standard error.
OSStatus reportInputStatus(EventHandlerCallRef, EventRef event, void*) {
  UInt32 kind = GetEventKind(event);
  const char* name = kind == kEventInputStatusEmpty      ? "empty"
                     : kind == kEventInputStatusTooShort ? "too short"
                     : kind == kEventInputStatusSufficient ? "long enough"
                                                           : "?";
  std::fprintf(stderr, "demo: code field %s\n", name);
  return noErr;
}

// The custom value button: runs the dialog with the code field's text and shows what it gave.
OSStatus runCustomValue(EventHandlerCallRef, EventRef, void* userData) {
  auto* ctx = static_cast<DemoContext*>(userData);
  CFBundleRef accounting = CFBundleGetBundleWithIdentifier(kAccountingBundleID);
  CFStringRef initial = nullptr;
  GetControlData(ctx->codeField, kControlEditTextPart, kControlEditTextCFStringTag, sizeof initial, &initial, nullptr);
  CFRef<CFStringRef> owned(initial);
  CFStringRef text = initial;
  SInt16 result = kCustomValueRunning;
  OSStatus status = RunModalCustomValueDialog(accounting ? accounting : ctx->bundle, 1, 8, &text, &result);
  CFRef<CFStringRef> entered(result == kCustomValueConfirmed ? text : nullptr);
  std::fprintf(stderr, "demo: custom value dialog status %d result %d\n", static_cast<int>(status),
               static_cast<int>(result));
  if (entered) {
    CFStringRef shown = entered.get();
    SetControlData(ctx->customText, kControlEntireControl, kControlStaticTextCFStringTag, sizeof shown, &shown);
    Draw1Control(ctx->customText);
  }
  return noErr;
}

// The code field and the custom value button, found in the nib's window before the pane moves.
OSStatus buildCodeRow(DemoContext* ctx, WindowRef window, ControlRef root) {
  ControlRef label = demoControl(window, kCodeLabelID);
  ControlRef field = demoControl(window, kCodeFieldID);
  ControlRef button = demoControl(window, kCustomButtonID);
  ControlRef text = demoControl(window, kCustomTextID);
  if (!label || !field || !button || !text) return errUnknownControl;
  ctx->codeField = field;
  ctx->customText = text;
  SetLocalizedStaticText(ctx->bundle, CFSTR("Demo Code Label"), label);
  SetLocalizedControlTitle(ctx->bundle, CFSTR("Demo Custom Button"), button);
  SetLocalizedStaticText(ctx->bundle, CFSTR("Demo No Custom Value"), text);
  LimitInputLengthAndCharacters(field, 3, 4, CFCharacterSetGetPredefined(kCFCharacterSetDecimalDigit));
  static const EventTypeSpec statusEvents[] = {{kEventClassInputStatus, kEventInputStatusEmpty},
                                               {kEventClassInputStatus, kEventInputStatusTooShort},
                                               {kEventClassInputStatus, kEventInputStatusSufficient}};
  OSStatus status = InstallControlEventHandler(root, reportInputStatus, 3, statusEvents, ctx, nullptr);
  if (status != noErr) return status;
  static const EventTypeSpec hit[] = {{kEventClassControl, kEventControlHit}};
  return InstallControlEventHandler(button, runCustomValue, 1, hit, ctx, nullptr);
}

// Builds the pane from the nib into the host's user pane.
OSStatus buildPane(DemoContext* ctx) {
  IBNibRef nib = nullptr;
  OSStatus status = CreateNibReferenceWithCFBundle(ctx->bundle, CFSTR("SupportDemo"), &nib);
  if (status != noErr) return status;
  status = CreateWindowFromNib(nib, CFSTR("Pane"), &ctx->nibWindow);
  DisposeNibReference(nib);
  if (status != noErr) return status;

  ControlRef root = demoControl(ctx->nibWindow, kRootPaneID);
  ControlRef paper = demoControl(ctx->nibWindow, kPaperPopupID);
  ControlRef finisher = demoControl(ctx->nibWindow, kFinisherPopupID);
  ControlRef caption = demoControl(ctx->nibWindow, kCaptionID);
  ControlRef icon = demoControl(ctx->nibWindow, kIconPaneID);
  if (!root || !paper || !finisher || !caption || !icon) return errUnknownControl;
  status = buildCodeRow(ctx, ctx->nibWindow, root);
  if (status != noErr) return status;

  // The pane keeps its window-local bounds when it changes windows: it is put at the parent's
  // corner afterwards, and its controls follow it.
  status = EmbedAndShowControl(root, ctx->parent);
  if (status != noErr) return status;
  ctx->root = root;
  Rect parentBounds{};
  GetControlBounds(ctx->parent, &parentBounds);
  MoveControl(root, parentBounds.left, parentBounds.top);

  PopulatePopupButtonFromMap(ctx->bundle, paper, kPaperMap, kNoJobContext, 0);
  PopulatePopupButtonFromMap(ctx->bundle, finisher, kFinisherMap, kNoJobContext, 0);
  SetPopupButtonToTicketValue(paper, storedPaper(ctx));
  ctx->paperPopup = paper;

  SetLocalizedStaticText(ctx->bundle, CFSTR("Demo Caption"), caption);
  SetControlBestRect(caption, kBestRectPinLeft | kBestRectPinTop, nullptr, nullptr);

  if (!ctx->images) ctx->images = makeImageManager(ctx->bundle);
  status = nameIcon(icon, kDemoIconFile);
  if (status == noErr) status = InitializeIcon(icon);
  return status;
}

// ---- the PDE operations ----------------------------------------------------------------------

OSStatus prolog(PMPDEContext* context, OSType* creator, CFStringRef* kind, CFStringRef* title, UInt32* maxH,
                UInt32* maxV) {
  SarviPDEProlog(context, creator, kind, title, maxH, maxV);
  if (!context) return paramErr;
  auto* ctx = new (std::nothrow) DemoContext();
  if (!ctx) return kPMInvalidPDEContext;
  ctx->settings = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  if (!ctx->settings) {
    delete ctx;
    return kPMInvalidPDEContext;
  }
  ctx->bundle = CFBundleGetBundleWithIdentifier(CFSTR(kDemoBundleID));
  if (ctx->bundle)
    ctx->title = CFBundleCopyLocalizedString(ctx->bundle, CFSTR("Support Demo"), CFSTR("Support Demo"), nullptr);
  *context = ctx;
  if (creator) *creator = kDemoSignature;
  if (kind) *kind = CFSTR("test.SupportDemoKind");
  if (title && ctx->title) *title = ctx->title;
  if (maxH) *maxH = kPaneWidth;
  if (maxV) *maxV = kPaneHeight;
  return noErr;
}

OSStatus initialize(PMPDEContext context, PMPDEFlags* flags, PMPDERef ref, ControlRef parent, PMPrintSession session) {
  OSStatus hookStatus = SarviPDEInitialize(context, flags, ref, parent, session);
  auto* ctx = static_cast<DemoContext*>(context);
  if (!ctx || !parent || !session) return hookStatus == noErr ? paramErr : hookStatus;
  ctx->parent = parent;
  ctx->session = session;
  return noErr;
}

// The paper value moves between the ticket, the settings and the popup (once it exists).
OSStatus sync(PMPDEContext context, PMPrintSession session, PMPDESyncDirection direction) {
  SarviPDESync(context, session, direction);
  auto* ctx = static_cast<DemoContext*>(context);
  if (!ctx || !session) return kPMInvalidPrintSession;
  PMTicketRef ticket = nullptr;
  OSStatus status = GetTicketFromSession(session, kPMPrintSettingsTicketKey, &ticket);
  if (status != noErr) return status;
  if (!ticket) return kPMInvalidTicket;

  if (direction == kSyncDirectionSetUserSettings) {
    SInt32 value = 0;
    // A ticket without the item keeps the current setting.
    if (PMTicketGetSInt32(ticket, kPMTopLevel, kPMTopItem, kDemoPaperKey, &value) != noErr) return noErr;
    WriteTicketValue(ctx->settings, kDemoPaperKey, value);
    if (ctx->paperPopup) SetPopupButtonToTicketValue(ctx->paperPopup, value);
    return noErr;
  }
  SInt32 value = ctx->paperPopup ? GetPopupButtonTicketValue(ctx->paperPopup) : storedPaper(ctx);
  if (value == 0) value = kPrinterDefaultTicketValue;
  WriteTicketValue(ctx->settings, kDemoPaperKey, value);
  return PMTicketSetSInt32(ticket, kDemoClient, kDemoPaperKey, value, kPMUnlocked);
}

OSStatus getSummaryText(PMPDEContext context, CFArrayRef* titles, CFArrayRef* summaries) {
  return SarviPDEGetSummaryText(context, titles, summaries);
}

OSStatus open(PMPDEContext context) {
  OSStatus hookStatus = SarviPDEOpen(context);
  auto* ctx = static_cast<DemoContext*>(context);
  if (!ctx || !ctx->parent) return paramErr;
  if (!ctx->bundle) return kPMInvalidPDEContext;
  if (!ctx->root) {
    OSStatus status = buildPane(ctx);
    if (status != noErr) return status;
  }
  return hookStatus;
}

OSStatus close(PMPDEContext context) {
  OSStatus hookStatus = SarviPDEClose(context);
  if (!context) return paramErr;
  return hookStatus;
}

OSStatus terminate(PMPDEContext context, OSStatus status) {
  OSStatus hookStatus = SarviPDETerminate(context, status);
  auto* ctx = static_cast<DemoContext*>(context);
  if (!ctx) return hookStatus;
  if (ctx->root) DisposeControl(ctx->root);
  if (ctx->nibWindow) DisposeWindow(ctx->nibWindow);
  DeleteImageImportManager(ctx->images);
  if (ctx->settings) CFRelease(ctx->settings);
  if (ctx->title) CFRelease(ctx->title);
  delete ctx;
  return hookStatus;
}

// ---- the interface and factory objects -------------------------------------------------------

struct DemoInterface {
  PDEInterface boundary;
  PDEInterfaceTable table;
  ULONG refs;
};

OSStatus retainSlot(PDEInterface* object) {
  if (object) ++reinterpret_cast<DemoInterface*>(object)->refs;
  return noErr;
}

OSStatus releaseSlot(PDEInterface** objectAddress) {
  if (!objectAddress || !*objectAddress) return noErr;
  auto* object = reinterpret_cast<DemoInterface*>(*objectAddress);
  *objectAddress = nullptr;
  if (--object->refs == 0) delete object;
  return noErr;
}

OSStatus getAPIVersion(PDEInterface*, PMPlugInAPIVersion* version) {
  if (!version) return paramErr;
  *version = PMPlugInAPIVersion{1, 0, 1, 0};
  return noErr;
}

struct DemoFactory {
  IUnknownVTbl* vtable;
  IUnknownVTbl table;
  CFUUIDRef factoryID;
  ULONG refs;
};

ULONG factoryAddRef(void* self) { return self ? ++static_cast<DemoFactory*>(self)->refs : 0; }

ULONG factoryRelease(void* self) {
  auto* factory = static_cast<DemoFactory*>(self);
  if (!factory || factory->refs == 0) return 0;
  if (--factory->refs > 0) return factory->refs;
  CFPlugInRemoveInstanceForFactory(factory->factoryID);
  CFRelease(factory->factoryID);
  delete factory;
  return 0;
}

HRESULT factoryQueryInterface(void* self, REFIID iid, LPVOID* out) {
  if (!out) return E_NOINTERFACE;
  *out = nullptr;
  CFRef<CFUUIDRef> asked(CFUUIDCreateFromUUIDBytes(nullptr, iid));
  if (!self || !asked) return E_NOINTERFACE;
  if (CFEqual(asked.get(), IUnknownUUID)) {
    factoryAddRef(self);
    *out = self;
    return S_OK;
  }
  if (!CFEqual(asked.get(), kPDEInterfaceID)) return E_NOINTERFACE;
  auto* object = new (std::nothrow) DemoInterface();
  if (!object) return E_FAIL;
  object->table = PDEInterfaceTable{retainSlot,     releaseSlot, getAPIVersion, prolog, initialize, sync,
                                    getSummaryText, open,        close,         terminate};
  object->boundary.vtable = &object->table;
  object->refs = 1;
  *out = &object->boundary;
  return S_OK;
}

}  // namespace

extern "C" PDE_EXPORT void* SupportDemoFactory(CFAllocatorRef, CFUUIDRef type) {
  if (!type || !CFEqual(type, kPDETypeID)) return nullptr;
  CFUUIDRef id = CFUUIDCreateFromString(nullptr, CFSTR(kDemoFactoryID));
  if (!id) return nullptr;
  auto* factory = new (std::nothrow) DemoFactory();
  if (!factory) {
    CFRelease(id);
    return nullptr;
  }
  factory->vtable = &factory->table;
  factory->table = IUnknownVTbl{nullptr, factoryQueryInterface, factoryAddRef, factoryRelease};
  factory->factoryID = id;
  factory->refs = 1;
  CFPlugInAddInstanceForFactory(id);
  return factory;
}
