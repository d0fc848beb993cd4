// What the control application and the stand-in visualisation agree on: the identifier by which
// the application recognises the visualisation, the line the visualisation prints once it
// listens, and the port it listens on.
#pragma once

namespace murmel_visualisation {

// The identifier that a bundle would carry; both programs use this one constant.
inline constexpr char kBundleIdentifier[] = "org.zor.murmel_visualisation";

// The ready line on standard output is this prefix followed by the identifier.
inline constexpr char kReadyPrefix[] = "ready ";

inline constexpr char kHost[] = "127.0.0.1";
inline constexpr int kPort = 7400;

}  // namespace murmel_visualisation
