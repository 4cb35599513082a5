// Text: drawn where measured, with mnemonic underlines, aligned and broken
// into lines as asked, in UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/text_units.h"
#include "tests/paint/canvas.h"

namespace painttest {
namespace {

class TextTest : public ::testing::TestWithParam<int> {
 protected:
  // The canvas is declared last, yet it is ready here: members are initialised before the
  // constructor's body runs.
  TextTest() { SetTextColor(canvas.dc(), kInk); }
  // The count passed on is in bytes of UTF-8, not characters, so callers must cut text at
  // character boundaries.
  SIZE Extent(const std::string& text) {
    SIZE size;
    GetTextExtentPoint(canvas.dc(), text.c_str(), static_cast<int>(text.size()), &size);
    return size;
  }
  TEXTMETRIC Metrics() {
    TEXTMETRIC tm;
    GetTextMetrics(canvas.dc(), &tm);
    return tm;
  }
  Canvas canvas{200, 60, GetParam()};
};

TEST_P(TextTest, InkStaysWithinTheMeasuredExtent) {
  const std::string text = "Ärger € & Grüße, Wolf";
  TextOut(canvas.dc(), 10, 8, text.c_str(), static_cast<int>(text.size()));
  SIZE size = Extent(text);
  RECT ink = canvas.InkBounds(RECT{0, 0, 200, 60});
  ASSERT_TRUE(canvas.HasInk(RECT{0, 0, 200, 60}));
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.right, 10 + size.cx + 1);  // a glyph may overhang its advance by a pixel
  // The ink may also end a little short of the advance, since the last glyph can have blank space
  // on its right.
  EXPECT_GE(ink.right, 10 + size.cx - 3);
  EXPECT_GE(ink.top, 8);
  EXPECT_LE(ink.bottom, 8 + size.cy);
  EXPECT_EQ(size.cy, Metrics().tmHeight);
}

// The edit control puts its caret at the extent of the text before it.
TEST_P(TextTest, ExtentsAddUpCharacterByCharacter) {
  const std::string text = "Wolke Über 1,2 €\u00A0x łЖ";
  int sum = 0;
  for (size_t at = 0; at < text.size();) {
    // Steps over whole characters; cutting inside a multi-byte one such as "€" would measure
    // broken UTF-8. The sum matches the whole only if neighbouring characters do not change each
    // other's advance, which is what lets a caret be placed from a prefix.
    size_t next = text::NextBoundary(text, at);
    sum += Extent(text.substr(at, next - at)).cx;
    at = next;
  }
  EXPECT_EQ(Extent(text).cx, sum);
  SIZE none;
  // The count wins over the terminator: zero characters of a non-empty string measure nothing.
  GetTextExtentPoint(canvas.dc(), "ignored", 0, &none);
  EXPECT_EQ(none.cx, 0);
}

TEST_P(TextTest, NextCharacterStartsWhereThePrefixEnds) {
  TextOut(canvas.dc(), 10, 8, "ll", 2);
  // Finds the right edge of the first "l" by looking no further than its own advance; the search
  // for the second starts from there.
  int first_end = canvas.InkBounds(RECT{0, 0, 10 + Extent("l").cx, 60}).right;
  RECT second = canvas.InkBounds(RECT{first_end, 0, 200, 60});
  // The same glyph twice, placed one advance apart, to the pixel.
  RECT first = canvas.InkBounds(RECT{0, 0, first_end, 60});
  // Both glyphs have the same blank space on their left, so it cancels out and the distance
  // between their ink is exactly one advance.
  EXPECT_EQ(second.left - first.left, Extent("l").cx);
}

TEST_P(TextTest, EveryEuropeanLetterHasAGlyph) {
  for (const char* text : {"ü", "ß", "€", "Ä", "é", "§", "ł", "Ж", "Ω"}) {
    SCOPED_TRACE(text);
    // The canvas is shared by all the letters, so an earlier one has to be wiped or its ink would
    // pass for the next.
    FillRect(canvas.dc(), RECT{0, 0, 200, 60}, kPaper);
    TextOut(canvas.dc(), 4, 4, text, -1);
    EXPECT_TRUE(canvas.HasInk(RECT{0, 0, 200, 60}));
    EXPECT_GT(Extent(text).cx, 2);
  }
}

// The system font's face has no mathematical letters; another installed
// face does, and the letter is drawn from it rather than as the mark for a
// missing glyph, which is what a character no face has gets.
TEST_P(TextTest, ACharacterTheFaceLacksIsDrawnFromAFaceThatHasIt) {
  // Wipes the canvas, draws the text and returns one device pixel, the top-left one, for each
  // logical pixel of a 60 x 60 area, enough to compare two glyphs by shape.
  auto picture = [&](const char* text) {
    FillRect(canvas.dc(), RECT{0, 0, 200, 60}, kPaper);
    TextOut(canvas.dc(), 4, 4, text, -1);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x) pixels.push_back(canvas.DevicePixel(x * canvas.scale(), y * canvas.scale()));
    return pixels;
  };
  // U+10FFFD is a private use code point, so it stands in for a character that no face has. It is
  // drawn first because the ink checks below look at whatever was drawn last, which must be the
  // borrowed letter.
  const std::vector<COLORREF> missing = picture("\U0010FFFD");
  const std::vector<COLORREF> borrowed = picture("𝐀");
  EXPECT_TRUE(canvas.HasInk(RECT{0, 0, 200, 60}));
  EXPECT_NE(borrowed, missing);
  EXPECT_GT(Extent("𝐀").cx, 2);
  EXPECT_GT(canvas.InkBounds(RECT{0, 0, 200, 60}).right, 4 + Extent("𝐀").cx / 2) << "drawn where it is measured";
}

TEST_P(TextTest, MnemonicIsUnderlinedAndItsAmpersandDropped) {
  RECT r{10, 5, 190, 55};
  int height = DrawText(canvas.dc(), "&Ok", -1, &r, DT_LEFT | DT_SINGLELINE);
  EXPECT_EQ(height, Metrics().tmHeight);
  // The text starts at row 5 and its ascent reaches down to the baseline, so the underline is
  // expected one row below that, where neither "O" nor "k" has ink of its own.
  int underline_row = 5 + Metrics().tmAscent + 1;
  int o_width = Extent("O").cx;
  // The underline runs the width of "O" and stops before "k".
  int inked = 0;
  for (int x = 10; x < 10 + o_width; ++x) inked += canvas.Pixel(x, underline_row) == kInk;
  // One pixel of slack at the ends of the line.
  EXPECT_GE(inked, o_width - 1);
  EXPECT_FALSE(canvas.HasInk(RECT{10 + o_width + 1, underline_row, 190, underline_row + 1}));
  // The same text without mnemonic shows no line there, and is as wide as "Ok".
  RECT calc{0, 0, 190, 50};
  DrawText(canvas.dc(), "&Ok", -1, &calc, DT_SINGLELINE | DT_CALCRECT);
  // The rect starts at 0, so its right edge is the measured width.
  EXPECT_EQ(calc.right, Extent("Ok").cx);
}

// The format is added to the flags of the call, and the shown text is what the result must measure
// like.
struct PrefixCase {
  const char* text;
  UINT format;
  const char* shown;
};

// A single ampersand vanishes, a doubled one becomes one, one at the very end stays, and
// DT_NOPREFIX keeps them all. The comparison is by width, which changes with each ampersand kept
// or dropped.
TEST_P(TextTest, PrefixesBecomeWhatIsShown) {
  const PrefixCase cases[] = {
      {"Datei&name:", 0, "Dateiname:"}, {"A && B", 0, "A & B"}, {"A && B", DT_NOPREFIX, "A && B"},
      {"&Ok", DT_NOPREFIX, "&Ok"},      {"Ende&", 0, "Ende&"},
  };
  for (const PrefixCase& c : cases) {
    SCOPED_TRACE(c.text);
    RECT calc{0, 0, 190, 50};
    DrawText(canvas.dc(), c.text, -1, &calc, DT_SINGLELINE | DT_CALCRECT | c.format);
    EXPECT_EQ(calc.right, Extent(c.shown).cx);
  }
}

TEST_P(TextTest, DoubleAmpersandIsNotUnderlined) {
  RECT r{10, 5, 190, 55};
  DrawText(canvas.dc(), "A && B", -1, &r, DT_SINGLELINE);
  // None of "A", "&" and "B" reaches below the baseline, so ink in this row could only be an
  // underline.
  int underline_row = 5 + Metrics().tmAscent + 1;
  EXPECT_FALSE(canvas.HasInk(RECT{10, underline_row, 190, underline_row + 1}));
}

TEST_P(TextTest, AlignsLeftCentreAndRight) {
  const char* text = "Crypt";
  int width = Extent(text).cx;
  struct Case {
    // The rect runs from 20 to 180, 160 wide. A text 40 wide would start at 20, at 20 + 120 / 2 =
    // 80, or at 180 - 40 = 140.
    UINT format;
    int expected_left;
  } cases[] = {{DT_LEFT, 20}, {DT_CENTER, 20 + (160 - width) / 2}, {DT_RIGHT, 180 - width}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    FillRect(canvas.dc(), RECT{0, 0, 200, 60}, kPaper);
    RECT r{20, 0, 180, 60};
    DrawText(canvas.dc(), text, -1, &r, c.format | DT_SINGLELINE);
    RECT ink = canvas.InkBounds(RECT{0, 0, 200, 60});
    // Ink is compared with the advance box, so a glyph's blank margins need a tolerance.
    EXPECT_NEAR(ink.left, c.expected_left, 2);
    EXPECT_NEAR(ink.right, c.expected_left + width, 2);
  }
}

TEST_P(TextTest, VerticalCentringPutsTheLineInTheMiddle) {
  RECT r{0, 0, 200, 60};
  DrawText(canvas.dc(), "H", -1, &r, DT_SINGLELINE | DT_VCENTER);
  int top = (60 - Metrics().tmHeight) / 2;
  RECT ink = canvas.InkBounds(r);
  EXPECT_GE(ink.top, top);
  EXPECT_LE(ink.bottom, top + Metrics().tmHeight);
  EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 30, Metrics().tmHeight / 2.0);
}

TEST_P(TextTest, ClipsToItsRectUnlessTold) {
  RECT r{10, 10, 30, 30};
  DrawText(canvas.dc(), "WWWWWWWW", -1, &r, DT_SINGLELINE);
  // This check covers the full height to the right of the rect, so it has to come before the
  // unclipped text is drawn there.
  EXPECT_FALSE(canvas.HasInk(RECT{30, 0, 200, 60}));
  RECT unclipped{10, 30, 30, 50};
  DrawText(canvas.dc(), "WWWWWWWW", -1, &unclipped, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_TRUE(canvas.HasInk(RECT{30, 30, 200, 60}));
}

TEST_P(TextTest, WordBreakFillsLinesAndKeepsLongWordsWhole) {
  HDC dc = canvas.dc();
  int line = Metrics().tmHeight;
  // One spare pixel, so that the two words fit without touching the limit; a third word has to
  // wrap.
  int width = Extent("aaaa bbbb").cx + 1;
  struct Case {
    const char* text;
    int lines;
  } cases[] = {
      {"aaaa bbbb", 1},
      {"aaaa bbbb cccc", 2},
      {"aaaa bbbb   ", 1},      // trailing spaces need no line of their own
      {"aaaabbbbccccdddd", 1},  // wider than the line: stays one word
      {"aaaa bbbbccccdddd cc", 3},
      {"eins\nzwei\r\ndrei", 3},
      {"eins\n\nzwei", 3},
      {"", 1},
  };
  // The rect comes in with no height and is given the one needed. In "aaaa bbbbccccdddd cc" the
  // long word gets a line to itself, hence three. "\r\n" is one break, two "\n" in a row leave an
  // empty line between, and an empty text still takes one line.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RECT calc{0, 0, width, 0};
    EXPECT_EQ(DrawText(dc, c.text, -1, &calc, DT_WORDBREAK | DT_CALCRECT), c.lines * line);
    EXPECT_EQ(calc.bottom, c.lines * line);
  }
}

// A path has no spaces to break at: broken after its separators instead,
// where the line holds any of it, else between characters.
TEST_P(TextTest, EditControlBreaksLongWordsPathsAfterTheirSeparators) {
  HDC dc = canvas.dc();
  const int line = Metrics().tmHeight;
  // Wide enough for the first two components with their separators, so the first break is due
  // after "benutzer/".
  const int width = Extent("/home/benutzer/").cx + 2;
  const std::string path = "/home/benutzer/Dokumente/Steuer/2026/Belege.pdf";
  RECT whole{0, 0, width, 0};
  DrawText(dc, path.c_str(), -1, &whole, DT_WORDBREAK | DT_CALCRECT);
  // A word that is kept whole widens the measured rect past the width asked for.
  EXPECT_GT(whole.right, width) << "without DT_EDITCONTROL a word stays whole";

  RECT broken{0, 0, width, 0};
  int height = DrawText(dc, path.c_str(), -1, &broken, DT_WORDBREAK | DT_EDITCONTROL | DT_CALCRECT);
  EXPECT_LE(broken.right, width);
  EXPECT_EQ(height % line, 0);
  EXPECT_GE(height / line, 3);
  // Each line ends after a separator: every line is a run of whole components.
  std::vector<std::string> lines;
  // Works out the expected lines independently: take components as long as the run still fits,
  // then start a new line. Searching from start + 1 steps over the leading separator, so the first
  // piece is "/home/" and the next makes it "/home/benutzer/". It also guarantees progress when a
  // component does not fit.
  size_t start = 0;
  while (start < path.size()) {
    size_t end = start + 1;
    while (end < path.size()) {
      size_t next = path.find('/', end);
      // The separator belongs to the line it ends; the last component has none and runs to the end
      // of the path.
      next = next == std::string::npos ? path.size() : next + 1;
      if (Extent(path.substr(start, next - start)).cx > width) break;
      end = next;
    }
    lines.push_back(path.substr(start, end - start));
    start = end;
  }
  EXPECT_EQ(height / line, static_cast<int>(lines.size()));

  // No separator at all: between characters, and none is lost.
  const std::string word(40, 'W');
  RECT chars{0, 0, Extent("WWWWW").cx, 0};
  height = DrawText(dc, word.c_str(), -1, &chars, DT_WORDBREAK | DT_EDITCONTROL | DT_CALCRECT);
  // Five letters fit on a line, so 40 of them need eight; a lost or repeated letter at a break
  // could change that.
  EXPECT_EQ(height, 8 * line);
}

TEST_P(TextTest, WhatDoesNotFitEndsInAnEllipsisOrLosesItsMiddle) {
  HDC dc = canvas.dc();
  const std::string path = "/home/benutzer/Dokumente/Steuer/Belege.pdf";
  // Just wide enough for the shortened path, which fixes how much of the middle has to go.
  const int width = Extent("/home/ben…/Belege.pdf").cx + 1;
  struct Case {
    UINT format;
    const char* text;
    std::string shown;
  } cases[] = {
      {DT_PATH_ELLIPSIS, path.c_str(), "/home/ben…/Belege.pdf"},
      {DT_END_ELLIPSIS, path.c_str(), ""},  // its longest start and "…"
      {DT_END_ELLIPSIS, "kurz", "kurz"},
      {DT_PATH_ELLIPSIS, "/kurz", "/kurz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string shown = c.shown;
    // An empty entry asks for the expected text to be worked out: drop characters from the end
    // until the rest and the ellipsis fit. Removing single bytes is enough because the path is
    // plain ASCII.
    if (shown.empty()) {
      std::string start = c.text;
      while (Extent(start + "…").cx > width) start.pop_back();
      shown = start + "…";
    }
    // The reference canvas gets the already shortened text without any ellipsis flag, so the two
    // drawings must agree pixel by pixel.
    Canvas expected{200, 60, GetParam()};
    SetTextColor(expected.dc(), kInk);
    RECT r{4, 4, 4 + width, 40};
    DrawText(expected.dc(), shown.c_str(), -1, &r, DT_SINGLELINE | DT_NOPREFIX);
    FillRect(dc, RECT{0, 0, 200, 60}, kPaper);
    // Starts from the same rect as the reference, whatever the first call left in it.
    r = RECT{4, 4, 4 + width, 40};
    DrawText(dc, c.text, -1, &r, DT_SINGLELINE | DT_NOPREFIX | c.format);
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 200; ++x) ASSERT_EQ(canvas.DevicePixel(x, y), expected.DevicePixel(x, y)) << x << "," << y;
  }
}

// Three spaces stand at the break, and none may indent the second line. Comparing ink edges works
// because "a" and "c" begin equally far into their advance.
TEST_P(TextTest, BrokenLinesStartAtTheLeftWithoutTheirSpace) {
  int line = Metrics().tmHeight;
  RECT r{20, 0, 20 + Extent("aaaa bbbb").cx + 1, 60};
  DrawText(canvas.dc(), "aaaa bbbb   cccc", -1, &r, DT_WORDBREAK);
  RECT first = canvas.InkBounds(RECT{0, 0, 200, line});
  // Rows are sliced by the line height, so ink from one line straying into the next would spoil
  // the edges.
  RECT second = canvas.InkBounds(RECT{0, line, 200, 2 * line});
  EXPECT_EQ(second.left, first.left);
  EXPECT_LE(second.right, 20 + Extent("cccc").cx + 1);
  EXPECT_FALSE(canvas.HasInk(RECT{0, 2 * line, 200, 60}));
}

TEST_P(TextTest, CalcRectMeasuresWithoutDrawing) {
  // The rect is wider than the text needs and only one pixel high: the right edge moves in, the
  // bottom moves down by the returned height, and the top-left corner stays.
  RECT calc{5, 7, 100, 8};
  int height = DrawText(canvas.dc(), "Schlüssel :", -1, &calc, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(calc.left, 5);
  EXPECT_EQ(calc.top, 7);
  EXPECT_EQ(calc.right, 5 + Extent("Schlüssel :").cx);
  EXPECT_EQ(calc.bottom, 7 + height);
  EXPECT_FALSE(canvas.HasInk(RECT{0, 0, 200, 60}));
}

TEST_P(TextTest, CountLimitsTheText) {
  RECT a{0, 0, 200, 60};
  // A count of 3 must stop the text before its terminator, leaving the width of "abc".
  DrawText(canvas.dc(), "abcdef", 3, &a, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(a.right, Extent("abc").cx);
}

// Runs each TextTest case at scales 1 and 2, named x1 and x2 in the test output.
INSTANTIATE_TEST_SUITE_P(Scales, TextTest, ::testing::Values(1, 2),
                         [](const auto& info) { return "x" + std::to_string(info.param); });

}  // namespace
}  // namespace painttest
