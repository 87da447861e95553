/*
 * Measures and paints the popup menu with the same font, so that widths measured beforehand suit
 * the text drawn later. Painting goes into a temporary cairo surface, whose pixels are then copied
 * into the menu's SDL texture.
 */
#include "PopupMenuDrawing.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>

namespace host {

int PopupMenuTextWidth(const std::string& text) {
  // Nothing is drawn here; the one-pixel surface only gives pango a context to measure in.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(s);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  // Must stay the same font as in DrawPopupMenu, or measured widths no longer fit.
  PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 9.5");
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, text.c_str(), -1);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  pango_font_description_free(font);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return w;
}

// Needs an enabled entry for every item. The texture is created once and then reused, so the
// rectangle's size and the scale must not change while it exists.
void DrawPopupMenu(SDL_Renderer* renderer, OpenMenu& menu) {
  const int w = menu.rect.w, h = menu.rect.h, scale = std::max(1, menu.scale);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w * scale, h * scale);
  // Drawing below stays in points: a 150 by 60 menu at scale 2 fills 300 by 120 pixels.
  cairo_surface_set_device_scale(s, scale, scale);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 9.5");
  pango_layout_set_font_description(layout, font);
  for (size_t i = 0; i < menu.items.size(); ++i) {
    const int top = static_cast<int>(i) * kMenuItemHeight;
    const bool lit = static_cast<int>(i) == menu.highlighted && menu.enabled[i];
    if (lit) {
      cairo_set_source_rgb(cr, 0.2, 0.45, 0.85);
      cairo_rectangle(cr, 0, top, w, kMenuItemHeight);
      cairo_fill(cr);
    }
    if (!menu.enabled[i])
      cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
    else if (lit)
      cairo_set_source_rgb(cr, 1, 1, 1);
    else
      cairo_set_source_rgb(cr, 0, 0, 0);
    pango_layout_set_text(layout, menu.items[i].c_str(), -1);
    int tw = 0, th = 0;
    pango_layout_get_pixel_size(layout, &tw, &th);
    // Centres the text vertically: a height of 15 in a row of 20 starts 2.5 below its top.
    cairo_move_to(cr, kMenuPad, top + (kMenuItemHeight - th) / 2.0);
    pango_cairo_show_layout(cr, layout);
  }
  cairo_set_source_rgb(cr, 0.55, 0.55, 0.55);
  cairo_set_line_width(cr, 1);
  // Half-unit offsets centre the line within the outermost points, so the border is not clipped.
  cairo_rectangle(cr, 0.5, 0.5, w - 1, h - 1);
  cairo_stroke(cr);
  pango_font_description_free(font);
  g_object_unref(layout);
  cairo_destroy(cr);
  // Pending drawing must reach the memory before its bytes are read.
  cairo_surface_flush(s);
  if (!menu.texture)
    menu.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w * scale, h * scale);
  // The stride is passed because cairo may pad rows.
  if (menu.texture) SDL_UpdateTexture(menu.texture, nullptr, cairo_image_surface_get_data(s), cairo_image_surface_get_stride(s));
  cairo_surface_destroy(s);
}

}  // namespace host
