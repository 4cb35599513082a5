/*
 * Resolves a module handle and a resource number to a dialog or icon template, and turns icon
 * characters into palette colours. Both lookups find the table first, then the number, then scan
 * the entries in order, so the first of two equal ids wins. Only pointers to tables are stored, so
 * a table must outlive its use here. Registration appends and nothing is removed, which keeps
 * earlier handles valid.
 */
#include "platform/window/resources.h"

#include <cstdlib>
#include <vector>

namespace {

// Each registered table is one module; its handle is its index plus one, so
// that no handle is ever null.
std::vector<const ResourceTable*>& Modules() {
  static std::vector<const ResourceTable*> modules;
  return modules;
}

const ResourceTable* TableOf(HINSTANCE module) {
  auto index = reinterpret_cast<uintptr_t>(module);
  // Handles count from one, so an index equal to the size is still valid: with two tables, 1 and 2
  // pass and 3 is refused.
  if (index == 0 || index > Modules().size()) return nullptr;
  return Modules()[index - 1];
}

// A resource is named by number, either as MAKEINTRESOURCE or as "#number".
bool NumberOf(LPCSTR name, WORD* number) {
  if (name == nullptr) return false;
  if (IS_INTRESOURCE(name)) {
    *number = static_cast<WORD>(reinterpret_cast<uintptr_t>(name));
    return true;
  }
  // A lone "#" must be refused here, since strtoul would read the empty rest as 0 with no
  // characters left over.
  if (name[0] != '#' || name[1] == '\0') return false;
  char* end = nullptr;
  unsigned long value = std::strtoul(name + 1, &end, 10);
  // "#100" gives 100; "#100x" stops at the x, and "#70000" does not fit a WORD, so both are
  // refused.
  if (*end != '\0' || value > 0xFFFF) return false;
  *number = static_cast<WORD>(value);
  return true;
}

}  // namespace

HINSTANCE RegisterModuleResources(const ResourceTable* table) {
  // Registering a table again returns its first handle instead of adding a second module.
  for (size_t i = 0; i < Modules().size(); ++i)
    if (Modules()[i] == table) return reinterpret_cast<HINSTANCE>(i + 1);
  Modules().push_back(table);
  return reinterpret_cast<HINSTANCE>(Modules().size());
}

const DialogTemplate* FindDialogTemplate(HINSTANCE module, LPCSTR name) {
  const ResourceTable* table = TableOf(module);
  WORD number = 0;
  if (table == nullptr || !NumberOf(name, &number)) return nullptr;
  for (const NumberedDialog& entry : table->dialogs)
    if (entry.id == number) return entry.dialog;
  return nullptr;
}

const IconTemplate* FindIconTemplate(HINSTANCE module, LPCSTR name) {
  const ResourceTable* table = TableOf(module);
  WORD number = 0;
  if (table == nullptr || !NumberOf(name, &number)) return nullptr;
  for (const NumberedIcon& entry : table->icons)
    if (entry.id == number) return entry.icon;
  return nullptr;
}

int PaletteIndex(char pixel) {
  if (pixel >= '0' && pixel <= '9') return pixel - '0';
  // Letters continue after the digits: 'c' is 2 past 'a', so it gives 12.
  if (pixel >= 'a' && pixel <= 'f') return pixel - 'a' + 10;
  if (pixel >= 'A' && pixel <= 'F') return pixel - 'A' + 10;
  return -1;  // '.' and anything unknown
}

COLORREF StandardPaletteColor(int index) {
  static constexpr COLORREF kPalette[16] = {
      RGB(0, 0, 0),     RGB(128, 0, 0),     RGB(0, 128, 0),     RGB(128, 128, 0),   RGB(0, 0, 128), RGB(128, 0, 128),
      RGB(0, 128, 128), RGB(192, 192, 192), RGB(128, 128, 128), RGB(255, 0, 0),     RGB(0, 255, 0), RGB(255, 255, 0),
      RGB(0, 0, 255),   RGB(255, 0, 255),   RGB(0, 255, 255),   RGB(255, 255, 255),
  };
  // An index out of range, -1 included, gives black, so a caller must test for transparency before
  // asking for the colour.
  return (index >= 0 && index < 16) ? kPalette[index] : kPalette[0];
}
