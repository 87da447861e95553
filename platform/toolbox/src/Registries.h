// The registries of live references: a window, control, menu or handler installation is live
// from its creation until its disposal, and every entry point checks a reference here before it
// touches the object, so a stale or foreign reference gets an error instead of a crash. The
// objects' addresses are never reused (AddressArena.h), so a stale reference stays stale even
// after any number of new objects.
#pragma once

#include <Toolbox/Toolbox.h>

bool TBIsLiveWindow(WindowRef window);
bool TBIsLiveControl(ControlRef control);
bool TBIsLiveMenu(MenuRef menu);
bool TBIsLiveHandler(EventHandlerRef handler);
// The application's target, or a live window's or control's.
bool TBIsLiveTarget(EventTargetRef target);
// Registering may throw std::bad_alloc; unregistering never throws.
void TBRegisterWindow(WindowRef window);
void TBUnregisterWindow(WindowRef window);
void TBRegisterControl(ControlRef control);
void TBUnregisterControl(ControlRef control);
void TBRegisterMenu(MenuRef menu);
void TBUnregisterMenu(MenuRef menu);
void TBRegisterHandler(EventHandlerRef handler);
void TBUnregisterHandler(EventHandlerRef handler);
