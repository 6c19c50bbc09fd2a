// ApplyCensorship against the least a filter must do, side by side: one
// precompiled alternation of the same 500 word patterns iterated over the
// same decoded lines. The full filter (decoding, a transformation, a white
// list, repeated-letter collapsing, one pass a pattern and the rebuilt line)
// may cost at most 2 x that alternation.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <boost/regex/icu.hpp>

#include "meridel/src/Censorship.h"
#include "meridel/src/CodePoints.h"

namespace {

const int kPatternCount = 500;
const int kLineCount = 64;
const std::size_t kLineLength = 100;

struct Corpus
{
    std::vector<std::string> words;
    std::vector<std::string> lines;
};

// Built once, on the first call, and shared by both benchmarks. The generator has a fixed seed, so
// runs with the same standard library get the same words and lines and their results stay
// comparable.
const Corpus& GetCorpus()
{
    static const Corpus corpus = [] {
        Corpus c;
        std::mt19937 random(74);
        std::uniform_int_distribution<int> letter('a', 'z');
        std::uniform_int_distribution<int> wordLength(4, 8);
        for (int i = 0; i < kPatternCount; ++i) {
            std::string word;
            const int length = wordLength(random);
            for (int k = 0; k < length; ++k)
                word.push_back(static_cast<char>(letter(random)));
            c.words.push_back(word);
        }
        std::uniform_int_distribution<int> pick(0, kPatternCount - 1);
        for (int i = 0; i < kLineCount; ++i) {
            std::string line;
            // Mostly chatter, now and then a censored word.
            while (line.size() < kLineLength) {
                // One token in eight, on average, is a censored word. A token averages six letters
                // and a space, so a line of 100 holds about fourteen tokens and about two censored
                // words.
                if (random() % 8 == 0) {
                    line += c.words[static_cast<std::size_t>(pick(random))];
                } else {
                    const int length = wordLength(random);
                    for (int k = 0; k < length; ++k)
                        line.push_back(static_cast<char>(letter(random)));
                }
                line.push_back(' ');
            }
            // The last token can overshoot: at 99 bytes an eight-letter word and its space make
            // 108, and the cut back to 100 may leave part of a word at the end.
            line.resize(kLineLength);
            c.lines.push_back(line);
        }
        return c;
    }();
    return corpus;
}

void BM_ApplyCensorship(benchmark::State& run)
{
    const Corpus& corpus = GetCorpus();
    Meridel::Censorship censorship;
    std::string words;
    for (const std::string& word : corpus.words)
        words += word + "\n";
    // Filling the filter happens before the timed loop, so its cost is not in the measured time.
    censorship.AddCensorshipStr(words);
    censorship.AddWhiteListStr("classic\nbassist\n");
    censorship.AddCharacterTransformationStr("0o\n1i\n3e\n4a\n@a\n");
    censorship.SetReplacementString("***");
    std::size_t i = 0;
    for (auto _ : run) {
        benchmark::DoNotOptimize(censorship.ApplyCensorship(corpus.lines[i]));
        i = (i + 1) % corpus.lines.size();
    }
    run.SetItemsProcessed(run.iterations());
}

void BM_PrecompiledAlternation(benchmark::State& run)
{
    const Corpus& corpus = GetCorpus();
    Meridel::CodePoints alternation;
    for (const std::string& word : corpus.words) {
        // The bar goes before each word but the first, as in "ab|cd"; one at either end would
        // leave an empty alternative. The words are plain letters, so none needs escaping.
        if (!alternation.empty())
            alternation.push_back(U'|');
        alternation += Meridel::DecodeUtf8(word.data(), word.size());
    }
    const boost::u32regex pattern =
        boost::make_u32regex(alternation.begin(), alternation.end(), boost::regex_constants::normal);
    // Decoded ahead of the timed loop, so that the loop measures the matching alone.
    std::vector<Meridel::CodePoints> lines;
    for (const std::string& line : corpus.lines)
        lines.push_back(Meridel::DecodeUtf8(line.data(), line.size()));
    std::size_t i = 0;
    for (auto _ : run) {
        using Iterator = boost::u32regex_iterator<Meridel::CodePoints::const_iterator>;
        // Summing the lengths uses every match, and DoNotOptimize keeps the sum, so the search
        // cannot be optimised away.
        std::size_t matched = 0;
        for (Iterator it = boost::make_u32regex_iterator(lines[i], pattern), end; it != end; ++it)
            matched += static_cast<std::size_t>((*it)[0].length());
        benchmark::DoNotOptimize(matched);
        i = (i + 1) % lines.size();
    }
    run.SetItemsProcessed(run.iterations());
}

BENCHMARK(BM_ApplyCensorship);
BENCHMARK(BM_PrecompiledAlternation);

} // namespace

BENCHMARK_MAIN();
