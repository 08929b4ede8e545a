// A program outside the tree, built against an installed bevel: the headers must
// stand on their own and the libraries must link with what the package says.
#include <bevel/kit.h>

#if __has_include(<bevel/text.h>)
#include <bevel/text.h>
#endif
#if __has_include(<bevel/window.h>)
#include <bevel/window.h>
#endif
#if __has_include(<bevel/string.h>)
#include <bevel/string.h>
#endif

#include <cstdio>

int main() {
  GrSetMode(6);
  const int red = GrAllocColor(255, 0, 0);
  GrClearScreen(GrBlack());
  GrFilledBox(10, 10, 20, 20, red);
  int r = 0, g = 0, b = 0;
  const bool ok = GrMaxX() == 639 && GrPixel(15, 15) == red && GrPixel(21, 15) == GrBlack() &&
                  GrQueryColor(GrPixel(10, 20), &r, &g, &b) && r == 255 && g == 0 && b == 0;
  GrSetMode(3);
  if (!ok) {
    std::fprintf(stderr, "consumer: the kit drew the wrong picture\n");
    return 1;
  }
  std::printf("consumer: ok\n");
  return 0;
}
