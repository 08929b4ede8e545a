// buttons: several buttons in a ButtonList, used with the mouse and the keyboard.
// Tab or the arrow keys move the focus (the yellow ring), Enter or the space bar
// press the focused button, 1 to 4 press a button by its number; Esc or "Quit" ends.
#include <cstdio>

#include <bevel/start.h>
#include <bevel/window.h>

namespace {

bool quit = false;

// The line under the buttons that says what was pressed last.
void say(const char* text) {
  GrFilledBox(0, 300, Graphic::MaxX, 330, Wcp.background);
  GrTextXY(40, 308, text, Wcp.char_act_title, Wcp.background);
}

// Every button of this program reports its own label; "Quit" ends the loop.
class LabelButton : public Button {
 public:
  LabelButton(int x, const char* text) : Button(x, 200, x + 100, 250, text, 1, 1, "times") {}
  void action() override {
    char line[64];
    std::snprintf(line, sizeof line, "You pressed %s", label.c_str());
    say(line);
    if (label == String("Quit")) quit = true;
  }
};

// A ring just outside the bevel (Graphic::MaxX / 100 pixels wide) marks the focus.
void ring(const Button& b, int color) {
  const int gap = Graphic::MaxX / 100 + 3;
  GrBox(b.x1() - gap, b.y1() - gap, b.x2() + gap, b.y2() + gap, color);
  GrBox(b.x1() - gap - 1, b.y1() - gap - 1, b.x2() + gap + 1, b.y2() + gap + 1, color);
}

// The keyboard's press: the same looks as a mouse press, without waiting for a
// mouse button to be let go, then the action.
void press_from_keyboard(Button& b) {
  b.downcolor();
  b.upcolor();
  b.action();
}

}  // namespace

int main() {
  if (!bevel::start("buttons")) return 1;
  GrClearScreen(Wcp.background);
  GrTextXY(40, 120, "Tab, arrows, Enter, space, 1-4; Esc ends", Wcp.char_act_title, Wcp.background);

  LabelButton one(40, "One"), two(180, "Two"), three(320, "Three"), quit_button(460, "Quit");
  LabelButton* order[] = {&one, &two, &three, &quit_button};
  ButtonList buttons;
  for (LabelButton* b : order) buttons.insert(b);  // the list searches the newest first

  const int focus_color = color_table.c("YELLOW");
  int focus = 0;
  ring(*order[focus], focus_color);
  say("Nothing pressed yet");

  while (!quit) {
    MouseEvent event{};
    MouseGetEvent(M_BUTTON_DOWN | M_KEYPRESS, &event);
    if ((event.flags & M_KEYPRESS) == 0) {
      buttons.press(event.x, event.y);
      continue;
    }
    const int key = event.key;
    int next = focus;
    if (key == KEY_ESC) break;
    if (key == KEY_TAB || key == KEY_RIGHT) next = (focus + 1) % 4;
    if (key == KEY_LEFT) next = (focus + 3) % 4;
    if (key == KEY_ENTER || key == ' ') press_from_keyboard(*order[focus]);
    if (key >= '1' && key <= '4') {
      next = key - '1';
      press_from_keyboard(*order[next]);
    }
    if (next != focus) {
      ring(*order[focus], Wcp.background);
      ring(*order[next], focus_color);
      focus = next;
    }
  }
  return 0;
}
