// The popup menu that the desktop-window front end draws while the user chooses: its state and
// its picture (cairo and pango into an SDL texture).
#pragma once

#include <Toolbox/Toolbox.h>

#include <SDL.h>

#include <string>
#include <vector>

namespace host {

inline constexpr int kMenuItemHeight = 20;
inline constexpr int kMenuPad = 12;  // left of an item's text, and right of the widest

// The popup menu the host draws while the user chooses.
struct OpenMenu {
  ControlRef control = nullptr;
  std::vector<std::string> items;
  std::vector<bool> enabled;
  SDL_Rect rect{};  // in points, in the window it opened in
  int scale = 1;    // device pixels per point of its picture
  int highlighted = -1;
  SDL_Texture* texture = nullptr;
};

// The width in pixels of the text in the menu's font.
int PopupMenuTextWidth(const std::string& text);

// Draws the menu (items, the enabled ones, the highlighted one) into its texture, made on first
// use at the menu's size (times its scale, sharp at that scale) with the renderer.
void DrawPopupMenu(SDL_Renderer* renderer, OpenMenu& menu);

}  // namespace host
