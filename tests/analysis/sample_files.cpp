#include "tests/analysis/sample_files.h"

#include <cairo.h>
#include <gif_lib.h>
#include <zlib.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string_view>

namespace samples {
namespace {

constexpr std::string_view kSentences[] = {
    "Die Sitzung des Vereins fand am Dienstag im kleinen Saal statt.",
    "Herr Müller berichtete über die Kasse, die ausgeglichen ist.",
    "Für das Sommerfest werden noch Helfer gesucht, bitte meldet euch.",
    "Größere Ausgaben müssen vorher vom Vorstand genehmigt werden.",
    "Frau Schäfer übernimmt ab nächstem Monat das Protokoll.",
    "Die Beiträge für das kommende Jahr bleiben unverändert.",
    "Über den Antrag zur Satzungsänderung wird im Herbst abgestimmt.",
    "Bei Regen findet die Wanderung nicht statt; Ersatztermin folgt.",
};

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

void AppendLittle(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::vector<uint8_t> RawDeflate(const std::vector<uint8_t>& in) {
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  std::vector<uint8_t> out(deflateBound(&z, in.size()));
  z.next_in = const_cast<uint8_t*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

cairo_status_t AppendPng(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::vector<uint8_t> GermanText(size_t size) {
  std::mt19937 pick(1);
  std::string text;
  while (text.size() < size) {
    text += kSentences[pick() % std::size(kSentences)];
    text += pick() % 4 == 0 ? "\n\n" : " ";
  }
  return Bytes(text);
}

std::vector<uint8_t> GermanTextCp1252(size_t size) {
  const std::vector<uint8_t> utf8 = GermanText(size);
  std::vector<uint8_t> out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    // The prose's only non-ASCII letters are two-byte Latin-1 ones.
    if (utf8[i] == 0xC3) {
      out.push_back(static_cast<uint8_t>(0xC0 | (utf8[++i] & 0x3F)));
    } else {
      out.push_back(utf8[i]);
    }
  }
  return out;
}

std::vector<uint8_t> LetterCp850(size_t size) {
  const std::vector<uint8_t> utf8 = GermanText(size);
  std::vector<uint8_t> out;
  for (size_t i = 0; i < utf8.size() && out.size() + 1 < size; ++i) {
    if (utf8[i] == '\n') {
      out.insert(out.end(), {'\r', '\n'});
    } else if (utf8[i] == 0xC3) {
      // The prose's umlauts and sharp s, from Latin-1's upper half to code page 850.
      switch (utf8[++i] | 0xC0) {
        case 0xE4:
          out.push_back(0x84);
          break;
        case 0xF6:
          out.push_back(0x94);
          break;
        case 0xFC:
          out.push_back(0x81);
          break;
        case 0xC4:
          out.push_back(0x8E);
          break;
        case 0xD6:
          out.push_back(0x99);
          break;
        case 0xDC:
          out.push_back(0x9A);
          break;
        default:
          out.push_back(0xE1);
          break;
      }
    } else {
      out.push_back(utf8[i]);
    }
  }
  out.resize(size - 1);
  out.push_back(0x1A);  // the end of a text as DOS editors marked it
  return out;
}

std::vector<uint8_t> PaletteBmp(int width, int height) {
  const int row = (width / 2 + 3) / 4 * 4;  // two pixels a byte, rows padded to four bytes
  const uint32_t offset = 14 + 40 + 16 * 4, image = static_cast<uint32_t>(row * height);
  std::vector<uint8_t> bmp = {'B', 'M'};
  AppendLittle(bmp, offset + image, 4);
  AppendLittle(bmp, 0, 4);
  AppendLittle(bmp, offset, 4);
  for (const uint32_t value : {40u, static_cast<uint32_t>(width), static_cast<uint32_t>(height)})
    AppendLittle(bmp, value, 4);
  AppendLittle(bmp, 1, 2);
  AppendLittle(bmp, 4, 2);
  for (const uint32_t value : {0u, image, 2835u, 2835u, 16u, 0u}) AppendLittle(bmp, value, 4);
  for (int i = 0; i < 16; ++i) {
    const auto level = static_cast<uint8_t>(i * 17);
    bmp.insert(bmp.end(), {level, static_cast<uint8_t>(255 - level), level, 0});
  }
  // Mostly one colour, with a frame and a bar: a flat picture.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < row * 2; x += 2) {
      const auto colour = [&](int px) -> uint8_t {
        if (px >= width) return 0;
        if (y == 0 || y == height - 1 || px == 0 || px == width - 1) return 3;
        return y > height / 3 && y < height / 2 ? 9 : 15;
      };
      bmp.push_back(static_cast<uint8_t>(colour(x) << 4 | colour(x + 1)));
    }
  }
  return bmp;
}

namespace {

int AppendGif(GifFileType* gif, const GifByteType* bytes, int count) {
  auto& out = *static_cast<std::vector<uint8_t>*>(gif->UserData);
  out.insert(out.end(), bytes, bytes + count);
  return count;
}

}  // namespace

std::vector<uint8_t> GifPicture(int width, int height) {
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, AppendGif, &error);
  if (gif == nullptr) throw std::runtime_error("giflib cannot write");
  EGifSetGifVersion(gif, false);
  // 256 grey levels; a gradient with a few marks, as a scanned picture has.
  GifColorType colours[256];
  for (int i = 0; i < 256; ++i)
    colours[i] = {static_cast<GifByteType>(i), static_cast<GifByteType>(i), static_cast<GifByteType>(255 - i / 2)};
  ColorMapObject* map = GifMakeMapObject(256, colours);
  EGifPutScreenDesc(gif, width, height, 8, 0, map);
  EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
  std::vector<GifPixelType> line(static_cast<size_t>(width));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      line[static_cast<size_t>(x)] =
          static_cast<GifPixelType>((x * 3 + y * 2) % 256 ^ ((x / 7 + y / 5) % 3 == 0 ? 0x40 : 0));
    EGifPutLine(gif, line.data(), width);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

std::vector<uint8_t> GzipFile(size_t size) {
  const std::vector<uint8_t> text = GermanTextCp1252(size);
  std::vector<uint8_t> gz = {0x1F, 0x8B, 8, 0, 0x2A, 0x9C, 0x51, 0x31, 2, 3};
  const std::vector<uint8_t> packed = RawDeflate(text);
  gz.insert(gz.end(), packed.begin(), packed.end());
  AppendLittle(gz, static_cast<uint32_t>(crc32(0, text.data(), static_cast<uInt>(text.size()))), 4);
  AppendLittle(gz, static_cast<uint32_t>(text.size()), 4);
  return gz;
}

std::vector<uint8_t> Wav8(size_t samples) {
  std::vector<uint8_t> wav = Bytes("RIFF");
  AppendLittle(wav, static_cast<uint32_t>(36 + samples), 4);
  const std::vector<uint8_t> format = Bytes("WAVEfmt ");
  wav.insert(wav.end(), format.begin(), format.end());
  AppendLittle(wav, 16, 4);
  AppendLittle(wav, 1, 2);  // PCM
  AppendLittle(wav, 1, 2);  // mono
  AppendLittle(wav, 8000, 4);
  AppendLittle(wav, 8000, 4);
  AppendLittle(wav, 1, 2);
  AppendLittle(wav, 8, 2);
  const std::vector<uint8_t> data = Bytes("data");
  wav.insert(wav.end(), data.begin(), data.end());
  AppendLittle(wav, static_cast<uint32_t>(samples), 4);
  std::mt19937 noise(3);
  for (size_t i = 0; i < samples; ++i) {
    const double t = static_cast<double>(i) / 8000.0;
    const double v = 50.0 * std::sin(2 * M_PI * 440 * t) + 20.0 * std::sin(2 * M_PI * 97 * t) +
                     static_cast<double>(noise() % 7) - 3.0;
    wav.push_back(static_cast<uint8_t>(128 + static_cast<int>(v)));
  }
  return wav;
}

std::vector<uint8_t> MinimalPdf() {
  const std::string stream = "BT /F1 24 Tf 72 720 Td (Vereinsprotokoll Mai) Tj ET";
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  const std::string objects[] = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  };
  for (size_t i = 0; i < std::size(objects); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 6\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return Bytes(pdf);
}

std::vector<uint8_t> CairoPng() {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 96, 64);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0.9, 0.9, 0.8);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0.1, 0.3, 0.6);
  cairo_arc(cr, 48, 32, 24, 0, 6.283);
  cairo_fill(cr);
  cairo_destroy(cr);
  std::vector<uint8_t> png;
  const cairo_status_t status = cairo_surface_write_to_png_stream(surface, AppendPng, &png);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cairo could not write the PNG");
  return png;
}

std::vector<uint8_t> ZipArchive() {
  struct Entry {
    std::string name;
    std::vector<uint8_t> data;
  };
  const Entry entries[] = {{"protokoll.txt", GermanText(3000)}, {"notiz.txt", GermanText(500)}};
  std::vector<uint8_t> zip, directory;
  for (const Entry& entry : entries) {
    const std::vector<uint8_t> packed = RawDeflate(entry.data);
    const uint32_t crc = crc32(0, entry.data.data(), static_cast<uInt>(entry.data.size()));
    const uint32_t offset = static_cast<uint32_t>(zip.size());
    auto header = [&](std::vector<uint8_t>& out, bool central) {
      AppendLittle(out, central ? 0x02014b50 : 0x04034b50, 4);
      if (central) AppendLittle(out, 20, 2);  // made by
      AppendLittle(out, 20, 2);               // needed to extract
      AppendLittle(out, 0, 2);                // flags
      AppendLittle(out, 8, 2);                // deflated
      AppendLittle(out, 0, 4);                // time and date
      AppendLittle(out, crc, 4);
      AppendLittle(out, static_cast<uint32_t>(packed.size()), 4);
      AppendLittle(out, static_cast<uint32_t>(entry.data.size()), 4);
      AppendLittle(out, static_cast<uint32_t>(entry.name.size()), 2);
      AppendLittle(out, 0, 2);  // extra field
      if (central) {
        AppendLittle(out, 0, 2);  // comment
        AppendLittle(out, 0, 2);  // disk
        AppendLittle(out, 0, 2);  // internal attributes
        AppendLittle(out, 0, 4);  // external attributes
        AppendLittle(out, offset, 4);
      }
      out.insert(out.end(), entry.name.begin(), entry.name.end());
    };
    header(zip, false);
    zip.insert(zip.end(), packed.begin(), packed.end());
    header(directory, true);
  }
  const uint32_t directory_offset = static_cast<uint32_t>(zip.size());
  zip.insert(zip.end(), directory.begin(), directory.end());
  AppendLittle(zip, 0x06054b50, 4);
  AppendLittle(zip, 0, 4);  // disks
  AppendLittle(zip, std::size(entries), 2);
  AppendLittle(zip, std::size(entries), 2);
  AppendLittle(zip, static_cast<uint32_t>(directory.size()), 4);
  AppendLittle(zip, directory_offset, 4);
  AppendLittle(zip, 0, 2);  // comment
  return zip;
}

std::vector<uint8_t> ElfProgram() {
  std::ifstream in("/proc/self/exe", std::ios::binary);
  std::vector<uint8_t> bytes(128 * 1024);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  if (bytes.size() < 4 || bytes[0] != 0x7F || bytes[1] != 'E') throw std::runtime_error("this program is no ELF file");
  return bytes;
}

std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

std::vector<Sample> AllTypes() {
  return {
      {"text in UTF-8", GermanText(6000), "Text"},
      {"text in code page 1252", GermanTextCp1252(6000), "Text"},
      {"short text", GermanText(300), "Text"},
      {"PDF", MinimalPdf(), "PDF-Dokument"},
      {"PNG", CairoPng(), "PNG-Bild"},
      {"ZIP", ZipArchive(), "ZIP-Archiv"},
      // libmagic gives a position-independent program the MIME type of a library.
      {"ELF", ElfProgram(), "Programmbibliothek"},
      {"random bytes", RandomBytes(20000, 5), ""},
  };
}

}  // namespace samples
