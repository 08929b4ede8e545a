// The files a run writes (BEVEL_RECORD, BEVEL_FILM, BEVEL_SHOT), checked together at
// the first graphics mode before any of them is opened: a run refused at its start
// leaves every file as it was. Two of them naming one file, or one naming the input
// script (BEVEL_INPUT), would leave only one of them: they are told apart by device
// and inode, so a link or another spelling of the name is found too. A character
// device (/dev/null) may take any number of them.
#include <string>
#include <vector>

#include "common/whole_file.h"
#include "kit/core/quoted.h"
#include "kit/core/screen.h"

namespace bevel::kit {
namespace {

struct Named {
  const char* setting;
  std::string path;
};

void check_distinct(const std::vector<Named>& files) {
  std::vector<files::FileKey> keys(files.size());
  std::vector<bool> known(files.size());
  for (size_t i = 0; i < files.size(); ++i) known[i] = files::file_key(files[i].path, &keys[i]);
  for (size_t i = 0; i < files.size(); ++i) {
    for (size_t j = i + 1; j < files.size(); ++j) {
      if (!known[i] || !known[j] || !(keys[i] == keys[j]) || keys[i].device) continue;
      fatal(1, std::string("bevel: ") + files[j].setting + "=" + kit::quoted(files[j].path) + " names the same file as " +
                   files[i].setting + "=" + kit::quoted(files[i].path) + "; nothing is written (name another file)");
    }
  }
}

void check_outputs() {
  std::vector<Named> files;
  auto add = [&](const char* setting, const std::string& path) {
    if (!path.empty()) files.push_back({setting, path});
  };
  add("BEVEL_INPUT", file_setting("BEVEL_INPUT"));
  add("BEVEL_RECORD", record_setting());
  add("BEVEL_FILM", film_setting());
  add("BEVEL_SHOT", file_setting("BEVEL_SHOT"));
  check_distinct(files);
  if (const std::string path = record_setting(); !path.empty()) {
    if (std::string why = recording_refusal(path); !why.empty())
      fatal(1, "bevel: BEVEL_RECORD=" + kit::quoted(path) + ": cannot record the run: " + why);
  }
  if (const std::string path = film_setting(); !path.empty()) {
    if (std::string why = film_refusal(path); !why.empty())
      fatal(1, "bevel: BEVEL_FILM=" + kit::quoted(path) + ": cannot film the run: " + why);
  }
}

}  // namespace

void outputs_mode_set() {
  static bool checked = false;
  if (!checked) {
    checked = true;
    check_outputs();
  }
  recording_mode_set();
  film_mode_set();
}

}  // namespace bevel::kit
