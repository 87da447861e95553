/*
 * Shows the toolbox's windows, controls and popup menus to screen readers as a tree of ATK
 * objects; a build without ATK gets stubs whose Start reports an error. Objects are made when a
 * reader walks to them or an event first needs them, are cached in Impl under their toolbox
 * reference, and answer queries from the toolbox's live state. Toolbox changes arrive through an
 * observer and go out as ATK signals. A reader's wishes to click, focus or type are queued, and
 * RunPending carries out one per call, while Wait runs GLib's main context. ATK's callbacks find
 * Impl through gImpl, which Start sets before the bridge comes up and the destructor clears.
 */
#include "Accessibility.h"

#ifndef PDE_HAVE_ATK

namespace host {

// Empty, but it has to be defined: the unique_ptr to Impl needs a complete type where the
// constructor and destructor below are compiled.
struct Accessibility::Impl {};

// Fails on each call and fills in the reason, so a caller must be able to go on with a null
// result.
std::unique_ptr<Accessibility> Accessibility::Start(AccessibilityHooks, std::string& error) {
  error = "this pde-host was built without ATK: no screen reader can read the dialog";
  return nullptr;
}
Accessibility::Accessibility(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Accessibility::~Accessibility() = default;
void Accessibility::Wait(int, int) {}
bool Accessibility::RunPending() { return false; }

}  // namespace host

#else

#include "HostStrings.h"

#include <CoreFoundation/CFRef.h>

#include <Toolbox/Accessibility.h>

#include <atk-bridge.h>
#include <atk/atk.h>
#include <glib-object.h>
#include <glib.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <string.h>

namespace host {

namespace {

// What one accessible stands for.
enum class NodeKind { Root, Window, Control, Menu, MenuItem };

}  // namespace
}  // namespace host

// ---- the GObject types ---------------------------------------------------------------------------
// PdeNode: every accessible (root, window, control, a popup's menu and its items), with the
// component and action interfaces; PdeTextNode adds text and editable text (fields, static
// texts); PdeWindowNode adds the window interface whose signals the bridge turns into window
// events.

extern "C" {

// The AtkObject must stay the first member, because GObject and asNode treat a pointer to the
// object as a pointer to this struct. The window and control are plain toolbox references that
// don't keep anything alive, so a reader can still hold a node after its control has gone. Check
// them with IsValidWindowPtr or IsValidControlHandle before use.
typedef struct {
  AtkObject parent;
  int kind;
  WindowRef window;
  ControlRef control;
  int item;     // a menu item's index (1-based)
  // Owned by the node: get_name replaces it and finalize frees it.
  char* name;   // what get_name last returned
} PdeNode;

typedef struct {
  AtkObjectClass parent_class;
} PdeNodeClass;

// The text and window types add interfaces but no data of their own. Sharing one struct is what
// lets asNode cast an object of any of the three types.
typedef PdeNode PdeTextNode;
typedef PdeNodeClass PdeTextNodeClass;
typedef PdeNode PdeWindowNode;
typedef PdeNodeClass PdeWindowNodeClass;

static void pde_node_component_init(AtkComponentIface* iface);
static void pde_node_action_init(AtkActionIface* iface);
static void pde_text_node_text_init(AtkTextIface* iface);
static void pde_text_node_editable_init(AtkEditableTextIface* iface);
// AtkWindow consists of signals with no methods to fill in, so implementing the interface is
// enough to let a window node emit "create", "activate" and the rest.
static void pde_window_node_window_init(AtkWindowIface*) {}

// The text and window types below name this one as their parent, so they inherit its AtkObject
// methods and its component and action interfaces.
G_DEFINE_TYPE_WITH_CODE(PdeNode, pde_node, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, pde_node_component_init)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, pde_node_action_init))
G_DEFINE_TYPE_WITH_CODE(PdeTextNode, pde_text_node, pde_node_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, pde_text_node_text_init)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_EDITABLE_TEXT, pde_text_node_editable_init))
G_DEFINE_TYPE_WITH_CODE(PdeWindowNode, pde_window_node, pde_node_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_WINDOW, pde_window_node_window_init))

}  // extern "C"

namespace host {

namespace {

// Gives null for an object of a foreign type, and for null itself.
PdeNode* asNode(AtkObject* object) {
  return G_TYPE_CHECK_INSTANCE_TYPE(object, pde_node_get_type()) ? reinterpret_cast<PdeNode*>(object) : nullptr;
}
// Lets callbacks pass an AtkText, AtkAction or AtkComponent pointer as it is: in GObject an
// interface pointer is the address of the instance itself.
PdeNode* asNode(gpointer object) { return asNode(static_cast<AtkObject*>(object)); }

// Hands the reference to a CFRef, so pass the result of a Copy call and not a borrowed string.
// Null gives an empty string.
std::string cfText(CFStringRef text) {
  if (!text) return {};
  CFRef<CFStringRef> owned(text);
  return ToUTF8(text);
}

std::string controlTitle(ControlRef c) {
  CFStringRef title = nullptr;
  if (CopyControlTitleAsCFString(c, &title) != noErr) return {};
  return cfText(title);
}

std::string windowTitle(WindowRef w) {
  CFStringRef title = nullptr;
  if (CopyWindowTitleAsCFString(w, &title) != noErr) return {};
  return cfText(title);
}

// A control that has gone has the empty kind, which matches none of the names compared against, so
// callers needn't check validity first.
std::string kindOf(ControlRef c) { return IsValidControlHandle(c) ? TBControlKindName(c) : ""; }

// Fields accept typed text and take their name from a label beside them. The wider set of text
// kinds decides which controls get the AtkText interface, so a static text can be read by
// character but refuses insertion.
bool isFieldKind(const std::string& kind) { return kind == "edittext" || kind == "password" || kind == "combobox"; }
bool isTextKind(const std::string& kind) { return isFieldKind(kind) || kind == "statictext" || kind == "scrollingtext"; }

AtkRole roleOf(ControlRef c) {
  const std::string kind = kindOf(c);
  // Asked before the table, which has no row for "password", so a masked field gets the password
  // role whatever its kind is called.
  if (TBIsPasswordField(c)) return ATK_ROLE_PASSWORD_TEXT;
  static const std::pair<const char*, AtkRole> kRoles[] = {
      {"pushbutton", ATK_ROLE_PUSH_BUTTON}, {"checkbox", ATK_ROLE_CHECK_BOX},  {"radiobutton", ATK_ROLE_RADIO_BUTTON},
      {"popup", ATK_ROLE_COMBO_BOX},        {"combobox", ATK_ROLE_COMBO_BOX},  {"edittext", ATK_ROLE_TEXT},
      {"statictext", ATK_ROLE_LABEL},       {"imagewell", ATK_ROLE_IMAGE},     {"groupbox", ATK_ROLE_PANEL},
      {"userpane", ATK_ROLE_PANEL},         {"separator", ATK_ROLE_SEPARATOR}, {"scrollingtext", ATK_ROLE_TEXT},
      {"tab", ATK_ROLE_PAGE_TAB_LIST},      {"listview", ATK_ROLE_LIST},
  };
  for (const auto& [name, role] : kRoles)
    if (kind == name) return role;
  return ATK_ROLE_UNKNOWN;
}

// The controls a control holds (or a window's root holds), in view order.
std::vector<ControlRef> subviews(HIViewRef parent) {
  std::vector<ControlRef> list;
  // A null parent gives an empty list, so callers can pass a superview or a root view unchecked.
  // The list is a snapshot of the views at this moment.
  for (HIViewRef v = parent ? HIViewGetFirstSubview(parent) : nullptr; v; v = HIViewGetNextView(v)) list.push_back(v);
  return list;
}

// A field's name is the static text nearest to its left or above it in the same embedder, as a
// user reads a form: "User ID:" beside its field.
std::string labelFor(ControlRef field) {
  Rect f{};
  if (TBGetControlWindowBounds(field, &f) != noErr) return {};
  ControlRef best = nullptr;
  int bestDistance = 0;
  // Each static text beside or above the field is measured by the gap between them, and the
  // smallest gap wins. For a field with left 100 and top 50, a label on its line ending at 90 has
  // distance 10, and one above it with bottom 44 has distance 6, so the one above gives the name.
  for (ControlRef c : subviews(HIViewGetSuperview(field))) {
    if (c == field || kindOf(c) != "statictext") continue;
    Rect l{};
    TBGetControlWindowBounds(c, &l);
    constexpr int kSlack = 4;
    int distance = -1;
    if (l.right <= f.left + kSlack && l.top < f.bottom && l.bottom > f.top)
      distance = f.left - l.right;  // to the left, on the same line
    else if (l.bottom <= f.top + kSlack && l.left < f.right && l.right > f.left)
      distance = f.top - l.bottom;  // above it
    if (distance < 0) continue;
    // The comparison is strict, so of two labels equally near the first in view order is kept.
    if (!best || distance < bestDistance) {
      best = c;
      bestDistance = distance;
    }
  }
  return best ? cfText(TBCopyAccessibleText(best)) : std::string();
}

// One request of a reader, carried out later through the toolbox's user input.
struct Request {
  enum Kind { Click, Choose, Focus, Type, OpenMenu } kind = Click;
  ControlRef control = nullptr;
  MenuItemIndex item = 0;
  std::string text;  // to type: may be a code, wiped when done
};

}  // namespace

struct Accessibility::Impl {
  // The hooks isShown, screenOrigin, openMenu and delivered may be left unset; each is tested
  // before it is called.
  AccessibilityHooks hooks;
  // Holds one reference of its own and isn't entered in nodes.
  AtkObject* root = nullptr;
  // Windows and controls share the map because both are keyed by address. An entry must go when
  // its window or control is disposed of, or a new one at the same address would be given the old
  // object.
  std::map<const void*, AtkObject*> nodes;                        // windows and controls, one reference each
  // The key is the popup and the item's 1-based index. A popup with three items can have entries 0
  // to 3, where 0 is the menu that holds the others.
  std::map<std::pair<ControlRef, int>, AtkObject*> menuNodes;  // a popup's menu (0) and items
  std::deque<Request> requests;
  // GLib needs both numbers to remove a hook, but the bridge hands back just the hook id, so the
  // signal id is kept here.
  std::map<guint, guint> listeners;  // emission hook id -> signal id
  // Set once the bridge has started, so the destructor knows whether there is one to shut down.
  bool bridgeUp = false;

  // Requests that were never carried out may still hold typed text, so it is wiped before the
  // queue goes. Then the one reference each map entry and the root hold is given up.
  ~Impl() {
    for (Request& r : requests) explicit_bzero(r.text.data(), r.text.size());
    for (auto& [key, object] : menuNodes) g_object_unref(object);
    for (auto& [key, object] : nodes) g_object_unref(object);
    if (root) g_object_unref(root);
  }

  // The caller gets the single reference from g_object_new and must store it, in a map or as the
  // root. The role is written to the field directly, which sends no property notification for an
  // object that is only just being set up.
  AtkObject* make(GType type, NodeKind kind, WindowRef window, ControlRef control, int item, AtkRole role) {
    auto* object = static_cast<AtkObject*>(g_object_new(type, nullptr));
    PdeNode* node = asNode(object);
    node->kind = static_cast<int>(kind);
    node->window = window;
    node->control = control;
    node->item = item;
    atk_object_initialize(object, nullptr);
    object->role = role;
    return object;
  }

  // Returns a borrowed pointer, as forControl and forMenu do: the map keeps the reference. Null
  // means that the window is no longer valid.
  AtkObject* forWindow(WindowRef w) {
    if (!IsValidWindowPtr(w)) return nullptr;
    auto it = nodes.find(w);
    if (it != nodes.end()) return it->second;
    // The class counts only while hooks.frame is null: then a document window that is no standard
    // alert is taken for the frame. With a frame given, that window alone gets the frame role and
    // the others are dialogs. The role is fixed when the object is made, and addStates later
    // derives the modal state from it.
    WindowClass cls = kDocumentWindowClass;
    GetWindowClass(w, &cls);
    // The print dialog is the application's frame; prompts and alerts are dialogs over it.
    bool frame = w == hooks.frame || (cls == kDocumentWindowClass && !TBIsStandardAlertWindow(w) && !hooks.frame);
    AtkObject* object = make(pde_window_node_get_type(), NodeKind::Window, w, nullptr, 0,
                             frame ? ATK_ROLE_FRAME : ATK_ROLE_DIALOG);
    nodes[w] = object;
    return object;
  }

  AtkObject* forControl(ControlRef c) {
    if (!IsValidControlHandle(c)) return nullptr;
    auto it = nodes.find(c);
    if (it != nodes.end()) return it->second;
    // The type is settled here once, since a GObject can't gain interfaces later. A control's kind
    // therefore has to be known by the time a reader first meets it.
    GType type = isTextKind(kindOf(c)) ? pde_text_node_get_type() : pde_node_get_type();
    AtkObject* object = make(type, NodeKind::Control, GetControlOwner(c), c, 0, roleOf(c));
    nodes[c] = object;
    return object;
  }

  // Item 0 stands for the menu itself and 1 upwards for its items, matching the toolbox's 1-based
  // item numbers.
  AtkObject* forMenu(ControlRef c, int item) {
    if (!IsValidControlHandle(c)) return nullptr;
    auto key = std::make_pair(c, item);
    auto it = menuNodes.find(key);
    if (it != menuNodes.end()) return it->second;
    AtkObject* object = make(pde_node_get_type(), item ? NodeKind::MenuItem : NodeKind::Menu, GetControlOwner(c), c,
                             item, item ? ATK_ROLE_MENU_ITEM : ATK_ROLE_MENU);
    menuNodes[key] = object;
    return object;
  }

  // The windows a reader sees, back to front: the visible ones that are on the screen.
  std::vector<WindowRef> windows() const {
    std::vector<WindowRef> list;
    // The index is unsigned, so it is tested before it is lowered: three windows are visited as 2,
    // 1, 0 and the loop ends without wrapping round.
    for (UInt32 i = TBCountWindows(); i-- > 0;) {
      WindowRef w = TBGetIndexedWindow(i);
      // Without an isShown hook, visibility alone decides.
      if (IsWindowVisible(w) && (!hooks.isShown || hooks.isShown(w))) list.push_back(w);
    }
    return list;
  }

  bool isPopup(ControlRef c) const { return kindOf(c) == "popup"; }

  // Rebuilds the list from the toolbox on each call, so an index is good only until the tree
  // changes. The pointers are borrowed from the maps. parentOf has to stay the inverse of this: a
  // new level added here needs its case there, or a reader gets lost on the way up.
  std::vector<AtkObject*> children(PdeNode* node) {
    std::vector<AtkObject*> list;
    switch (static_cast<NodeKind>(node->kind)) {
      case NodeKind::Root:
        for (WindowRef w : windows()) list.push_back(forWindow(w));
        break;
      case NodeKind::Window:
        if (IsValidWindowPtr(node->window))
          for (ControlRef c : subviews(HIViewGetRoot(node->window))) list.push_back(forControl(c));
        break;
      case NodeKind::Control:
        if (!IsValidControlHandle(node->control)) break;
        // A popup shows its menu as its one child, and the menu in turn holds the items. Any
        // subviews of the popup are left out.
        if (isPopup(node->control)) {
          list.push_back(forMenu(node->control, 0));
          break;
        }
        for (ControlRef c : subviews(node->control)) list.push_back(forControl(c));
        break;
      case NodeKind::Menu:
        if (MenuRef menu = IsValidControlHandle(node->control) ? GetControlPopupMenuHandle(node->control) : nullptr)
          for (int i = 1; i <= CountMenuItems(menu); ++i) list.push_back(forMenu(node->control, i));
        break;
      case NodeKind::MenuItem:
        break;
    }
    // A window or control that turned invalid comes back as null. Dropping those here keeps the
    // child count, the child at an index and the index in the parent in agreement.
    list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
    return list;
  }

  AtkObject* parentOf(PdeNode* node) {
    switch (static_cast<NodeKind>(node->kind)) {
      case NodeKind::Root:
        return nullptr;
      case NodeKind::Window:
        return root;
      case NodeKind::Control: {
        if (!IsValidControlHandle(node->control)) return nullptr;
        WindowRef w = GetControlOwner(node->control);
        HIViewRef up = HIViewGetSuperview(node->control);
        // The root view has no object of its own, so a control directly under it has the window as
        // its parent, just as children lists it.
        if (!up || up == HIViewGetRoot(w)) return forWindow(w);
        return forControl(up);
      }
      case NodeKind::Menu:
        return forControl(node->control);
      case NodeKind::MenuItem:
        return forMenu(node->control, 0);
    }
    return nullptr;
  }

  std::string nameOf(PdeNode* node) {
    switch (static_cast<NodeKind>(node->kind)) {
      case NodeKind::Root:
        return "pde-host";
      case NodeKind::Window:
        return IsValidWindowPtr(node->window) ? windowTitle(node->window) : "";
      case NodeKind::Control: {
        ControlRef c = node->control;
        if (!IsValidControlHandle(c)) return {};
        const std::string kind = kindOf(c);
        // A static text's name is the text it shows, and labelFor uses the same text to name a
        // field.
        if (kind == "statictext") return cfText(TBCopyAccessibleText(c));
        // A field's text is its value, never its name (and a masked one's never shows).
        if (isFieldKind(kind) || kind == "scrollingtext") return labelFor(c);
        std::string title = controlTitle(c);
        // A popup often has no title of its own, so it falls back on the static text beside or
        // above it, as a field does.
        if (title.empty() && kind == "popup") return labelFor(c);
        return title;
      }
      case NodeKind::Menu:
        return {};
      case NodeKind::MenuItem: {
        MenuRef menu = IsValidControlHandle(node->control) ? GetControlPopupMenuHandle(node->control) : nullptr;
        CFStringRef text = nullptr;
        if (!menu || CopyMenuItemTextAsCFString(menu, static_cast<MenuItemIndex>(node->item), &text) != noErr) return {};
        return cfText(text);
      }
    }
    return {};
  }

  // States are added to the set and none are taken out, so it must come in fresh. A window or
  // control that has gone gets the defunct state and nothing else from here, because the toolbox
  // can no longer be asked about it.
  void addStates(PdeNode* node, AtkStateSet* set) {
    auto add = [set](AtkStateType s, bool on = true) {
      if (on) atk_state_set_add_state(set, s);
    };
    switch (static_cast<NodeKind>(node->kind)) {
      case NodeKind::Root:
        return;
      case NodeKind::Window: {
        WindowRef w = node->window;
        if (!IsValidWindowPtr(w)) return add(ATK_STATE_DEFUNCT);
        bool visible = IsWindowVisible(w);
        add(ATK_STATE_VISIBLE, visible);
        add(ATK_STATE_SHOWING, visible);
        add(ATK_STATE_ACTIVE, visible && TBFrontWindow() == w);
        // A blocked window stays visible but reports itself neither enabled nor sensitive.
        bool reachable = !TBIsWindowBlocked(w);
        add(ATK_STATE_ENABLED, reachable);
        add(ATK_STATE_SENSITIVE, reachable);
        // Reads the role that forWindow chose: dialogs are modal and the frame is not.
        add(ATK_STATE_MODAL, node->parent.role == ATK_ROLE_DIALOG);
        return;
      }
      case NodeKind::Control: {
        ControlRef c = node->control;
        if (!IsValidControlHandle(c)) return add(ATK_STATE_DEFUNCT);
        bool enabled = IsControlEnabled(c);
        bool showing = TBIsControlShowing(c);
        add(ATK_STATE_ENABLED, enabled);
        add(ATK_STATE_SENSITIVE, enabled);
        add(ATK_STATE_VISIBLE, showing);
        // A control can be showing within a window that is itself hidden, so both have to hold.
        add(ATK_STATE_SHOWING, showing && IsWindowVisible(GetControlOwner(c)));
        add(ATK_STATE_FOCUSABLE, TBIsControlFocusable(c));
        // Starts as null, which can't equal the valid control below, so a window without a focus
        // marks nothing as focused.
        ControlRef focus = nullptr;
        GetKeyboardFocus(GetControlOwner(c), &focus);
        add(ATK_STATE_FOCUSED, focus == c);
        const std::string kind = kindOf(c);
        if (kind == "checkbox" || kind == "radiobutton") {
          add(ATK_STATE_CHECKABLE);
          // The value 1 alone counts as checked; 0 or 2 does not.
          add(ATK_STATE_CHECKED, GetControl32BitValue(c) == 1);
        }
        if (isFieldKind(kind)) {
          add(ATK_STATE_EDITABLE, enabled);
          add(ATK_STATE_SINGLE_LINE);
        }
        if (kind == "popup") add(ATK_STATE_EXPANDABLE);
        return;
      }
      case NodeKind::Menu:
      case NodeKind::MenuItem: {
        ControlRef c = node->control;
        if (!IsValidControlHandle(c)) return add(ATK_STATE_DEFUNCT);
        MenuRef menu = GetControlPopupMenuHandle(c);
        // A disabled popup disables its menu and every item in it. An item also needs to be
        // enabled in the menu, and without a menu it counts as disabled.
        bool enabled = IsControlEnabled(c) &&
                       (node->item == 0 || (menu && IsMenuItemEnabled(menu, static_cast<MenuItemIndex>(node->item))));
        add(ATK_STATE_ENABLED, enabled);
        add(ATK_STATE_SENSITIVE, enabled);
        add(ATK_STATE_VISIBLE);
        if (node->item) {
          add(ATK_STATE_SELECTABLE);
          // A popup's value is the index of its chosen item: with value 2, item 2 is selected and
          // the others are not.
          add(ATK_STATE_SELECTED, GetControl32BitValue(c) == node->item);
        }
        return;
      }
    }
  }

  // The action names of a node ("" past its last).
  std::vector<const char*> actions(PdeNode* node) {
    // A node has one action or none, so 0 is the one index that can work. The names are string
    // literals and outlive the returned list.
    switch (static_cast<NodeKind>(node->kind)) {
      case NodeKind::Control: {
        const std::string kind = kindOf(node->control);
        if (kind == "pushbutton" || kind == "radiobutton") return {"click"};
        if (kind == "checkbox") return {"toggle"};
        if (kind == "popup") return {"press"};
        return {};
      }
      case NodeKind::MenuItem:
        return {"click"};
      default:
        return {};
    }
  }

  // Queues the action and returns at once, so true means accepted and not yet done. Doing action 0
  // on a popup's third item queues a Choose with item 3; on the popup itself it queues an
  // OpenMenu.
  bool doAction(PdeNode* node, int index) {
    if (index < 0 || index >= static_cast<int>(actions(node).size())) return false;
    if (!IsValidControlHandle(node->control)) return false;
    Request r;
    r.control = node->control;
    if (static_cast<NodeKind>(node->kind) == NodeKind::MenuItem) {
      r.kind = Request::Choose;
      r.item = static_cast<MenuItemIndex>(node->item);
    } else {
      r.kind = kindOf(node->control) == "popup" ? Request::OpenMenu : Request::Click;
    }
    requests.push_back(std::move(r));
    return true;
  }

  // Takes the oldest request and reports whether there was one, not whether it succeeded; a
  // request for a control that has gone still gives true. A caller can loop until it returns
  // false.
  bool runPending() {
    if (requests.empty()) return false;
    // The request leaves the queue before it is carried out, so a toolbox call or hook that leads
    // back here can't run it a second time.
    Request r = std::move(requests.front());
    requests.pop_front();
    // Wipes the text on every way out of the function, the early returns included.
    struct Wipe {
      std::string& text;
      ~Wipe() { explicit_bzero(text.data(), text.size()); }
    } wipe{r.text};
    if (!IsValidControlHandle(r.control)) return true;  // gone since: nothing to do
    TBInputOutcome outcome{};
    OSStatus status = noErr;
    switch (r.kind) {
      case Request::Click:
        status = TBClickControl(r.control, &outcome);
        break;
      case Request::Choose:
        status = TBChoosePopupItem(r.control, r.item, &outcome);
        break;
      case Request::Focus:
        status = TBFocusControl(r.control);
        break;
      case Request::Type:
        // Typing goes to whatever has the focus, so the field must take it first. If it can't,
        // nothing is typed and the failure goes to the delivered hook below.
        status = TBFocusControl(r.control);
        if (status == noErr) {
          status = TBTypeText(r.text.c_str());
          // A refused or undeliverable character beeps as at the keyboard; nothing more.
          if (status != noErr && status != kTBWindowBlockedErr) SysBeep(1);
          // Returns before the delivered hook: once the field has the focus, the outcome of the
          // typing isn't reported there.
          return true;
        }
        break;
      case Request::OpenMenu:
        // A disabled popup opens no menu, as a disabled button takes no click.
        if (IsControlEnabled(r.control) && hooks.openMenu) hooks.openMenu(r.control);
        return true;
    }
    // Called for failures as well as successes. For a focus request, and for typing whose focus
    // failed, the outcome is still all zero, so the status is what counts.
    if (hooks.delivered) hooks.delivered(status, outcome);
    return true;
  }

  // Writes the four results only when all checks have passed, and otherwise leaves them as the
  // caller set them. The root, menus and menu items have no bounds and give false.
  bool extents(PdeNode* node, gint* x, gint* y, gint* width, gint* height, AtkCoordType coords) {
    Rect r{};
    WindowRef w = node->window;
    if (!IsValidWindowPtr(w)) return false;
    TBWindowPixels pixels{};
    if (TBGetWindowPixels(w, &pixels) != noErr) return false;
    switch (static_cast<NodeKind>(node->kind)) {
      case NodeKind::Window:
        // Bounds are in content coordinates, where 0 is the top of the content and the title bar
        // lies above it. With contentTop 22 and height 300 the window runs from -22 to 278; adding
        // 22 for window coordinates gives y 0 and height 300.
        r = Rect{static_cast<SInt16>(-pixels.contentTop), 0, static_cast<SInt16>(pixels.height - pixels.contentTop),
                 static_cast<SInt16>(pixels.width)};
        break;
      case NodeKind::Control:
        if (TBGetControlWindowBounds(node->control, &r) != noErr) return false;
        break;
      default:
        return false;
    }
    int ox = 0, oy = 0;
    if (coords == ATK_XY_SCREEN) {
      // The hook's origin stands for content coordinate 0,0, since it is added to the same bounds
      // as contentTop is below. Without the hook there is no screen position to give.
      if (!hooks.screenOrigin || !hooks.screenOrigin(w, &ox, &oy)) return false;
    } else {
      oy = pixels.contentTop;  // from the window's top left, title bar included
    }
    *x = ox + r.left;
    *y = oy + r.top;
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    return true;
  }

  // ---- what the toolbox tells ------------------------------------------------------------------

  AtkObject* existing(const void* key) {
    // Looks up without making anything, so notices about things no reader has met cost nothing and
    // create no objects.
    auto it = nodes.find(key);
    return it == nodes.end() ? nullptr : it->second;
  }

  // Tells the states of the control and of what it holds that a reader has seen.
  void tellStates(ControlRef c, std::initializer_list<AtkStateType> states) {
    // Walks down breadth first with the list as its own queue. It goes by index because push_back
    // may move the elements while the loop runs. The descendants are included because disabling or
    // hiding a control can change what it holds.
    std::vector<ControlRef> all{c};
    for (size_t i = 0; i < all.size(); ++i)
      for (ControlRef child : subviews(all[i])) all.push_back(child);
    for (ControlRef each : all) {
      AtkObject* object = existing(each);
      if (!object) continue;
      // The states are worked out afresh from the toolbox, so each notice carries the value that
      // holds now and not merely that something changed.
      AtkStateSet* set = atk_object_ref_state_set(object);
      for (AtkStateType s : states) atk_object_notify_state_change(object, s, atk_state_set_contains_state(set, s));
      g_object_unref(set);
    }
  }

  void focusChanged(ControlRef lost, ControlRef gained) {
    if (AtkObject* object = existing(lost)) atk_object_notify_state_change(object, ATK_STATE_FOCUSED, FALSE);
    // The control that gains the focus gets an object if it has none, since a reader follows the
    // focus to places it has not walked to. The one that lost it is told only if it is already
    // known.
    if (AtkObject* object = gained ? forControl(gained) : nullptr) {
      atk_object_notify_state_change(object, ATK_STATE_FOCUSED, TRUE);
      // The focus tracker call is deprecated in ATK, and these macros silence the warning for this
      // one line.
      G_GNUC_BEGIN_IGNORE_DEPRECATIONS
      atk_focus_tracker_notify(object);
      G_GNUC_END_IGNORE_DEPRECATIONS
    }
  }

  void controlChanged(ControlRef c, TBAccessibleChange change) {
    AtkObject* object = existing(c);
    switch (change) {
      case kTBAccessibleValueChanged:
        if (object && (kindOf(c) == "checkbox" || kindOf(c) == "radiobutton"))
          atk_object_notify_state_change(object, ATK_STATE_CHECKED, GetControl32BitValue(c) == 1);
        // A popup's new value changes which item is selected, so each known item is told whether
        // it is the one. The menu itself, key 0, is passed over.
        for (auto& [key, item] : menuNodes)
          if (key.first == c && key.second)
            atk_object_notify_state_change(item, ATK_STATE_SELECTED, GetControl32BitValue(c) == key.second);
        if (object) g_signal_emit_by_name(object, "visible-data-changed");
        break;
      case kTBAccessibleTextChanged:
        if (object) {
          // A static text's name is its content, so new text is a new name. A field is left out:
          // its name comes from the label, and typing doesn't change that.
          if (kindOf(c) == "statictext" || !isFieldKind(kindOf(c))) g_object_notify(G_OBJECT(object), "accessible-name");
          g_signal_emit_by_name(object, "visible-data-changed");
        }
        break;
      case kTBAccessibleEnablingChanged:
        // Includes the editable state because addStates derives it from whether the field is
        // enabled.
        tellStates(c, {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_FOCUSABLE, ATK_STATE_EDITABLE});
        break;
      case kTBAccessibleVisibilityChanged:
        tellStates(c, {ATK_STATE_VISIBLE, ATK_STATE_SHOWING, ATK_STATE_FOCUSABLE});
        break;
    }
  }

  // Gives up the map's reference, so the caller has to drop the map entry as well. The object
  // lives on while a reader holds it; the notice tells the reader that it is dead, and the
  // validity checks answer later queries.
  void forget(AtkObject* object) {
    atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
    g_object_unref(object);
  }

  // Has to run while the control can still be asked for its superview and owner, which
  // existingParent needs to find whom to tell.
  void controlDisposed(ControlRef c) {
    // The popup's menu and items go first, even if the popup itself has no object in nodes.
    for (auto it = menuNodes.begin(); it != menuNodes.end();) {
      if (it->first.first != c) {
        ++it;
        continue;
      }
      forget(it->second);
      it = menuNodes.erase(it);
    }
    auto it = nodes.find(c);
    if (it == nodes.end()) return;
    AtkObject* object = it->second;
    // The entry goes before the signals do, so nothing that looks up the control meanwhile finds
    // the dying object. The reference it held keeps the object alive until forget.
    nodes.erase(it);
    if (AtkObject* parent = existingParent(c)) g_signal_emit_by_name(parent, "children-changed::remove", -1, object);
    forget(object);
  }

  // Follows the same rule as parentOf but makes no objects: a parent that no reader has met needs
  // no word of a lost child.
  AtkObject* existingParent(ControlRef c) {
    HIViewRef up = HIViewGetSuperview(c);
    WindowRef w = GetControlOwner(c);
    if (!up || up == HIViewGetRoot(w)) return existing(w);
    return existing(up);
  }

  void windowShown(WindowRef w) {
    // A window the host doesn't count as shown is left out here for the same reason as in
    // windows(), so the signals and the tree agree.
    if (hooks.isShown && !hooks.isShown(w)) return;
    AtkObject* object = forWindow(w);
    if (!object) return;
    std::vector<WindowRef> list = windows();
    auto at = std::find(list.begin(), list.end(), w);
    // The place among the root's children, back to front: a new front window of three gets index
    // 2, and one missing from the list gets -1.
    gint index = at == list.end() ? -1 : static_cast<gint>(at - list.begin());
    g_signal_emit_by_name(root, "children-changed::add", index, object);
    atk_object_notify_state_change(object, ATK_STATE_SHOWING, TRUE);
    atk_object_notify_state_change(object, ATK_STATE_VISIBLE, TRUE);
    g_signal_emit_by_name(object, "create");
    g_signal_emit_by_name(object, "activate");
  }

  // Tells readers that the window has left the screen but keeps its object in nodes, so showing
  // the same window again finds it. The reference is given up in windowDisposed.
  void windowClosed(WindowRef w) {
    AtkObject* object = existing(w);
    if (!object) return;
    atk_object_notify_state_change(object, ATK_STATE_SHOWING, FALSE);
    atk_object_notify_state_change(object, ATK_STATE_VISIBLE, FALSE);
    g_signal_emit_by_name(object, "deactivate");
    g_signal_emit_by_name(object, "destroy");
    g_signal_emit_by_name(root, "children-changed::remove", -1, object);
  }

  void windowDisposed(WindowRef w) {
    auto it = nodes.find(w);
    if (it == nodes.end()) return;
    AtkObject* object = it->second;
    nodes.erase(it);
    forget(object);
  }
};

namespace {

Accessibility::Impl* gImpl = nullptr;  // the one bridge of the process, for the GObject callbacks

// Runs a callback's body; nothing may escape into ATK's C code.
template <typename T, typename F>
T guarded(T fallback, F&& body) noexcept {
  // A reader may hold an object longer than the bridge lives. Its calls then get the fallback and
  // don't touch the toolbox.
  if (!gImpl) return fallback;
  try {
    return body(*gImpl);
  } catch (...) {
    return fallback;
  }
}

}  // namespace
}  // namespace host

using host::asNode;
using host::guarded;

// ---- AtkObject ---------------------------------------------------------------------------------

extern "C" {

static const gchar* pde_node_get_name(AtkObject* object) {
  PdeNode* node = asNode(object);
  return guarded<const gchar*>(nullptr, [&](host::Accessibility::Impl& impl) -> const gchar* {
    std::string name = impl.nameOf(node);
    // Freed only after nameOf has returned, so if that throws the node keeps a valid string. The
    // caller doesn't own the result, and the next call for this node makes it invalid.
    g_free(node->name);
    node->name = g_strdup(name.c_str());
    return node->name;
  });
}

static gint pde_node_get_n_children(AtkObject* object) {
  return guarded<gint>(0, [&](auto& impl) { return static_cast<gint>(impl.children(asNode(object)).size()); });
}

static AtkObject* pde_node_ref_child(AtkObject* object, gint index) {
  return guarded<AtkObject*>(nullptr, [&](auto& impl) -> AtkObject* {
    auto list = impl.children(asNode(object));
    if (index < 0 || index >= static_cast<gint>(list.size())) return nullptr;
    // ATK expects a reference of the caller's own from ref_child, unlike get_parent, whose result
    // stays borrowed.
    return static_cast<AtkObject*>(g_object_ref(list[static_cast<size_t>(index)]));
  });
}

static AtkObject* pde_node_get_parent(AtkObject* object) {
  return guarded<AtkObject*>(nullptr, [&](auto& impl) { return impl.parentOf(asNode(object)); });
}

static gint pde_node_get_index_in_parent(AtkObject* object) {
  return guarded<gint>(-1, [&](auto& impl) -> gint {
    // Searches the parent's current list, so the index matches what ref_child would use now. An
    // object whose window or control has left the tree gets -1.
    AtkObject* parent = impl.parentOf(asNode(object));
    if (!parent) return -1;
    auto list = impl.children(asNode(parent));
    auto at = std::find(list.begin(), list.end(), object);
    return at == list.end() ? -1 : static_cast<gint>(at - list.begin());
  });
}

static AtkStateSet* pde_node_ref_state_set(AtkObject* object) {
  // The parent class makes the set and the caller owns it. It is made outside guarded, so a valid
  // set comes back even when there is no bridge to add states.
  AtkStateSet* set = ATK_OBJECT_CLASS(pde_node_parent_class)->ref_state_set(object);
  guarded<int>(0, [&](auto& impl) {
    impl.addStates(asNode(object), set);
    return 0;
  });
  return set;
}

static void pde_node_finalize(GObject* object) {
  g_free(asNode(object)->name);
  // Chains up, as otherwise AtkObject's own strings and members would leak.
  G_OBJECT_CLASS(pde_node_parent_class)->finalize(object);
}

// Nothing to do: GObject hands out zeroed memory, and make fills in the fields.
static void pde_node_init(PdeNode*) {}

static void pde_node_class_init(PdeNodeClass* klass) {
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->get_name = pde_node_get_name;
  atk->get_n_children = pde_node_get_n_children;
  atk->ref_child = pde_node_ref_child;
  atk->get_parent = pde_node_get_parent;
  atk->get_index_in_parent = pde_node_get_index_in_parent;
  atk->ref_state_set = pde_node_ref_state_set;
  G_OBJECT_CLASS(klass)->finalize = pde_node_finalize;
}

// These stay empty because a derived class starts as a copy of its parent's, so the methods set in
// pde_node_class_init already apply.
static void pde_text_node_init(PdeTextNode*) {}
static void pde_text_node_class_init(PdeTextNodeClass*) {}
static void pde_window_node_init(PdeWindowNode*) {}
static void pde_window_node_class_init(PdeWindowNodeClass*) {}

// ---- AtkComponent -----------------------------------------------------------------------------

static void pde_node_get_extents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                                 AtkCoordType coords) {
  *x = *y = *width = *height = 0;
  // If extents refuses, the zeros written above stay, so the caller gets an empty rectangle at
  // 0,0.
  guarded<bool>(false, [&](auto& impl) { return impl.extents(asNode(component), x, y, width, height, coords); });
}

static gboolean pde_node_grab_focus(AtkComponent* component) {
  return guarded<gboolean>(FALSE, [&](auto& impl) -> gboolean {
    PdeNode* node = asNode(component);
    if (static_cast<host::NodeKind>(node->kind) != host::NodeKind::Control || !TBIsControlFocusable(node->control))
      return FALSE;
    // Queued like an action, so TRUE means the control can take the focus and will be asked to,
    // not that it has it already.
    impl.requests.push_back(host::Request{host::Request::Focus, node->control, 0, {}});
    return TRUE;
  });
}

static AtkLayer pde_node_get_layer(AtkComponent* component) {
  return static_cast<host::NodeKind>(asNode(component)->kind) == host::NodeKind::Window ? ATK_LAYER_WINDOW
                                                                                        : ATK_LAYER_WIDGET;
}

static void pde_node_component_init(AtkComponentIface* iface) {
  iface->get_extents = pde_node_get_extents;
  iface->grab_focus = pde_node_grab_focus;
  iface->get_layer = pde_node_get_layer;
}

// ---- AtkAction ----------------------------------------------------------------------------------

static gint pde_node_get_n_actions(AtkAction* action) {
  return guarded<gint>(0, [&](auto& impl) { return static_cast<gint>(impl.actions(asNode(action)).size()); });
}

static const gchar* pde_node_get_action_name(AtkAction* action, gint index) {
  return guarded<const gchar*>(nullptr, [&](auto& impl) -> const gchar* {
    auto names = impl.actions(asNode(action));
    return index >= 0 && index < static_cast<gint>(names.size()) ? names[static_cast<size_t>(index)] : nullptr;
  });
}

static gboolean pde_node_do_action(AtkAction* action, gint index) {
  return guarded<gboolean>(FALSE, [&](auto& impl) -> gboolean { return impl.doAction(asNode(action), index); });
}

static void pde_node_action_init(AtkActionIface* iface) {
  iface->get_n_actions = pde_node_get_n_actions;
  iface->get_name = pde_node_get_action_name;
  iface->do_action = pde_node_do_action;
}

// ---- AtkText, AtkEditableText -------------------------------------------------------------------
// What TBCopyAccessibleText gives: a password field's bullets, never its characters.

static std::string pde_text_of(AtkText* text) {
  PdeNode* node = asNode(text);
  return IsValidControlHandle(node->control) ? host::cfText(TBCopyAccessibleText(node->control)) : std::string();
}

static gchar* pde_text_get_text(AtkText* text, gint start, gint end) {
  return guarded<gchar*>(g_strdup(""), [&](auto&) -> gchar* {
    std::string all = pde_text_of(text);
    // ATK counts characters while std::string counts bytes, so the whole string is measured in
    // UTF-8 characters first.
    glong count = g_utf8_strlen(all.c_str(), -1);
    // The range is forced into the text and put in order. For "Größe", 5 characters, start 1 and
    // end 3 give "rö"; a start of 10 becomes 5 and gives an empty string, as does an end before
    // the start. A negative end means the end of the text.
    glong from = std::clamp<glong>(start, 0, count);
    glong to = end < 0 ? count : std::clamp<glong>(end, from, count);
    return g_utf8_substring(all.c_str(), from, to);
  });
}

static gint pde_text_get_character_count(AtkText* text) {
  return guarded<gint>(0, [&](auto&) { return static_cast<gint>(g_utf8_strlen(pde_text_of(text).c_str(), -1)); });
}

static gunichar pde_text_get_character_at_offset(AtkText* text, gint offset) {
  return guarded<gunichar>(0, [&](auto&) -> gunichar {
    std::string all = pde_text_of(text);
    // Must come before the pointer walk below, which doesn't check for the end of the string.
    if (offset < 0 || offset >= g_utf8_strlen(all.c_str(), -1)) return 0;
    return g_utf8_get_char(g_utf8_offset_to_pointer(all.c_str(), offset));
  });
}

static gint pde_text_get_caret_offset(AtkText* text) {
  return guarded<gint>(-1, [&](auto&) -> gint {
    PdeNode* node = asNode(text);
    ControlEditTextSelectionRec sel{};
    if (GetControlData(node->control, kControlEditTextPart, kControlEditTextSelectionTag, sizeof sel, &sel, nullptr) !=
        noErr)
      return -1;
    // With a selection the caret is reported at its end: characters 2 to 5 selected gives 5.
    return sel.selEnd;
  });
}

static void pde_text_node_text_init(AtkTextIface* iface) {
  iface->get_text = pde_text_get_text;
  iface->get_character_count = pde_text_get_character_count;
  iface->get_character_at_offset = pde_text_get_character_at_offset;
  iface->get_caret_offset = pde_text_get_caret_offset;
}

// Types the text into the field at its end, one key at a time through its key filter, as the
// keyboard would (the position asked for is not honoured: the toolbox types at the caret, which
// a focus puts after the text).
static void pde_text_insert_text(AtkEditableText* text, const gchar* string, gint length, gint*) {
  guarded<int>(0, [&](auto& impl) {
    PdeNode* node = asNode(text);
    if (!string || !host::isFieldKind(host::kindOf(node->control))) return 0;
    // The length is in bytes, and a negative one means the string ends at its zero byte.
    size_t bytes = length < 0 ? std::strlen(string) : static_cast<size_t>(length);
    // Invalid UTF-8 is refused as a whole. With a length given, the check also refuses a zero byte
    // inside the text, where typing from a C string would stop short.
    if (!g_utf8_validate(string, static_cast<gssize>(bytes), nullptr)) return 0;
    // The text is copied because the caller's string need not outlive this call, while the typing
    // happens later in runPending.
    impl.requests.push_back(host::Request{host::Request::Type, node->control, 0, std::string(string, bytes)});
    return 0;
  });
}

// Insertion is the one edit offered; the interface's other methods are left unset.
static void pde_text_node_editable_init(AtkEditableTextIface* iface) { iface->insert_text = pde_text_insert_text; }

// ---- AtkUtil: the root and the global event listeners that the bridge registers ---------------

static AtkObject* pde_util_get_root(void) { return host::gImpl ? host::gImpl->root : nullptr; }
static const gchar* pde_util_get_toolkit_name(void) { return "pde-host toolbox"; }
static const gchar* pde_util_get_toolkit_version(void) { return "1"; }

// "Toolkit:Type:signal": an emission hook on the type's signal. The older "window:..." form is
// refused, so the bridge listens to AtkWindow's signals.
static guint pde_util_add_global_event_listener(GSignalEmissionHook listener, const gchar* event_type) {
  return guarded<guint>(0, [&](host::Accessibility::Impl& impl) -> guint {
    // "Gtk:AtkWindow:create" gives the type AtkWindow and the signal "create", and the first part
    // is ignored. "window:create" gives two parts and ends with id 0, which means no listener.
    gchar** parts = g_strsplit(event_type ? event_type : "", ":", 3);
    guint id = 0;
    if (g_strv_length(parts) == 3) {
      GType type = g_type_from_name(parts[1]);
      if (type) {
        // A type's signals are registered when its class or interface is first initialised, so it
        // is held before the lookup; otherwise a type not yet used would seem to have none.
        gpointer held = G_TYPE_IS_INTERFACE(type) ? g_type_default_interface_ref(type) : g_type_class_ref(type);
        guint signal = g_signal_lookup(parts[2], type);
        if (signal) {
          // Detail 0 catches the signal with every detail. The listener gets a copy of the event
          // name as its data, and GLib frees that copy when the hook is removed.
          id = static_cast<guint>(g_signal_add_emission_hook(signal, 0, listener, g_strdup(event_type), g_free));
          impl.listeners[id] = signal;
        }
        if (G_TYPE_IS_INTERFACE(type))
          g_type_default_interface_unref(held);
        else
          g_type_class_unref(held);
      }
    }
    g_strfreev(parts);
    return id;
  });
}

static void pde_util_remove_global_event_listener(guint id) {
  guarded<int>(0, [&](host::Accessibility::Impl& impl) {
    auto it = impl.listeners.find(id);
    // An id that isn't known, or was removed before, is ignored.
    if (it == impl.listeners.end()) return 0;
    g_signal_remove_emission_hook(it->second, id);
    impl.listeners.erase(it);
    return 0;
  });
}

}  // extern "C"

namespace host {

namespace {

// Observer callbacks run inside toolbox calls: nothing may escape.
template <typename F>
void observed(F&& body) noexcept {
  guarded<int>(0, [&](Accessibility::Impl& impl) {
    body(impl);
    return 0;
  });
}

}  // namespace

std::unique_ptr<Accessibility> Accessibility::Start(AccessibilityHooks hooks, std::string& error) {
  // One bridge at a time, since gImpl and the AtkUtil class filled in below belong to the whole
  // process.
  if (gImpl) {
    error = "the accessibility bridge runs already";
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->hooks = std::move(hooks);
  g_set_prgname("pde-host");
  g_set_application_name("pde-host");

  // The util functions, the root and gImpl all have to be in place before the bridge starts,
  // because it asks for the root and adds its listeners through them.
  auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
  util->get_root = pde_util_get_root;
  util->get_toolkit_name = pde_util_get_toolkit_name;
  util->get_toolkit_version = pde_util_get_toolkit_version;
  util->add_global_event_listener = pde_util_add_global_event_listener;
  util->remove_global_event_listener = pde_util_remove_global_event_listener;
  impl->root = impl->make(pde_node_get_type(), NodeKind::Root, nullptr, nullptr, 0, ATK_ROLE_APPLICATION);
  gImpl = impl.get();

  if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
    // Cleared before the return destroys Impl, or later callbacks would reach freed memory.
    gImpl = nullptr;
    g_type_class_unref(util);
    error = "no accessibility bus: screen readers cannot read the dialog";
    return nullptr;
  }
  impl->bridgeUp = true;
  g_type_class_unref(util);

  // Installed after the bridge is up, so a failed start leaves no observer behind. The callbacks
  // ignore the context and reach Impl through gImpl, inside guarded.
  TBAccessibilityObserver observer{};
  observer.context = impl.get();
  observer.focusChanged = [](void*, WindowRef, ControlRef lost, ControlRef gained) {
    observed([&](Impl& i) { i.focusChanged(lost, gained); });
  };
  observer.controlChanged = [](void*, ControlRef c, TBAccessibleChange change) {
    observed([&](Impl& i) { i.controlChanged(c, change); });
  };
  observer.controlDisposed = [](void*, ControlRef c) { observed([&](Impl& i) { i.controlDisposed(c); }); };
  observer.windowShown = [](void*, WindowRef w) { observed([&](Impl& i) { i.windowShown(w); }); };
  observer.windowClosed = [](void*, WindowRef w) { observed([&](Impl& i) { i.windowClosed(w); }); };
  observer.windowDisposed = [](void*, WindowRef w) { observed([&](Impl& i) { i.windowDisposed(w); }); };
  TBSetAccessibilityObserver(&observer);
  return std::unique_ptr<Accessibility>(new Accessibility(std::move(impl)));
}

Accessibility::Accessibility(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// The order matters: the observer goes first so that no toolbox event reaches a bridge being taken
// down. The bridge is shut down while gImpl is still set, so that it can remove its own listeners.
// gImpl is cleared before the members are destroyed and Impl goes with them.
Accessibility::~Accessibility() {
  TBSetAccessibilityObserver(nullptr);
  if (impl_->bridgeUp) atk_bridge_adaptor_cleanup();
  // Takes out the hooks that the bridge's shutdown has left.
  for (auto& [id, signal] : impl_->listeners) g_signal_remove_emission_hook(signal, id);
  impl_->listeners.clear();
  gImpl = nullptr;
}

// Runs one round of GLib's main loop by hand, so that the caller's descriptor can end the wait
// too. It doesn't say why it woke up: the caller has to check fd itself. A negative fd means there
// is none.
void Accessibility::Wait(int timeoutMs, int fd) {
  GMainContext* context = g_main_context_default();
  // Returns at once, without waiting, if another thread owns the context.
  if (!g_main_context_acquire(context)) return;
  gint priority = 0;
  g_main_context_prepare(context, &priority);
  std::vector<GPollFD> fds(8);
  gint timeout = -1;
  gint count = 0;
  // The query returns how many descriptors it needs. If that is 11, the list grows from 8 to 11
  // and the query is made again, since the first answer was cut short.
  while ((count = g_main_context_query(context, priority, &timeout, fds.data(), static_cast<gint>(fds.size()))) >
         static_cast<gint>(fds.size()))
    fds.resize(static_cast<size_t>(count));
  fds.resize(static_cast<size_t>(count));
  // GLib must get back just its own descriptors, so the caller's is added to a copy.
  std::vector<GPollFD> all = fds;
  if (fd >= 0) all.push_back(GPollFD{fd, G_IO_IN, 0});
  // The shorter wait wins, and a negative GLib timeout means no limit. With timeoutMs 200, GLib's
  // 50 stays 50, while 500 or -1 becomes 200.
  if (timeout < 0 || timeout > timeoutMs) timeout = timeoutMs;
  g_poll(all.data(), static_cast<guint>(all.size()), timeout);
  // Brings the poll results back for GLib's descriptors; the caller's sits after the first count
  // entries and is left out.
  std::copy(all.begin(), all.begin() + count, fds.begin());
  if (g_main_context_check(context, priority, fds.data(), count)) g_main_context_dispatch(context);
  g_main_context_release(context);
}

bool Accessibility::RunPending() { return impl_->runPending(); }

}  // namespace host

#endif
