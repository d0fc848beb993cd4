// Taking OSC packets apart: a packet is one message or a bundle of elements, each a message or
// a bundle again. The stand-in carries out every message it finds, in the order of the packet.
#pragma once

#include "VisualisationState.h"

#include <cstddef>
#include <functional>
#include <string>

namespace murmel_visualisation {

// Calls `message` with the bytes of every message in the packet, in order, and answers whether
// the whole packet was well formed (a malformed bundle element ends the walk there).
bool forEachMessage(const char* data, size_t size, const std::function<void(const char*, size_t)>& message);

// One message as a command; false when it is not a valid OSC message. Arguments of other types
// than string, int32 and float32 are refused.
bool decodeMessage(const char* data, size_t size, Command& command, std::string& problem);

// One line for the log: address, type tags, then the arguments (strings quoted, floats with
// 9 significant digits so that every float32 reads back exactly).
std::string describeMessage(const char* data, size_t size);

}  // namespace murmel_visualisation
