// A stored personal best lap as it may be found in the data folder: any bytes are read as a lap of the
// track or refused with a message that names the file, never a crash, a hang or a leak. Each input is
// read twice: as it is, and with its checksum made right, so that the fuzzer reaches the frames behind
// it. Whatever is accepted is written again and reads back frame for frame.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "replay/GhostLapFile.h"

namespace {

void Check(const std::string& bytes) {
    namespace GF = Brumo::GhostLapFile;
    Brumo::GhostLap lap;
    std::string error;
    if (!GF::Decode(bytes, "fuzz.ghost", "SunsetOval", 20000, lap, error)) {
        if (error.rfind("fuzz.ghost: ", 0) != 0 || error.size() <= 12 || !lap.frames.empty()) abort();
        return;
    }
    std::string again;
    if (!GF::Encode(lap, again, error) || again != bytes) abort();
    Brumo::GhostLap back;
    if (!GF::Decode(again, "again", "SunsetOval", 20000, back, error) || back.frames.size() != lap.frames.size()) abort();
}

void Reseal(std::string& b) {
    if (b.size() < 4) return;
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(b.data()), static_cast<uInt>(b.size() - 4));
    for (size_t k = 0; k < 4; ++k) b[b.size() - 4 + k] = static_cast<char>((crc >> (8 * k)) & 0xff);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Log::SetQuiet(true);
    std::string bytes(reinterpret_cast<const char*>(data), size);
    Check(bytes);
    Reseal(bytes);
    Check(bytes);
    return 0;
}
