// The logical units of a run's result files, shared by every stage of the engine.
#pragma once

namespace rivano {

inline constexpr int Rpa_Unit = 2;       // run-parameters file (.rpa)
inline constexpr int Listing_Unit = 7;   // listing (.out)
inline constexpr int Summary_Unit = 8;   // summary (.sum)

}  // namespace rivano
