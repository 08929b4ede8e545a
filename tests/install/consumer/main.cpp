// A program outside the tree, built against an installed bevel with the README's
// CMake lines or with pkg-config: the headers must stand on their own, the package
// must bring C++20 and what the libraries link, and the program must find the
// installed data and driver modules wherever the install was put.
#include <bevel/window.h>

#include <cstdio>

int main() {
  // Worked by no input at all: the memory driver without a script has no mouse.
  if (!bevel::start({"consumer", false})) return 1;
  std::printf("consumer: data in %s\n", bevel::data_folder());
  const int red = GrAllocColor(255, 0, 0);
  GrClearScreen(GrBlack());
  GrFilledBox(10, 10, 20, 20, red);
  int r = 0, g = 0, b = 0;
  const bool ok = GrMaxX() == Graphic::MaxX && GrPixel(15, 15) == red && GrPixel(21, 15) == GrBlack() &&
                  GrQueryColor(GrPixel(10, 20), &r, &g, &b) && r == 255 && g == 0 && b == 0;
  // A window's title is drawn with a font of the installed font directory.
  Window window("Consumer");
  window.cdraw();
  if (!ok) {
    std::fprintf(stderr, "consumer: the kit drew the wrong picture\n");
    return 1;
  }
  std::printf("consumer: ok\n");
  return 0;
}
