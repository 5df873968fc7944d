// The database image the simulated system holds: the model's database memory from its base address
// on. Uploaded blocks are written into it and downloads read from it; tests read it while the system
// runs, so every access takes the image's lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "sim/SimModels.h"

class CSimImage {
public:
    // Pseudo-random content of the model's image size, the same for the same seed.
    void Generate(const SimModel& model, uint32_t dwSeed);
    // A raw image file; a shorter file is padded with 0xFF (erased memory), a longer one refused.
    bool Load(const SimModel& model, const std::string& strFile, std::string& strError);

    uint32_t BaseAddress() const;
    size_t Size() const;
    // True when the block [dwAddress, dwAddress + dwSize) is non-empty and lies inside the image.
    bool Contains(uint32_t dwAddress, uint32_t dwSize) const;
    // The block's bytes; empty when it does not lie inside the image.
    std::vector<uint8_t> Read(uint32_t dwAddress, uint32_t dwSize) const;
    bool Write(uint32_t dwAddress, std::span<const uint8_t> abBytes);
    std::vector<uint8_t> Snapshot() const;

private:
    bool ContainsLocked(uint32_t dwAddress, uint64_t qwSize) const;

    mutable std::mutex m_mutex;
    uint32_t m_dwBaseAddress = 0;
    std::vector<uint8_t> m_abBytes;
};

// The pseudo-random content Generate uses, for tests that want to predict it.
std::vector<uint8_t> SimPseudoRandomBytes(size_t nSize, uint32_t dwSeed);
