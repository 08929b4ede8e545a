#include "bevel/window.h"
#include "toolkit/wordread.h"

Win_Colors Wcp{};

namespace {

struct Role {
  const char* key;
  int Win_Colors::*field;
};

// In field order: the first key that matches decides.
constexpr Role roles[] = {
    {"background", &Win_Colors::background},
    {"window", &Win_Colors::window},
    {"window_frame", &Win_Colors::window_frame},
    {"char_in_win", &Win_Colors::char_in_win},
    {"scroll_bar", &Win_Colors::scroll_bar},
    {"menu", &Win_Colors::menu},
    {"char_in_menu", &Win_Colors::char_in_menu},
    {"active_title_bar", &Win_Colors::active_title_bar},
    {"inact_title_bar", &Win_Colors::inact_title_bar},
    {"char_act_title", &Win_Colors::char_act_title},
    {"char_ina_title", &Win_Colors::char_ina_title},
    {"popup_win", &Win_Colors::popup_win},
    {"char_in_popup", &Win_Colors::char_in_popup},
    {"message_window", &Win_Colors::message_window},
    {"char_in_message", &Win_Colors::char_in_message},
    {"button_face", &Win_Colors::button_face},
    {"button_text", &Win_Colors::button_text},
    {"button_shadow", &Win_Colors::button_shadow},
    {"button_highlight", &Win_Colors::button_highlight},
};

int* field_for(Win_Colors& scheme, const String& key) {
  for (const Role& role : roles) {
    if (key == role.key) return &(scheme.*role.field);
  }
  return nullptr;
}

}  // namespace

// An input that ends before the pair whose colour is END stops the read at once.
// The roles set so far keep their colours, and the stream is left failed so a
// caller can tell the file was cut short.
std::istream& operator>>(std::istream& in, Win_Colors& scheme) {
  if (!read_keyword(in, "Win_Colors")) return in;
  if (!read_keyword(in, "{")) return in;
  for (;;) {
    String key;
    String colour;
    if (!(in >> key) || !(in >> colour)) return in;
    if (int* field = field_for(scheme, key)) *field = color_table.c(colour);
    if (colour == "END") break;
  }
  skip_closing_word(in);
  return in;
}
