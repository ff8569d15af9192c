#pragma once
// The key, button, action and modifier numbers the input handlers read: the window system's
// own (the shell checks at compile time that they agree), named here so that the rules below
// the shell need none of its headers.

namespace input {

constexpr int press = 1, repeat = 2;  // key and button actions; a release is 0

constexpr int keySpace = 32;
constexpr int keyB = 66, keyC = 67, keyE = 69, keyV = 86;
constexpr int keyF = 70, keyH = 72, keyI = 73, keyL = 76, keyN = 78, keyO = 79, keyP = 80,
              keyQ = 81, keyR = 82;
constexpr int keyLeftBracket = 91, keyRightBracket = 93;
constexpr int keyTab = 258;
constexpr int keyRight = 262, keyLeft = 263, keyHome = 268, keyEnd = 269;
constexpr int keyF1 = 290;

constexpr int modShift = 0x0001, modControl = 0x0002, modSuper = 0x0008;

constexpr int buttonLeft = 0, buttonMiddle = 2;

}  // namespace input
