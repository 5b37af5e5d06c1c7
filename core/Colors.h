#pragma once
#include <QColor>
#include <cstdint>

// A colour as the screens give it: $00BBGGRR, or $FF0000nn for system colour nn.
using TColor = std::uint32_t;

constexpr TColor clBlack = 0x00000000;
constexpr TColor clWhite = 0x00FFFFFF;
constexpr TColor clRed = 0x000000FF;
constexpr TColor clGreen = 0x00008000;
constexpr TColor clWindowText = 0xFF000008;
constexpr TColor clWindow = 0xFF000005;
constexpr TColor clBtnFace = 0xFF00000F;

QColor ToQColor(TColor color);
