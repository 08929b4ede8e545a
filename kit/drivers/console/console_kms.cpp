// The console driver's display through libdrm.
#include "kit/drivers/console/console_kms.h"

#include <drm_fourcc.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xf86drm.h>
#include <xf86drmMode.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace bevel::kit {
namespace {

constexpr int kMaxCards = 16;
// A flip completes at the next vertical blank; one that has not after this long
// never will (a device that lost its output), and the driver goes on without it.
constexpr int kFlipWaitMs = 250;

std::string card_path(int i) { return "/dev/dri/card" + std::to_string(i); }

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

// A CRTC that can drive the connector: the one it is on, else the first free fit.
uint32_t find_crtc(int fd, const drmModeRes& res, const drmModeConnector& c) {
  if (c.encoder_id != 0) {
    if (drmModeEncoder* e = drmModeGetEncoder(fd, c.encoder_id)) {
      const uint32_t crtc = e->crtc_id;
      drmModeFreeEncoder(e);
      if (crtc != 0) return crtc;
    }
  }
  for (int i = 0; i < c.count_encoders; ++i) {
    drmModeEncoder* e = drmModeGetEncoder(fd, c.encoders[i]);
    if (e == nullptr) continue;
    const uint32_t possible = e->possible_crtcs;
    drmModeFreeEncoder(e);
    for (int k = 0; k < res.count_crtcs; ++k) {
      if (possible & (1u << k)) return res.crtcs[k];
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

bool KmsOutput::available() {
  std::string refused;
  for (int i = 0; i < kMaxCards; ++i) {
    const int fd = ::open(card_path(i).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) break;
      if ((errno == EACCES || errno == EPERM) && refused.empty()) refused = open_failure(card_path(i), errno);
      continue;
    }
    bool found = false;
    if (dumb_capable(fd)) {
      if (drmModeRes* res = drmModeGetResources(fd)) {
        drmModeModeInfo mode;
        if (drmModeConnector* c = find_connector(fd, *res, "", &mode, nullptr)) {
          found = true;
          drmModeFreeConnector(c);
        }
        drmModeFreeResources(res);
      }
    }
    ::close(fd);
    if (found) return true;
  }
  // Asked only where no desktop display opened: a display the user may not open is
  // then why the picture goes nowhere, and worth the one line.
  if (!refused.empty()) std::fprintf(stderr, "bevel: console: %s\n", refused.c_str());
  return false;
}

bool KmsOutput::open(const std::string& output, std::string* error) {
  close();
  std::string first_failure, names;
  for (int i = 0; i < kMaxCards && fd_ < 0; ++i) {
    const std::string path = card_path(i);
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
      if (first_failure.empty() && errno != ENOENT) first_failure = open_failure(path, errno);
      if (errno == ENOENT) break;
      continue;
    }
    drmModeRes* res = dumb_capable(fd) ? drmModeGetResources(fd) : nullptr;
    drmModeModeInfo mode;
    drmModeConnector* c = res != nullptr ? find_connector(fd, *res, output, &mode, &names) : nullptr;
    const uint32_t crtc = c != nullptr ? find_crtc(fd, *res, *c) : 0;
    if (crtc != 0) {
      fd_ = fd;
      path_ = path;
      output_name_ = connector_name(*c);
      connector_ = c->connector_id;
      crtc_ = crtc;
      mode_ = new drmModeModeInfo(mode);
      width_ = mode.hdisplay;
      height_ = mode.vdisplay;
    } else {
      ::close(fd);
    }
    if (c != nullptr) drmModeFreeConnector(c);
    if (res != nullptr) drmModeFreeResources(res);
  }
  if (fd_ < 0) {
    if (!first_failure.empty()) {
      *error = first_failure;
    } else if (!output.empty()) {
      *error = "no connected output named " + output + (names.empty() ? "" : " (outputs: " + names + ")");
    } else {
      *error = "no display device with a connected output (/dev/dri/card*)";
    }
    return false;
  }
  saved_crtc_ = drmModeGetCrtc(fd_, crtc_);
  for (Buffer& b : buffers_) {
    if (!make_buffer(&b, width_, height_, true, error)) {
      close();
      return false;
    }
  }
  flips_ = true;
  front_ = 0;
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
  return true;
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
  ::close(fd_);
  fd_ = -1;
  cursor_side_ = 0;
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

void KmsOutput::show(int index, int first, int count) {
  if (fd_ < 0 || count <= 0) return;
  if (flips_ && index != front_) {
    wait_for_flip();
    if (drmModePageFlip(fd_, crtc_, buffers_[index].fb, DRM_MODE_PAGE_FLIP_EVENT, &flip_pending_) == 0) {
      flip_pending_ = true;
      front_ = index;
      return;
    }
    // A device without flips: the picture just drawn goes on the screen, and from
    // now on it is the only buffer, updated where it changes.
    flips_ = false;
    front_ = index;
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
  while (flip_pending_) {
    pollfd p = {fd_, POLLIN, 0};
    const int r = poll(&p, 1, kFlipWaitMs);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      flip_pending_ = false;
      break;
    }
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
