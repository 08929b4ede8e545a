// bevel toolkit: the screen lifecycle, the named colours and the window colour
// scheme, and the widgets drawn with them.
#pragma once

#include <istream>
#include <ostream>
#include <vector>

#include "bevel/kit.h"
#include "bevel/text.h"
#include "bevel/string.h"
#include "bevel/start.h"

// ---- Screen lifecycle and colours ----

// Base of every drawable object. The first one constructed switches the screen to
// graphics mode and caches its extent and colour count; the screen goes back to
// text mode whenever the live count falls to zero. The count is only right if every
// object passes once through the constructor and once through the destructor, so a
// Graphic cannot be copied or assigned.
class Graphic {
 public:
  Graphic();
  ~Graphic();
  Graphic(const Graphic&) = delete;
  Graphic& operator=(const Graphic&) = delete;

  // Drawing context of the object; null is the whole screen.
  GrContext* context;

  // Constant-initialised: the global colour table's constructor runs during static
  // initialisation and reads them.
  static inline constinit int ccount = 0;       // Graphic objects alive
  static inline constinit int initialized = 0;  // 1 once graphics mode was entered
  static inline constinit int MaxX = 0;         // screen width - 1
  static inline constinit int MaxY = 0;         // screen height - 1
  static inline constinit int MaxC = 0;         // colours of the graphics mode
};

// One named colour.
struct color_info {
  String name;
  int color = 0;
};

// The table of named colours: "WHITE" and "BLACK" built in, the rest added in order
// and never removed. Names need not be unique; a lookup finds the earliest.
class Color_Table : public Graphic {
 public:
  static constexpr int capacity = 254;

  Color_Table();
  ~Color_Table();

  // The colour of the first entry named `name`, or -1.
  int c(String name) const;
  // Adds (r, g, b) under `name`: 1, or 0 when the table is full for this mode
  // (at most Graphic::MaxC and at most `capacity` entries).
  int alloc(int r, int g, int b, String name);

  color_info entries[capacity];
  int count;
};

// The program's colour table; its construction during static initialisation is the
// run's switch to graphics mode.
extern Color_Table color_table;

// The window colour scheme: one colour number per role, -1 for a colour name that
// the table does not hold.
struct Win_Colors {
  int background;
  int window;
  int window_frame;
  int char_in_win;
  int scroll_bar;
  int menu;
  int char_in_menu;
  int active_title_bar;
  int inact_title_bar;
  int char_act_title;
  int char_ina_title;
  int popup_win;
  int char_in_popup;
  int message_window;
  int char_in_message;
  int button_face;
  int button_text;
  int button_shadow;
  int button_highlight;
};

// The program's scheme; all zeros until the scheme file is read.
extern Win_Colors Wcp;

// Readers of the colour table file ("Color_Table { r g b NAME ... 0 0 0 END }") and
// of the scheme file ("Win_Colors { key NAME ... key END }"). Scheme colour names are
// looked up in `color_table`. A file cut short or holding garbage before its END
// entry stops the read with the stream failed; what was read so far stays.
std::istream& operator>>(std::istream& in, Color_Table& table);
std::istream& operator>>(std::istream& in, Win_Colors& scheme);

// ---- Widgets ----

// A rectangle with a colour of its own, the base of every widget. Its virtual
// slots come in the order cdraw, fdraw, destructor; derived classes append theirs.
// Corners are inclusive and may come in either order.
class Box : public Graphic {
 public:
  // (0, 0) to (MaxX / 12, MaxY / 8), in white.
  Box();
  Box(int x1, int y1, int x2, int y2, int color);

  // Selects `context`, then outlines the rectangle; never through the fdraw slot.
  virtual void cdraw();
  // Outlines the rectangle in the current context.
  virtual void fdraw();
  virtual ~Box();

  int x1() const { return xx1; }
  int y1() const { return yy1; }
  int x2() const { return xx2; }
  int y2() const { return yy2; }

  // Move the right (bottom) edge by d and redraw through the fdraw slot; nothing
  // is erased first.
  void add_x(int d);
  void add_y(int d);

  int color;
  int xx1;
  int yy1;
  int xx2;
  int yy2;
};

// "Box ", a newline, then x1 y1 x2 y2 color with nothing between them, a newline.
std::ostream& operator<<(std::ostream& os, const Box& b);

// The strip across the top of a window with its centred title. The owner places it
// with locate before drawing it; every locate repeats the font lookup.
class Title_Bar : public Box {
 public:
  Title_Bar(const char* title, const char* family);

  void cdraw() override;
  void fdraw() override;
  ~Title_Bar() override;

  // Lays the bar out inside the top edge of the window rectangle (x1, y1)-(x2, y2);
  // y2 is not used: the bar is MaxY / 30 high whatever the window's height.
  void locate(int x1, int y1, int x2, int y2);

  int text_x;
  int text_y;
  String title;
  int title_len;
  String family;
  TextOption option;
};

// A flat-framed rectangle with a title bar, drawn on a freshly cleared screen. The
// rectangle is the interior of the frame.
class Window : public Box {
 public:
  explicit Window(String title);

  void cdraw() override;
  // Clears the whole screen, then draws the frame and the title bar.
  void fdraw() override;
  ~Window() override;

  // The interior below the title bar, as the last locate left the bar.
  int ix1() const;
  int iy1() const;
  int ix2() const;
  int iy2() const;

  // Move the whole window by d and redraw.
  void add_xx1(int d);
  void add_yy1(int d);
  // Keyboard loops until Esc: q w e r move right or left by 10, 1, -1, -10 and
  // a s d f down or up; move() shifts the window, resize() its right and bottom
  // edges. Every key redraws. A step stops at the limit it would cross: a move
  // keeps the whole height of the title bar on the screen and at least
  // min_width() pixels of its width; a resize keeps the rectangle at least
  // min_width() by min_height() (the frame, the title bar and one line of text as
  // tall as the bar's below it) and its right and bottom frame on the screen. A
  // window placed outside these limits (add_xx1, add_x...) may step back inside.
  void move();
  void resize();
  // In pixels, from the screen's size: MaxX / 8 and 2 * (MaxY / 30) + 3 (a
  // difference of the rectangle's corners, as x2() - x1()).
  static int min_width();
  static int min_height();

  Title_Bar title_bar;
  FrameColors frame;
};

// A window that behaves like a small scrolling character terminal. The grid keeps
// one spare row below the visible ones, in which the newest line is composed once
// the grid is full. Column 0 is never printed into.
class Twindow : public Box {
 public:
  // width x height is the character cell asked of the font search.
  Twindow(String title, String family, int width, int height);

  // Draws the window (which clears the screen), then the whole grid.
  void cdraw() override;
  ~Twindow() override;

  // Lays the grid out in the window's interior and (re)allocates its storage.
  void setup();
  void print(char c);
  void print(const char* s);
  void print(String s);
  // Grid access without checks: rows 0 to `rows` (the spare row), columns 0 to
  // cols - 1.
  char get_c(int line, int col) const;
  void set_c(int line, int col, char c);

  TextRegion region;
  TextOption option;
  int line;
  int col;
  int rows;
  int cols;
  String family;
  Window win;

 private:
  // The storage behind region.buffer and region.backup.
  std::vector<char> grid_;
  std::vector<char> shown_;
};

// A push button: a raised bevel with a centred label at rest, a flat face while a
// mouse button is held on it. Virtual slots: cdraw (Box's), fdraw, destructor,
// press, action.
class Button : public Box {
 public:
  // Draws itself raised when `visible` is exactly 1.
  Button(int x1, int y1, int x2, int y2, String label, int visible, int enabled, String family);

  void fdraw() override;
  ~Button() override;
  // Pressed look, wait for any mouse button release, raised look, then action.
  virtual void press();
  // Where a derived button does its work; nothing here.
  virtual void action();

  void upcolor();
  void downcolor();
  // Picks the label's font and centres the label in the button's own rectangle;
  // the arguments are not used. The font is the family's best for one character
  // cell of the face, or a smaller one of the family where the label would not fit
  // the face's width and height; a label that no font of the family fits is drawn
  // clipped to the face, so it never covers the bevel.
  void locate(int x1, int y1, int x2, int y2);

  FrameColors frame;
  int label_len;
  String label;
  String family;
  int text_x;
  int text_y;
  TextOption option;
  MouseEvent event;
  Button* next;
  int enabled;
  int visible;
};

// Links buttons (it owns none) and routes a click to the first one whose rectangle
// holds the point strictly inside. The newest inserted is searched first.
class ButtonList {
 public:
  ButtonList() = default;
  void insert(Button* b);
  Button* find(int x, int y) const;
  void press(int x, int y);

  Button* head = nullptr;
};

// Mixes one private palette cell by hand: a swatch filled with the cell and, below
// it, a box with the red, green and blue intensities.
class Color_Selector : public Box {
 public:
  // The swatch's interior (x1, y1)-(x2, y2), the colour of both frames and the
  // numbers, and the starting intensities, each clamped to 0-255.
  Color_Selector(int x1, int y1, int x2, int y2, int color, int r, int g, int b);

  void cdraw() override;
  void fdraw() override;
  ~Color_Selector() override;

  // Lays the selector out and takes a new private cell, loaded with r, g, b. The
  // cell of an earlier run is not given back.
  void setup();
  // Move the swatch's right (bottom) edge, lay out again and redraw.
  void add_x(int d);
  void add_y(int d);
  // Change one intensity (clamped to 0-255), load the cell and redraw.
  void add_r(int d);
  void add_g(int d);
  void add_b(int d);
  void cset();
  // Keyboard loop until Esc: q w e r change red by 10, 1, -1, -10; a s d f green;
  // z x c v blue.
  void adjust();

  FrameColors swatch_frame;
  FrameColors value_frame;
  int cell;
  int r;
  int g;
  int b;
  int frame_width;
  int vx1;
  int vy1;
  int vx2;
  int vy2;
  int text_bg;
  int rx;
  int gx;
  int bx;
  int ty;
};

// The message line: draws "message number" (or "message text") white on black at
// the top-left corner over a strip of 32 blanks, then waits for one key.
void mess_i(String message, int number);
void mess_s(String message, const char* text);
