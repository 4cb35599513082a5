#pragma once
// Small real files of common types, made here: text, PDF, PNG, ZIP, ELF and
// random bytes, for telling plain files from enciphered ones.
#include <cstdint>
#include <string>
#include <vector>

namespace samples {

struct Sample {
  const char* name;
  std::vector<uint8_t> bytes;
  const char* kind;  // the German name of its kind (FileType::german_name); empty for random bytes
};

// German prose of about `size` bytes, not periodic, in UTF-8.
std::vector<uint8_t> GermanText(size_t size);
// The same prose in code page 1252, as old files hold it.
std::vector<uint8_t> GermanTextCp1252(size_t size);
// The same prose as a letter of a DOS editor: code page 850, CRLF, and a
// closing Ctrl-Z as its last of `size` bytes.
std::vector<uint8_t> LetterCp850(size_t size);
// A 16-colour BMP of `width` by `height` pixels, most of them one colour.
std::vector<uint8_t> PaletteBmp(int width, int height);
// A GIF87a picture of 256 colours, written by giflib.
std::vector<uint8_t> GifPicture(int width, int height);
// A one-page PDF with a line of text.
std::vector<uint8_t> MinimalPdf();
// A 96 by 64 picture drawn by cairo.
std::vector<uint8_t> CairoPng();
// A ZIP archive of two deflated text files, made with zlib.
std::vector<uint8_t> ZipArchive();
// A gzip file of a German text of `size` bytes, deflated by zlib, as the
// era's gzip wrote one (no name, made on Unix).
std::vector<uint8_t> GzipFile(size_t size);
// An 8-bit mono RIFF WAV of `samples` samples at 8000 Hz: two tones and a
// little noise, as a recorded sound is.
std::vector<uint8_t> Wav8(size_t samples);
// The start of this test program: an ELF executable from the build tree.
std::vector<uint8_t> ElfProgram();
std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed);

// One of each.
std::vector<Sample> AllTypes();

}  // namespace samples
