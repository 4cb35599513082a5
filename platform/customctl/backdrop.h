#pragma once
// What a control shows where it draws nothing of its own: the texture of a
// "BorDlg" it lies on, lined up with the dialog's, or the plain button face.
#include "platform/window/win_types.h"

void PaintBackdrop(HWND control, HDC hdc);
