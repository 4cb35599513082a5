#pragma once
// Dialog templates and icons, found by number in a module's resources. A
// program keeps its resources as declarative tables (see resources/) and hands
// them to the window manager once at start, which gives them an instance handle.
#include <span>

#include "platform/window/win_types.h"

struct DialogItemTemplate {
  LPCSTR class_name;  // "EDIT", "STATIC", "BUTTON", "LISTBOX" or a registered class
  LPCSTR text;        // UTF-8; for SS_ICON "#100" names icon 100
  int id;
  int x, y, cx, cy;  // dialog units
  DWORD style;       // beyond WS_CHILD, which every item has
};

struct DialogTemplate {
  DWORD style;
  int x, y, cx, cy;   // dialog units
  LPCSTR class_name;  // nullptr: the window manager's own dialog class
  LPCSTR caption;     // UTF-8
  LPCSTR font_face;   // with DS_SETFONT; nullptr: the system font
  int font_points;
  std::span<const DialogItemTemplate> items;  // template order is tab order
};

// A 16-colour image as rows of text, one character a pixel: '0'-'9' and 'a'-'f'
// (or 'A'-'F') index the standard 16-colour palette, '.' is transparent.
struct IconTemplate {
  int width, height;
  std::span<const char* const> rows;
};

struct NumberedDialog {
  WORD id;
  const DialogTemplate* dialog;
};
struct NumberedIcon {
  WORD id;
  const IconTemplate* icon;
};
struct ResourceTable {
  std::span<const NumberedDialog> dialogs;
  std::span<const NumberedIcon> icons;
};

// The handle a program's WinMain receives; its resources are the table given.
HINSTANCE RegisterModuleResources(const ResourceTable* table);
const DialogTemplate* FindDialogTemplate(HINSTANCE module, LPCSTR name);
const IconTemplate* FindIconTemplate(HINSTANCE module, LPCSTR name);

// The standard 16-colour palette, index 0 black to 15 white.
COLORREF StandardPaletteColor(int index);
// The palette index of an icon pixel's character; -1 for a transparent one.
int PaletteIndex(char pixel);
