#pragma once

namespace VeVU {

class MpvSession;

// Makes the engine of a session read vevu-kyr:// URLs through KyrStreamSource (the stream
// callback interface); the raw video demuxer then turns the bytes into frames.
namespace KyrStreamProtocol {
// Registers the protocol once per engine; true when it is (or already was) registered.
bool install(MpvSession *session);
} // namespace KyrStreamProtocol

} // namespace VeVU
