// Event targets (the application, windows, controls), the handler installations on them, and
// events with their parameters; how events are made and sent.
//
// Targets and installations are reference-counted inside the toolbox: the owner (window list,
// parent control, target) holds one reference and every dispatch that is under way holds one
// more, so a window or control disposed of by a handler stays in memory, marked dead, until the
// dispatch that reached it has unwound.
#pragma once

#include "AddressArena.h"

#include <Toolbox/Toolbox.h>

#include <map>
#include <vector>

enum class TargetKind { Application, Window, Control };

struct OpaqueEventHandlerRef : TBNeverReusedAddress<OpaqueEventHandlerRef> {
  OpaqueEventTargetRef* target = nullptr;  // null once removed or once the target is gone
  EventHandlerUPP proc = nullptr;
  void* userData = nullptr;
  std::vector<EventTypeSpec> types;
  int refCount = 1;  // the target's list holds one; each dispatch that saw it holds one

  bool handles(UInt32 eventClass, UInt32 eventKind) const;
};

struct OpaqueEventTargetRef {
  explicit OpaqueEventTargetRef(TargetKind kind) : targetKind(kind) {}
  OpaqueEventTargetRef(const OpaqueEventTargetRef&) = delete;
  OpaqueEventTargetRef& operator=(const OpaqueEventTargetRef&) = delete;
  virtual ~OpaqueEventTargetRef();

  TargetKind targetKind;
  std::vector<OpaqueEventHandlerRef*> handlers;  // oldest first; dispatch runs them from the back
  int refCount = 1;
  bool alive = true;
};

struct EventParamRecord {
  EventParamType type = 0;
  std::vector<UInt8> bytes;
};

struct OpaqueEventRef {
  int refCount = 1;
  UInt32 eventClass = 0;
  UInt32 eventKind = 0;
  EventTime when = 0;
  EventAttributes attributes = 0;
  std::map<EventParamName, EventParamRecord> params;
};

// ---- targets and installations (EventTargets.cpp) --------------------------------------------

void TBRetainTarget(OpaqueEventTargetRef* target);
void TBReleaseTarget(OpaqueEventTargetRef* target);
void TBReleaseHandler(OpaqueEventHandlerRef* handler);
// Detaches and releases every installation of the target (it is going away).
void TBRemoveAllHandlers(OpaqueEventTargetRef* target);
OpaqueEventTargetRef* TBApplicationTarget();

// ---- events (Events.cpp) ---------------------------------------------------------------------

// A new event (nullptr when out of memory); the caller releases it with ReleaseEvent.
EventRef TBNewEvent(UInt32 eventClass, UInt32 eventKind);
// Sends a control event whose direct object is the control; returns the dispatch status.
OSStatus TBSendControlEvent(ControlRef control, UInt32 eventClass, UInt32 eventKind);
OSStatus TBSendWindowEvent(WindowRef window, UInt32 eventKind);
// Sends kEventCommandProcess for the command to the target.
OSStatus TBSendCommandRecord(EventTargetRef target, const HICommandExtended& command);
OSStatus TBSendCommand(EventTargetRef target, UInt32 commandID, UInt32 attributes, ControlRef control, MenuRef menu,
                       MenuItemIndex item);

// The target's own reaction to an event that its handlers passed on (StandardBehaviour.cpp).
OSStatus TBStandardBehaviour(OpaqueEventTargetRef* target, EventRef event);
