#pragma once
// The preview area's size in preview pixels. The number's place and height
// go to print as fractions of it, so every front end divides by these.

constexpr int kPreviewWidth = 470;
constexpr int kPreviewHeight = 665;
