// kiv-png-check FILE...: exits 0 when every file is a PNG that shows something (at least 16
// colours over a grid of samples), 1 otherwise, naming the file. CI runs it on the frames that
// programs built against the installed kit wrote.
#include <cstdint>
#include <cstdio>
#include <set>

#include "ui/render/Renderer.h"

int main(int argc, char** argv) {
  int bad = argc < 2 ? 1 : 0;
  for (int i = 1; i < argc; ++i) {
    const auto image = ui::render::readPng(argv[i]);
    std::set<uint32_t> colours;
    for (int y = 0; image && y < image.height(); y += 4)
      for (int x = 0; x < image.width(); x += 4) colours.insert(image.pixel(x, y));
    const bool shows = colours.size() >= 16;
    std::printf("%s: %dx%d, %zu colours%s\n", argv[i], image.width(), image.height(), colours.size(),
                shows ? "" : ": blank or unreadable");
    if (!shows) bad = 1;
  }
  return bad;
}
