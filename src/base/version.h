#pragma once
// The release the banner and the command headings announce.
inline constexpr char KIVO_VERSION[] = "6.0";
