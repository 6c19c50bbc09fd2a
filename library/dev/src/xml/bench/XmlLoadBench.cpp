// A 5 MB document: the compact load against a plain parse of the parser's own
// DOM in the same process, and walks of the compact form against the DOM form.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <xercesc/parsers/XercesDOMParser.hpp>

#include "library/dev/src/sys/Time.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"
#include "library/dev/src/xml/Parser.h"
#include "library/dev/src/xml/XMLDocument.h"

namespace {

// A level-like file: about 5 MB, 35000 entities of three elements each.
std::string WriteDocument()
{
    char path[] = "/tmp/lumen-xml-bench-XXXXXX";
    const int fd = mkstemp(path);
    if (fd >= 0)
        close(fd);
    std::ofstream out(path, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<level name=\"bench\" version=\"3\">\n";
    std::size_t written = 0;
    for (int i = 0; written < 5u * 1024u * 1024u; ++i) {
        const std::string entity =
            "  <entity name=\"e" + std::to_string(i) + "\" type=\"" + (i % 3 ? "tree" : "lamp") +
            "\" x=\"" + std::to_string(i * 0.5) + "\" y=\"2.5\" z=\"" + std::to_string(i % 97) + "\">\n"
            "    <model file=\"Models/Props/prop" + std::to_string(i % 50) + ".mdx\" lod=\"2\"/>\n"
            "    <label>Label of entity " + std::to_string(i) + "</label>\n  </entity>\n";
        out << entity;
        written += entity.size();
    }
    out << "</level>\n";
    return path;
}

const std::string& DocumentPath()
{
    static const std::string path = WriteDocument();
    return path;
}

// Every element's name, attributes and text, depth first.
std::size_t Walk(XML::Element* root)
{
    std::size_t bytes = 0;
    std::vector<XML::Element*> pending{root};
    while (!pending.empty()) {
        XML::Element* const element = pending.back();
        pending.pop_back();
        bytes += element->GetName().size() + element->GetText().size();
        const std::unique_ptr<XML::AttributeIterator> attributes(element->CreateAttributeIterator());
        for (; attributes->IsValid(); attributes->Next()) {
            const std::pair<std::string, std::string> attribute = attributes->Get();
            bytes += attribute.first.size() + attribute.second.size();
        }
        for (XML::Element* child = element->GetFirstChild(); child; child = child->GetNextSibling())
            pending.push_back(child);
    }
    return bytes;
}

void LoadCompact(benchmark::State& state)
{
    for (auto _ : state) {
        const std::unique_ptr<XML::Document> document(XML::LoadXmlOrBinaryFile(DocumentPath()));
        benchmark::DoNotOptimize(document.get());
    }
}
BENCHMARK(LoadCompact)->Unit(benchmark::kMillisecond);

// The yardstick: the parser's DOM with its default settings, freed with the parser.
void ParsePlainDom(benchmark::State& state)
{
    for (auto _ : state) {
        xercesc::XercesDOMParser parser;
        parser.parse(DocumentPath().c_str());
        benchmark::DoNotOptimize(parser.getDocument());
    }
}
BENCHMARK(ParsePlainDom)->Unit(benchmark::kMillisecond);

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The figure that matters, side by side: each round parses the plain DOM and
// loads the compact form, alternating which goes first, so that the machine's
// load and the collector's state weigh on both alike. The iteration time is
// the compact load's; the counters give both medians and the median ratio.
void CompactLoadAgainstPlainDom(benchmark::State& state)
{
    std::vector<double> plainTimes;
    std::vector<double> compactTimes;
    std::vector<double> ratios;
    const auto plainParse = [] {
        const auto start = std::chrono::steady_clock::now();
        {
            xercesc::XercesDOMParser parser;
            parser.parse(DocumentPath().c_str());
            benchmark::DoNotOptimize(parser.getDocument());
        }
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    const auto compactLoad = [] {
        const auto start = std::chrono::steady_clock::now();
        {
            const std::unique_ptr<XML::Document> document(XML::LoadXmlOrBinaryFile(DocumentPath()));
            benchmark::DoNotOptimize(document.get());
        }
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    bool plainFirst = true;
    for (auto _ : state) {
        double plain = 0.0;
        double compact = 0.0;
        if (plainFirst) {
            plain = plainParse();
            compact = compactLoad();
        } else {
            compact = compactLoad();
            plain = plainParse();
        }
        plainFirst = !plainFirst;
        plainTimes.push_back(plain);
        compactTimes.push_back(compact);
        ratios.push_back(compact / plain);
        state.SetIterationTime(compact / 1000.0);
    }
    state.counters["plain_ms"] = Median(plainTimes);
    state.counters["compact_ms"] = Median(compactTimes);
    state.counters["ratio"] = Median(ratios);
}
BENCHMARK(CompactLoadAgainstPlainDom)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// The compact form through the DOM, as loads with a style sheet go.
void LoadCompactThroughDom(benchmark::State& state)
{
    for (auto _ : state) {
        const std::unique_ptr<XML::Document> document(XML::LoadXmlOrBinaryFile(
            DocumentPath(), [](const std::string& path) -> XML::Document* {
                return XML::XMLDocument::ParseDocumentWithoutStyleSheet(path);
            }));
        benchmark::DoNotOptimize(document.get());
    }
}
BENCHMARK(LoadCompactThroughDom)->Unit(benchmark::kMillisecond);

void WalkCompact(benchmark::State& state)
{
    const std::unique_ptr<XML::Document> document(XML::LoadXmlOrBinaryFile(DocumentPath()));
    std::size_t bytes = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(bytes = Walk(document->GetRoot()));
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(WalkCompact)->Unit(benchmark::kMillisecond);

// Each walk of the DOM form registers new element objects; a fresh parse per
// walk (outside the timing) keeps every walk the first one.
void WalkDom(benchmark::State& state)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<XML::XMLDocument> document(XML::XMLDocument::ParseDocumentWithoutStyleSheet(DocumentPath()));
        state.ResumeTiming();
        benchmark::DoNotOptimize(bytes = Walk(document->GetRoot()));
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(WalkDom)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    SYS::InitPreciseTime();
    if (!XML::Initialize())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(DocumentPath().c_str());
    return 0;
}
