#pragma once
// The keys the game and the developer tools read. Escape doubles as the device back key
// (SDL reports a phone's back button as AC_BACK, which arrives here as Escape).

#include <cstdint>

namespace platform {

enum class KeyCode : std::uint8_t {
    None = 0,
    Escape,
    Space,
    Return,
    Backspace,
    Delete,
    Tab,
    Home,
    End,
    UpArrow,
    DownArrow,
    LeftArrow,
    RightArrow,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    F12,
    Count
};

// "Escape", "A", "UpArrow"…; "None" for values outside the set.
const char* KeyCodeName(KeyCode key);

}  // namespace platform
