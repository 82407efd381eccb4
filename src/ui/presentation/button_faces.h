#pragma once

#include <array>

namespace orveka {

// The bitmap faces of the signature window's three buttons, by state.
struct ButtonFaces {
  int controlId;
  int normal;
  int pressed;
  int focused;
  int disabled;
};

inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdRetry = 4001;

inline constexpr std::array<ButtonFaces, 3> kSignButtonFaces = {{
    {kIdOk, 4004, 4005, 4004, 4006},
    {kIdCancel, 4002, 4003, 4002, 4002},
    {kIdRetry, 4007, 4008, 4007, 4007},
}};

// Every face is this size; the buttons take it.
inline constexpr int kButtonFaceWidth = 100;
inline constexpr int kButtonFaceHeight = 55;

}  // namespace orveka
