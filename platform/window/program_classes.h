#pragma once
// The class table as a program sees it: the window manager's own classes are
// in it from the program's first look on, and again after it is emptied.

namespace wm {

// The own classes into the table, unless they are in it since it was last
// emptied.
void StockOwnClasses();
// Empties the table, and stocks it anew with the own classes alone.
void RestockOwnClasses();

}  // namespace wm
