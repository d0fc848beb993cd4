#ifndef ZOR_MATH_EXPORT_H
#define ZOR_MATH_EXPORT_H

// Symbols of zor_math that other libraries and programs use stay visible even
// when a build hides symbols by default; one type identity of the exception
// across libraries depends on it.
#if defined(_WIN32)
#if defined(zor_math_EXPORTS)
#define ZOR_MATH_EXPORT __declspec(dllexport)
#else
#define ZOR_MATH_EXPORT __declspec(dllimport)
#endif
#else
#define ZOR_MATH_EXPORT __attribute__((visibility("default")))
#endif

#endif
