// Helpers of the toolbox model tests: strings, a shown window with controls, a recorder of
// handler calls, presenters that collect what they were told, and a guarded input source that
// fails the test instead of letting a modal loop hang.
#pragma once

#include "testsupport/DialogWindow.h"
#include "testsupport/Text.h"

#include <CoreFoundation/CFRef.h>
#include <Toolbox/Toolbox.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

using testsupport::FourCC;
using testsupport::S;
using testsupport::Str;

// The UTF-8 text of an edit field or static text.
inline std::string FieldText(ControlRef c) {
  char buffer[512] = {};
  Size size = 0;
  if (GetControlData(c, kControlEntireControl, kControlEditTextTextTag, sizeof buffer - 1, buffer, &size) != noErr)
    return "<error>";
  return std::string(buffer, static_cast<size_t>(std::min<Size>(size, sizeof buffer - 1)));
}

inline void SetFieldText(ControlRef c, const char* utf8) {
  ASSERT_EQ(noErr, SetControlData(c, kControlEntireControl, kControlEditTextTextTag, static_cast<Size>(strlen(utf8)), utf8));
}

inline void SetSelection(ControlRef c, SInt16 start, SInt16 end) {
  ControlEditTextSelectionRec sel{start, end};
  ASSERT_EQ(noErr, SetControlData(c, kControlEditTextPart, kControlEditTextSelectionTag, sizeof sel, &sel));
}

inline ControlEditTextSelectionRec Selection(ControlRef c) {
  ControlEditTextSelectionRec sel{-1, -1};
  GetControlData(c, kControlEditTextPart, kControlEditTextSelectionTag, sizeof sel, &sel, nullptr);
  return sel;
}

inline ControlRef ControlFromEvent(EventRef e) {
  ControlRef c = nullptr;
  GetEventParameter(e, kEventParamDirectObject, typeControlRef, nullptr, sizeof c, nullptr, &c);
  return c;
}

inline UInt32 CommandFromEvent(EventRef e) {
  HICommand command{};
  if (GetEventParameter(e, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command) != noErr)
    return 0;
  return command.commandID;
}

// A handler whose behaviour is a std::function; installations are counted in a log.
struct Probe {
  std::string name;
  std::vector<std::string>* log = nullptr;
  std::function<OSStatus(EventHandlerCallRef, EventRef)> action;  // empty: log and pass on
  EventHandlerRef ref = nullptr;

  static OSStatus Handler(EventHandlerCallRef call, EventRef event, void* userData) {
    auto* p = static_cast<Probe*>(userData);
    if (p->log) p->log->push_back(p->name);
    return p->action ? p->action(call, event) : eventNotHandledErr;
  }

  void Install(EventTargetRef target, UInt32 eventClass, UInt32 eventKind) {
    EventTypeSpec fileSpec{eventClass, eventKind};
    ASSERT_EQ(noErr, InstallEventHandler(target, NewEventHandlerUPP(Handler), 1, &fileSpec, this, &ref));
  }
};

// Everything the presenter was told, one line each, in the transcript's words.
struct PresenterLog {
  std::vector<std::string> lines;

  void Attach() {
    TBPresenter p{};
    p.context = this;
    p.alertShown = [](void* c, AlertType, const char* message, const char*) {
      static_cast<PresenterLog*>(c)->lines.push_back(std::string("alert: ") + message);
    };
    p.beep = [](void* c, SInt16) { static_cast<PresenterLog*>(c)->lines.push_back("beep"); };
    p.help = [](void* c, const char* book, const char* page, const char* anchor) {
      std::string line = std::string("help: ") + book;
      if (page) line += std::string(" ") + page;
      if (anchor) line += std::string(" ") + anchor;
      static_cast<PresenterLog*>(c)->lines.push_back(line);
    };
    p.windowShown = [](void* c, WindowRef, const char* title) {
      static_cast<PresenterLog*>(c)->lines.push_back(std::string("window shown: ") + title);
    };
    p.windowClosed = [](void* c, WindowRef, const char* title) {
      static_cast<PresenterLog*>(c)->lines.push_back(std::string("window closed: ") + title);
    };
    p.inputExhausted = [](void* c, WindowRef, const char* title) {
      static_cast<PresenterLog*>(c)->lines.push_back(std::string("input exhausted: ") + title);
    };
    TBSetPresenter(&p);
  }
};

// An input source of scripted steps. It runs dry after the last step; a loop that keeps asking
// beyond kMaxSteps fails the test and ends.
struct ScriptedInput {
  static constexpr int kMaxSteps = 100;
  std::vector<std::function<void()>> steps;
  size_t next = 0;
  int calls = 0;

  static Boolean Step(void* context) {
    auto* s = static_cast<ScriptedInput*>(context);
    if (++s->calls > kMaxSteps) {
      ADD_FAILURE() << "modal loop kept asking for input";
      return false;
    }
    if (s->next >= s->steps.size()) return false;
    s->steps[s->next++]();
    return true;
  }

  void Attach() { TBSetInputSource(Step, this); }
};

// A shown document window; the presenter collects into `shown` and the input source is cleared.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    presenter.Attach();
    TBSetInputSource(nullptr, nullptr);
    // The dialog window alone: each test makes the controls it needs.
    testsupport::DialogLayout layout;
    layout.window = Rect{50, 50, 350, 450};
    layout.attributes = kWindowNoAttributes;
    layout.pane = layout.printButton = Rect{};
    layout.title = "Print";
    layout.shown = true;
    ASSERT_EQ(noErr, dialog.Build(layout));
    window = dialog.window;
  }
  void TearDown() override {
    dialog.Dispose();
    window = nullptr;
    TBSetInputSource(nullptr, nullptr);
    TBSetPresenter(nullptr);
  }

  ControlRef Button(const char* title, SInt32 id, Rect r = Rect{10, 10, 30, 90}) {
    ControlRef c = nullptr;
    EXPECT_EQ(noErr, CreatePushButtonControl(window, &r, S(title).get(), &c));
    ControlID cid{FourCC("SRVa"), id};
    SetControlID(c, &cid);
    return c;
  }
  ControlRef Field(SInt32 id, bool password = false, Rect r = Rect{40, 10, 62, 200}) {
    ControlRef c = nullptr;
    EXPECT_EQ(noErr, CreateEditTextControl(window, &r, nullptr, password, false, nullptr, &c));
    ControlID cid{FourCC("SRVa"), id};
    SetControlID(c, &cid);
    return c;
  }
  ControlRef Pane(Rect r = Rect{100, 20, 280, 380}) {
    ControlRef c = nullptr;
    EXPECT_EQ(noErr, CreateUserPaneControl(window, &r, 0, &c));
    return c;
  }

  testsupport::DialogWindow dialog;
  WindowRef window = nullptr;
  PresenterLog presenter;
};
