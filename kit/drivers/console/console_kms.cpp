// The console driver's display through libdrm.
#include "kit/drivers/console/console_kms.h"

#include <dirent.h>
#include <drm_fourcc.h>
#include <fcntl.h>
#include <linux/netlink.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>
#include <xf86drm.h>
#include <xf86drmMode.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace bevel::kit {
namespace {

constexpr const char* kDriDir = "/dev/dri";
// A flip completes at the next vertical blank: one wait for it lasts at most this
// long, and a flip refused as busy is tried this many times.
constexpr int kFlipWaitMs = 250;
constexpr int kFlipAttempts = 3;

int64_t monotonic_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

std::string connector_name(const drmModeConnector& c) {
  const char* type = drmModeGetConnectorTypeName(c.connector_type);
  return std::string(type != nullptr ? type : "Unknown") + "-" + std::to_string(c.connector_type_id);
}

// Why a device did not open, as one line: what is missing when it is permissions.
std::string open_failure(const std::string& path, int err) {
  std::string line = "cannot open " + path + ": " + std::strerror(err);
  if (err == EACCES || err == EPERM) line += " (run as root, or join the video group)";
  return line;
}

// The connected connector named `want` (any when empty) and its preferred mode.
drmModeConnector* find_connector(int fd, const drmModeRes& res, const std::string& want, drmModeModeInfo* mode,
                                 std::string* names) {
  for (int i = 0; i < res.count_connectors; ++i) {
    drmModeConnector* c = drmModeGetConnector(fd, res.connectors[i]);
    if (c == nullptr) continue;
    const std::string name = connector_name(*c);
    if (names != nullptr) *names += (names->empty() ? "" : ", ") + name;
    if (c->connection == DRM_MODE_CONNECTED && c->count_modes > 0 && (want.empty() || want == name)) {
      *mode = c->modes[0];
      for (int m = 0; m < c->count_modes; ++m) {
        if (c->modes[m].type & DRM_MODE_TYPE_PREFERRED) {
          *mode = c->modes[m];
          break;
        }
      }
      return c;
    }
    drmModeFreeConnector(c);
  }
  return nullptr;
}

// The CRTC an encoder is on (0: none).
uint32_t crtc_of_encoder(int fd, uint32_t encoder) {
  if (encoder == 0) return 0;
  drmModeEncoder* e = drmModeGetEncoder(fd, encoder);
  if (e == nullptr) return 0;
  const uint32_t crtc = e->crtc_id;
  drmModeFreeEncoder(e);
  return crtc;
}

// A CRTC that can drive the connector: the one it is on, else the first that no
// other connector's output is on.
uint32_t find_crtc(int fd, const drmModeRes& res, const drmModeConnector& c) {
  if (const uint32_t crtc = crtc_of_encoder(fd, c.encoder_id)) return crtc;
  std::vector<uint32_t> busy;
  for (int i = 0; i < res.count_connectors; ++i) {
    if (res.connectors[i] == c.connector_id) continue;
    if (drmModeConnector* other = drmModeGetConnector(fd, res.connectors[i])) {
      if (const uint32_t crtc = crtc_of_encoder(fd, other->encoder_id)) busy.push_back(crtc);
      drmModeFreeConnector(other);
    }
  }
  for (int i = 0; i < c.count_encoders; ++i) {
    drmModeEncoder* e = drmModeGetEncoder(fd, c.encoders[i]);
    if (e == nullptr) continue;
    const uint32_t possible = e->possible_crtcs;
    drmModeFreeEncoder(e);
    for (int k = 0; k < res.count_crtcs; ++k) {
      if ((possible & (1u << k)) && std::find(busy.begin(), busy.end(), res.crtcs[k]) == busy.end()) {
        return res.crtcs[k];
      }
    }
  }
  return 0;
}

bool dumb_capable(int fd) {
  uint64_t dumb = 0;
  return drmGetCap(fd, DRM_CAP_DUMB_BUFFER, &dumb) == 0 && dumb != 0;
}

void on_flip(int, unsigned, unsigned, unsigned, void* data) { *static_cast<bool*>(data) = false; }

}  // namespace

std::vector<std::string> card_nodes(const std::vector<std::string>& names) {
  std::vector<std::pair<unsigned long, std::string>> cards;
  for (const std::string& name : names) {
    if (!name.starts_with("card") || name.size() == 4 || name.size() > 12) continue;
    if (name.find_first_not_of("0123456789", 4) != std::string::npos) continue;
    cards.emplace_back(std::stoul(name.substr(4)), name);
  }
  std::sort(cards.begin(), cards.end());
  std::vector<std::string> paths;
  for (const auto& [number, name] : cards) paths.push_back(std::string(kDriDir) + "/" + name);
  return paths;
}

namespace {

std::vector<std::string> present_cards() {
  std::vector<std::string> names;
  if (DIR* dir = opendir(kDriDir)) {
    while (dirent* e = readdir(dir)) names.emplace_back(e->d_name);
    closedir(dir);
  }
  return card_nodes(names);
}

// One card looked at: open (fd >= 0) with the connector and CRTC to use, or why not.
struct CardProbe {
  int fd = -1;
  std::string why_not;   // empty when usable
  bool refused = false;  // not opened for lack of rights
  std::string output_name;
  uint32_t connector = 0, crtc = 0;
  drmModeModeInfo mode{};
};

CardProbe probe_card(const std::string& path, const std::string& output, std::string* names) {
  CardProbe p;
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    p.refused = errno == EACCES || errno == EPERM;
    p.why_not = open_failure(path, errno);
    return p;
  }
  drmModeRes* res = dumb_capable(fd) ? drmModeGetResources(fd) : nullptr;
  if (res == nullptr || res->count_connectors == 0) {
    p.why_not = path + " has no display outputs (a render-only device)";
  } else if (drmModeConnector* c = find_connector(fd, *res, output, &p.mode, names)) {
    p.output_name = connector_name(*c);
    p.connector = c->connector_id;
    p.crtc = find_crtc(fd, *res, *c);
    if (p.crtc == 0) p.why_not = path + ": no free CRTC can drive " + p.output_name;
    drmModeFreeConnector(c);
  } else {
    p.why_not = path + (output.empty() ? ": no connected output" : ": no connected output named " + output);
  }
  if (res != nullptr) drmModeFreeResources(res);
  if (p.why_not.empty()) {
    p.fd = fd;
  } else {
    ::close(fd);
  }
  return p;
}

}  // namespace

bool KmsOutput::available() {
  std::string first_refusal, first_reason;
  for (const std::string& path : present_cards()) {
    CardProbe p = probe_card(path, "", nullptr);
    if (p.fd >= 0) {
      ::close(p.fd);
      return true;
    }
    if (p.refused && first_refusal.empty()) first_refusal = p.why_not;
    if (first_reason.empty()) first_reason = p.why_not;
  }
  // Asked only where no desktop display opened: a display card that is there but
  // cannot be used is then why the picture goes nowhere, and worth the one line.
  const std::string& reason = first_refusal.empty() ? first_reason : first_refusal;
  if (!reason.empty()) std::fprintf(stderr, "bevel: console: %s; the console driver is not used\n", reason.c_str());
  return false;
}

bool KmsOutput::open(const std::string& output, std::string* error) {
  close();
  std::string names, first_refusal, skipped;
  const std::vector<std::string> cards = present_cards();
  for (const std::string& path : cards) {
    CardProbe p = probe_card(path, output, &names);
    if (p.fd < 0) {
      if (p.refused && first_refusal.empty()) first_refusal = p.why_not;
      skipped += "; skipped " + p.why_not;
      continue;
    }
    fd_ = p.fd;
    path_ = path;
    output_name_ = p.output_name;
    connector_ = p.connector;
    crtc_ = p.crtc;
    mode_ = new drmModeModeInfo(p.mode);
    width_ = p.mode.hdisplay;
    height_ = p.mode.vdisplay;
    choice_ = path + ", the first card with " +
              (output.empty() ? "a connected output (" + output_name_ + ")" : "the connected output " + output) +
              skipped;
    break;
  }
  if (fd_ < 0) {
    if (!first_refusal.empty()) {
      *error = first_refusal;
    } else if (!output.empty()) {
      *error = "no connected output named " + output + (names.empty() ? "" : " (outputs: " + names + ")");
    } else if (cards.empty()) {
      *error = std::string("no display device (") + kDriDir + "/card*)";
    } else {
      *error = "no display device with a connected output" + skipped.substr(1);
    }
    return false;
  }
  saved_crtc_ = drmModeGetCrtc(fd_, crtc_);
  if (!make_buffers(error)) {
    close();
    return false;
  }
  if (!set_crtc(0)) {
    const int err = errno;
    *error = "cannot show a picture on " + path_ + " (" + output_name_ + "): " + std::strerror(err);
    if (err == EACCES || err == EPERM) *error += " (another program holds the display, or not run as root)";
    close();
    return false;
  }
  uint64_t w = 64, h = 64;
  drmGetCap(fd_, DRM_CAP_CURSOR_WIDTH, &w);
  drmGetCap(fd_, DRM_CAP_CURSOR_HEIGHT, &h);
  cursor_side_ = int(std::min(w, h));
  std::string ignored;
  if (cursor_side_ <= 0 || !make_buffer(&cursor_, int(w), int(h), false, &ignored)) cursor_side_ = 0;
  // The kernel's own announcements (no udevd needed): displays plugged and unplugged.
  uevent_fd_ = socket(AF_NETLINK, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
  sockaddr_nl address{};
  address.nl_family = AF_NETLINK;
  address.nl_groups = 1;  // the kernel's group
  if (uevent_fd_ >= 0 && bind(uevent_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(uevent_fd_);
    uevent_fd_ = -1;
  }
  connected_ = true;
  return true;
}

bool is_display_hotplug(const char* message, size_t length, const std::string& card) {
  bool drm = false, hotplug = false, ours = false;
  for (size_t i = 0; i < length;) {
    const size_t end = std::find(message + i, message + length, '\0') - message;
    const std::string_view line(message + i, end - i);
    if (line == "SUBSYSTEM=drm") drm = true;
    if (line == "HOTPLUG=1") hotplug = true;
    if (line == "DEVNAME=dri/" + card) ours = true;
    i = end + 1;
  }
  return drm && hotplug && ours;
}

KmsOutput::Hotplug KmsOutput::read_hotplug() {
  if (uevent_fd_ < 0) return Hotplug::nothing;
  char buf[4096];
  bool told = false;
  const std::string card = path_.substr(path_.rfind('/') + 1);
  for (ssize_t n; (n = recv(uevent_fd_, buf, sizeof buf, 0)) > 0;) told = told || is_display_hotplug(buf, size_t(n), card);
  if (!told) return Hotplug::nothing;
  drmModeConnector* c = drmModeGetConnector(fd_, connector_);
  const bool connected = c != nullptr && c->connection == DRM_MODE_CONNECTED && c->count_modes > 0;
  if (!connected) {
    if (c != nullptr) drmModeFreeConnector(c);
    const bool was = connected_;
    connected_ = false;
    return was ? Hotplug::gone : Hotplug::nothing;
  }
  drmModeModeInfo mode = c->modes[0];
  for (int m = 0; m < c->count_modes; ++m) {
    if (c->modes[m].type & DRM_MODE_TYPE_PREFERRED) {
      mode = c->modes[m];
      break;
    }
  }
  drmModeFreeConnector(c);
  connected_ = true;
  const bool same = mode.hdisplay == mode_->hdisplay && mode.vdisplay == mode_->vdisplay &&
                    mode.clock == mode_->clock && mode.vrefresh == mode_->vrefresh;
  if (same) {
    set_crtc(front_);
    return Hotplug::back;
  }
  // A new preferred mode: new buffers of its size (the old ones stay if it fails).
  wait_for_flip();
  Buffer fresh[2];
  std::string error;
  for (Buffer& b : fresh) {
    if (error.empty() && !make_buffer(&b, mode.hdisplay, mode.vdisplay, true, &error)) break;
  }
  if (!error.empty()) {
    for (Buffer& b : fresh) free_buffer(&b);
    std::fprintf(stderr, "bevel: console: the display's mode changed, and %s\n", error.c_str());
    set_crtc(front_);
    return Hotplug::back;
  }
  for (int i = 0; i < 2; ++i) {
    free_buffer(&buffers_[i]);
    buffers_[i] = fresh[i];
  }
  *mode_ = mode;
  width_ = mode.hdisplay;
  height_ = mode.vdisplay;
  flips_ = true;
  flip_pending_ = false;
  front_ = 0;
  if (!set_crtc(0)) std::fprintf(stderr, "bevel: console: the display's new mode cannot be set: %s\n", std::strerror(errno));
  return Hotplug::resized;
}

void KmsOutput::close() {
  if (fd_ < 0) return;
  wait_for_flip();
  if (cursor_shown_) drmModeSetCursor(fd_, crtc_, 0, 0, 0);
  cursor_shown_ = false;
  if (saved_crtc_ != nullptr) {
    if (saved_crtc_->mode_valid) {
      drmModeSetCrtc(fd_, saved_crtc_->crtc_id, saved_crtc_->buffer_id, saved_crtc_->x, saved_crtc_->y,
                     &connector_, 1, &saved_crtc_->mode);
    }
    drmModeFreeCrtc(saved_crtc_);
    saved_crtc_ = nullptr;
  }
  for (Buffer& b : buffers_) free_buffer(&b);
  free_buffer(&cursor_);
  delete mode_;
  mode_ = nullptr;
  if (uevent_fd_ >= 0) ::close(uevent_fd_);
  uevent_fd_ = -1;
  ::close(fd_);
  fd_ = -1;
  cursor_side_ = 0;
}

bool KmsOutput::make_buffers(std::string* error) {
  for (Buffer& b : buffers_) {
    if (!make_buffer(&b, width_, height_, true, error)) return false;
  }
  flips_ = true;
  flip_pending_ = false;
  front_ = 0;
  return true;
}

bool KmsOutput::make_buffer(Buffer* b, int w, int h, bool framebuffer, std::string* error) {
  auto fail = [&](const char* what) {
    *error = std::string("cannot ") + what + " on " + path_ + ": " + std::strerror(errno);
    free_buffer(b);
    return false;
  };
  if (drmModeCreateDumbBuffer(fd_, uint32_t(w), uint32_t(h), 32, 0, &b->handle, &b->pitch, &b->size) != 0) {
    b->handle = 0;
    return fail("make a scan-out buffer");
  }
  if (framebuffer) {
    const uint32_t handles[4] = {b->handle}, pitches[4] = {b->pitch}, offsets[4] = {0};
    if (drmModeAddFB2(fd_, uint32_t(w), uint32_t(h), DRM_FORMAT_XRGB8888, handles, pitches, offsets, &b->fb, 0) != 0) {
      b->fb = 0;
      return fail("make an XRGB8888 frame buffer");
    }
  }
  uint64_t offset = 0;
  if (drmModeMapDumbBuffer(fd_, b->handle, &offset) != 0) return fail("map a scan-out buffer");
  void* map = mmap(nullptr, b->size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, off_t(offset));
  if (map == MAP_FAILED) return fail("map a scan-out buffer");
  b->map = static_cast<uint8_t*>(map);
  // Dumb buffers start out zeroed, which is black: nothing to clear.
  return true;
}

void KmsOutput::free_buffer(Buffer* b) {
  if (b->map != nullptr) munmap(b->map, b->size);
  if (b->fb != 0) drmModeRmFB(fd_, b->fb);
  if (b->handle != 0) drmModeDestroyDumbBuffer(fd_, b->handle);
  *b = Buffer{};
}

bool KmsOutput::set_crtc(int index) {
  return drmModeSetCrtc(fd_, crtc_, buffers_[index].fb, 0, 0, &connector_, 1, mode_) == 0;
}

Target KmsOutput::target(int index) const {
  const Buffer& b = buffers_[index];
  return Target{b.map, int(b.pitch), width_, height_};
}

int KmsOutput::draw_index() {
  if (!flips_) return front_;
  wait_for_flip();
  return 1 - front_;
}

bool flip_error_is_final(int err) { return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == ENOTTY; }

void KmsOutput::show(int index, int first, int count) {
  if (fd_ < 0 || count <= 0) return;
  if (flips_ && index != front_) {
    int err = 0;
    for (int attempt = 0; attempt < kFlipAttempts; ++attempt) {
      wait_for_flip();
      if (drmModePageFlip(fd_, crtc_, buffers_[index].fb, DRM_MODE_PAGE_FLIP_EVENT, &flip_pending_) == 0) {
        flip_pending_ = true;
        front_ = index;
        return;
      }
      err = errno;
      // EBUSY: a flip the kernel still holds (its completion is late); wait for it.
      if (err != EBUSY) break;
      flip_pending_ = true;
    }
    front_ = index;
    if (flip_error_is_final(err)) {
      // A device without flips: the picture just drawn goes on the screen, and from
      // now on it is the only buffer, updated where it changes.
      flips_ = false;
      flip_pending_ = false;
    }
    // Else (late, or the display not ours for a moment) this picture goes up at once,
    // and the next ones flip again.
    set_crtc(front_);
    return;
  }
  drmModeClip clip = {0, uint16_t(first), uint16_t(width_), uint16_t(first + count)};
  // Devices that scan out of the buffer itself need no word; the others copy the
  // rectangle. Either way the call may say it has nothing to do.
  drmModeDirtyFB(fd_, buffers_[index].fb, &clip, 1);
}

void KmsOutput::dispatch() {
  drmEventContext context{};
  context.version = 2;
  context.page_flip_handler = on_flip;
  drmHandleEvent(fd_, &context);
}

void KmsOutput::wait_for_flip() {
  // A flip completes at the next vertical blank. One still under way after the wait
  // stays pending: the kernel holds it, and the next flip waits again (EBUSY).
  const int64_t deadline = monotonic_ms() + kFlipWaitMs;
  while (flip_pending_) {
    const int64_t left = deadline - monotonic_ms();
    if (left <= 0) break;
    pollfd p = {fd_, POLLIN, 0};
    const int r = poll(&p, 1, int(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    dispatch();
  }
}

bool KmsOutput::set_cursor(const uint32_t* argb) {
  if (cursor_side_ == 0) return false;
  for (int y = 0; y < cursor_side_; ++y) {
    std::memcpy(cursor_.map + size_t(y) * cursor_.pitch, argb + size_t(y) * cursor_side_, size_t(cursor_side_) * 4);
  }
  if (drmModeSetCursor(fd_, crtc_, cursor_.handle, uint32_t(cursor_side_), uint32_t(cursor_side_)) != 0) {
    free_buffer(&cursor_);
    cursor_side_ = 0;
    return false;
  }
  cursor_shown_ = true;
  return true;
}

void KmsOutput::hide_cursor() {
  if (cursor_shown_) drmModeSetCursor(fd_, crtc_, 0, 0, 0);
  cursor_shown_ = false;
}

void KmsOutput::move_cursor(int x, int y) { drmModeMoveCursor(fd_, crtc_, x, y); }

void KmsOutput::release() {
  if (fd_ < 0) return;
  wait_for_flip();
  drmDropMaster(fd_);
}

bool KmsOutput::acquire() {
  if (fd_ < 0) return false;
  drmSetMaster(fd_);
  cursor_shown_ = false;  // the console had the plane meanwhile
  return set_crtc(front_);
}

}  // namespace bevel::kit
