// The page around the program: its window frame and canvas, the chooser and
// message dialogs, the keyboard, the frame pacing and the end of the run.
// The program reaches these through web_library.js.
'use strict';

(() => {
  const imageSize = orvalisSizes.image;
  const $ = (id) => document.getElementById(id);
  const windowFrame = $('window');
  const canvas = $('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const picture = context.createImageData(orvalisSizes.screenWidth, orvalisSizes.screenHeight);
  const pixels = new Uint32Array(picture.data.buffer);

  // ---- keys: the program's table (orvalis-buttons.js, made at build time
  // from host/keyboard_keys.json) names the key of each handheld button as
  // KeyboardEvent does. A letter key is the Latin letter it types in the
  // layout (on AZERTY the key that types A is L); a key that types no Latin
  // letter (Russian, Greek, ...) is the letter at its US place (code). The
  // keypad's Enter and (NumLock off) arrows type the same keys. The buttons'
  // bits come from the program too (orvalis-buttons.js, from hw/keys.h).
  const byKey = new Map([...orvalisKeys.buttons.map(({ key, button }) => [key, button]),
                         [orvalisKeys.picture_switch.key, 'picture']]);  // the switch between the two pictures
  const byPlace = new Map(orvalisKeys.buttons.map(({ place, button }) => [place, button]));
  const latinLetter = /^[a-z]$/i;
  const letterPlace = /^Key[A-Z]$/;
  const buttonOf = (event) => {
    if (latinLetter.test(event.key)) return byKey.get(event.key.toLowerCase());
    if (event.key.length === 1 && letterPlace.test(event.code)) return byPlace.get(event.code);
    return byKey.get(event.key);
  };
  const heldKeys = new Map();  // a physical key (code) -> the button bit it holds, while it is down
  let running = false;  // the frame loop has started: the page owns these keys
  const releaseAll = () => { heldKeys.clear(); releaseTouches(); };  // releaseTouches: below
  const modalOpen = () => document.querySelector('dialog[open]') !== null;
  const onKey = (event, down) => {
    const physical = event.code || event.key;
    // Command (the Windows key elsewhere): macOS sends no keyup for a key
    // released while it is held, so its release lets go of every held key
    // (one still down holds again with its next auto-repeat).
    if (event.key === 'Meta' || event.key === 'OS') {
      if (!down) heldKeys.clear();
      return;
    }
    // A key released is let go whatever it types now (a layout or Shift may have changed meanwhile).
    if (!down && heldKeys.has(physical)) {
      heldKeys.delete(physical);
      if (running) event.preventDefault();
      return;
    }
    const button = buttonOf(event);
    if (button === undefined || modalOpen()) return;
    if (down && event.metaKey) return;  // Command+X, Z, A, S: the system's shortcut, not a game key
    // A letter with Ctrl, Alt or AltGr (Ctrl+W, Alt+D, a layout's AltGr
    // letters) is the browser's or the system's; a key already held stays held.
    const modified = event.ctrlKey || event.altKey || (event.getModifierState && event.getModifierState('AltGraph'));
    if (down && modified && (latinLetter.test(event.key) || letterPlace.test(event.code))) return;
    if (running) event.preventDefault();  // no navigating back, no scrolling
    if (!down || heldKeys.has(physical)) return;
    heldKeys.set(physical, orvalisButtons[button]);
  };
  // The title bar's picture switch: a click is one press of the switch, which
  // the program takes at its next poll as it takes F2.
  const pictureButton = $('picture');
  let pictureClicked = false;
  let pictureShown = false;  // the sprite layer at the start
  pictureButton.addEventListener('click', () => { pictureClicked = true; });
  window.addEventListener('keydown', (event) => onKey(event, true));
  // A file dropped anywhere but the chooser's zone is not opened by the
  // browser (which would leave the page and end the run); the zone's own
  // handlers take a drop on it.
  const dropZone = $('drop');
  for (const type of ['dragover', 'drop']) {
    window.addEventListener(type, (event) => {
      event.preventDefault();
      if (type === 'dragover' && event.dataTransfer && !dropZone.contains(event.target)) {
        event.dataTransfer.dropEffect = 'none';
      }
    });
  }
  window.addEventListener('keyup', (event) => onKey(event, false));
  // ---- touch controls (shown where the primary pointer is coarse): every
  // pointer holds what lies under it now, so a finger that slides from one
  // control onto another moves the press; the D-pad takes the direction of
  // the finger from its centre, with a small dead zone in the middle: a
  // straight direction within 35 degrees of each axis (the arms have the room
  // a thumb expects), a diagonal in the 20 degrees between.
  const touchHeld = new Map();  // pointerId -> the button bits it holds
  const dpad = $('dpad');
  const deadZone = 0.2;  // of the D-pad's half width
  const straightWithin = 35;  // degrees either side of an axis
  const axisDirections = ['right', 'down', 'left', 'up'];  // clockwise from 0 degrees, y down
  const underPointer = (x, y) => {
    const element = document.elementFromPoint(x, y);
    if (!element) return 0;
    const box = dpad.getBoundingClientRect();
    if (dpad.contains(element) || (x >= box.left && x < box.right && y >= box.top && y < box.bottom)) {
      const dx = (x - (box.left + box.right) / 2) / (box.width / 2);
      const dy = (y - (box.top + box.bottom) / 2) / (box.height / 2);
      if (Math.hypot(dx, dy) < deadZone) return 0;
      const degrees = Math.atan2(dy, dx) * 180 / Math.PI;
      const axis = Math.round(degrees / 90);
      const off = degrees - axis * 90;  // -45 to 45 from the nearest axis
      const direction = (n) => orvalisButtons[axisDirections[((n % 4) + 4) % 4]];
      if (Math.abs(off) <= straightWithin) return direction(axis);
      return direction(axis) | direction(axis + Math.sign(off));  // a diagonal presses two directions
    }
    const control = element.closest('.control');
    return control && control.dataset.button ? orvalisButtons[control.dataset.button] : 0;
  };
  const showHeld = () => {
    let mask = 0;
    for (const bits of touchHeld.values()) mask |= bits;
    for (const control of document.querySelectorAll('#touch .control')) {
      control.classList.toggle('held', (mask & orvalisButtons[control.dataset.button]) !== 0);
    }
  };
  const touchMove = (event) => {
    if (!touchHeld.has(event.pointerId)) return;
    event.preventDefault();
    const before = touchHeld.get(event.pointerId);
    const now = underPointer(event.clientX, event.clientY);
    if (now === before) return;
    // A short vibration for each newly pressed button, where the device has one.
    if ((now & ~before) && navigator.vibrate) navigator.vibrate(12);
    touchHeld.set(event.pointerId, now);
    showHeld();
  };
  const touchEnd = (event) => {
    if (touchHeld.delete(event.pointerId)) showHeld();
  };
  const touchArea = $('touch');
  touchArea.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    // The pointer stays with the page, not the control it started on, so that it can slide.
    if (event.target.hasPointerCapture && event.target.hasPointerCapture(event.pointerId)) {
      event.target.releasePointerCapture(event.pointerId);
    }
    touchHeld.set(event.pointerId, 0);
    touchMove(event);
  });
  window.addEventListener('pointermove', touchMove, { passive: false });
  for (const type of ['pointerup', 'pointercancel']) window.addEventListener(type, touchEnd);
  document.documentElement.addEventListener('pointerleave', touchEnd);
  touchArea.addEventListener('contextmenu', (event) => event.preventDefault());
  const releaseTouches = () => { touchHeld.clear(); showHeld(); };
  screen.orientation?.addEventListener?.('change', releaseTouches);
  window.addEventListener('orientationchange', releaseTouches);

  window.addEventListener('blur', releaseAll);
  // Pads are looked for only once one has been connected: reading them costs a frame an array.
  let padsSeen = false;
  window.addEventListener('gamepadconnected', () => { padsSeen = true; });
  document.addEventListener('visibilitychange', () => { if (document.hidden) releaseAll(); });

  // ---- fullscreen (the play area only) and the screen wake lock, where the
  // browser has them; the one place that knows WebKit's prefixed names.
  const fullscreen = {
    enabled: () => Boolean(document.fullscreenEnabled || document.webkitFullscreenEnabled),
    element: () => document.fullscreenElement || document.webkitFullscreenElement || null,
    enter: (element) => (element.requestFullscreen ? element.requestFullscreen()
                                                     : Promise.resolve(element.webkitRequestFullscreen())),
    exit: () => (document.exitFullscreen ? document.exitFullscreen() : Promise.resolve(document.webkitExitFullscreen())),
  };
  if (fullscreen.enabled()) {
    const button = $('fullscreen');
    button.hidden = false;
    button.addEventListener('click', () => {
      const action = fullscreen.element() ? fullscreen.exit() : fullscreen.enter($('play')).then(() => {
        // A phone plays best lying down; a refusal changes nothing.
        if (matchMedia('(pointer: coarse)').matches && screen.orientation && screen.orientation.lock) {
          return screen.orientation.lock('landscape').catch(() => {});
        }
        return undefined;
      });
      Promise.resolve(action).catch(() => {});
    });
  }
  // In fullscreen with a mouse the picture takes the shape every host gives
  // it (the program's own rule, in device pixels: whole multiples where they
  // come close to the screen, so that game pixels are even blocks).
  const fitFullscreen = () => {
    const client = $('client');
    const whole = fullscreen.element() && matchMedia('(pointer: fine)').matches;
    const rule = window.Module && window.Module._web_fullscreen_picture;
    if (!whole || !rule) {
      client.style.removeProperty('--picture-width');
      client.style.removeProperty('--picture-height');
      return;
    }
    const ratio = window.devicePixelRatio || 1;
    const width = Math.round(innerWidth * ratio);
    const height = Math.round(innerHeight * ratio);
    client.style.setProperty('--picture-width', `${rule(width, height, 2) / ratio}px`);
    client.style.setProperty('--picture-height', `${rule(width, height, 3) / ratio}px`);
  };
  for (const type of ['fullscreenchange', 'webkitfullscreenchange']) document.addEventListener(type, fitFullscreen);
  window.addEventListener('resize', fitFullscreen);
  let wakeLock = null;
  let wakeLockAsked = false;  // asked for, not yet granted or refused
  const keepAwake = () => {
    if (!navigator.wakeLock || wakeLock || wakeLockAsked || document.hidden) return;
    wakeLockAsked = true;
    navigator.wakeLock.request('screen').then((lock) => {
      wakeLockAsked = false;
      // The intro may have stopped playing (or the program ended) while the lock was on its way.
      if (!running || introEnded) {
        lock.release().catch(() => {});
        return;
      }
      wakeLock = lock;
      lock.addEventListener('release', () => { if (wakeLock === lock) wakeLock = null; });
    }, () => { wakeLockAsked = false; });  // refused (no permission, battery saver): the screen may dim
  };
  const letSleep = () => {
    if (wakeLock) wakeLock.release().catch(() => {});
    wakeLock = null;
  };
  let introEnded = false;  // the intro no longer plays: the picture stays as it is for the run
  document.addEventListener('visibilitychange', () => {
    if (!document.hidden && running && !introEnded) keepAwake();
  });

  // The frames' pace: the animation frame the program last woke on, and how
  // many frames of the game it has made (at most two, so that a slow display
  // of 30 Hz keeps the game's speed and a stalled page never bursts).
  const maxFramesPerAnimation = 2;
  const animation = { time: undefined, frames: 0 };

  // ---- closing
  let closeRequested = false;
  $('close').addEventListener('click', () => { closeRequested = true; });

  // ---- dialogs
  function showModal(dialog, focus) {
    releaseAll();
    dialog.showModal();
    if (focus) focus.focus();
  }

  // The page's own words where the browser withholds what checking a
  // cartridge needs: its Web Crypto exists only in a secure context (https,
  // or a page served from this very computer).
  const insecureCaption = orvalisWords.insecure_caption;
  const insecureText = orvalisWords.insecure_text;
  const canCheck = () => Boolean(window.isSecureContext && globalThis.crypto && crypto.subtle);

  async function chooseFile() {
    if (!canCheck()) {
      await messageBox(insecureCaption, insecureText, 0);
      return null;  // as a cancelled chooser: the program says it needs a cartridge and ends
    }
    const dialog = $('chooser');
    const input = $('rom-input');
    const drop = $('drop');
    input.value = '';
    return new Promise((resolve) => {
      const finish = (file) => {
        input.onchange = drop.ondrop = drop.ondragover = drop.ondragleave = dialog.oncancel = null;
        $('chooser-cancel').onclick = null;
        dialog.close();
        resolve(file || null);
      };
      input.onchange = () => finish(input.files[0]);
      $('chooser-cancel').onclick = () => finish(null);
      dialog.oncancel = (event) => { event.preventDefault(); finish(null); };
      drop.ondragover = (event) => { event.preventDefault(); drop.classList.add('over'); };
      drop.ondragleave = () => drop.classList.remove('over');
      drop.ondrop = (event) => {
        event.preventDefault();
        drop.classList.remove('over');
        const file = event.dataTransfer.files[0];
        if (file) finish(file);
      };
      showModal(dialog, input);
    });
  }

  function messageBox(caption, text, kind) {
    const dialog = $('message');
    $('message-title').textContent = caption;
    $('message-text').textContent = text;
    $('message-icon').className = 'icon ' + ['error', 'information', 'none'][kind];
    const ok = $('message-ok');
    return new Promise((resolve) => {
      const finish = () => {
        ok.onclick = dialog.oncancel = dialog.onkeydown = null;
        dialog.close();
        resolve(0);
      };
      ok.onclick = finish;
      dialog.oncancel = (event) => { event.preventDefault(); finish(); };  // Escape
      dialog.onkeydown = (event) => {
        if (event.key === 'Enter' || event.key === ' ') { event.preventDefault(); finish(); }
      };
      showModal(dialog, ok);
    });
  }

  window.orvalisPage = {
    imageSize,
    openWindow() {
      windowFrame.hidden = false;
      return true;
    },
    destroyWindow() {
      windowFrame.hidden = true;
    },
    drain() {
      if (!running) keepAwake();  // the frame loop starts
      running = true;
      return !closeRequested;
    },
    present(heap32, index, whole, introOver) {
      if (introOver && !introEnded) {  // the screen stays awake only while the intro plays
        introEnded = true;
        letSleep();
      }
      if (whole !== pictureShown) {  // the switch shows (and announces) the picture shown
        pictureShown = whole;
        pictureButton.setAttribute('aria-pressed', whole ? 'true' : 'false');
      }
      const frame = heap32.subarray(index, index + orvalisSizes.screenWidth * orvalisSizes.screenHeight);
      for (let i = 0; i < frame.length; ++i) {
        const p = frame[i];  // 0x00RRGGBB; the canvas wants R, G, B, A in memory order
        pixels[i] = 0xFF000000 | (p & 0xFF) << 16 | (p & 0xFF00) | (p >>> 16 & 0xFF);
      }
      context.putImageData(picture, 0, 0);
    },
    buttonsHeld() {
      let mask = 0;
      if (pictureClicked) mask |= orvalisButtons.picture;  // held for this one poll: one press
      pictureClicked = false;
      for (const bit of heldKeys.values()) mask |= bit;
      for (const bits of touchHeld.values()) mask |= bits;
      return mask;
    },
    // Game controllers in the standard mapping, read once a frame: for each
    // connected pad, its buttons (bit n: standard button n), left stick and
    // triggers into the program's memory, which maps them as every host does.
    // Returns how many pads were written (at most `room`).
    readPads(heap32, heapF32, index, room) {
      if (!padsSeen || !navigator.getGamepads) return 0;
      let count = 0;
      for (const pad of navigator.getGamepads()) {
        if (!pad || !pad.connected || pad.mapping !== 'standard' || count >= room) continue;
        let bits = 0;
        for (let b = 0; b < pad.buttons.length && b < 32; ++b) if (pad.buttons[b].pressed) bits |= 1 << b;
        const at = index + count * 5;
        heap32[at] = bits >>> 0;
        heapF32[at + 1] = pad.axes[0] || 0;
        heapF32[at + 2] = pad.axes[1] || 0;
        heapF32[at + 3] = pad.buttons[6] ? pad.buttons[6].value : 0;
        heapF32[at + 4] = pad.buttons[7] ? pad.buttons[7].value : 0;
        count += 1;
      }
      return count;
    },
    chooseFile,
    messageBox,
    // The program's frame clock runs on the animation frames' timestamps.
    animationTime() {
      return animation.time ?? performance.now();
    },
    waitAnimation(due, wakeUp) {
      if (!document.hidden && animation.time !== undefined && due <= animation.time &&
          animation.frames < maxFramesPerAnimation) {
        ++animation.frames;  // already due at this animation frame: a second frame of the game in it
        wakeUp();
        return;
      }
      const step = (time) => {
        if (document.hidden) {  // nothing runs while hidden; the clock starts again on return
          const back = () => {
            if (document.hidden) return;
            document.removeEventListener('visibilitychange', back);
            requestAnimationFrame(step);
          };
          document.addEventListener('visibilitychange', back);
          return;
        }
        if (time !== animation.time) {
          animation.time = time;
          animation.frames = 0;
        }
        if (time < due) {
          requestAnimationFrame(step);
          return;
        }
        ++animation.frames;
        wakeUp();
      };
      requestAnimationFrame(step);
    },
    ended(code) {
      running = false;
      releaseAll();
      letSleep();
      if (fullscreen.element()) fullscreen.exit().catch(() => {});
      windowFrame.hidden = true;
      const note = $('ended');
      note.textContent = orvalisWords.ended_text.replace('%d', String(code));
      note.hidden = false;
      document.body.dataset.exitCode = String(code);
    },
  };

  // Offline use: the service worker keeps the page's own files (where the
  // browser allows one: https pages and this machine's).
  if ('serviceWorker' in navigator && window.isSecureContext) {
    navigator.serviceWorker.register('orvalis-sw.js').catch(() => {});
  }

  // The program's module: it starts as soon as orvalis.js has loaded.
  window.Module = {
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
  };
})();
