// colours: the named colours, the window scheme and the palette editor.
// The window lists every named colour: those of COLOR.DAT and one the program adds.
// t gives the title bar another colour of the scheme; c edits the colour of the
// swatch on the left (q w e r: red +10 +1 -1 -10, a s d f green, z x c v blue, Esc:
// done); Esc ends.
#include <bevel/start.h>
#include <bevel/window.h>

namespace {

// The window, then what lies in it: a window's drawing clears the screen, so
// everything else is drawn after it.
void draw(Window& window, Color_Selector& editor) {
  window.cdraw();
  // The table holds every line of COLOR.DAT, its closing "0 0 0 END" too, which is
  // no colour to show.
  int shown = 0;
  for (int i = 0; i < color_table.count; ++i) {
    const color_info& entry = color_table.entries[i];
    if (entry.name == String("END")) continue;
    const int x = window.ix1() + 12 + (shown / 7) * 150;
    const int y = window.iy1() + 10 + (shown % 7) * 26;
    ++shown;
    GrFilledBox(x, y, x + 30, y + 18, entry.color);
    GrBox(x, y, x + 30, y + 18, Wcp.window_frame);
    GrTextXY(x + 40, y + 2, entry.name.c_str(), Wcp.char_in_win, Wcp.window);
  }
  editor.cdraw();
  GrTextXY(8, Graphic::MaxY - 20, "t: title colour   c: edit the swatch   Esc: end", GrWhite(), Wcp.background);
}

}  // namespace

int main() {
  // Worked by keys alone: a mouse is welcome but not needed.
  if (!bevel::start({"colours", false})) return 1;

  // A colour is added under a name; every later lookup by that name finds it.
  color_table.alloc(255, 160, 0, "ORANGE");

  Window window("Named colours");
  // The palette editor: a swatch with its own palette cell (in the modes that have
  // one) and the red, green and blue intensities under it.
  Color_Selector editor(16, 40, 116, 100, GrWhite(), 255, 160, 0);
  draw(window, editor);

  // The scheme's roles are colour numbers, looked up by name.
  const int titles[] = {color_table.c("NAVY"), color_table.c("MAROON"), color_table.c("GREEN")};
  int title = 0;
  for (int key = getkey(); key != KEY_ESC; key = getkey()) {
    if (key == 't') {
      title = (title + 1) % 3;
      Wcp.active_title_bar = titles[title];
      // A widget takes some colours from the scheme as it is made (the bar's fill)
      // and others at every drawing (the title's background): set both.
      window.title_bar.color = Wcp.active_title_bar;
      draw(window, editor);
    } else if (key == 'c') {
      editor.adjust();
    }
  }
  return 0;
}
