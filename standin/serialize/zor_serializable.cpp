/*
 * Keeps the base's defaulted special members out of line, so their code is built once, in this
 * library.
 */
#include "zor_serializable.h"

namespace zor
{
namespace serialize
{

Serializable::Serializable() = default;
Serializable::Serializable(const Serializable& pObject) = default;
Serializable& Serializable::operator=(const Serializable& pObject) = default;
Serializable::~Serializable() = default;

} // namespace serialize
} // namespace zor
