// The handheld's buttons on SDL2: the ten keys of the keyboard and every
// game controller plugged in, before the start or during the run.
#include <cstdint>

#include "host/controller.h"
#include "host/fullscreen_keys.h"
#include "host/sdl/sdl_backend.h"
#include "host/sdl/sdl_keys.h"
#include "hw/keys.h"
#include "platform/platform.h"

namespace {

// The keys of the ten buttons, in the table's order: each one's scancode in
// the current layout (set by sdl_map_keys) and its keypad twin.
struct bound_key {
    SDL_Scancode scancode;
    sdl_key code;
    uint16_t button;
    bool start_guarded;  // Alt and this key toggle fullscreen: its press under Alt is not the button's
};
constexpr int key_count = sizeof keyboard_buttons / sizeof keyboard_buttons[0];
bound_key bound_keys[key_count];
// The picture switch follows its key events by keycode, as fullscreen's keys
// do (XWayland's virtual keymaps give the F-keys other scancodes): held from
// its press to its release, and a press seen by the next poll even when the
// release came in the same drain.
bool picture_switch_down;
bool picture_switch_pressed;

// The pads in use, by SDL's instance id; a fixed number of places.
constexpr int max_pads = 8;
SDL_GameController* pads[max_pads];
SDL_JoystickID pad_ids[max_pads];

// SDL's buttons in the order of pad_button.
constexpr SDL_GameControllerButton sdl_pad_buttons[pad_button_count] = {
    SDL_CONTROLLER_BUTTON_A,
    SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_GUIDE,
    SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_DPAD_UP,
    SDL_CONTROLLER_BUTTON_DPAD_DOWN,
    SDL_CONTROLLER_BUTTON_DPAD_LEFT,
    SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
};

float axis(SDL_GameController* pad, SDL_GameControllerAxis which) {
    return static_cast<float>(SDL_GameControllerGetAxis(pad, which)) / 32767.0f;
}

uint16_t pad_held(SDL_GameController* pad) {
    pad_state state;
    for (int b = 0; b < pad_button_count; ++b)
        if (SDL_GameControllerGetButton(pad, sdl_pad_buttons[b])) state.buttons |= 1u << b;
    state.left_x = axis(pad, SDL_CONTROLLER_AXIS_LEFTX);
    state.left_y = axis(pad, SDL_CONTROLLER_AXIS_LEFTY);
    state.right_x = axis(pad, SDL_CONTROLLER_AXIS_RIGHTX);
    state.right_y = axis(pad, SDL_CONTROLLER_AXIS_RIGHTY);
    state.left_trigger = axis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    state.right_trigger = axis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    return pad_buttons_held(state);
}

void open_pad(int device_index) {
    if (!SDL_IsGameController(device_index)) return;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
    int free_place = -1;
    for (int i = 0; i < max_pads; ++i) {
        if (pads[i] && pad_ids[i] == id) return;  // already open
        if (!pads[i] && free_place < 0) free_place = i;
    }
    if (free_place < 0) return;
    SDL_GameController* pad = SDL_GameControllerOpen(device_index);
    if (!pad) return;
    pads[free_place] = pad;
    pad_ids[free_place] = id;
}

// A pad pulled out: its place is freed, and what it held is no longer held.
void close_pad(SDL_JoystickID id) {
    for (int i = 0; i < max_pads; ++i) {
        if (!pads[i] || pad_ids[i] != id) continue;
        SDL_GameControllerClose(pads[i]);
        pads[i] = nullptr;
    }
}

int controllers_ready;  // 0 not tried, 1 ready, -1 failed
enter_guard fullscreen_enter;
bool events_drained;

}  // namespace

void sdl_map_keys() {
    for (int i = 0; i < key_count; ++i) {
        const key_binding& binding = keyboard_buttons[i];
        bound_keys[i] = {sdl_layout_scancode(binding.key), sdl_key_at_place(binding.key), binding.button,
                         binding.key.key == fullscreen_toggle_with_alt_key.key};
    }
}

void sdl_start_controllers() {
    if (controllers_ready != 0) return;
    // Pads play whatever window has focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // Buttons by position, as XInput and the browsers give them: a Nintendo
    // pad's south button (labelled B) is the handheld's A. SDL weighs this
    // hint when it reads its mappings, as the subsystem starts.
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
    controllers_ready = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0 ? 1 : -1;
    if (controllers_ready != 1) return;
    // Pads plugged in before the start are opened now, so that the boot's
    // poll (before any frame drains its events) reads them; their
    // device-added events then find them open.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) open_pad(i);
}

void sdl_events_drained() { events_drained = true; }

void sdl_input_event(const SDL_Event& event) {
    if ((event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) &&
        sdl_is_key(event.key.keysym.sym, picture_switch_key)) {
        picture_switch_down = event.type == SDL_KEYDOWN;
        if (picture_switch_down) picture_switch_pressed = true;
    }
    // A key released while another window has the focus sends no event here.
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
        picture_switch_down = false;
    if (event.type == SDL_KEYMAPCHANGED) sdl_map_keys();
    if (event.type == SDL_CONTROLLERDEVICEADDED) open_pad(event.cdevice.which);
    if (event.type == SDL_CONTROLLERDEVICEREMOVED) close_pad(event.cdevice.which);
}

uint16_t platform_buttons_held() {
    // The keyboard's state exists once the window's video subsystem runs.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return 0;
    uint16_t held = 0;
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    if (state) {
        const bool alt = state[SDL_SCANCODE_LALT] || state[SDL_SCANCODE_RALT];
        for (const bound_key& k : bound_keys) {
            bool down = k.scancode > 0 && k.scancode < count && state[k.scancode];
            if (sdl_keypad_twin_counts(k.code) && k.code.keypad_twin < count && state[k.code.keypad_twin])
                down = true;
            // The Enter of Alt+Enter (fullscreen) does not hold Start.
            if (k.start_guarded) down = enter_counts(fullscreen_enter, down, alt);
            if (down) held |= k.button;
        }
    }
    if (picture_switch_down || picture_switch_pressed) held |= platform_picture_switch;
    picture_switch_pressed = false;
    // Before the first frame's drain (the boot's poll) nothing has brought
    // the pads' state up to date; after it every drain does.
    if (controllers_ready == 1 && !events_drained) SDL_GameControllerUpdate();
    for (SDL_GameController* pad : pads)
        if (pad) held |= pad_held(pad);
    return held;
}
