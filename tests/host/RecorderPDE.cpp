// A small print-dialog extension for the host's tests. It writes every slot the host calls into
// a log, shows one check box in its pane, and lets a test decide what its window handler answers
// to the Print command, or run a modal prompt on it. The same executable serves several test bundles, each registering one
// of the factories below in its Info.plist.
#include <CoreFoundation/CoreFoundation.h>
#include <Printing/PDEInterface.h>
#include <Toolbox/Toolbox.h>

#include <new>
#include <string>

namespace {

std::string gLog;
OSStatus gPrintStatus = eventNotHandledErr;
bool gPromptOnPrint = false;
OSStatus gPrologStatus = noErr;
OSStatus gLoadStatus = noErr;
OSStatus gSaveStatus = noErr;

void note(const std::string& line) {
  try {
    gLog += line;
    gLog += '\n';
  } catch (...) {
  }
}

struct RecorderContext {
  ControlRef parent = nullptr;
  PMPrintSession session = nullptr;
  EventHandlerRef windowHandler = nullptr;
  ControlRef checkBox = nullptr;
};

// ---- the PDE interface ------------------------------------------------------------------

// The recorder's interface object: what the host sees first, its own count behind it.
struct RecorderInterface {
  PDEInterface boundary;
  ULONG refs;
};

OSStatus retainSlot(PDEInterface* object) {
  if (object) ++reinterpret_cast<RecorderInterface*>(object)->refs;
  return noErr;
}

OSStatus releaseSlot(PDEInterface** objectAddress) {
  if (!objectAddress || !*objectAddress) return noErr;
  auto* object = reinterpret_cast<RecorderInterface*>(*objectAddress);
  *objectAddress = nullptr;
  if (--object->refs == 0) {
    note("Release");
    delete object->boundary.vtable;
    delete object;
  }
  return noErr;
}

OSStatus getAPIVersion(PDEInterface*, PMPlugInAPIVersion* version) {
  note("GetAPIVersion");
  *version = PMPlugInAPIVersion{1, 0, 1, 0};
  return noErr;
}

OSStatus prolog(PMPDEContext* context, OSType* creator, CFStringRef* kind, CFStringRef* title, UInt32* maxH, UInt32* maxV) {
  note("Prolog");
  if (gPrologStatus != noErr) return gPrologStatus;
  auto* record = new (std::nothrow) RecorderContext();
  if (!record) return kPMInvalidPDEContext;
  *context = record;
  *creator = PDE_FOUR_CHAR('t', 'e', 's', 't');
  *kind = CFSTR("test.RecorderKind");
  *title = CFSTR("Recorder");
  *maxH = 300;
  *maxV = 120;
  return noErr;
}

// The prompt's OK (test:11) and Cancel (test:12) end its modal loop.
struct Prompt {
  WindowRef window = nullptr;
  bool accepted = false;
};

OSStatus promptHandler(EventHandlerCallRef, EventRef event, void* userData) {
  auto* prompt = static_cast<Prompt*>(userData);
  ControlRef control = nullptr;
  GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof control, nullptr, &control);
  ControlID id{};
  GetControlID(control, &id);
  if (id.id != 11 && id.id != 12) return eventNotHandledErr;
  prompt->accepted = id.id == 11;
  QuitAppModalLoopForWindow(prompt->window);
  return noErr;
}

// A modal window with a password field, OK and Cancel, run until one of them is pressed. The
// log gets the length of what was typed, never the text.
OSStatus runPrompt() {
  Prompt prompt;
  Rect bounds{100, 100, 200, 400};
  if (CreateNewWindow(kMovableModalWindowClass, kWindowNoAttributes, &bounds, &prompt.window) != noErr) return memFullErr;
  SetWindowTitleWithCFString(prompt.window, CFSTR("Recorder Prompt"));
  ControlRef field = nullptr, ok = nullptr, cancel = nullptr;
  Rect fieldBounds{20, 20, 42, 280}, okBounds{60, 200, 80, 280}, cancelBounds{60, 110, 80, 190};
  CreateEditTextControl(prompt.window, &fieldBounds, nullptr, true, false, nullptr, &field);
  CreatePushButtonControl(prompt.window, &okBounds, CFSTR("OK"), &ok);
  CreatePushButtonControl(prompt.window, &cancelBounds, CFSTR("Cancel"), &cancel);
  const OSType sign = PDE_FOUR_CHAR('t', 'e', 's', 't');
  ControlID ids[] = {{sign, 10}, {sign, 11}, {sign, 12}};
  SetControlID(field, &ids[0]);
  SetControlID(ok, &ids[1]);
  SetControlID(cancel, &ids[2]);
  SetWindowDefaultButton(prompt.window, ok);
  SetWindowCancelButton(prompt.window, cancel);
  static const EventTypeSpec hits[] = {{kEventClassControl, kEventControlHit}};
  InstallEventHandler(GetWindowEventTarget(prompt.window), promptHandler, 1, hits, &prompt, nullptr);
  ShowWindow(prompt.window);
  OSStatus status = RunAppModalLoopForWindow(prompt.window);
  Size length = 0;
  char text[80];
  GetControlData(field, kControlEditTextPart, kControlEditTextTextTag, sizeof text, text, &length);
  note("prompt typed " + std::to_string(length));
  DisposeWindow(prompt.window);
  if (status != noErr) return status;
  return prompt.accepted ? eventNotHandledErr : -12345678;
}

OSStatus windowHandler(EventHandlerCallRef, EventRef event, void*) {
  HICommand command{};
  if (GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command) != noErr)
    return eventNotHandledErr;
  if (command.commandID != kHICommandOK) return eventNotHandledErr;
  note("command ok");
  if (gPromptOnPrint) return runPrompt();
  return gPrintStatus;
}

OSStatus initialize(PMPDEContext context, PMPDEFlags*, PMPDERef, ControlRef parent, PMPrintSession session) {
  note("Initialize");
  auto* record = static_cast<RecorderContext*>(context);
  record->parent = parent;
  record->session = session;
  static const EventTypeSpec commands[] = {{kEventClassCommand, kEventCommandProcess}};
  InstallEventHandler(GetWindowEventTarget(GetControlOwner(parent)), windowHandler, 1, commands, record,
                      &record->windowHandler);
  return noErr;
}

OSStatus sync(PMPDEContext context, PMPrintSession session, PMPDESyncDirection direction) {
  note("Sync " + std::to_string(direction));
  if (!context || !session) return kPMInvalidPrintSession;
  if (direction == kSyncDirectionSetUserSettings) return gLoadStatus;
  if (direction == kSyncDirectionSetTicket) {
    if (gSaveStatus != noErr) return gSaveStatus;
    PMTicketRef ticket = PMSessionGetPrintSettingsTicket(session);
    if (ticket) PMTicketSetSInt32(ticket, CFSTR("test.recorder"), CFSTR("test.recorder.synced"), 1, false);
  }
  return noErr;
}

OSStatus getSummaryText(PMPDEContext, CFArrayRef* titles, CFArrayRef* summaries) {
  note("GetSummaryText");
  const void* title = CFSTR("Recorder");
  const void* summary = CFSTR("all well");
  *titles = CFArrayCreate(nullptr, &title, 1, &kCFTypeArrayCallBacks);
  *summaries = CFArrayCreate(nullptr, &summary, 1, &kCFTypeArrayCallBacks);
  return noErr;
}

OSStatus open(PMPDEContext context) {
  note("Open");
  auto* record = static_cast<RecorderContext*>(context);
  if (!record->checkBox) {
    // Wider than the 300 points that Prolog asked for: the host has to make room.
    Rect parent{};
    GetControlBounds(record->parent, &parent);
    Rect bounds{static_cast<SInt16>(parent.top + 10), static_cast<SInt16>(parent.left + 10),
                static_cast<SInt16>(parent.top + 30), static_cast<SInt16>(parent.left + 390)};
    CreateCheckBoxControl(GetControlOwner(record->parent), &bounds, CFSTR("Record everything"), 0, true, &record->checkBox);
    ControlID id{PDE_FOUR_CHAR('t', 'e', 's', 't'), 1};
    SetControlID(record->checkBox, &id);
    EmbedControl(record->checkBox, record->parent);
    ControlRef never = nullptr;
    Rect neverBounds{static_cast<SInt16>(parent.top + 40), static_cast<SInt16>(parent.left + 10),
                     static_cast<SInt16>(parent.top + 60), static_cast<SInt16>(parent.left + 110)};
    CreatePushButtonControl(GetControlOwner(record->parent), &neverBounds, CFSTR("Never"), &never);
    ControlID neverID{PDE_FOUR_CHAR('t', 'e', 's', 't'), 2};
    SetControlID(never, &neverID);
    EmbedControl(never, record->parent);
    DisableControl(never);
  }
  return noErr;
}

OSStatus close(PMPDEContext) {
  note("Close");
  return noErr;
}

OSStatus terminate(PMPDEContext context, OSStatus status) {
  note("Terminate " + std::to_string(status));
  auto* record = static_cast<RecorderContext*>(context);
  if (record->windowHandler) RemoveEventHandler(record->windowHandler);
  delete record;
  return noErr;
}

// ---- the factory objects ------------------------------------------------------------------

struct FactoryObject {
  IUnknownVTbl* vtable;
  IUnknownVTbl table;
  CFUUIDRef factoryID;
  ULONG refs;
  bool offersPDE;
};

ULONG addRef(void* self) { return ++static_cast<FactoryObject*>(self)->refs; }

ULONG releaseFactory(void* self) {
  auto* object = static_cast<FactoryObject*>(self);
  if (--object->refs > 0) return object->refs;
  note("factory released");
  CFPlugInRemoveInstanceForFactory(object->factoryID);
  CFRelease(object->factoryID);
  delete object;
  return 0;
}

HRESULT queryInterface(void* self, REFIID iid, LPVOID* out) {
  auto* object = static_cast<FactoryObject*>(self);
  CFUUIDRef asked = CFUUIDCreateFromUUIDBytes(nullptr, iid);
  bool pde = CFEqual(asked, kPDEInterfaceID);
  CFRelease(asked);
  *out = nullptr;
  if (!pde || !object->offersPDE) return E_NOINTERFACE;
  auto* table = new (std::nothrow) PDEInterfaceTable{retainSlot, releaseSlot, getAPIVersion, prolog, initialize,
                                                     sync,       getSummaryText, open,    close,  terminate};
  auto* interface = new (std::nothrow) RecorderInterface{{table}, 1};
  if (!table || !interface) {
    delete table;
    delete interface;
    return S_OK;
  }
  *out = &interface->boundary;
  return S_OK;
}

void* makeFactory(CFUUIDRef type, const char* factoryID, bool offersPDE) {
  if (!type || !CFEqual(type, kPDETypeID)) return nullptr;
  auto* object = new (std::nothrow) FactoryObject();
  if (!object) return nullptr;
  object->vtable = &object->table;
  object->table = {nullptr, queryInterface, addRef, releaseFactory};
  // The test factories' identifiers exist only as the strings of their Info.plists.
  CFStringRef idText = CFStringCreateWithCString(nullptr, factoryID, kCFStringEncodingUTF8);
  object->factoryID = CFUUIDCreateFromString(nullptr, idText);
  CFRelease(idText);
  object->refs = 1;
  object->offersPDE = offersPDE;
  CFPlugInAddInstanceForFactory(object->factoryID);
  return object;
}

}  // namespace

extern "C" {

PDE_EXPORT void* RecorderFactory(CFAllocatorRef, CFUUIDRef type) {
  return makeFactory(type, "5B0E4C1A-2D3F-4A6B-8C9D-0E1F2A3B4C01", true);
}

// A factory object that knows nothing of the PDE interface.
PDE_EXPORT void* RefusingFactory(CFAllocatorRef, CFUUIDRef type) {
  return makeFactory(type, "5B0E4C1A-2D3F-4A6B-8C9D-0E1F2A3B4C02", false);
}

// A factory that makes nothing.
PDE_EXPORT void* NullFactory(CFAllocatorRef, CFUUIDRef) { return nullptr; }

// The calls made so far, one a line.
PDE_EXPORT const char* RecorderLog(void) { return gLog.c_str(); }
PDE_EXPORT void RecorderReset(void) {
  gLog.clear();
  gPrintStatus = eventNotHandledErr;
  gPromptOnPrint = false;
  gPrologStatus = noErr;
  gLoadStatus = noErr;
  gSaveStatus = noErr;
}
// What Prolog answers from now on (non-zero: it makes no context).
PDE_EXPORT void RecorderSetPrologStatus(OSStatus status) { gPrologStatus = status; }
// What Sync with kSyncDirectionSetUserSettings answers from now on.
PDE_EXPORT void RecorderSetLoadStatus(OSStatus status) { gLoadStatus = status; }
// What Sync with kSyncDirectionSetTicket answers from now on (non-zero: it writes nothing).
PDE_EXPORT void RecorderSetSaveStatus(OSStatus status) { gSaveStatus = status; }
// Whether Print runs the modal prompt (and goes on only after its OK).
PDE_EXPORT void RecorderSetPromptOnPrint(Boolean prompt) { gPromptOnPrint = prompt; }
// What the window handler answers to 'ok  ' from now on.
PDE_EXPORT void RecorderSetPrintStatus(OSStatus status) { gPrintStatus = status; }
}
