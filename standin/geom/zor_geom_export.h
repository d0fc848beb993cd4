#ifndef ZOR_GEOM_EXPORT_H
#define ZOR_GEOM_EXPORT_H

// Symbols of zor_geom that other libraries and programs use stay visible even
// when a build hides symbols by default.
#if defined(_WIN32)
#if defined(zor_geom_EXPORTS)
#define ZOR_GEOM_EXPORT __declspec(dllexport)
#else
#define ZOR_GEOM_EXPORT __declspec(dllimport)
#endif
#else
#define ZOR_GEOM_EXPORT __attribute__((visibility("default")))
#endif

#endif
