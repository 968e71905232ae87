// A favourites file as a browser keeps it, for the sync benchmarks: titles and addresses, varied
// enough to pack like real ones, always the same for a given size.
#pragma once

#include <random>
#include <string>

inline std::string BenchFavourites(size_t bytes) {
    std::mt19937 random(17);
    const char* words[] = {"news", "weather", "shop", "mail", "music", "video", "maps", "docs"};
    std::string text;
    while (text.size() < bytes) {
        const unsigned id = random();
        text += std::string(words[id % 8]) + " page " + std::to_string(id % 100000) + "\thttps://" +
                words[(id >> 3) % 8] + ".example/" + std::to_string(id) + "\n";
    }
    text.resize(bytes);
    return text;
}
