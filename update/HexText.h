// Bytes as hex digits, the way keys and certificate fingerprints are
// written into build settings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Exactly 2 * size hex digits (either case) into out; false for anything else.
bool DecodeHex(std::string_view hex, std::uint8_t* out, std::size_t size);
std::string EncodeHex(const std::uint8_t* data, std::size_t size);
