/*
 * Supplies the stock icons that LoadIcon gives when it is called without an instance. The pictures
 * are text, one character for one pixel, wrapped in constant templates that StandardIcon picks by
 * predefined id. The template's address then travels on: HandleOf lists it and makes a handle of
 * its place, and DrawIcon goes back from the handle to the template, where IconImage turns the
 * characters into colours through PaletteIndex. A picture can therefore be changed by editing its
 * rows alone, as long as its size stays the same.
 */
#include "platform/window/paint/standard_icons.h"

namespace paint_device {
namespace {

// The old platform's stock pictures, drawn anew: rows of palette indexes.
// One row of pixels a line.
// clang-format off
constexpr const char* kExclamationRows[] = {
    "................................",
    "................................",
    "...............00...............",
    "...............00...............",
    "..............0000..............",
    "..............0000..............",
    ".............00bb00.............",
    ".............00bb00.............",
    "............00bbbb00............",
    "............0bbbbbb0............",
    "...........00bbbbbb00...........",
    "...........0bbbbbbbb0...........",
    "..........00bb0000bb00..........",
    "..........0bbb0000bbb0..........",
    ".........00bbb0000bbb00.........",
    ".........0bbbb0000bbbb0.........",
    "........00bbbb0000bbbb00........",
    ".......00bbbbb0000bbbbb00.......",
    ".......00bbbbb0000bbbbb00.......",
    "......00bbbbbb0000bbbbbb00......",
    "......00bbbbbb0000bbbbbb00......",
    ".....00bbbbbbb0000bbbbbbb00.....",
    ".....0bbbbbbbbbbbbbbbbbbbb0.....",
    "....00bbbbbbbbbbbbbbbbbbbb00....",
    "....0bbbbbbbbb0000bbbbbbbbb0....",
    "...00bbbbbbbbb0000bbbbbbbbb00...",
    "...0bbbbbbbbbb0000bbbbbbbbbb0...",
    "..00bbbbbbbbbbbbbbbbbbbbbbbb00..",
    "..0bbbbbbbbbbbbbbbbbbbbbbbbbb0..",
    ".000000000000000000000000000000.",
    "00000000000000000000000000000000",
    "................................",
};
// clang-format on

// One row of pixels a line.
// clang-format off
constexpr const char* kHandRows[] = {
    "................................",
    "............11111111............",
    ".........11111111111111.........",
    "........1119999999999111........",
    "......11199999999999999111......",
    ".....1119999999999999999111.....",
    "....111999999999999999999111....",
    "....119999999999999999999911....",
    "...11999ff999999999999ff99911...",
    "..119999fff9999999999fff999911..",
    "..1199999fff99999999fff9999911..",
    "..19999999fff999999fff99999991..",
    ".1199999999fff9999fff9999999911.",
    ".11999999999fff99fff99999999911.",
    ".119999999999ffffff999999999911.",
    ".1199999999999ffff9999999999911.",
    ".1199999999999ffff9999999999911.",
    ".119999999999ffffff999999999911.",
    ".11999999999fff99fff99999999911.",
    ".1199999999fff9999fff9999999911.",
    "..19999999fff999999fff99999991..",
    "..1199999fff99999999fff9999911..",
    "..119999fff9999999999fff999911..",
    "...11999ff999999999999ff99911...",
    "....119999999999999999999911....",
    "....111999999999999999999111....",
    ".....1119999999999999999111.....",
    "......11199999999999999111......",
    "........1119999999999111........",
    ".........11111111111111.........",
    "............11111111............",
    "................................",
};
// clang-format on

// One row of pixels a line.
// clang-format off
constexpr const char* kQuestionRows[] = {
    "................................",
    "............00000000............",
    ".........00000000000000.........",
    "........000ffffffffff000........",
    "......000ffffffffffffff000......",
    ".....000ffffffffffffffff000.....",
    "....000ffffffffffffffffff000....",
    "....00ffffffffffffffffffff00....",
    "...00ffffffffffffffffffffff00...",
    "..00fffffffffccccccfffffffff00..",
    "..00ffffffffccccccccffffffff00..",
    "..0ffffffffcccffffcccffffffff0..",
    ".00ffffffffcccffffcccffffffff00.",
    ".00fffffffffffffffcccffffffff00.",
    ".00ffffffffffffffcccfffffffff00.",
    ".00fffffffffffffcccffffffffff00.",
    ".00ffffffffffffcccfffffffffff00.",
    ".00ffffffffffffcccfffffffffff00.",
    ".00ffffffffffffcccfffffffffff00.",
    ".00ffffffffffffffffffffffffff00.",
    "..0ffffffffffffcccfffffffffff0..",
    "..00fffffffffffcccffffffffff00..",
    "..00fffffffffffcccffffffffff00..",
    "...00ffffffffffffffffffffff00...",
    "....00ffffffffffffffffffff00....",
    "....000ffffffffffffffffff000....",
    ".....000ffffffffffffffff000.....",
    "......000ffffffffffffff000......",
    "........000ffffffffff000........",
    ".........00000000000000.........",
    "............00000000............",
    "................................",
};
// clang-format on

// One row of pixels a line.
// clang-format off
constexpr const char* kAsteriskRows[] = {
    "................................",
    "............00000000............",
    ".........00000000000000.........",
    "........000ffffffffff000........",
    "......000ffffffffffffff000......",
    ".....000ffffffffffffffff000.....",
    "....000ffffffffffffffffff000....",
    "....00ffffffffffffffffffff00....",
    "...00ffffffffffffffffffffff00...",
    "..00fffffffffffcccffffffffff00..",
    "..00fffffffffffcccffffffffff00..",
    "..0ffffffffffffcccfffffffffff0..",
    ".00ffffffffffffffffffffffffff00.",
    ".00ffffffffffcccccfffffffffff00.",
    ".00ffffffffffffcccfffffffffff00.",
    ".00ffffffffffffcccfffffffffff00.",
    ".00ffffffffffffcccfffffffffff00.",
    ".00ffffffffffffcccfffffffffff00.",
    ".00ffffffffffffcccfffffffffff00.",
    ".00ffffffffffffcccfffffffffff00.",
    "..0ffffffffffcccccccfffffffff0..",
    "..00ffffffffffffffffffffffff00..",
    "..00ffffffffffffffffffffffff00..",
    "...00ffffffffffffffffffffff00...",
    "....00ffffffffffffffffffff00....",
    "....000ffffffffffffffffff000....",
    ".....000ffffffffffffffff000.....",
    "......000ffffffffffffff000......",
    "........000ffffffffff000........",
    ".........00000000000000.........",
    "............00000000............",
    "................................",
};
// clang-format on

// One row of pixels a line.
// clang-format off
constexpr const char* kApplicationRows[] = {
    "................................",
    "................................",
    "................................",
    "................................",
    "..0000000000000000000000000000..",
    "..0444444444444444444444444440..",
    "..0444444444444444444444444440..",
    "..0444444444444444444444444440..",
    "..0444444444444444444444444440..",
    "..0ffffffffffffffffffffffffff0..",
    "..0ffffffffffffffffffffffffff0..",
    "..0ffffffffffffffffffffffffff0..",
    "..0ffffffffffffffffffffffffff0..",
    "..0ffffffffffffffffffffffffff0..",
    "..0ffffffffffffffffffffffffff0..",
    "..0ffffffffffffffffffffffffff0..",
    "..0ffffffffffffffffffffffffff0..",
    "..0ffffffffffffffffffffffffff0..",
    "..0ffffffffffffffffffffffffff0..",
    "..0ffffffffffffffffffffffffff0..",
    "..0ffffffffffffffffffffffffff0..",
    "..0ffffffffffffffffffffffffff0..",
    "..0ffffffffffffffffffffffffff0..",
    "..0ffffffffffffffffffffffffff0..",
    "..0ffffffffffffffffffffffffff0..",
    "..0ffffffffffffffffffffffffff0..",
    "..0ffffffffffffffffffffffffff0..",
    "..0000000000000000000000000000..",
    "................................",
    "................................",
    "................................",
    "................................",
};
// clang-format on

constexpr IconTemplate kExclamation{32, 32, kExclamationRows};
// The sizes must agree with the rows. IconImage stops at the end of a row or of the list, so
// missing pixels stay transparent, but whatever lies beyond 32 is cut off. The two bars of f cross
// in the middle: rows 15 and 16, counted from 0, have f in columns 14 to 17, with 14 pixels left
// on either side.
constexpr IconTemplate kHand{32, 32, kHandRows};
// The mark is drawn in c on a disc of f with a rim of 0. Row 19, counted from 0, has no c and
// parts the hook from its dot in rows 20 to 22.
constexpr IconTemplate kQuestion{32, 32, kQuestionRows};
// Disc and rim are the same, pixel for pixel, as in the question picture, and only the mark in c
// differs. A change to the outline has to be made in both arrays to keep them a pair. Here the dot
// comes first, in rows 9 to 11, and the stem follows from row 13 to a foot seven pixels wide in
// row 20.
constexpr IconTemplate kAsterisk{32, 32, kAsteriskRows};
// A plain window: the frame of 0 runs from row 4 to row 27 and from column 2 to column 29, counted
// from 0. Inside it, four rows of 4 make the title band and eighteen rows of f the body. The
// margin around it belongs to the 32 by 32 size, so DrawIcon's x and y place the corner of the
// margin, not of the frame.
constexpr IconTemplate kApplication{32, 32, kApplicationRows};

}  // namespace

// Compares the name as a pointer value, since a predefined id is a small integer carried in a
// pointer, and no character of it is read. The result points to a constant that lasts for the
// whole run, so the caller may keep it and must not free it.
const IconTemplate* StandardIcon(LPCSTR name) {
  // A real string is turned away here, so a stock picture cannot be asked for by a textual name;
  // icons named by text come from FindIconTemplate, with an instance.
  if (!IS_INTRESOURCE(name)) return nullptr;
  // The address has to be the same on each call, because HandleOf recognises a picture by its
  // pointer. With a fresh copy here, loading one icon twice would give two handles and let the
  // list of loaded icons grow.
  if (name == IDI_EXCLAMATION) return &kExclamation;
  if (name == IDI_HAND) return &kHand;
  if (name == IDI_QUESTION) return &kQuestion;
  if (name == IDI_ASTERISK) return &kAsterisk;
  // A further stock picture needs its rows, a template and a comparison in this chain; the order
  // of the comparisons does not matter as long as the ids differ.
  if (name == IDI_APPLICATION) return &kApplication;
  // An unknown id becomes a null handle in HandleOf without being listed, and DrawIcon answers
  // FALSE for that handle.
  return nullptr;
}

}  // namespace paint_device
