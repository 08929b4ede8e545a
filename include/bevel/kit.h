// bevel graphics kit: video modes, frame buffers, palette, drawing contexts,
// primitives and painters, the mouse and its event queue, the keyboard, and the
// adapter's built-in glyph tables.
//
// The kit draws into a frame buffer in memory. A driver (chosen by the setting
// BEVEL_DRIVER: "memory" or "sdl") opens the mode, feeds input into the kit's
// queues and presents the frame whenever the program waits for input.
//
// Calls are plain functions that never throw. Coordinates are signed pixels of the
// current context, origin top-left, y growing downwards; every rectangle and line
// includes both end points.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Colour numbers
//
// The low 24 bits select the colour: a palette index in the 2-, 16- and 256-colour
// modes (in the 2-colour mode 0 is black, 1 white), an RGB555 value in the
// 32768-colour mode. Bits 24-25 select how the pixel is written.
// ---------------------------------------------------------------------------
constexpr int GrWRITE = 0x00000000;  // replace
constexpr int GrXOR = 0x01000000;    // exclusive-or
constexpr int GrOR = 0x02000000;     // inclusive-or
constexpr int GrAND = 0x03000000;    // and
constexpr int GrCMODEMASK = 0x03000000;
constexpr int GrCVALUEMASK = 0x00FFFFFF;
// Exclusive-or with 0: changes no pixel.
constexpr int ColorNone = 0x01000000;

// ---------------------------------------------------------------------------
// Modes
//
//   0-3  text modes (no frame; GrMaxX/GrMaxY describe an 80 x 25 character screen)
//   4    640 x 480, 2 colours        5  640 x 480, 16 colours
//   6    640 x 480, 256 colours      7  the driver's choice (BEVEL_DRIVER, else
//   8    800 x 600, 256 colours         640 x 480 x 256)
//   9    640 x 480, 32768 colours
//
// Non-zero width, height or colors override the mode's own values. A mode switch
// first takes down any mouse set-up. A switch that cannot be made (unknown mode,
// unsupported size or colour count, driver failure) puts the display back into text
// mode, writes one line naming the cause to stderr and ends the program with status 1.
// ---------------------------------------------------------------------------
int GrSetMode(int mode, int width = 0, int height = 0, int colors = 0);
int GrCurrentMode();       // the number of the mode last set (1 before any switch)
bool GrInGraphicsMode();   // true between a graphics-mode switch and a text-mode switch
int GrMaxX();              // largest x of the current context
int GrMaxY();              // largest y of the current context
int GrSizeX();             // width of the current context
int GrSizeY();             // height of the current context
int GrScreenX();           // width of the screen
int GrScreenY();           // height of the screen
int GrNumColors();         // 2, 16, 256 or 32768 in graphics modes; 16 in text modes

// Adapter class reported by the kit (0 by default; "adapter=N" in BEVEL_DRIVER, or
// GrSetAdapterType for tests). The text layer decides from it which built-in fonts
// exist.
int GrAdapterType();
void GrSetAdapterType(int adapter);

// The title of the program's window, on a driver that shows one (sdl): by default
// the name the program was started by. Takes effect at once, also for a window
// already open. A title= word in BEVEL_DRIVER wins over it; null or "" changes nothing.
void GrSetWindowTitle(const char* title);

// ---------------------------------------------------------------------------
// Palette
// ---------------------------------------------------------------------------
int GrWhite();
int GrBlack();
// A colour showing (r, g, b) (each 0-255, clamped) as nearly as the mode allows.
// Palette modes share one cell among equal requests, take a free cell otherwise,
// and answer with the nearest colour in use when no cell is free. ColorNone when
// nothing can be given (text mode).
int GrAllocColor(int r, int g, int b);
// A private, writable palette cell; a different one each call. ColorNone in the 2-
// and 32768-colour modes, in text mode, or when no cell is free.
int GrAllocCell();
// Sets a cell that GrAllocCell gave; pixels already drawn in it show the new colour
// at the next presentation. Does nothing for ColorNone or a cell it did not give.
void GrSetColor(int color, int r, int g, int b);
// Releases a colour from GrAllocColor or a cell from GrAllocCell.
void GrFreeColor(int color);
// Reads back the intensities (0-255) that a colour shows. false for a colour
// number that names no colour of the mode.
bool GrQueryColor(int color, int* r, int* g, int* b);

// ---------------------------------------------------------------------------
// Frames and contexts
// ---------------------------------------------------------------------------
struct GrFrame {
  uint8_t* data = nullptr;  // top-left pixel
  int width = 0;            // pixels
  int height = 0;           // pixels
  int pitch = 0;            // bytes from one row to the next
  int bytes_per_pixel = 0;  // 1 (2, 16, 256 colours) or 2 (32768 colours, RGB555)
};

// A context is a rectangular view of the screen frame with its own origin and clip
// box. Its coordinates run from (0, 0) to (xmax, ymax); (0, 0) is the screen pixel
// (xoffset, yoffset).
struct GrContext {
  GrFrame* frame = nullptr;
  int xoffset = 0, yoffset = 0;
  int xmax = -1, ymax = -1;
  int clipx1 = 0, clipy1 = 0, clipx2 = -1, clipy2 = -1;  // inclusive, context coordinates
};

// Selects a context; null selects the whole screen. The context must outlive its use.
void GrSetContext(const GrContext* context);
const GrContext* GrCurrentContext();  // never null in graphics mode
const GrContext* GrScreenContext();   // null in text mode
// Fills `where` with the part of `parent` (null: the screen) from (x1, y1) to
// (x2, y2), cut to the parent. false if nothing of it lies inside the parent.
bool GrCreateSubContext(int x1, int y1, int x2, int y2, const GrContext* parent, GrContext* where);
// The clip box of the current context, cut to the context.
void GrSetClipBox(int x1, int y1, int x2, int y2);
void GrResetClipBox();
void GrGetClipBox(int* x1, int* y1, int* x2, int* y2);

// ---------------------------------------------------------------------------
// Primitives: clipped to the current context's clip box, corners in either order,
// honouring the colour's write operation. ColorNone draws nothing.
// ---------------------------------------------------------------------------
void GrClearScreen(int color);  // the whole screen, whatever the current context
void GrClearContext(int color);
void GrFilledBox(int x1, int y1, int x2, int y2, int color);
void GrBox(int x1, int y1, int x2, int y2, int color);
void GrHLine(int x1, int x2, int y, int color);
void GrVLine(int x, int y1, int y2, int color);
void GrLine(int x1, int y1, int x2, int y2, int color);
void GrPlot(int x, int y, int color);
int GrPixel(int x, int y);  // the pixel's colour number; -1 outside the context

// Unclipped painters, in context coordinates. They ignore the clip box: the caller
// clips. A call that would reach outside the frame is dropped whole, so a caller's
// mistake never writes outside the frame.
void _GrSetPixel(int x, int y, int color);
void _GrSetPixBlock(int x, int y, int w, int h, int color);
// Paints a w x h glyph with (x, y) as its top-left pixel. `bits` holds h rows, top
// row first, each (w + 7) / 8 bytes, the leftmost pixel in the most significant bit.
// Set bits are painted in fg, clear bits in bg, each with its own write operation; a
// colour that cannot change a pixel (ColorNone) leaves those pixels alone.
void _GrDrawChar(int x, int y, int w, int h, const uint8_t* bits, int fg, int bg);
// Paints `count` glyphs of one w x h cell size side by side, the first with (x, y) as
// its top-left pixel: the pixels of a _GrDrawChar call for each, with one check and
// one colour set-up for the whole run. A null glyph is a blank cell (every pixel bg).
// A run that would reach outside the frame paints only the glyphs that fit.
void _GrDrawCharRun(int x, int y, int w, int h, const uint8_t* const* glyphs, int count, int fg, int bg);

// Saves the screen frame (without the mouse pointer) as a PNG file: indexed with the
// current palette in the palette modes, RGB in the 32768-colour mode. The picture is
// written to a new file in the same folder and renamed over `path` once complete, so
// `path` holds either the whole picture or what it held before. Only a regular file
// or a new name is written (a directory, FIFO or device is refused). false, with a
// line on stderr naming the file and the cause, when it cannot be written.
bool GrSaveScreenPNG(const char* path);

// ---------------------------------------------------------------------------
// Mouse
// ---------------------------------------------------------------------------
struct MouseEvent {
  int32_t flags;    // kinds of this event (M_* bits), limited to the mask asked for
  int32_t x, y;     // pointer position, screen pixels
  int32_t buttons;  // button state after the event: M_LEFT | M_RIGHT | M_MIDDLE
  int32_t key;      // key code, for M_KEYPRESS
  int32_t kbstat;   // shift state (M_SHIFT, M_CTRL, M_ALT)
  int32_t time;     // ticks (milliseconds of the driver's clock)
};

constexpr int M_MOTION = 1;
constexpr int M_LEFT_DOWN = 2;
constexpr int M_LEFT_UP = 4;
constexpr int M_RIGHT_DOWN = 8;
constexpr int M_RIGHT_UP = 16;
constexpr int M_MIDDLE_DOWN = 32;
constexpr int M_MIDDLE_UP = 64;
constexpr int M_KEYPRESS = 128;
constexpr int M_POLL = 256;     // mask only: return at once when nothing matches
constexpr int M_NOPAINT = 512;  // mask only: do not show the pointer during the wait
constexpr int M_BUTTON_DOWN = M_LEFT_DOWN | M_RIGHT_DOWN | M_MIDDLE_DOWN;  // 42
constexpr int M_BUTTON_UP = M_LEFT_UP | M_RIGHT_UP | M_MIDDLE_UP;          // 84
constexpr int M_LEFT = 1, M_RIGHT = 2, M_MIDDLE = 4;
constexpr int M_SHIFT = 1, M_CTRL = 2, M_ALT = 4;

// Capacity of the event queue. Pointer motion is coalesced into a motion event
// still waiting at the tail, so only button and key events fill it. When it is full
// a further event is refused, counted (MouseLostEvents) and reported on stderr once
// per run: nothing is lost silently.
constexpr int MOUSE_QUEUE_SIZE = 256;

int MouseDetect();  // non-zero when the driver has a mouse; asked once, then remembered
void MouseEventMode(int use_queue);
void MouseInit();    // starts mouse handling; pointer at the screen centre
void MouseUnInit();  // ends it and takes the pointer off the screen
void MouseSetColors(int fg, int bg);  // pointer fill and outline
void MouseDisplayCursor();
void MouseEraseCursor();
int MouseCursorIsDisplayed();
void MouseSetCursorMode(int mode);  // 0: the plain pointer (the only mode offered)
void MouseEventEnable(int enable_keys, int enable_mouse);
// Waits for an event of a kind in `mask` (see M_POLL, M_NOPAINT) and fills `event`;
// events of other kinds met during the wait are dropped. With M_POLL and nothing
// waiting, event->flags is 0.
void MouseGetEvent(int mask, MouseEvent* event);
int MousePendingEvent();
// Puts an event at the tail of the queue, as the driver does. Returns false when
// the queue refused it (full).
bool MouseQueueEvent(const MouseEvent* event);
int MouseLostEvents();  // events refused because the queue was full

// The pointer's state for drivers and tests.
struct MouseCursorState {
  bool shown;         // displayed and not blocked
  int x, y;           // hot spot, screen pixels
  int fg, bg;         // colours
};
MouseCursorState MouseGetCursorState();

// The cursor bracket taken by every drawing operation of the text layer.
// _GrMouseCheck is true while the pointer is shown on the screen being drawn on.
// _GrMouseBlock hides it if it overlaps the inclusive rectangle (context
// coordinates), stops it from moving, clears the check so that nested drawing does
// not block again, and returns a token saying what it changed (0: nothing);
// _GrMouseUnBlock undoes exactly that.
bool _GrMouseCheck();
int _GrMouseBlock(const GrContext* context, int x1, int y1, int x2, int y2);
void _GrMouseUnBlock(int token);

// ---------------------------------------------------------------------------
// Keyboard: wait for one key without echo. Ordinary keys give their character code;
// extended keys 0x100 plus the PC scan code (KEY_* below).
// ---------------------------------------------------------------------------
int getkey();
int getch();
int kbhit();  // non-zero when a key is waiting
// Puts a key into the keyboard queue, as the driver does (for programs and tests).
bool GrQueueKey(int key);

constexpr int KEY_ESC = 27;
constexpr int KEY_ENTER = 13;
constexpr int KEY_BACKSPACE = 8;
constexpr int KEY_TAB = 9;
constexpr int KEY_F1 = 0x13B, KEY_F2 = 0x13C, KEY_F3 = 0x13D, KEY_F4 = 0x13E, KEY_F5 = 0x13F;
constexpr int KEY_F6 = 0x140, KEY_F7 = 0x141, KEY_F8 = 0x142, KEY_F9 = 0x143, KEY_F10 = 0x144;
constexpr int KEY_F11 = 0x185, KEY_F12 = 0x186;
constexpr int KEY_HOME = 0x147, KEY_UP = 0x148, KEY_PGUP = 0x149;
constexpr int KEY_LEFT = 0x14B, KEY_RIGHT = 0x14D;
constexpr int KEY_END = 0x14F, KEY_DOWN = 0x150, KEY_PGDN = 0x151;
constexpr int KEY_INSERT = 0x152, KEY_DELETE = 0x153;

// ---------------------------------------------------------------------------
// Adapter font service: the character generator's glyph tables, 256 glyphs in PC
// code page order, 8 pixels wide, one byte per row. The selector is the one of the
// adapter's font information service: 3 for 8 x 8, 2 for 8 x 14, 6 for 8 x 16.
// Null for any other selector. (Which tables an adapter class offers as built-in
// fonts is the text layer's rule.)
// ---------------------------------------------------------------------------
const uint8_t* GrFontServiceTable(int selector);

namespace bevel {

/// The folders where an installed bevel's run-time data (the colour files and the
/// fonts, `share/bevel`) may be, in the order a program should look: beside the
/// program (its folder's `../share/bevel`), where the bevel the program was linked
/// against is installed, and the folder bevel was configured to install into. None of
/// them need exist; bevel::start() takes the first that holds the colour files.
std::vector<std::string> installed_data_folders();

}  // namespace bevel
