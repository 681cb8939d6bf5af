// The settings that the reliability tests and their worker process (runtime_worker.cpp)
// store and look for, shared so that both sides name them alike.
#pragma once

namespace Reliability {
namespace Protocol {

// store-loop: iteration i stores "profile-i", "value-i" under kInfoType and "tuning-i" under
// kPeripheralGuid, in this order, one save each.
inline constexpr const char* kInfoType = "type";
inline constexpr const char* kInfoElement = "element";
inline constexpr const char* kInfoAttribute = "attribute";
inline constexpr const char* kPeripheralGuid = "{6f1d2c3a-0000-4000-8000-00000000c0de}";

// seed: settings that every later writer keeps, and that every reader must find.
inline constexpr const char* kSeedProfile = "seed-profile";
inline constexpr const char* kSeedInfoType = "seed";
inline constexpr const char* kSeedInfoValue = "seed-value";
inline constexpr const char* kSeedGuid = "{5eed5eed-0000-4000-8000-000000005eed}";
inline constexpr const char* kSeedTuning = "seed-tuning";

}  // namespace Protocol
}  // namespace Reliability
