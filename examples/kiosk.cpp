// kiosk: a full-screen menu of large buttons for a touch screen and a keypad. The
// buttons are laid out from the screen's size, so the menu fills any mode. A touch
// is a left press; the keys 1 to 6 press the button of that number. "6 Exit" ends,
// and so does closing the window; Esc does not (a kiosk has no way out for a
// passer-by).
#include <memory>

#include <bevel/start.h>
#include <bevel/window.h>

namespace {

constexpr int columns = 3, rows = 2;
const char* const labels[columns * rows] = {"1 Coffee", "2 Tea", "3 Water", "4 Juice", "5 Help", "6 Exit"};

bool done = false;

// The banner across the top that answers every press, in the largest "times" font
// that fits half its height (the default 8 x 16 font when none does).
TextOption banner_font(int h) {
  TextOption option{nullptr, 1, 1, 0, 0, GR_TEXT_RIGHT, GR_ALIGN_LEFT, GR_ALIGN_TOP, GR_BYTE_TEXT, nullptr, nullptr};
  GrFindBestFont(h, h / 2, 0, "times", &option);  // leaves the option as it was when none fits
  return option;
}

void banner(const char* text) {
  const int h = Graphic::MaxY / 6;
  static const TextOption font = banner_font(h);
  TextOption option = font;
  option.fgcolor = Wcp.char_act_title;
  option.bgcolor = Wcp.active_title_bar;
  const int length = static_cast<int>(String(text).length());
  GrFilledBox(0, 0, Graphic::MaxX, h, Wcp.active_title_bar);
  GrDrawString(text, length, (Graphic::MaxX + 1 - GrStringWidth(text, length, &option)) / 2,
               (h + 1 - GrStringHeight(text, length, &option)) / 2, &option);
}

class MenuButton : public Button {
 public:
  MenuButton(int x1, int y1, int x2, int y2, int n) : Button(x1, y1, x2, y2, labels[n], 1, 1, "times"), n(n) {}
  void action() override {
    static const char* const answers[] = {"Coffee is coming", "Tea is coming", "Water is coming",
                                          "Juice is coming", "Touch a drink, or type its number", "Goodbye"};
    banner(answers[n]);
    if (n == columns * rows - 1) done = true;
  }

 private:
  int n;
};

}  // namespace

int main() {
  if (!bevel::start("kiosk")) return 1;
  GrClearScreen(Wcp.background);
  banner("Touch a drink");

  // Cells below the banner; each button keeps a margin for its bevel.
  const int top = Graphic::MaxY / 6 + 1;
  const int cell_w = (Graphic::MaxX + 1) / columns, cell_h = (Graphic::MaxY + 1 - top) / rows;
  const int margin = Graphic::MaxX / 40 + Graphic::MaxX / 100;
  std::unique_ptr<MenuButton> buttons[columns * rows];
  ButtonList list;
  for (int i = 0; i < columns * rows; ++i) {
    const int x = (i % columns) * cell_w, y = top + (i / columns) * cell_h;
    buttons[i] = std::make_unique<MenuButton>(x + margin, y + margin, x + cell_w - 1 - margin,
                                              y + cell_h - 1 - margin, i);
    list.insert(buttons[i].get());
  }

  while (!done) {
    MouseEvent event{};
    MouseGetEvent(M_LEFT_DOWN | M_KEYPRESS, &event);
    if ((event.flags & M_KEYPRESS) == 0) {
      list.press(event.x, event.y);
    } else if (event.key >= '1' && event.key < '1' + columns * rows) {
      Button& b = *buttons[event.key - '1'];
      b.downcolor();  // the pressed look for a moment, as under a finger
      b.upcolor();
      b.action();
    }
  }
  return 0;
}
