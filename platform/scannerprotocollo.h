#pragma once
// What the scan helper (velmora-scan) tells the program on its standard output: a run of
// records, each a one-byte kind, a 32-bit little-endian length and that many bytes. Shared
// by the helper, which loads SANE, and the program, which never does. Nothing here
// allocates: the helper writes its last records after a backend may have left the
// allocator unusable.

#include <cstdint>
#include <cstring>

namespace scanner::protocollo {

// The helper's commands (its first argument).
inline constexpr const char* kElenco = "elenco";         // list the devices
inline constexpr const char* kAcquisisci = "acquisisci"; // scan one picture: + device name

// Kinds of record.
inline constexpr char kDispositivo = 'D'; // name, vendor, model, type, each ended by '\0'
inline constexpr char kRisoluzione = 'R'; // 2 x int32: pixels per metre, x then y
inline constexpr char kQuadro = 'P';      // 6 x int32, as in Parametri below: a frame begins
inline constexpr char kDati = 'B';        // bytes of the current frame
inline constexpr char kFineQuadro = 'E';  // the current frame is complete
inline constexpr char kFatto = 'F';       // all done: the list or the picture is complete
inline constexpr char kAnnullato = 'A';   // the device cancelled: SANE's words
inline constexpr char kErrore = 'X';      // failure: SANE's words

inline constexpr int kTesta = 5;
// No record is longer; a longer one means the stream is not the helper's.
inline constexpr std::uint32_t kMassimo = 1u << 20;

// Frame formats, numbered as SANE numbers them.
inline constexpr std::int32_t kGrigio = 0;
inline constexpr std::int32_t kRgb = 1;
inline constexpr std::int32_t kRosso = 2;
inline constexpr std::int32_t kBlu = 4;

// A frame's parameters in the order of a kQuadro record.
struct Parametri {
    std::int32_t formato = kGrigio;
    std::int32_t ultimo = 1; // the last frame of the picture
    std::int32_t byteRiga = 0;
    std::int32_t pixelRiga = 0;
    std::int32_t righe = 0; // -1: not known until the end
    std::int32_t profondita = 8;
};
inline constexpr int kCampiQuadro = 6;

// Exit codes of the helper.
inline constexpr int kUscitaFatto = 0;
inline constexpr int kUscitaAnnullato = 1;
inline constexpr int kUscitaErrore = 2;
inline constexpr int kUscitaUso = 64;

inline void ScriviIntero(unsigned char* out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(v >> (8 * i));
}

inline std::uint32_t LeggiIntero(const unsigned char* in) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= std::uint32_t(in[i]) << (8 * i);
    return v;
}

inline void Testa(unsigned char* out, char tipo, std::uint32_t lunghezza) {
    out[0] = static_cast<unsigned char>(tipo);
    ScriviIntero(out + 1, lunghezza);
}

} // namespace scanner::protocollo
