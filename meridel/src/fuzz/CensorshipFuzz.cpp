// Word files, transformations and chat lines all come from outside: any
// bytes through the readers and ApplyCensorship must give a line back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "meridel/src/Censorship.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes cut the rest into words, transformation and line.
    const char* text = reinterpret_cast<const char*>(data + 2);
    std::size_t left = size - 2;
    const std::size_t wordsSize = data[0] < left ? data[0] : left;
    const std::string words(text, wordsSize);
    text += wordsSize;
    left -= wordsSize;
    const std::size_t transformationSize = data[1] < left ? data[1] : left;
    const std::string transformation(text, transformationSize);
    text += transformationSize;
    left -= transformationSize;
    const std::string line(text, left);

    Meridel::Censorship censorship;
    censorship.AddCensorshipStr(words);
    censorship.AddWhiteListStr(transformation);
    censorship.AddCharacterTransformationStr(transformation);
    censorship.SetReplacementString(line.substr(0, 3));
    censorship.ApplyCensorship(line);
    return 0;
}
