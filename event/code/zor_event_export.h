/*
 * Exports marked symbols on Windows when zor_event_EXPORTS is defined, otherwise imports them;
 * other platforms get default visibility.
 */
#ifndef ZOR_EVENT_EXPORT_H
#define ZOR_EVENT_EXPORT_H

#if defined(_WIN32)
#if defined(zor_event_EXPORTS)
#define ZOR_EVENT_EXPORT __declspec(dllexport)
#else
#define ZOR_EVENT_EXPORT __declspec(dllimport)
#endif
#else
#define ZOR_EVENT_EXPORT __attribute__((visibility("default")))
#endif

#endif
