// Writes the program icon for the desktop's icon theme: icon_export OUTPUT.png
// SIZE, or icon_export OUTPUT.svg for the scalable one.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "resources/icon_drawing.h"

int main(int argc, char** argv) {
  const std::string output = argc >= 2 ? argv[1] : "";
  if (output.ends_with(".svg") && argc == 2) {
    std::ofstream(output) << ProgramIconSvg();
    return 0;
  }
  const int size = argc == 3 ? std::atoi(argv[2]) : 0;
  if (!output.ends_with(".png") || size < 1 || size > 1024) {
    std::fprintf(stderr, "Aufruf: icon_export AUSGABE.png GR\xC3\x96SSE | icon_export AUSGABE.svg\n");
    return 2;
  }
  cairo_surface_t* image = DrawProgramIcon(size);
  cairo_status_t status = cairo_surface_write_to_png(image, output.c_str());
  cairo_surface_destroy(image);
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "icon_export: %s: %s\n", output.c_str(), cairo_status_to_string(status));
    return 1;
  }
  return 0;
}
