// The first look at text against libmagic's own test of the character set,
// on the cases that tell the encodings apart and on many buffers made of
// bytes from every class, some of them cut off inside a character.
#include "analysis/text_encoding.h"

#include <gtest/gtest.h>
#include <magic.h>

#include <random>
#include <string>
#include <vector>

namespace {

const char* Charset(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::None:
      return "none";
    case TextEncoding::Ascii:
      return "us-ascii";
    case TextEncoding::Utf8:
      return "utf-8";
    case TextEncoding::Latin1:
      return "iso-8859-1";
    case TextEncoding::EightBit:
      return "unknown-8bit";
  }
  return "?";
}

// libmagic's character set of the bytes, by its test of the bytes alone;
// "none" where it finds no text or another encoding than ours.
class LibmagicCharset {
 public:
  LibmagicCharset() : cookie_(magic_open(MAGIC_MIME_ENCODING | MAGIC_NO_CHECK_SOFT)) { magic_load(cookie_, nullptr); }
  ~LibmagicCharset() { magic_close(cookie_); }
  LibmagicCharset(const LibmagicCharset&) = delete;
  LibmagicCharset& operator=(const LibmagicCharset&) = delete;

  std::string Of(const std::vector<uint8_t>& bytes) {
    const char* answer = magic_buffer(cookie_, bytes.data(), bytes.size());
    std::string charset = answer != nullptr ? answer : "";
    for (const char* ours : {"us-ascii", "utf-8", "iso-8859-1", "unknown-8bit"})
      if (charset == ours) return charset;
    return "none";
  }

 private:
  magic_t cookie_;
};

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(TextEncoding, TellsTheEncodingsApartAsLibmagicDoes) {
  struct Case {
    const char* what;
    std::string bytes;
    TextEncoding encoding;
  };
  const Case cases[] = {
      {"ASCII with the controls of text", "Zeile\teins\r\nZeile\fzwei\x1b[0m\x07\x08\x0b", TextEncoding::Ascii},
      {"UTF-8",
       "Gr\xC3\xBC\xC3\x9F"
       "e, \xE2\x82\xAC 5, \xF0\x9F\x98\x80",
       TextEncoding::Utf8},
      {"UTF-8 with its byte order mark", "\xEF\xBB\xBFHallo", TextEncoding::Utf8},
      {"UTF-8 cut off inside a character", "Gr\xC3\xBC\xC3", TextEncoding::Utf8},
      {"nothing but a cut-off character beyond ASCII", "Wort \xC3", TextEncoding::Latin1},
      {"an overlong UTF-8 form", "Hallo \xC0\xAF Welt", TextEncoding::Latin1},
      {"a UTF-16 surrogate in UTF-8", "Hallo \xED\xA0\x80 Welt", TextEncoding::EightBit},
      {"code page 1252 without its upper controls' range",
       "Gr\xFC\xDF"
       "e an M\xFCller",
       TextEncoding::Latin1},
      {"code page 1252 with a euro sign", "Preis: 5 \x80, \x84Zitat\x93", TextEncoding::EightBit},
      {"NEL as a line end, which counts as ASCII", "eins\x85zwei", TextEncoding::Ascii},
      {"NEL beside a letter of code page 1252", "eins\x85zwei\xE4", TextEncoding::Latin1},
      {"a NUL byte", std::string("Hallo\0Welt", 10), TextEncoding::None},
      {"DOS's end of file", "Brief\r\n\x1a", TextEncoding::None},
      {"DEL", "Hallo\x7fWelt", TextEncoding::None},
      {"UTF-16 with its byte order mark, no NUL", "\xFF\xFE\xE4\xE4\xF6\xF6", TextEncoding::None},
  };
  LibmagicCharset libmagic;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> bytes = Bytes(c.bytes);
    EXPECT_STREQ(Charset(EncodingOfText(bytes.data(), bytes.size())), Charset(c.encoding));
    EXPECT_EQ(libmagic.Of(bytes), Charset(c.encoding));
  }
  EXPECT_EQ(EncodingOfText(nullptr, 0), TextEncoding::None);
}

TEST(TextEncoding, AgreesWithLibmagicOnBuffersOfEveryClassOfByte) {
  // Mostly text, with a few bytes from a set that holds every class: control
  // codes allowed and not, the ISO-8859 controls, lead and continuation bytes
  // of UTF-8 (whole characters too), and the bytes UTF-8 never uses.
  const std::vector<std::string> pieces = {"a",
                                           "Wort ",
                                           "\r\n",
                                           "\t",
                                           "\x1b",
                                           "\x85",
                                           "\x80",
                                           "\x9f",
                                           "\xa0",
                                           "\xe4",
                                           "\xc3\xa4",
                                           "\xe2\x82\xac",
                                           "\xf0\x9f\x98\x80",
                                           "\xc3",
                                           "\xbf",
                                           "\xed\xa0",
                                           "\xf4\x90",
                                           "\xff",
                                           "\xfe",
                                           "\x01",
                                           "\x1a",
                                           "\x7f"};
  std::mt19937 random(7);
  LibmagicCharset libmagic;
  for (int n = 0; n < 20000; ++n) {
    std::string text;
    const size_t length = 4 + random() % 200;
    const unsigned rare_one_in = 2 + random() % 40;
    while (text.size() < length) {
      const bool rare = random() % rare_one_in == 0;
      text += rare ? pieces[random() % pieces.size()] : pieces[random() % 3];
    }
    const std::vector<uint8_t> bytes = Bytes(text);
    ASSERT_EQ(Charset(EncodingOfText(bytes.data(), bytes.size())), libmagic.Of(bytes)) << testing::PrintToString(text);
  }
}

}  // namespace
