// bevel toolkit: the screen lifecycle, the named colours and the window colour
// scheme, and the widgets drawn with them.
#pragma once

#include <istream>
#include <ostream>

#include "kit/kit.h"
#include "text/text.h"
#include "toolkit/string.h"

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
