// The web driver's page side: the canvas the frame is shown in, the queue of the
// canvas's mouse and keyboard events, and the wait that suspends the program (by
// Asyncify) until an event comes or its time is up. kit/drivers/web/web.cpp calls these.
mergeInto(LibraryManager.library, {
  // main is started here rather than by the run-time: once the program has been
  // suspended, its return comes back through Asyncify, which would drop it; then
  // it must still end the program (static destruction, text mode, onExit).
  $BevelWeb__postset: 'BevelWeb.listen(); Module["noInitialRun"] = true; ' +
                      'Module["onRuntimeInitialized"] = BevelWeb.runMain;',
  $BevelWeb__deps: ['$Asyncify'],
  $BevelWeb: {
    canvas: null,
    context: null,
    width: 0,
    height: 0,
    scale: 0,        // 0: the largest whole factor that fits the page
    queue: [],       // [kind, x, y, button, down, time, key]
    inside: false,   // the mouse is over the canvas
    wake: null,      // resumes a suspended wait
    frame: null,     // ImageData over the driver's RGBA picture in the heap
    frameAddress: 0,
    pointer: null,   // a 12 x 16 canvas holding the arrow
    shownPointer: null,
    firstFrameAt: null,

    runMain: function() {
      var finish = function(status) { Module['_bevel_web_exit'](status); };
      var stopped = function(e) {
        if (e instanceof ExitStatus || e === 'unwind') return;  // onExit has told the page
        var page = BevelWeb.page();
        if (page.failed) page.failed(e);
      };
      try {
        var status = Module['_main'](0, 0);
        if (Asyncify.currData) {
          Asyncify.whenDone().then(finish).catch(stopped);
        } else {
          finish(status);
        }
      } catch (e) {
        stopped(e);
      }
    },

    page: function() {
      return Module['bevelPage'] || {};
    },

    // Kinds of queued events (the driver's switch has the same numbers).
    MOTION: 1, BUTTON: 2, KEY: 3, ENTER: 4, LEAVE: 5,

    listen: function() {
      var canvas = Module['canvas'] || document.getElementById('canvas');
      BevelWeb.canvas = canvas;
      if (!canvas) return;
      canvas.style.imageRendering = 'pixelated';
      canvas.style.cursor = 'none';
      // The frame pixel under a mouse event, whatever the CSS size and the zoom.
      var at = function(e) {
        var r = canvas.getBoundingClientRect();
        var x = Math.floor((e.clientX - r.left) * BevelWeb.width / Math.max(1, r.width));
        var y = Math.floor((e.clientY - r.top) * BevelWeb.height / Math.max(1, r.height));
        return [x, y];
      };
      var now = function() { return Math.round(performance.now()) | 0; };
      var push = function(event) {
        BevelWeb.queue.push(event);
        if (BevelWeb.wake) BevelWeb.wake();
      };
      var button = function(e) { return e.button === 0 ? 1 : e.button === 2 ? 2 : e.button === 1 ? 3 : 0; };
      // Pointer events: a mouse, a pen or a finger. A touch has no hover, so the
      // arrow first moves to where the finger comes down.
      var enter = function() {
        if (!BevelWeb.inside) { BevelWeb.inside = true; push([BevelWeb.ENTER, 0, 0, 0, 0, now(), '']); }
      };
      var move = function(e) {
        enter();
        var p = at(e);
        push([BevelWeb.MOTION, p[0], p[1], 0, 0, now(), '']);
      };
      canvas.style.touchAction = 'none';  // a finger on the picture neither scrolls nor zooms
      var mask = [1, 4, 2];  // e.buttons bits of the left, middle and right buttons
      canvas.addEventListener('pointermove', function(e) {
        // A second mouse button pressed or let go while one is held comes as a move.
        if (e.pointerType === 'mouse' && e.button >= 0 && e.button <= 2) {
          var p = at(e);
          push([BevelWeb.BUTTON, p[0], p[1], button(e), (e.buttons & mask[e.button]) ? 1 : 0, now(), '']);
          return;
        }
        move(e);
      });
      canvas.addEventListener('pointerleave', function(e) {
        if (e.pointerType === 'touch') return;  // a lifted finger leaves the arrow where it was
        BevelWeb.inside = false;
        push([BevelWeb.LEAVE, 0, 0, 0, 0, now(), '']);
      });
      var onButton = function(down) {
        return function(e) {
          var b = button(e);
          if (!b) return;
          e.preventDefault();
          if (down) {
            canvas.focus();
            // The release belongs to the program even when it happens off the canvas.
            if (canvas.setPointerCapture) canvas.setPointerCapture(e.pointerId);
            if (e.pointerType !== 'mouse') move(e);
          }
          enter();
          var p = at(e);
          push([BevelWeb.BUTTON, p[0], p[1], b, down ? 1 : 0, now(), '']);
        };
      };
      canvas.addEventListener('pointerdown', onButton(true));
      canvas.addEventListener('pointerup', onButton(false));
      canvas.addEventListener('contextmenu', function(e) { e.preventDefault(); });
      // Keys go to the program while the canvas (or nothing else) has the focus.
      // The browser does not also act on the ones programs use (Tab moving the
      // focus, arrows and space scrolling); its own shortcuts (Ctrl+L) stay its own.
      document.addEventListener('keydown', function(e) {
        if (e.target && e.target !== canvas && e.target !== document.body) return;
        if (e.isComposing) return;
        var mods = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0);
        if (e.metaKey) return;
        if (e.key.length === 1 || e.key === 'Tab' || e.key === 'Backspace' || e.key === 'Enter' ||
            e.key === 'Escape' || e.key.startsWith('Arrow') || e.key.startsWith('Page') ||
            e.key === ' ' || e.key === 'Home' || e.key === 'End' || e.key === 'Insert' || e.key === 'Delete') {
          e.preventDefault();
        }
        push([BevelWeb.KEY, 0, 0, mods, 1, now(), e.key]);
      });
      window.addEventListener('resize', function() { BevelWeb.fit(); });
    },

    // Integer scaling: the canvas keeps the frame's pixels, CSS makes them bigger.
    fit: function() {
      var canvas = BevelWeb.canvas;
      if (!canvas || !BevelWeb.width) return;
      var scale = BevelWeb.scale;
      if (!scale) {
        // The page's width less its margins, its height less room for the status line.
        var room = canvas.getBoundingClientRect();
        var width = document.documentElement.clientWidth - 2 * Math.max(0, room.left + window.scrollX);
        var height = window.innerHeight - Math.max(0, room.top + window.scrollY) - 40;
        scale = Math.max(1, Math.min(Math.floor(width / BevelWeb.width), Math.floor(height / BevelWeb.height)));
      }
      canvas.style.width = (BevelWeb.width * scale) + 'px';
      canvas.style.height = (BevelWeb.height * scale) + 'px';
    },

    restore: function(x, y, w, h) {
      var c = BevelWeb.context;
      var x0 = Math.max(0, x), y0 = Math.max(0, y);
      var x1 = Math.min(BevelWeb.width, x + w), y1 = Math.min(BevelWeb.height, y + h);
      if (x1 > x0 && y1 > y0) c.putImageData(BevelWeb.frame, 0, 0, x0, y0, x1 - x0, y1 - y0);
    },
  },

  bevel_web_open__deps: ['$BevelWeb'],
  bevel_web_open: function(width, height, scale) {
    var canvas = BevelWeb.canvas;
    if (!canvas) return 0;
    canvas.width = width;
    canvas.height = height;
    BevelWeb.width = width;
    BevelWeb.height = height;
    BevelWeb.scale = scale;
    BevelWeb.context = canvas.getContext('2d', {alpha: false});
    BevelWeb.frame = null;
    BevelWeb.shownPointer = null;
    if (!BevelWeb.pointer) {
      BevelWeb.pointer = document.createElement('canvas');
      BevelWeb.pointer.width = 12;
      BevelWeb.pointer.height = 16;
    }
    BevelWeb.fit();
    var page = BevelWeb.page();
    if (page.graphics) page.graphics(width, height);
    return BevelWeb.context ? 1 : 0;
  },

  bevel_web_close__deps: ['$BevelWeb'],
  bevel_web_close: function() {
    BevelWeb.frame = null;
    BevelWeb.shownPointer = null;
    var page = BevelWeb.page();
    if (page.textMode) page.textMode();
  },

  bevel_web_pointer_shape__deps: ['$BevelWeb'],
  bevel_web_pointer_shape: function(rgba) {
    var image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, 12 * 16 * 4).slice(), 12, 16);
    BevelWeb.pointer.getContext('2d').putImageData(image, 0, 0);
    BevelWeb.shownPointer = null;  // redrawn in its new colours
  },

  // Shows rows [first, first + count) of the RGBA picture at `rgba` and the pointer
  // (when `visible`) at (x, y), taking the old arrow away first.
  bevel_web_present__deps: ['$BevelWeb'],
  bevel_web_present: function(rgba, first, count, visible, x, y) {
    var c = BevelWeb.context;
    if (!c) return;
    var w = BevelWeb.width, h = BevelWeb.height;
    if (!BevelWeb.frame || BevelWeb.frameAddress !== rgba || BevelWeb.frame.data.buffer !== HEAPU8.buffer) {
      BevelWeb.frame = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, w * h * 4), w, h);
      BevelWeb.frameAddress = rgba;
    }
    var old = BevelWeb.shownPointer;
    if (old) BevelWeb.restore(old[0], old[1], 12, 16);
    if (count > 0) c.putImageData(BevelWeb.frame, 0, 0, 0, first, w, count);
    BevelWeb.shownPointer = null;
    if (visible) {
      c.drawImage(BevelWeb.pointer, x, y);
      BevelWeb.shownPointer = [x, y];
    }
    if (BevelWeb.firstFrameAt === null) {
      BevelWeb.firstFrameAt = performance.now();
      var page = BevelWeb.page();
      if (page.firstFrame) page.firstFrame(BevelWeb.firstFrameAt);
    }
  },

  bevel_web_set_title: function(title) { document.title = UTF8ToString(title); },

  bevel_web_pointer_inside__deps: ['$BevelWeb'],
  bevel_web_pointer_inside: function() { return BevelWeb.inside ? 1 : 0; },

  bevel_web_now: function() { return performance.now(); },

  // Takes the oldest queued event: six numbers into `record`, the key's name (for a
  // key) as UTF-8 into `key`. 0 when the queue is empty.
  bevel_web_take_event__deps: ['$BevelWeb'],
  bevel_web_take_event: function(record, key, key_size) {
    var e = BevelWeb.queue.shift();
    if (!e) return 0;
    for (var i = 0; i < 6; ++i) HEAP32[(record >> 2) + i] = e[i];
    stringToUTF8(e[6], key, key_size);
    return 1;
  },

  // Suspends the program until an event is queued or `timeout_ms` passed (-1: no
  // limit; 0: only lets the page run once). Returns at once when events wait.
  // 1 when it waited (or had no need to), 0 when the program can no longer wait.
  bevel_web_wait__deps: ['$BevelWeb', '$Asyncify'],
  bevel_web_wait: function(timeout_ms) {
    // While the run-time shuts down (static destruction at exit) nothing can be
    // suspended any more: 0 says so.
    if (Asyncify.state === Asyncify.State.Disabled) return 0;
    // handleSleep is called every time: it is also how the program's resumption
    // (Asyncify's rewind) comes back through here.
    Asyncify.handleSleep(function(wakeUp) {
      if (BevelWeb.queue.length > 0 && timeout_ms !== 0) {
        wakeUp();  // at once: the program is not suspended at all
        return;
      }
      var timer = null;
      var done = function() {
        BevelWeb.wake = null;
        if (timer !== null) clearTimeout(timer);
        wakeUp();
      };
      if (timeout_ms >= 0) timer = setTimeout(done, timeout_ms);
      if (timeout_ms !== 0) BevelWeb.wake = done;
    });
    return 1;
  },
});
