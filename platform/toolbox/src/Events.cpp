// Event records: class, kind, time and typed parameters; and the toolbox's own events
// (control events, window events, commands).
#include "ControlObject.h"
#include "ToolboxObjects.h"

#include <chrono>
#include <cstring>

// A new event, or nullptr when out of memory.
EventRef TBNewEvent(UInt32 eventClass, UInt32 eventKind) {
  auto* e = new (std::nothrow) OpaqueEventRef;
  if (!e) return nullptr;
  e->eventClass = eventClass;
  e->eventKind = eventKind;
  e->when = GetCurrentEventTime();
  return e;
}

// Sends a control event with the control as direct object.
OSStatus TBSendControlEvent(ControlRef control, UInt32 eventClass, UInt32 eventKind) {
  EventRef e = TBNewEvent(eventClass, eventKind);
  if (!e) return memFullErr;
  OSStatus status = SetEventParameter(e, kEventParamDirectObject, typeControlRef, sizeof(ControlRef), &control);
  if (status == noErr && eventClass == kEventClassControl && eventKind == kEventControlHit) {
    ControlPartCode part = kControlEntireControl;
    status = SetEventParameter(e, kEventParamControlPart, typeControlPartCode, sizeof(part), &part);
  }
  if (status == noErr) status = SendEventToEventTarget(e, GetControlEventTarget(control));
  ReleaseEvent(e);
  return status;
}

// Sends a window event with the window as direct object.
OSStatus TBSendWindowEvent(WindowRef window, UInt32 eventKind) {
  EventRef e = TBNewEvent(kEventClassWindow, eventKind);
  if (!e) return memFullErr;
  OSStatus status = SetEventParameter(e, kEventParamDirectObject, typeWindowRef, sizeof(WindowRef), &window);
  if (status == noErr) status = SendEventToEventTarget(e, GetWindowEventTarget(window));
  ReleaseEvent(e);
  return status;
}

// Sends kEventCommandProcess with the command to the target.
OSStatus TBSendCommandRecord(EventTargetRef target, const HICommandExtended& command) {
  if (!target) return paramErr;
  EventRef e = TBNewEvent(kEventClassCommand, kEventCommandProcess);
  if (!e) return memFullErr;
  OSStatus status = SetEventParameter(e, kEventParamDirectObject, typeHICommand, sizeof command, &command);
  if (status == noErr) status = SendEventToEventTarget(e, target);
  ReleaseEvent(e);
  return status;
}

// Sends kEventCommandProcess for a command from a control or a menu item.
OSStatus TBSendCommand(EventTargetRef target, UInt32 commandID, UInt32 attributes, ControlRef control, MenuRef menu,
                       MenuItemIndex item) {
  HICommandExtended command;
  std::memset(&command, 0, sizeof command);
  command.attributes = attributes;
  command.commandID = commandID;
  if (attributes & kHICommandFromMenu) {
    command.source.menu.menuRef = menu;
    command.source.menu.menuItemIndex = item;
  } else if (attributes & kHICommandFromControl) {
    command.source.control = control;
  }
  return TBSendCommandRecord(target, command);
}

extern "C" {

// A new event with no parameters.
OSStatus CreateEvent(CFAllocatorRef, UInt32 inClassID, UInt32 inKind, EventTime inWhen, EventAttributes inAttributes,
                     EventRef* outEvent) {
  if (!outEvent) return paramErr;
  *outEvent = TBNewEvent(inClassID, inKind);
  if (!*outEvent) return memFullErr;
  if (inWhen != 0) (*outEvent)->when = inWhen;
  (*outEvent)->attributes = inAttributes;
  return noErr;
}

// A new event with the same class, kind, time and parameters.
EventRef CopyEvent(EventRef inOther) {
  if (!inOther) return nullptr;
  return TBGuardValue<EventRef>(nullptr, [&]() -> EventRef {
    auto* e = new OpaqueEventRef;
    try {
      e->eventClass = inOther->eventClass;
      e->eventKind = inOther->eventKind;
      e->when = inOther->when;
      e->attributes = inOther->attributes;
      e->params = inOther->params;
    } catch (...) {
      delete e;
      throw;
    }
    return e;
  });
}

// Adds a reference.
EventRef RetainEvent(EventRef inEvent) {
  if (inEvent) ++inEvent->refCount;
  return inEvent;
}

// Drops a reference; the last one frees the event.
void ReleaseEvent(EventRef inEvent) {
  if (inEvent && --inEvent->refCount == 0) delete inEvent;
}

ItemCount GetEventRetainCount(EventRef inEvent) { return inEvent ? static_cast<ItemCount>(inEvent->refCount) : 0; }
UInt32 GetEventClass(EventRef inEvent) { return inEvent ? inEvent->eventClass : 0; }
UInt32 GetEventKind(EventRef inEvent) { return inEvent ? inEvent->eventKind : 0; }
EventTime GetEventTime(EventRef inEvent) { return inEvent ? inEvent->when : 0; }

// Seconds since an arbitrary start, steadily increasing.
EventTime GetCurrentEventTime(void) {
  using namespace std::chrono;
  return duration_cast<duration<double>>(steady_clock::now().time_since_epoch()).count();
}

// Stores a copy of the parameter's bytes.
OSStatus SetEventParameter(EventRef inEvent, EventParamName inName, EventParamType inType, ByteCount inSize,
                           const void* inDataPtr) {
  if (!inEvent || (inSize && !inDataPtr)) return paramErr;
  return TBGuard([&]() -> OSStatus {
    EventParamRecord record;
    record.type = inType;
    const auto* bytes = static_cast<const UInt8*>(inDataPtr);
    record.bytes.assign(bytes, bytes + inSize);
    inEvent->params[inName] = std::move(record);
    return noErr;
  });
}

// Copies a parameter out.
OSStatus GetEventParameter(EventRef inEvent, EventParamName inName, EventParamType inDesiredType,
                           EventParamType* outActualType, ByteCount inBufferSize, ByteCount* outActualSize,
                           void* outData) {
  if (!inEvent) return paramErr;
  auto it = inEvent->params.find(inName);
  if (it == inEvent->params.end()) return eventParameterNotFoundErr;
  const EventParamRecord& p = it->second;
  if (inDesiredType != typeWildCard && inDesiredType != p.type) return eventParameterNotFoundErr;
  auto size = static_cast<ByteCount>(p.bytes.size());
  if (outData) {
    if (inBufferSize < size) return paramErr;
    if (size) std::memcpy(outData, p.bytes.data(), size);
  }
  if (outActualType) *outActualType = p.type;
  if (outActualSize) *outActualSize = size;
  return noErr;
}

// Sends a command to the front window, or to the application when none is shown.
OSStatus ProcessHICommand(const HICommand* inCommand) {
  if (!inCommand) return paramErr;
  WindowRef front = FrontNonFloatingWindow();
  EventTargetRef target = front ? GetWindowEventTarget(front) : GetApplicationEventTarget();
  // HICommand and HICommandExtended share their layout: the source stays what the caller gave.
  static_assert(sizeof(HICommand) == sizeof(HICommandExtended), "command records differ");
  HICommandExtended command;
  std::memcpy(&command, inCommand, sizeof command);
  return TBSendCommandRecord(target, command);
}

}  // extern "C"
