// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The handle and message types of our own that stand in for the desktop
// platform's: windows and icons are named by 32-bit ids that this program hands
// out, and messages carry a number and two parameters.

#include <cstdint>

namespace kovra {

using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using HWND = std::uint32_t;   // 0 is no window
using HICON = std::uint32_t;  // 0 is no icon

struct POINT {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_LBUTTONUP = 0x0202;      // 514
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;  // 515
inline constexpr UINT WM_RBUTTONUP = 0x0205;      // 517
inline constexpr UINT WM_MBUTTONUP = 0x0208;      // 520

// Requests to the notification area and the fields of a request that count.
inline constexpr DWORD NIM_ADD = 0;
inline constexpr DWORD NIM_MODIFY = 1;
inline constexpr DWORD NIM_DELETE = 2;
inline constexpr UINT NIF_MESSAGE = 1;
inline constexpr UINT NIF_ICON = 2;
inline constexpr UINT NIF_TIP = 4;

inline constexpr int SW_SHOW = 5;

}  // namespace kovra
