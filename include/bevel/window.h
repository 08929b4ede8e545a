/// @file
/// bevel toolkit: the screen lifecycle, the named colours and the window colour
/// scheme, and the widgets drawn with them. A program starts with bevel::start()
/// (`<bevel/start.h>`, included here).
///
/// Coordinates are screen pixels, rectangles inclusive of both corners. Widgets draw
/// with the colours of the scheme ::Wcp. A widget owns its strings and text options;
/// the fonts they refer to belong to the text layer's loader.
#pragma once

#include <istream>
#include <ostream>
#include <vector>

#include "bevel/kit.h"
#include "bevel/text.h"
#include "bevel/string.h"
#include "bevel/start.h"

/// Base of every drawable object. The first one constructed switches the screen to
/// graphics mode (GrSetMode(7)) and caches its extent and colour count; the screen
/// goes back to text mode whenever the live count falls to zero. The count is only
/// right if every object passes once through the constructor and once through the
/// destructor, so a Graphic cannot be copied or assigned.
class Graphic {
 public:
  Graphic();   ///< counts the object, entering graphics mode the first time
  ~Graphic();  ///< uncounts it; the last one alive switches back to text mode
  Graphic(const Graphic&) = delete;
  Graphic& operator=(const Graphic&) = delete;

  /// Drawing context of the object; null is the whole screen. Not owned.
  GrContext* context;

  // Constant-initialised: the global colour table's constructor runs during static
  // initialisation and reads them.
  static inline constinit int ccount = 0;       ///< Graphic objects alive
  static inline constinit int initialized = 0;  ///< 1 once graphics mode was entered
  static inline constinit int MaxX = 0;         ///< screen width - 1, pixels
  static inline constinit int MaxY = 0;         ///< screen height - 1, pixels
  static inline constinit int MaxC = 0;         ///< colours of the graphics mode
};

/// One named colour of the Color_Table.
struct color_info {
  String name;    ///< the name, as the colour file gives it
  int color = 0;  ///< its colour number
};

/// The table of named colours: "WHITE" and "BLACK" built in, the rest added in order
/// and never removed. Names need not be unique; a lookup finds the earliest.
class Color_Table : public Graphic {
 public:
  static constexpr int capacity = 254;  ///< most entries a table holds

  Color_Table();   ///< a table of "WHITE" and "BLACK"
  ~Color_Table();  ///< gives no colour back

  /// The colour number of the first entry named `name` (case-sensitive), or -1.
  int c(String name) const;
  /// Adds (r, g, b) (0-255) under `name`.
  /// @return 1, or 0 when the table is full for this mode (at most Graphic::MaxC and
  /// at most `capacity` entries).
  int alloc(int r, int g, int b, String name);

  color_info entries[capacity];  ///< entries[0] to entries[count - 1] are in use
  int count;                     ///< entries in use
};

/// The program's colour table; its construction during static initialisation is the
/// run's switch to graphics mode. bevel::start() reads `COLOR.DAT` into it.
extern Color_Table color_table;

/// The window colour scheme: one colour number per role, -1 for a colour name that
/// the table does not hold.
struct Win_Colors {
  int background;        ///< the screen behind the windows
  int window;            ///< a window's interior
  int window_frame;      ///< a window's frame
  int char_in_win;       ///< text in a window
  int scroll_bar;        ///< scroll bars
  int menu;              ///< a menu's background
  int char_in_menu;      ///< text in a menu
  int active_title_bar;  ///< the title bar of the active window
  int inact_title_bar;   ///< the title bar of an inactive window
  int char_act_title;    ///< the title of the active window
  int char_ina_title;    ///< the title of an inactive window
  int popup_win;         ///< a pop-up's background
  int char_in_popup;     ///< text in a pop-up
  int message_window;    ///< a message window's background
  int char_in_message;   ///< text in a message window
  int button_face;       ///< a button's face
  int button_text;       ///< a button's label
  int button_shadow;     ///< the dark sides of a raised bevel
  int button_highlight;  ///< the light sides of a raised bevel
};

/// The program's scheme; all zeros until the scheme file is read (bevel::start()
/// reads `PCOL.DAT` into it).
extern Win_Colors Wcp;

/// Reads a colour table file ("Color_Table { r g b NAME ... 0 0 0 END }") into
/// `table`, adding each colour. A file cut short or holding garbage before its END
/// entry stops the read with the stream failed; what was read so far stays.
std::istream& operator>>(std::istream& in, Color_Table& table);
/// Reads a scheme file ("Win_Colors { key NAME ... key END }") into `scheme`; the
/// colour names are looked up in ::color_table. A file cut short or holding garbage
/// before its END entry stops the read with the stream failed; what was read so far
/// stays.
std::istream& operator>>(std::istream& in, Win_Colors& scheme);

/// A rectangle with a colour of its own, the base of every widget. Its virtual
/// slots come in the order cdraw, fdraw, destructor; derived classes append theirs.
/// Corners are inclusive and may come in either order.
class Box : public Graphic {
 public:
  /// (0, 0) to (MaxX / 12, MaxY / 8), in white.
  Box();
  /// The rectangle (x1, y1)-(x2, y2) in `color`; nothing is drawn yet.
  Box(int x1, int y1, int x2, int y2, int color);

  /// Selects `context`, then outlines the rectangle; never through the fdraw slot.
  virtual void cdraw();
  /// Outlines the rectangle in the current context.
  virtual void fdraw();
  virtual ~Box();  ///< erases nothing

  int x1() const { return xx1; }  ///< left (as given) edge
  int y1() const { return yy1; }  ///< top (as given) edge
  int x2() const { return xx2; }  ///< right (as given) edge
  int y2() const { return yy2; }  ///< bottom (as given) edge

  /// Moves the right edge by d pixels and redraws through the fdraw slot; nothing
  /// is erased first.
  void add_x(int d);
  /// Moves the bottom edge by d pixels and redraws through the fdraw slot; nothing
  /// is erased first.
  void add_y(int d);

  int color;  ///< the outline's colour number
  int xx1;    ///< first corner, x
  int yy1;    ///< first corner, y
  int xx2;    ///< second corner, x
  int yy2;    ///< second corner, y
};

/// Writes "Box ", a newline, then x1 y1 x2 y2 color with nothing between them, a
/// newline.
std::ostream& operator<<(std::ostream& os, const Box& b);

/// The strip across the top of a window with its centred title. The owner places it
/// with locate before drawing it; every locate gives the layout of a full font lookup.
class Title_Bar : public Box {
 public:
  /// A bar titled `title` in a font of the family pattern `family` (both copied).
  Title_Bar(const char* title, const char* family);

  void cdraw() override;  ///< selects `context`, then draws the bar
  void fdraw() override;  ///< fills the bar with its colour and draws the title
  ~Title_Bar() override;

  /// Lays the bar out inside the top edge of the window rectangle (x1, y1)-(x2, y2);
  /// y2 is not used: the bar is MaxY / 30 high whatever the window's height. When no
  /// font of the family fits, the message line says "Null returned from GrFind 0" and
  /// waits for a key; with no font directory at all the run ends with one line. A
  /// locate whose inputs (the rectangle, the title, the family, the scheme's title
  /// colours and the font path) are those of the last one whose lookup found a font
  /// gives that layout again without repeating the search, as long as no font has been
  /// released and the directory not forgotten since: the search would find the same.
  void locate(int x1, int y1, int x2, int y2);

  int text_x;         ///< the title's top-left pixel, x
  int text_y;         ///< the title's top-left pixel, y
  String title;       ///< the title
  int title_len;      ///< its length in characters
  String family;      ///< the family pattern of its font
  TextOption option;  ///< the title's font and colours

 private:
  // The last layout whose lookup found a font, and what it was made from.
  struct Layout {
    bool valid = false;
    int xx1 = 0, yy1 = 0, xx2 = 0, yy2 = 0, fg = 0, bg = 0, title_len = 0;
    unsigned font_generation = 0;
    String title, family, font_path;
    TextOption option{};
    int text_x = 0, text_y = 0;
  };
  Layout laid_out_;
};

/// A flat-framed rectangle with a title bar, drawn on a freshly cleared screen. The
/// rectangle is the interior of the frame.
class Window : public Box {
 public:
  /// A window titled `title`, centred on the screen at half its width and height.
  explicit Window(String title);

  void cdraw() override;  ///< selects `context`, then draws the window
  /// Clears the whole screen, then draws the frame and the title bar.
  void fdraw() override;
  ~Window() override;

  int ix1() const;  ///< the interior below the title bar, as the last locate left it: left
  int iy1() const;  ///< the interior's top
  int ix2() const;  ///< the interior's right
  int iy2() const;  ///< the interior's bottom

  /// Moves the whole window right by d pixels and redraws.
  void add_xx1(int d);
  /// Moves the whole window down by d pixels and redraws.
  void add_yy1(int d);
  /// Keyboard loop until Esc that shifts the window: q w e r move it right or left
  /// by 10, 1, -1, -10 pixels, a s d f down or up. Every key redraws. A step stops
  /// at the limit it would cross: the whole height of the title bar stays on the
  /// screen, and at least min_width() pixels of its width. A window placed outside
  /// these limits (add_xx1, add_x...) may step back inside.
  void move();
  /// Keyboard loop until Esc that moves the right and bottom edges, with the keys of
  /// move(). A step stops where the rectangle would be smaller than min_width() by
  /// min_height() (the frame, the title bar and one line of text as tall as the bar
  /// below it) or its right and bottom frame would leave the screen.
  void resize();
  /// The narrowest window move() and resize() keep, pixels: MaxX / 8 (a difference
  /// of the rectangle's corners, as x2() - x1()).
  static int min_width();
  /// The lowest window resize() keeps, pixels: 2 * (MaxY / 30) + 3.
  static int min_height();

  Title_Bar title_bar;  ///< the bar, laid out by every drawing
  FrameColors frame;    ///< the frame's colours (the scheme's)
};

/// A window that behaves like a small scrolling character terminal. The grid keeps
/// one spare row below the visible ones, in which the newest line is composed once
/// the grid is full. Column 0 is never printed into.
class Twindow : public Box {
 public:
  /// A terminal window titled `title`; width x height (pixels) is the character cell
  /// asked of the font search for the family pattern `family`.
  Twindow(String title, String family, int width, int height);

  /// Draws the window (which clears the screen), then the whole grid.
  void cdraw() override;
  ~Twindow() override;

  /// Lays the grid out in the window's interior and (re)allocates its storage.
  void setup();
  /// Prints one character at the cursor and shows it; a newline starts the next
  /// line, scrolling the grid up once it is full. Characters past the last column
  /// are dropped.
  void print(char c);
  /// Prints each character of a NUL-terminated string (null prints nothing).
  void print(const char* s);
  /// Prints each character of `s` up to its first NUL.
  void print(String s);
  /// The character at (line, col), without checks: rows 0 to `rows` (the spare
  /// row), columns 0 to cols - 1.
  char get_c(int line, int col) const;
  /// Stores `c` at (line, col) without showing it or checking the place.
  void set_c(int line, int col, char c);

  TextRegion region;  ///< the grid as the text layer draws it
  TextOption option;  ///< the grid's font and colours
  int line;           ///< the cursor's row
  int col;            ///< the cursor's column
  int rows;           ///< visible rows
  int cols;           ///< columns
  String family;      ///< the family pattern of the font
  Window win;         ///< the window the grid is drawn in

 private:
  // The storage behind region.buffer and region.backup.
  std::vector<char> grid_;
  std::vector<char> shown_;
};

/// A push button: a raised bevel with a centred label at rest, a flat face while a
/// mouse button is held on it. Virtual slots: cdraw (Box's), fdraw, destructor,
/// press, action. A program derives from it and overrides action().
class Button : public Box {
 public:
  /// The button (x1, y1)-(x2, y2) labelled `label` in a font of the family pattern
  /// `family`. Draws itself raised when `visible` is exactly 1; `enabled` is kept
  /// for the program.
  Button(int x1, int y1, int x2, int y2, String label, int visible, int enabled, String family);

  void fdraw() override;  ///< draws the bevel with the current colours and the label
  ~Button() override;
  /// Pressed look, wait for any mouse button release, raised look, then action().
  virtual void press();
  /// Where a derived button does its work; nothing here.
  virtual void action();

  void upcolor();    ///< the raised look: takes its colours and redraws (when visible)
  void downcolor();  ///< the pressed look: a flat face, redrawn (when visible)
  /// Picks the label's font and centres the label in the button's own rectangle;
  /// the arguments are not used. The font is the family's best for one character
  /// cell of the face, or a smaller one of the family where the label would not fit
  /// the face's width and height; a label that no font of the family fits is drawn
  /// clipped to the face, so it never covers the bevel. When no font of the family
  /// is found, the message line says "Null from GrFind in button 0" and waits for a
  /// key; with no font directory at all the run ends with one line.
  void locate(int x1, int y1, int x2, int y2);

  FrameColors frame;  ///< the bevel's current colours
  int label_len;      ///< the label's length in characters
  String label;       ///< the label
  String family;      ///< the family pattern of the label's font
  int text_x;         ///< the label's top-left pixel, x
  int text_y;         ///< the label's top-left pixel, y
  TextOption option;  ///< the label's font and colours
  MouseEvent event;   ///< the release press() waited for
  Button* next;       ///< the next button of a ButtonList; not owned
  int enabled;        ///< as given; the button does not look at it
  int visible;        ///< 1: drawn; 0: never drawn
};

/// Links buttons (it owns none) and routes a click to the first one whose rectangle
/// holds the point strictly inside. The newest inserted is searched first.
class ButtonList {
 public:
  ButtonList() = default;  ///< an empty list
  /// Puts `b` at the head of the list; the button must outlive the list's use.
  void insert(Button* b);
  /// The first button holding (x, y) strictly inside, or null.
  Button* find(int x, int y) const;
  /// Presses the button find(x, y) gives, if any.
  void press(int x, int y);

  Button* head = nullptr;  ///< the newest button; null when empty
};

/// Mixes one private palette cell by hand: a swatch filled with the cell and, below
/// it, a box with the red, green and blue intensities.
class Color_Selector : public Box {
 public:
  /// The swatch's interior (x1, y1)-(x2, y2), the colour of both frames and the
  /// numbers, and the starting intensities, each clamped to 0-255.
  Color_Selector(int x1, int y1, int x2, int y2, int color, int r, int g, int b);

  void cdraw() override;  ///< selects `context`, then draws the swatch, the value box and the numbers
  void fdraw() override;  ///< the same as cdraw()
  ~Color_Selector() override;

  /// Lays the selector out and takes a new private cell, loaded with r, g, b. The
  /// cell of an earlier run is not given back.
  void setup();
  /// Moves the swatch's right edge by d pixels, lays out again and redraws.
  void add_x(int d);
  /// Moves the swatch's bottom edge by d pixels, lays out again and redraws.
  void add_y(int d);
  void add_r(int d);  ///< changes red by d (clamped to 0-255), loads the cell and redraws
  void add_g(int d);  ///< changes green by d (clamped to 0-255), loads the cell and redraws
  void add_b(int d);  ///< changes blue by d (clamped to 0-255), loads the cell and redraws
  void cset();        ///< loads the cell with r, g, b
  /// Keyboard loop until Esc: q w e r change red by 10, 1, -1, -10; a s d f green;
  /// z x c v blue.
  void adjust();

  FrameColors swatch_frame;  ///< the swatch's colours: the cell inside
  FrameColors value_frame;   ///< the value box's colours
  int cell;                  ///< the private cell (GrAllocCell)
  int r;                     ///< red, 0-255
  int g;                     ///< green, 0-255
  int b;                     ///< blue, 0-255
  int frame_width;           ///< the frames' width, pixels
  int vx1;                   ///< the value box, left
  int vy1;                   ///< the value box, top
  int vx2;                   ///< the value box, right
  int vy2;                   ///< the value box, bottom
  int text_bg;               ///< the numbers' background colour
  int rx;                    ///< x of the red number
  int gx;                    ///< x of the green number
  int bx;                    ///< x of the blue number
  int ty;                    ///< y of the numbers
};

/// The message line: draws "message number" white on black at the top-left corner
/// over a strip of 32 blanks, then waits for one key.
void mess_i(String message, int number);
/// The message line: draws "message text" white on black at the top-left corner
/// over a strip of 32 blanks, then waits for one key.
void mess_s(String message, const char* text);
