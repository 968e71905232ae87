// The head picture of an account that has not uploaded one: a round badge in a colour of its own
// (taken from the account number) with a white head and shoulders, as a PNG. Pure, any thread.
#pragma once

#include <cstdint>
#include <string>

namespace orb {

class DefaultHeadImage {
public:
    static constexpr int kSize = 96;

    // Empty on failure.
    static std::string Png(int64_t zid);
};

}  // namespace orb
