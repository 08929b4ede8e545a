// terminal: a text window used as a scrolling terminal. What is typed is echoed;
// Enter starts a new line, and once the window is full its lines scroll up. Esc
// ends the program.
#include <bevel/start.h>
#include <bevel/window.h>

int main() {
  // Worked by keys alone: a mouse is welcome but not needed.
  if (!bevel::start({"terminal", false})) return 1;

  // The character cell asked of the font search: the "cour" font nearest 9 x 15.
  Twindow term("Terminal", "cour", 9, 15);
  term.cdraw();
  term.print("Type; Enter for a new line, Esc to end.\n> ");

  for (int key = getkey(); key != KEY_ESC; key = getkey()) {
    if (key == KEY_ENTER) {
      term.print("\n> ");
    } else if (key >= ' ' && key < 0x7F) {  // printable characters; other keys are ignored
      const char text[2] = {static_cast<char>(key), '\0'};
      term.print(text);
    }
  }
  return 0;
}
