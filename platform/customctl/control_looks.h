#pragma once
// How the custom controls look, apart from how they come to be in a state:
// the window procedures gather the state, these draw it. Rectangles are in
// the control's client area; text is UTF-8 with "&" mnemonics.
#include "platform/window/win_types.h"

enum class Glyph { None, Check, Cross, Question };

struct ButtonLook {
  RECT rect;
  LPCSTR text;
  Glyph glyph;
  bool pressed;
  bool focused;
  bool is_default;
  bool enabled;
};
void PaintPushButton(HDC hdc, const ButtonLook& look);

struct RadioLook {
  RECT rect;
  LPCSTR text;
  bool checked;
  bool pressed;
  bool focused;
  bool enabled;
};
void PaintRadioButton(HDC hdc, const RadioLook& look);

void PaintRecessedLine(HDC hdc, const RECT& rect);

// The textured dialog background over `rect`; `anchor` is where the
// context's origin lies in the dialog's client area, so that a control
// painting the texture under itself meets the dialog's own.
void PaintDialogTexture(HDC hdc, const RECT& rect, POINT anchor);
